#pragma once

// Whether a firmware flash can start, decided without a widget: the settings
// page's upgrade (receiver first, then the mouse, of the open device) and the
// update dialog's repair (the part the failure record names, from the device
// list). Each check reads the attached devices, the failure record and the
// catalogue, and searches the image folder; the dialogs copy the verdict into
// their state and put up the message it names.

#include "app/configini.h"
#include "app/deviceallinfo.h"
#include "device/firmwarecheck.h"
#include "device/firmwareflash.h"
#include "device/linkcontrols.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace firmwareplan {

// Why a check refuses, as the catalogue key of the text each dialog shows.
enum class Message {
    None,        // nothing to say (ready, or a repair with no record)
    NoUsb,       // "NoUSB": a cabled mouse is needed
    NoRecieve,   // "NoRecieve": a mouse through its receiver is needed
    Error,       // "Error"
    ErrorFile,   // "ErrorFile": no image of the part to flash
    NoDevice,    // "NoDevice": no device in boot mode fits the image
    NotDevice,   // "NotDevice": the repair finds no device
    SameDevice,  // "SameDevice": more than one device would take the image
    MultiDongle, // "MultiDongle"
    MultiMouse,  // "MultiMouse"
    NewTips,     // "newTips": the devices already run the newest images
};

// The calls into the image folder and the device-access library a check
// makes; the real ones unless a test hands in others. The image searches
// return the image they choose, which a check hands to the boot-device
// count; a check keeps no image.
struct Lookups
{
    using Search = std::function<std::optional<QByteArray>(quint8 target, const QString &version, const QString &name,
                                                           quint8 cid, quint8 mid)>;
    Search chooseImage = searchFirmwareImage;
    Search chooseRepairImage = searchRepairImage;
    std::function<void(const QByteArray &image, int *count)> countBootDevices = firmwarepart::countBootDevices;
    std::function<int(const QString &kind)> countReceivers = enumeratedReceivers;
};

// The upgrade's search: only an image strictly newer than what the device
// runs. A device whose version is not known gets nothing, so an equal or
// older image is never flashed over it (a repair searches with any version
// on purpose, through searchFirmwareImage directly).
std::optional<QByteArray> newerImage(quint8 target, const QString &version, const QString &name, quint8 cid, quint8 mid,
                                     const Lookups &lookups = Lookups());
// newerImage, its choice kept in firmwareImages for the upgrade that flashes
// it.
bool findNewerImage(quint8 target, const QString &version, const QString &name, quint8 cid, quint8 mid);

// The receiver kind of the first entry that holds a receiver ID and is
// connected through a receiver; 0 when none does.
int kindOfFirstReceiver(const QList<DeviceAllInfo> &devices);

// The receiver kind a failure record's kind field names: 1, 2, 4 or 8 written
// exactly so; 0 for any other text.
int recordedReceiverKind(const QString &field);

// What the settings page knows when its upgrade is asked for.
struct UpgradeInputs
{
    QList<DeviceAllInfo> devices; // the device page's entries
    int modelIndex = 0;           // catalogue model of the open device
    QStringList failRecord;       // upgraderecord::failParts()
    QString receiverVersion;      // the versions the page shows
    QString mouseVersion;
    // The receiver image name the page's last check chose; it stands when
    // this check chooses none.
    QString repairImageName;
};

// The two-device search for newer images, when it ran.
struct NewerParts
{
    QString receiverImageName;
    bool receiverNewer = false;
    bool mouseNewer = false;
};

struct UpgradePlan
{
    bool ready = false;
    Message message = Message::None; // why not ready
    QString driveGroup;              // "Drive<model + 1>"
    int cid = 0;                     // "Option"/"CID"
    int partsCount = 0;              // parts to flash, when ready
    int receiverKind = 0;
    // The record names the mouse: its repair runs before anything else.
    bool mouseRepairPending = false;
    // Neither part has a newer image: the page shows "newTips" on its button
    // instead of opening the dialog.
    bool receiverSkipped = false;
    std::optional<NewerParts> newer;
    QString repairImageName; // the receiver image the upgrade flashes
};

// The settings page's readiness check. With two entries (a cabled mouse
// beside its receiver) it looks for newer images of both parts; with one it
// repairs the part the failure record names, and the other part follows when
// it has a newer image; no entry or more than two refuse.
UpgradePlan planUpgrade(const UpgradeInputs &in, ConfigIni &config = *ConfigIni::instance(),
                        const Lookups &lookups = Lookups());

// What the update dialog knows when a repair is asked for.
struct RepairInputs
{
    QList<DeviceAllInfo> devices; // the list page's entries
    QStringList failRecord;       // upgraderecord::failParts()
    // The receiver image was chosen by the caller (startUpdate): the record
    // and the catalogue are not consulted for the images.
    bool plainUpdate = false;
    QByteArray plainImage; // that image; empty when there is none
    // What the dialog's last check found; each stands when this check finds
    // no model of the record's MID, or no receiver kind in the record.
    QString group;
    QString receiverImageName;
};

// What the catalogue gives a repair of the recorded model.
struct RepairSource
{
    QString group;             // the catalogue group of the record's MID
    QString mouseImageName;    // its "MM"
    QString receiverImageName; // its image of the recorded receiver kind
    int cid = 0;               // the record's CID
    int mid = 0;               // the group's MID
    int partsCount = 1;        // 2 when images of both parts exist
    int failedPhase = 0;       // 0 receiver, 1 mouse
};

struct RepairPlan
{
    bool ready = false;
    Message message = Message::None; // why not ready (None: no record)
    // The refusal came from counting the devices that would take the image.
    bool bootCountRefused = false;

    QStringList record; // the failure record as read
    // The rest holds only for a whole record (four fields).
    bool recordWhole = false;
    int failTarget = 0;
    int receiverKind = 0;
    // The listed devices passed the counts: a chain starts at the receiver.
    bool listFits = false;
    // Whether the image of the failed part is there, once it was looked for.
    std::optional<bool> imageReady;
    // What the catalogue gave, once the first listed device fitted the record.
    std::optional<RepairSource> source;
};

// The update dialog's repair check: the listed devices against the failure
// record, then an image of the failed part and exactly one device to take it.
RepairPlan planRepair(const RepairInputs &in, ConfigIni &config = *ConfigIni::instance(),
                      const Lookups &lookups = Lookups());

} // namespace firmwareplan
