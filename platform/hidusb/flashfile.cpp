/*
 * Saves and restores a simulated device's flash in a per-device file under the user data root.
 * flashFileBytes serialises the device into a body, and wrapFlashBody frames it as magic, length,
 * body and CRC-32. persist writes that frame through atomicfile and clears the device's dirty
 * mark. restore reads the file back, and applyFlashFile checks the frame, checksum, device type
 * and, for a mouse, that every flash image decodes, before it replaces the device in one
 * assignment.
 */
#include "platform/hidusb/flashfile.h"
#include "platform/hidusb/firmwareimage.h"
#include "platform/hidusb/scenario.h"
#include "platform/hidusb/simulator.h"

#include "platform/atomicfile.h"
#include "platform/userpaths.h"

#include <QDataStream>
#include <QFile>

#include <cstring>

namespace hidusb {
namespace sim {

namespace {

// The first 8 bytes of every flash file; applyFlashFile rejects a file that starts with anything
// else.
const char kFlashMagic[8] = {'V', 'M', 'X', 'F', 'L', 'S', 'H', '1'};

std::uint32_t crc32(const QByteArray &data)
{
    return hidusb::crc32(reinterpret_cast<const unsigned char *>(data.constData()),
                         static_cast<std::size_t>(data.size()));
}

} // namespace

// ---------------------------------------------------------------------------
// Flash file
// ---------------------------------------------------------------------------
QString SimTransport::flashFile(const QString &id)
{
    // One file per device id; the id goes into the path unchanged.
    return userDataRoot() + "/Simulator/" + id + ".flash";
}

QByteArray wrapFlashBody(const QByteArray &body)
{
    // The frame is 8 magic bytes, then the body length and the CRC as big-endian 32-bit values
    // (the QDataStream default), so a 10-byte body gives a 26-byte file.
    QByteArray file(kFlashMagic, sizeof kFlashMagic);
    QDataStream s(&file, QIODevice::WriteOnly | QIODevice::Append);
    s << quint32(body.size());
    s.writeRawData(body.constData(), body.size());
    s << quint32(crc32(body));
    return file;
}

QByteArray flashFileBytes(const SimDevice &d)
{
    QByteArray body;
    {
        QDataStream s(&body, QIODevice::WriteOnly);
        // Fixes the stream format used to write pairedTo; applyFlashFile reads the body with the
        // same version.
        s.setVersion(QDataStream::Qt_5_9);
        // A common head of type, version and boot flag comes first, followed by the fields of that
        // kind of device.
        s << quint8(d.type) << quint16(d.version) << quint8(d.bootMode ? 1 : 0);
        if (d.type == SimDevice::Mouse) {
            s << quint8(d.activeSlot) << quint8(d.batteryOptimize ? 1 : 0);
            s.writeRawData(reinterpret_cast<const char *>(d.receiverId.data()), 3);
            s << d.pairedTo;
            // Images are written raw with no count or lengths, so reading them back needs
            // copy.flash to have the same number and sizes of images.
            for (const Image &img : d.flash)
                s.writeRawData(reinterpret_cast<const char *>(img.data()), static_cast<int>(img.size()));
        } else {
            // Receiver state is written as raw struct bytes, so the file follows the in-memory
            // layout of these structs.
            s.writeRawData(reinterpret_cast<const char *>(&d.rgb), sizeof d.rgb);
            s.writeRawData(reinterpret_cast<const char *>(&d.bar), sizeof d.bar);
            s.writeRawData(reinterpret_cast<const char *>(&d.leds), sizeof d.leds);
            s << quint8(d.longRange ? 1 : 0);
        }
    }
    return wrapFlashBody(body);
}

void SimTransport::persist(SimDevice &d)
{
    // A flash that cannot be written keeps its last complete file, as a
    // real flash keeps its last good sector.
    atomicfile::writeUnsynced(flashFile(d.id), flashFileBytes(d));
    // The flag and the shared counter change together, so dirtyCount_ drops once for each device
    // that was dirty.
    if (d.dirty) {
        d.dirty = false;
        dirtyCount_.fetch_sub(1);
    }
}

void SimTransport::saveDirty()
{
    // Only dirty devices are written; clean devices keep their files untouched.
    for (SimDevice &d : devices_)
        if (d.dirty)
            persist(d);
}

// Loads a device's flash. Anything wrong with the file (missing, short,
// long, wrong checksum, another kind of device) leaves the factory state.
void SimTransport::restore(SimDevice &d)
{
    QByteArray bytes;
    // A failed read leaves the device unchanged, and the result of applyFlashFile is not needed
    // because a rejected file changes nothing.
    if (readRegularFile(flashFile(d.id), 256 * 1024, &bytes, nullptr))
        applyFlashFile(bytes, &d);
}

bool applyFlashFile(const QByteArray &file, SimDevice *target)
{
    SimDevice &d = *target;
    // 16 bytes is the frame around an empty body: 8 magic, 4 length and 4 CRC.
    if (file.size() < 16 || std::memcmp(file.constData(), kFlashMagic, sizeof kFlashMagic) != 0)
        return false;
    QDataStream head(file.mid(sizeof kFlashMagic));
    quint32 length = 0;
    head >> length;
    // The stated length must account for every byte, so a 26-byte file needs a length of 10; the
    // sum is widened to 64 bits so a huge length cannot wrap.
    if (static_cast<qint64>(length) + 16 != file.size())
        return false;
    const QByteArray body = file.mid(12, static_cast<int>(length));
    // The CRC is the four bytes that follow the body.
    QDataStream tail(file.mid(12 + static_cast<int>(length)));
    quint32 crc = 0;
    tail >> crc;
    if (crc != crc32(body))
        return false;
    QDataStream s(body);
    s.setVersion(QDataStream::Qt_5_9);
    quint8 type = 0, boot = 0;
    quint16 version = 0;
    s >> type >> version >> boot;
    // A file written for the other kind of device is refused.
    if (type != d.type)
        return false;
    // Fields are read into a copy, so a failure part-way through leaves d as it was.
    SimDevice copy = d;
    copy.version = version;
    copy.bootMode = boot != 0;
    if (d.type == SimDevice::Mouse) {
        quint8 slot = 0, optimize = 0;
        s >> slot >> optimize;
        // The active slot must be below kConfigSlots.
        if (slot >= kConfigSlots)
            return false;
        copy.activeSlot = slot;
        copy.batteryOptimize = optimize != 0;
        if (s.readRawData(reinterpret_cast<char *>(copy.receiverId.data()), 3) != 3)
            return false;
        QString pairedTo;
        s >> pairedTo;
        // Each image must fill its full size and carry the tag that imageToRecord checks.
        for (Image &img : copy.flash) {
            if (s.readRawData(reinterpret_cast<char *>(img.data()), static_cast<int>(img.size()))
                != static_cast<int>(img.size()))
                return false;
            FlashDataMap check;
            if (!dump::imageToRecord(img.data(), img.size(), &check))
                return false; // not a configuration image: the mouse could not send it
        }
        // The pairing of the scenario wins when it names a receiver.
        if (d.pairedTo.isEmpty()) {
            copy.pairedTo = pairedTo;
        } else {
            // The scenario's pairing is kept, and the receiver id read from the file is replaced
            // by the scenario's id.
            copy.receiverId = d.receiverId;
        }
    } else {
        quint8 lr = 0;
        if (s.readRawData(reinterpret_cast<char *>(&copy.rgb), sizeof copy.rgb) != sizeof copy.rgb
            || s.readRawData(reinterpret_cast<char *>(&copy.bar), sizeof copy.bar) != sizeof copy.bar
            || s.readRawData(reinterpret_cast<char *>(&copy.leds), sizeof copy.leds) != sizeof copy.leds)
            return false;
        s >> lr;
        copy.longRange = lr != 0;
    }
    // A short read or trailing bytes make the whole file invalid.
    if (s.status() != QDataStream::Ok || !s.atEnd())
        return false;
    // A version or boot mode the scenario sets explicitly overrides the value stored in the file.
    if (d.explicitVersion)
        copy.version = d.version;
    if (d.explicitBoot)
        copy.bootMode = d.bootMode;
    d = copy;
    return true;
}

} // namespace sim
} // namespace hidusb
