/*
 * Keeps, in a file beside the device's cache, the last confirmed record of each configuration slot
 * and the blocks of changes that may have landed in another slot. save writes a magic string, the
 * known records tagged by slot, up to eight landings, then a checksum over everything before it,
 * in one atomic write. load reads that layout back, returns nothing at any mismatch, then drops
 * records the caller's `sound` test refuses. settingsIn maps a landing's block flags to the kinds
 * of settings those blocks touch.
 */
#include "device/slotrecords.h"

#include "device/devicecache.h"
#include "device/devicestate.h"
#include "platform/atomicfile.h"
#include "platform/userpaths.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace slotrecords {

namespace {

const char kMagic[] = "VELMORAX-SLOTS-1";
constexpr int kMaxLandings = 8;
// Read limit: 256 bytes for magic and counts; per slot 8 bytes (slot number, length prefix) plus
// the record; per landing 16 bytes (two numbers, two length prefixes) plus flags and image.
constexpr qint64 kFileLimit =
    256 + hidusb::kConfigSlots * (8 + qint64(kFlashDataSize)) + kMaxLandings * (16 + kBlocks + kImageBytes);

// Image offsets of the settings: the lights' fields, the button functions
// with every key sequence and macro, and the sensor's fields before them.
constexpr int kLightOffWhenMoving = 11;
constexpr int kLightsStart = 96;
constexpr int kButtonsStart = 107;
constexpr int kButtonsEnd = 6812;

} // namespace

int settingsIn(const QByteArray &blocks)
{
    int settings = 0;
    // Block 0 (bytes 0..47) gives Sensor and Lights (it holds byte 11); block 2 (96..143) gives
    // Lights and Buttons; block 141 (6768..6815) gives Buttons; blocks from 142 give nothing.
    for (int b = 0; b < kBlocks && b < blocks.size(); ++b) {
        if (!blocks.at(b))
            continue;
        const int start = b * kBlockBytes;
        const int end = start + kBlockBytes;
        if (start < kLightsStart)
            settings |= Sensor;
        if ((start <= kLightOffWhenMoving && kLightOffWhenMoving < end)
            || (start < kButtonsStart && end > kLightsStart))
            settings |= Lights;
        if (start < kButtonsEnd && end > kButtonsStart)
            settings |= Buttons;
    }
    return settings;
}

QString path(const QString &cacheName)
{
    return deviceCachePath(cacheName) + QStringLiteral(".slots");
}

Slots load(const QString &cacheName, const std::function<bool(const FlashDataMap &)> &sound)
{
    Slots kept;
    if (cacheName.isEmpty())
        return kept;
    QByteArray bytes;
    if (!readRegularFile(path(cacheName), kFileLimit, &bytes) || bytes.size() < 4)
        return kept;
    // The last 4 bytes are the checksum; it covers only the bytes before it.
    const int body = int(bytes.size()) - 4;
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_5_0);
    QByteArray magic;
    quint32 records = 0;
    in >> magic >> records;
    if (in.status() != QDataStream::Ok || magic != QByteArray(kMagic) || records > quint32(hidusb::kConfigSlots))
        return kept;
    Slots read;
    for (quint32 i = 0; i < records; ++i) {
        qint32 slot = -1;
        QByteArray record;
        in >> slot >> record;
        // A slot out of range, a record of the wrong size or a slot listed twice discards the
        // whole file, not just that entry.
        if (in.status() != QDataStream::Ok || slot < 0 || slot >= hidusb::kConfigSlots
            || record.size() != kFlashDataSize || read.known[std::size_t(slot)])
            return kept;
        read.known[std::size_t(slot)] = true;
        std::memcpy(&read.records[std::size_t(slot)], record.constData(), kFlashDataSize);
    }
    quint32 landings = 0;
    in >> landings;
    if (in.status() != QDataStream::Ok || landings > quint32(kMaxLandings))
        return kept;
    for (quint32 i = 0; i < landings; ++i) {
        Landing landing;
        qint32 slot = -1;
        qint32 from = -1;
        in >> slot >> from >> landing.blocks >> landing.image;
        // Slot and from may be -1, a landing whose slot was not known when saved.
        if (in.status() != QDataStream::Ok || slot < -1 || slot >= hidusb::kConfigSlots || from < -1
            || from >= hidusb::kConfigSlots || landing.blocks.size() != kBlocks || landing.image.size() != kImageBytes)
            return kept;
        landing.slot = slot;
        landing.from = from;
        read.landings.append(landing);
    }
    quint32 checksum = 0;
    in >> checksum;
    // Trailing bytes after the checksum also reject the file.
    if (in.status() != QDataStream::Ok || !in.atEnd() || checksum != qChecksum(bytes.constData(), uint(body)))
        return kept;
    // A record is sent back only where the mouse holds what was sent over
    // it: one no page writes is not kept (the slot counts as never read).
    for (int slot = 0; slot < hidusb::kConfigSlots; ++slot)
        if (read.known[std::size_t(slot)] && !(sound && sound(read.records[std::size_t(slot)])))
            read.known[std::size_t(slot)] = false;
    return read;
}

bool save(const QString &cacheName, const Slots &kept)
{
    if (cacheName.isEmpty())
        return false;
    const QString file = path(cacheName);
    quint32 records = 0;
    for (const bool known : kept.known)
        records += known ? 1 : 0;
    // More than eight landings are cut to the newest eight below.
    const int landings = std::min(int(kept.landings.size()), kMaxLandings);
    const QFileInfo info(file);
    // With nothing to keep the file is removed; a symlink at the path is not removed here but goes
    // to the atomic write instead.
    if (records == 0 && landings == 0 && !info.isSymLink()) {
        if (info.exists() && info.isFile())
            return QFile::remove(file);
        return !info.exists();
    }
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_0);
    out << QByteArray(kMagic) << records;
    for (int slot = 0; slot < hidusb::kConfigSlots; ++slot)
        if (kept.known[std::size_t(slot)])
            out << qint32(slot)
                << QByteArray(reinterpret_cast<const char *>(&kept.records[std::size_t(slot)]), kFlashDataSize);
    out << quint32(landings);
    // The newest are kept.
    for (int i = int(kept.landings.size()) - landings; i < kept.landings.size(); ++i) {
        const Landing &landing = kept.landings.at(i);
        out << qint32(landing.slot) << qint32(landing.from) << landing.blocks << landing.image;
    }
    // Computed over every byte written so far, the same span load checks as its body.
    out << quint32(qChecksum(bytes.constData(), uint(bytes.size())));
    // Rewritten after every change the mouse confirms: never torn, but not
    // waited for on the disk by the window.
    return atomicfile::writeUnsynced(file, bytes);
}

void removeAllForTests()
{
    // The folder is that of any device's cache path, so a placeholder cache name serves to find
    // it.
    QDir folder(QFileInfo(deviceCachePath(QStringLiteral("x"))).absolutePath());
    for (const QString &name : folder.entryList({QStringLiteral("*.slots")}, QDir::Files))
        folder.remove(name);
}

} // namespace slotrecords
