/*
 * Finds firmware images in the image folder and decides whether one is newer than what a device
 * runs. Every public lookup goes through searchImages, which reads each "*.bin", keeps only whole
 * images whose header matches target, CID, MID and name, and picks the highest version; the three
 * modes differ only in how the device's version limits that choice. The find functions keep their
 * pick in the process-wide firmwareImages or repairImages, replacing the previous one, while the
 * probe keeps nothing. The device-facing checks read MID, CID and image names from the catalogue
 * group "Drive<model index + 1>" before they search.
 */
#include "device/firmwarecheck.h"

#include "app/configini.h"
#include "device/devicestate.h"
#include "device/upgraderecord.h"
#include "platform/hidusb/firmwareimage.h"
#include "platform/hidusb/hidusb.h"
#include "platform/registry.h"
#include "platform/userpaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QList<QByteArray> firmwareImages;
QList<QByteArray> repairImages;
std::atomic<int> upgradeCid{0};
std::atomic<bool> receiverUpdateFlag{false};
std::atomic<bool> mouseUpdateFlag{false};
std::atomic<bool> upgradeRunning{false};
std::atomic<bool> repairRunning{false};
std::atomic<bool> updateRepairDialogShown{false};

namespace {

// While empty, firmwareImageFolder falls back on the folder beside the executable.
QString imageFolderOverride;

// Choose takes images newer than a given version, or any image when none is given; Probe is Choose
// that refuses an empty version and keeps nothing; Repair ignores the version altogether.
enum class SearchMode { Choose, Probe, Repair };

// One image file as the search sees it: whole and undamaged, or nothing.
bool readImage(const QString &fileName, QByteArray *data, hidusb::FirmwareImageInfo *info)
{
    // A file no larger than the header holds no payload, so it is refused before the checksum and
    // header are read.
    if (!readRegularFile(fileName, firmwareMaxImageSize, data) || data->size() <= firmwareHeaderSize)
        return false;
    const auto *bytes = reinterpret_cast<const unsigned char *>(data->constData());
    const auto length = static_cast<std::size_t>(data->size());
    return hidusb::firmwareImageValid(bytes, length) && hidusb::readFirmwareHeader(bytes, length, info);
}

// Every search picks the highest version that qualifies, so the order of the
// files in the folder never decides which image is flashed.
bool searchImages(SearchMode mode, quint8 target, const QString &version, const QString &name, quint8 cid, quint8 mid,
                  QByteArray *chosen)
{
    // An update needs the device's version: an image is only taken when it
    // is strictly newer. A repair takes any sound image of the part.
    FirmwareVersion current;
    // With an empty version, Choose leaves current invalid and so accepts every version; Repair
    // always leaves it invalid. An unreadable version refuses the whole search instead of
    // accepting any image.
    if (mode != SearchMode::Repair && !version.isEmpty()) {
        current = parseFirmwareVersion(version);
        if (!current.valid)
            return false;
    } else if (mode == SearchMode::Probe) {
        return false;
    }

    const QDir dir(firmwareImageFolder());
    if (!dir.exists())
        return false;
    const QFileInfoList files =
        dir.entryInfoList(QStringList{QStringLiteral("*.bin")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    bool found = false;
    quint32 best = 0;
    for (const QFileInfo &fi : files) {
        QByteArray data;
        hidusb::FirmwareImageInfo info;
        // An unreadable or damaged file is passed over; the next may do.
        if (!readImage(fi.absoluteFilePath(), &data, &info))
            continue;
        // The header's name field is decoded from the local 8-bit encoding and must equal the
        // catalogue name exactly.
        if (info.target != target || info.cid != cid || info.mid != mid
            || QString::fromLocal8Bit(info.name.data(), int(info.name.size())) != name)
            continue;
        // Example: a device on "v1.05" has number 0x105; an image of 0x105 is skipped and one of
        // 0x106 qualifies.
        if (current.valid && info.version <= current.number())
            continue;
        // Only a strictly higher version replaces the best, so of equal versions the first in the
        // case-insensitive name order is kept.
        if (found && info.version <= best)
            continue;
        found = true;
        best = info.version;
        // The bytes are copied only on a new best, so *chosen ends as the best image; the probe
        // passes null and copies nothing.
        if (chosen)
            *chosen = data;
    }
    return found;
}

} // namespace

QString firmwareImageFolder()
{
    if (!imageFolderOverride.isEmpty())
        return imageFolderOverride;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/bin");
}

void setFirmwareImageFolder(const QString &folder)
{
    imageFolderOverride = folder;
}

FirmwareVersion parseFirmwareVersion(const QString &text)
{
    FirmwareVersion v;
    QString t = text.trimmed();
    if (t.startsWith(QLatin1Char('v')) || t.startsWith(QLatin1Char('V')))
        t.remove(0, 1);
    // Example: " V1.0a " is trimmed and loses its V, then splits at the first dot into major "1"
    // (decimal) and minor "0a" (hex, 10), giving number 0x10A. "1.2.3" fails because "2.3" is no
    // hex number; "1." and ".5" fail the dot test.
    const int dot = t.indexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == t.size() - 1)
        return v;
    bool majorOk = false, minorOk = false;
    const uint major = t.left(dot).toUInt(&majorOk, 10);
    const uint minor = t.mid(dot + 1).toUInt(&minorOk, 16);
    // These limits keep number() within 32 bits with the minor in its own byte.
    if (!majorOk || !minorOk || major > 0xFFFFFFu || minor > 0xFFu)
        return v;
    v.valid = true;
    v.major = major;
    v.minor = minor;
    return v;
}

QString firmwareVersionText(quint32 version)
{
    return QStringLiteral("v") + QString::number(version >> 8) + QLatin1Char('.')
           + QString::number(version & 0xFFu, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

int receiverKindOf(int linkCode)
{
    switch (linkCode) {
    case 0:
        return 1;
    case 4:
        return 2;
    case 1:
        return 4;
    case 5:
        return 8;
    default:
        return 0;
    }
}

QString receiverImageKey(int receiverKind)
{
    switch (receiverKind) {
    case 1:
        return QStringLiteral("DM");
    case 2:
        return QStringLiteral("D2M");
    case 4:
        return QStringLiteral("D4M");
    case 8:
        return QStringLiteral("D8M");
    default:
        return QString();
    }
}

std::optional<QByteArray> searchFirmwareImage(quint8 target, const QString &version, const QString &name, quint8 cid,
                                              quint8 mid)
{
    QByteArray image;
    if (!searchImages(SearchMode::Choose, target, version, name, cid, mid, &image))
        return std::nullopt;
    return image;
}

std::optional<QByteArray> searchRepairImage(quint8 target, const QString &version, const QString &name, quint8 cid,
                                            quint8 mid)
{
    QByteArray image;
    if (!searchImages(SearchMode::Repair, target, version, name, cid, mid, &image))
        return std::nullopt;
    return image;
}

bool keepImage(const std::optional<QByteArray> &image, QList<QByteArray> *kept)
{
    // Cleared first, so a search that finds nothing leaves no earlier choice behind to be flashed.
    kept->clear();
    if (image)
        kept->append(*image);
    return image.has_value();
}

bool findFirmwareImage(quint8 target, const QString &version, const QString &name, quint8 cid, quint8 mid)
{
    return keepImage(searchFirmwareImage(target, version, name, cid, mid), &firmwareImages);
}

bool probeFirmwareImage(quint8 target, const QString &version, const QString &name, quint8 cid, quint8 mid)
{
    return searchImages(SearchMode::Probe, target, version, name, cid, mid, nullptr);
}

bool findRepairImage(quint8 target, const QString &version, const QString &name, quint8 cid, quint8 mid)
{
    return keepImage(searchRepairImage(target, version, name, cid, mid), &repairImages);
}

bool checkFirmwareUpdate(int target, const QString &version, int receiverKind)
{
    ConfigIni *config = ConfigIni::instance();
    // Catalogue groups are numbered from 1: model index 0 reads "Drive1".
    const QString group = QStringLiteral("Drive") + QString::number(currentDevice.get().modelIndex + 1);
    const int cid = config->value(QStringLiteral("Option"), QStringLiteral("CID")).toInt();
    // Stored even when the search below is skipped or finds nothing.
    upgradeCid = cid;
    const int mid = config->value(group, QStringLiteral("MID")).toInt();
    QString name;
    if (target == firmwareTargetMouse) {
        name = config->value(group, QStringLiteral("MM"));
    } else {
        const QString key = receiverImageKey(receiverKind);
        // A kind without a catalogue key leaves no image name to look up, so no update is
        // reported.
        if (key.isEmpty())
            return false;
        name = config->value(group, key);
    }
    // The probe keeps nothing in firmwareImages and answers false for an empty version.
    return probeFirmwareImage(quint8(target), version, name, quint8(cid), quint8(mid));
}

DeviceFirmwareCheck checkDeviceFirmware(const DeviceAllInfo &device)
{
    DeviceFirmwareCheck result;
    ConfigIni *config = ConfigIni::instance();
    const QString group = QStringLiteral("Drive") + QString::number(device.modelIndex + 1);
    const QString cid = config->value(QStringLiteral("Option"), QStringLiteral("CID"));
    const QString mid = config->value(group, QStringLiteral("MID"));
    // The recorded mouse version is looked up under a name built from the catalogue's CID and MID
    // texts; without it neither search runs and every field stays false.
    const QString mouseVersion =
        registry::value(QString::fromLatin1(registry::kDriveTestKey), upgraderecord::mouseVersionName(cid, mid));
    if (mouseVersion.isEmpty())
        return result;
    result.mouseVersionKnown = true;
    // The texts become bytes by truncation: a CID of 300 would be searched as 44.
    const quint8 cidNumber = quint8(cid.toInt());
    const quint8 midNumber = quint8(mid.toInt());
    result.mouseUpdate = findFirmwareImage(firmwareTargetMouse, mouseVersion,
                                           config->value(group, QStringLiteral("MM")), cidNumber, midNumber);
    const QString key = receiverImageKey(receiverKindOf(device.linkCode));
    const QString name = key.isEmpty() ? QString() : config->value(group, key);
    // The receiver search runs only when the catalogue names an image for the device's link kind;
    // when it runs, its keepImage replaces the mouse search's choice in firmwareImages, whether it
    // finds an image or not.
    if (!name.isEmpty())
        result.receiverUpdate =
            findFirmwareImage(firmwareTargetReceiver, device.receiverVersion, name, cidNumber, midNumber);
    return result;
}

bool readReceiverVersion(const QString &path, int *version)
{
    return UsbFinderC_GetSlaveVersion(path.toLocal8Bit().constData(), version);
}
