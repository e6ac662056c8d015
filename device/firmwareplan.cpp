/*
 * Decides whether a firmware upgrade, or a repair after a failed flash, can start, from the listed
 * devices, the catalogue and a record of the failed part. The record is used only when it has
 * exactly four fields: target, receiver kind, CID and MID. planUpgrade and planRepair fill a plan
 * step by step and return it through refuse at the first check that fails, so a refused plan still
 * carries what was found up to then. Image searches and boot-device counts go through the Lookups
 * passed in.
 */
#include "device/firmwareplan.h"

namespace firmwareplan {

namespace {

// The entry id holds the MID in its high bits and the CID in the low byte: id 0x1234 gives MID
// 0x12 and CID 0x34.
int midOf(const DeviceAllInfo &entry)
{
    return entry.id >> 8;
}

int cidOf(const DeviceAllInfo &entry)
{
    return entry.id & 0xFF;
}

// Takes the plan by value and returns it with ready cleared and the message set, keeping every
// field filled before.
UpgradePlan refuse(UpgradePlan plan, Message message)
{
    plan.ready = false;
    plan.message = message;
    return plan;
}

RepairPlan refuse(RepairPlan plan, Message message)
{
    plan.ready = false;
    plan.message = message;
    return plan;
}

} // namespace

std::optional<QByteArray> newerImage(quint8 target, const QString &version, const QString &name, quint8 cid, quint8 mid,
                                     const Lookups &lookups)
{
    // Unlike searchFirmwareImage, an empty version gives no image here: a part whose version is
    // unknown is never counted as newer.
    if (version.isEmpty())
        return std::nullopt;
    return lookups.chooseImage(target, version, name, cid, mid);
}

bool findNewerImage(quint8 target, const QString &version, const QString &name, quint8 cid, quint8 mid)
{
    return keepImage(newerImage(target, version, name, cid, mid), &firmwareImages);
}

int kindOfFirstReceiver(const QList<DeviceAllInfo> &devices)
{
    for (const DeviceAllInfo &entry : devices) {
        // Cabled entries and entries without a receiver id are passed over; the first remaining
        // one of a known link kind decides.
        if (entry.receiverId.isEmpty() || entry.wired)
            continue;
        const int kind = receiverKindOf(entry.linkCode);
        if (kind != 0)
            return kind;
    }
    return 0;
}

int recordedReceiverKind(const QString &field)
{
    const int kind = field.toInt();
    // The text must be exactly the decimal form of a kind with an image key: "4" gives 4, while
    // "04", "3" or "" give 0.
    if (receiverImageKey(kind).isEmpty() || QString::number(kind) != field)
        return 0;
    return kind;
}

UpgradePlan planUpgrade(const UpgradeInputs &in, ConfigIni &config, const Lookups &lookups)
{
    UpgradePlan plan;
    plan.repairImageName = in.repairImageName;
    const QStringList &record = in.failRecord;
    // A record of any other size counts as none, and every failed field then reads 0 or empty.
    const bool haveRecord = record.size() == 4;
    const int failedTarget = haveRecord ? record.at(0).toInt() : 0;
    const QString failedKind = haveRecord ? record.at(1) : QString();
    const int failedCid = haveRecord ? record.at(2).toInt() : 0;
    const int failedMid = haveRecord ? record.at(3).toInt() : 0;

    plan.driveGroup = QStringLiteral("Drive%1").arg(in.modelIndex + 1);
    const QString mouseImageName = config.value(plan.driveGroup, QStringLiteral("MM"));
    const int mid = config.value(plan.driveGroup, QStringLiteral("MID")).toInt();
    plan.cid = config.value(QStringLiteral("Option"), QStringLiteral("CID")).toInt();
    const quint8 cid = quint8(plan.cid);
    const QList<DeviceAllInfo> &devices = in.devices;
    const int n = devices.size();

    // Two entries are a mouse and its receiver: at least one must be cabled, both must share the
    // MID, and a wireless entry must have a known receiver kind.
    if (n == 2) {
        if (!devices.at(0).wired && !devices.at(1).wired)
            return refuse(plan, Message::NoUsb);
        if (midOf(devices.at(0)) != midOf(devices.at(1)))
            return refuse(plan, Message::NoRecieve);
        plan.receiverKind = kindOfFirstReceiver(devices);
        if (plan.receiverKind == 0)
            return refuse(plan, Message::NoRecieve);
        NewerParts newer;
        newer.receiverImageName = config.value(plan.driveGroup, receiverImageKey(plan.receiverKind));
        // The inputs' repair name is replaced by the catalogue's receiver image name for this
        // kind.
        plan.repairImageName = newer.receiverImageName;
        newer.receiverNewer =
            newerImage(firmwareTargetReceiver, in.receiverVersion, newer.receiverImageName, cid, quint8(mid), lookups)
                .has_value();
        newer.mouseNewer =
            newerImage(firmwareTargetMouse, in.mouseVersion, mouseImageName, cid, quint8(mid), lookups).has_value();
        plan.newer = newer;
        if (newer.receiverNewer || newer.mouseNewer) {
            // partsCount is 2 when both parts have newer images and 1 when only one does.
            plan.partsCount = newer.receiverNewer && newer.mouseNewer ? 2 : 1;
            plan.ready = true;
            return plan;
        }
        // Neither part is newer: receiverSkipped is set and the NewTips message returned.
        plan.receiverSkipped = true;
        return refuse(plan, Message::NewTips);
    }
    // A single entry can only be a repair of the recorded part; without a record the message
    // depends on whether the entry is cabled.
    if (n == 1) {
        const DeviceAllInfo &entry = devices.first();
        if (!haveRecord)
            return refuse(plan, entry.wired ? Message::NoRecieve : Message::NoUsb);
        // A failed receiver must be listed as a cabled entry and a failed mouse as a wireless one,
        // each with the recorded MID; any other target is an Error.
        if (failedTarget == firmwareTargetReceiver) {
            if (!entry.wired || midOf(entry) != failedMid)
                return refuse(plan, Message::NoUsb);
        } else if (failedTarget == firmwareTargetMouse) {
            // Pending from here on, also when the devices refuse it below.
            plan.mouseRepairPending = true;
            if (entry.wired || midOf(entry) != failedMid)
                return refuse(plan, Message::NoRecieve);
        } else {
            return refuse(plan, Message::Error);
        }
        // A valid recorded kind replaces the receiver kind and the repair image name with the
        // catalogue's; otherwise the inputs' repair name stays.
        const int kind = recordedReceiverKind(failedKind);
        if (kind != 0) {
            plan.receiverKind = kind;
            plan.repairImageName = config.value(plan.driveGroup, receiverImageKey(kind));
        }
        if (cidOf(entry) != failedCid)
            return refuse(plan, Message::Error);
        // The search uses the recorded CID, the catalogue MID and an empty version, naming the
        // receiver image for a failed receiver and the mouse image otherwise.
        const std::optional<QByteArray> image =
            lookups.chooseImage(quint8(failedTarget), QString(),
                                failedTarget == firmwareTargetReceiver ? plan.repairImageName : mouseImageName,
                                quint8(failedCid), quint8(mid));
        // No image of the failed part: nothing can be flashed.
        if (!image)
            return refuse(plan, Message::ErrorFile);
        // Preset to 5, so a lookup that leaves the count unset reads as several devices and ends
        // in SameDevice; only exactly one device in boot mode may proceed.
        int count = 5;
        lookups.countBootDevices(*image, &count);
        if (count == 0)
            return refuse(plan, Message::NoDevice);
        if (count != 1)
            return refuse(plan, Message::SameDevice);
        // The other part joins only when newerImage finds a newer image for it, which needs its
        // version: an empty version keeps partsCount at 1.
        const std::optional<QByteArray> other =
            failedTarget == firmwareTargetReceiver
                ? newerImage(firmwareTargetMouse, in.mouseVersion, mouseImageName, cid, quint8(mid), lookups)
                : newerImage(firmwareTargetReceiver, in.receiverVersion, plan.repairImageName, cid, quint8(mid),
                             lookups);
        plan.partsCount = other ? 2 : 1;
        plan.ready = true;
        return plan;
    }
    if (n == 0)
        return refuse(plan, Message::Error);
    // Three or more entries hold two of one sort at least; two cabled mice
    // are named before two receivers.
    int cabled = 0;
    // Example: three entries with one cabled give MultiDongle; two or more cabled give MultiMouse.
    for (const DeviceAllInfo &entry : devices)
        cabled += entry.wired;
    return refuse(plan, cabled > 1 ? Message::MultiMouse : Message::MultiDongle);
}

RepairPlan planRepair(const RepairInputs &in, ConfigIni &config, const Lookups &lookups)
{
    RepairPlan plan;
    plan.record = in.failRecord;
    // A record that is not four fields returns the plan as constructed, with recordWhole left
    // false.
    if (plan.record.size() != 4)
        return plan;
    plan.recordWhole = true;
    plan.failTarget = plan.record.at(0).toInt();
    const int recordMid = plan.record.at(3).toInt();

    const QList<DeviceAllInfo> &devices = in.devices;
    const int n = devices.size();
    // With no entries the message follows the failed part: NoRecieve for a mouse, NoUsb for a
    // receiver, NotDevice for any other target.
    if (n == 0) {
        return refuse(plan, plan.failTarget == firmwareTargetMouse      ? Message::NoRecieve
                            : plan.failTarget == firmwareTargetReceiver ? Message::NoUsb
                                                                        : Message::NotDevice);
    }
    if (n >= 2) {
        int cabled = 0, wireless = 0;
        DeviceAllInfo lastCabled, lastWireless;
        for (const DeviceAllInfo &entry : devices) {
            if (entry.wired) {
                ++cabled;
                lastCabled = entry;
            } else {
                ++wireless;
                lastWireless = entry;
            }
        }
        if (cabled >= 2)
            return refuse(plan, Message::MultiMouse);
        if (wireless >= 2)
            return refuse(plan, Message::MultiDongle);
        // Past the two checks above the list is one cabled and one wireless entry, so these
        // compare the recorded MID with the cabled entry for a failed mouse and with the wireless
        // one for a failed receiver.
        if (plan.failTarget == firmwareTargetMouse && cabled == 1 && midOf(lastCabled) != recordMid)
            return refuse(plan, Message::MultiMouse);
        if (plan.failTarget == firmwareTargetReceiver && wireless == 1 && midOf(lastWireless) != recordMid)
            return refuse(plan, Message::MultiDongle);
    }

    // Attached receivers take the image beside the devices in boot mode:
    // all of them when there are several, a single one only when it is of
    // the recorded kind.
    int receivers = 0;
    if (plan.failTarget == firmwareTargetReceiver) {
        // Only a receiver failure counts receivers. With exactly one attached, it is counted again
        // filtered by the recorded kind text, so a lone receiver of another kind drops to 0.
        receivers = lookups.countReceivers(QString());
        if (receivers == 1)
            receivers = lookups.countReceivers(plan.record.at(1));
    }
    // Marks that the device list passed its checks; it stays set on every later refusal.
    plan.listFits = true;

    std::optional<QByteArray> image;
    // A repair that is not a plain update checks the first entry as planUpgrade does and builds
    // its image source from the record.
    if (!in.plainUpdate) {
        const DeviceAllInfo &first = devices.first();
        if (plan.failTarget == firmwareTargetReceiver && (!first.wired || midOf(first) != recordMid))
            return refuse(plan, Message::NoUsb);
        if (plan.failTarget == firmwareTargetMouse && (first.wired || midOf(first) != recordMid))
            return refuse(plan, Message::NoRecieve);
        RepairSource source;
        source.group = in.group;
        source.receiverImageName = in.receiverImageName;
        const int total = config.value(QStringLiteral("Option"), QStringLiteral("DeviceTotal")).toInt();
        // The first catalogue group from "Drive1" to "Drive<DeviceTotal>" whose MID equals the
        // recorded one is used; when none matches, the inputs' group stays.
        for (int i = 1; i <= total; ++i) {
            const QString group = QStringLiteral("Drive%1").arg(i);
            if (config.value(group, QStringLiteral("MID")).toInt() == recordMid) {
                source.group = group;
                break;
            }
        }
        source.mouseImageName = config.value(source.group, QStringLiteral("MM"));
        // The receiver image name comes from the catalogue only for a valid recorded kind;
        // otherwise the inputs' name is searched.
        plan.receiverKind = recordedReceiverKind(plan.record.at(1));
        if (plan.receiverKind != 0)
            source.receiverImageName = config.value(source.group, receiverImageKey(plan.receiverKind));
        source.cid = plan.record.at(2).toInt();
        source.mid = config.value(source.group, QStringLiteral("MID")).toInt();
        const quint8 cid = quint8(source.cid);
        const quint8 mid = quint8(source.mid);
        const std::optional<QByteArray> mouseImage =
            lookups.chooseRepairImage(firmwareTargetMouse, QString(), source.mouseImageName, cid, mid);
        const std::optional<QByteArray> receiverImage =
            lookups.chooseRepairImage(firmwareTargetReceiver, QString(), source.receiverImageName, cid, mid);
        // Both parts are searched with an empty version; partsCount is 2 when both images exist,
        // and failedPhase is 0 when the receiver failed and 1 when the mouse did.
        source.partsCount = mouseImage && receiverImage ? 2 : 1;
        const bool receiverFailed = plan.failTarget == firmwareTargetReceiver;
        source.failedPhase = receiverFailed ? 0 : 1;
        image = receiverFailed ? receiverImage : mouseImage;
        plan.source = source;
    } else if (!in.plainImage.isEmpty()) {
        image = in.plainImage;
    }
    plan.imageReady = image.has_value();

    // Without an image of the failed part there is nothing to ask the
    // devices about and nothing to start.
    if (!image)
        return refuse(plan, Message::ErrorFile);
    // The boot devices and the counted receivers together must be exactly one: one of each gives 2
    // and SameDevice, none gives NotDevice. The preset 5 makes an unset count refuse as
    // SameDevice.
    int count = 5;
    lookups.countBootDevices(*image, &count);
    const int taking = count + receivers;
    if (taking != 1) {
        plan = refuse(plan, taking == 0 ? Message::NotDevice : Message::SameDevice);
        // Tells this refusal apart from the earlier ones.
        plan.bootCountRefused = true;
        return plan;
    }
    plan.ready = true;
    return plan;
}

} // namespace firmwareplan
