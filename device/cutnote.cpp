/*
 * Keeps the edits a mouse still owes in a ".cut" file beside its device cache, and restores them
 * later. saveFile drops empty notes, writes a header, a count, each note and a checksum of all the
 * bytes before it, and replaces the file in one step. load accepts three headers, which differ in
 * whether an owner field and the full flag bits are present. It returns either every note or none:
 * any damage gives an empty list. Note's helpers tell whether a note still owes anything.
 */
#include "device/cutnote.h"

#include "device/devicecache.h"
#include "device/devicestate.h"
#include "platform/atomicfile.h"
#include "platform/userpaths.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace cutnote {

namespace {

// Files of the first kind name no owner: their notes are any mouse's.
// Those of the second hold a battery byte where the third holds the flags.
const char kMagicOwnerless[] = "VELMORAX-CUT-1";
const char kMagicBattery[] = "VELMORAX-CUT-2";
const char kMagic[] = "VELMORAX-CUT-3";
constexpr quint8 kFlagBattery = 1;
constexpr quint8 kFlagBeforeUnknown = 2;
constexpr quint8 kFlagClear = 4;
constexpr int kMaxOwner = 256;
// Each mouse of a model sharing the file may hold a note per slot and one
// of no slot.
constexpr int kMaxNotes = 4 * (hidusb::kConfigSlots + 1);
// One note's largest size as QDataStream writes it: a 4-byte slot, a flag byte, the owner and
// three record-sized arrays, each array with a 4-byte length in front.
constexpr qint64 kEntryBytes = 4 + 1 + 4 + kMaxOwner + 3 * (4 + qint64(kFlashDataSize));
// The 64 bytes at each end leave room for the header, the count and the checksum, so any file
// saveFile writes fits under this limit.
constexpr qint64 kFileLimit = 64 + kMaxNotes * kEntryBytes + 64;

} // namespace

// The mask is all zeros, so sets() is false at every offset. Only batteryOwed keeps this note from
// being empty, and saveFile would drop it without that flag.
Note Note::batteryOwedOnly(const QByteArray &owner)
{
    Note note;
    note.slot = -1;
    note.owner = owner;
    note.mask = QByteArray(kFlashDataSize, '\0');
    note.batteryOwed = true;
    return note;
}

bool Note::empty() const
{
    // A note owes nothing when neither flag is set and no mask byte is 1. saveFile drops such
    // notes.
    return !batteryOwed && !clearOwed && !mask.contains('\1');
}

bool Note::sets(int offset) const
{
    // An offset that is negative or past the end of the mask counts as not set.
    return offset >= 0 && offset < mask.size() && mask.at(offset) != 0;
}

QString notePath(const QString &cacheName)
{
    // For example, "Device_CID34_MID12.bin" gives ".../Device_Info/Device_CID34_MID12.bin.cut".
    return deviceCachePath(cacheName) + QStringLiteral(".cut");
}

QList<Note> load(const QString &cacheName)
{
    QList<Note> notes;
    // An empty name means no device, so the disk is not read.
    if (cacheName.isEmpty())
        return notes;
    QByteArray bytes;
    if (!readRegularFile(notePath(cacheName), kFileLimit, &bytes))
        return notes;
    QDataStream in(bytes);
    // The version is fixed so that the layout matches the one saveFile writes.
    in.setVersion(QDataStream::Qt_5_0);
    QByteArray magic;
    quint32 count = 0;
    quint32 checksum = 0;
    in >> magic >> count;
    // flagged means the current header, where flag bits are checked one by one. owned also covers
    // the battery-byte header. Any other header must be the ownerless one, or the file is refused.
    const bool flagged = magic == QByteArray(kMagic);
    const bool owned = flagged || magic == QByteArray(kMagicBattery);
    if (in.status() != QDataStream::Ok || (!owned && magic != QByteArray(kMagicOwnerless))
        || count > quint32(kMaxNotes))
        return notes;
    // Notes collect in a list of their own, so a failure partway returns the empty notes, never a
    // partial list.
    QList<Note> read;
    for (quint32 i = 0; i < count; ++i) {
        Note note;
        qint32 slot = -1;
        quint8 flags = 0;
        QByteArray before, target;
        in >> slot >> flags;
        // Only owned files carry an owner field. An ownerless file leaves owner empty, which means
        // any mouse of the model.
        if (owned)
            in >> note.owner;
        in >> note.mask >> before >> target;
        if (in.status() != QDataStream::Ok || slot < -1 || slot >= hidusb::kConfigSlots || note.owner.size() > kMaxOwner
            || note.mask.size() != kFlashDataSize || before.size() != kFlashDataSize || target.size() != kFlashDataSize
            || (flagged && (flags & ~(kFlagBattery | kFlagBeforeUnknown | kFlagClear)) != 0))
            return notes;
        note.slot = slot;
        // Under the other two headers, any nonzero flag byte means the battery is owed, and the
        // other two flags stay false.
        note.batteryOwed = flagged ? (flags & kFlagBattery) != 0 : flags != 0;
        note.beforeUnknown = flagged && (flags & kFlagBeforeUnknown) != 0;
        note.clearOwed = flagged && (flags & kFlagClear) != 0;
        // The checks above make each array exactly kFlashDataSize bytes, so each copy fills the
        // whole record.
        std::memcpy(&note.before, before.constData(), kFlashDataSize);
        std::memcpy(&note.target, target.constData(), kFlashDataSize);
        read.append(note);
    }
    in >> checksum;
    // The checksum covers every byte before its own 4 bytes. The check on body runs before the
    // value is cast to uint.
    const int body = int(bytes.size()) - 4;
    // atEnd() refuses trailing bytes, so a file is accepted only when it holds exactly count notes
    // and the checksum.
    if (in.status() != QDataStream::Ok || !in.atEnd() || body < 0
        || checksum != qChecksum(bytes.constData(), uint(body)))
        return notes;
    return read;
}

bool save(const QString &cacheName, const QList<Note> &notes)
{
    if (cacheName.isEmpty())
        return false;
    return saveFile(notePath(cacheName), notes);
}

bool saveFile(const QString &path, const QList<Note> &notes)
{
    // Empty notes are left out, and only the first kMaxNotes are kept. Any notes beyond that are
    // lost without an error.
    QList<Note> kept;
    for (const Note &note : notes)
        if (!note.empty() && kept.size() < kMaxNotes)
            kept.append(note);
    const QFileInfo info(path);
    if (kept.isEmpty() && !info.isSymLink()) {
        // Only our own regular file is removed; anything else in its place
        // is left alone. A link to a file gets an empty list written
        // through it below, or the notes it leads to would be finished
        // again at the next start.
        if (info.exists() && info.isFile())
            return QFile::remove(path);
        // This gives true only when nothing exists at the path. A directory or other non-file left
        // in place makes the save fail.
        return !info.exists();
    }
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_0);
    // The file is always written with the current header and full flag bits.
    out << QByteArray(kMagic) << quint32(kept.size());
    // The owner is cut to kMaxOwner bytes so that load's size check holds.
    for (const Note &note : kept)
        out << qint32(note.slot)
            << quint8((note.batteryOwed ? kFlagBattery : 0) | (note.beforeUnknown ? kFlagBeforeUnknown : 0)
                      | (note.clearOwed ? kFlagClear : 0))
            << note.owner.left(kMaxOwner) << note.mask
            << QByteArray(reinterpret_cast<const char *>(&note.before), kFlashDataSize)
            << QByteArray(reinterpret_cast<const char *>(&note.target), kFlashDataSize);
    out << quint32(qChecksum(bytes.constData(), uint(bytes.size())));
    // The write is not synced to disk here; the header leaves that to atomicfile::syncToDisk.
    return atomicfile::writeUnsynced(path, bytes);
}

void removeAllForTests()
{
    // The folder comes from the cache path of a placeholder name, and every ".cut" file in it is
    // removed.
    QDir folder(QFileInfo(deviceCachePath(QStringLiteral("x"))).absolutePath());
    for (const QString &name : folder.entryList({QStringLiteral("*.cut")}, QDir::Files))
        folder.remove(name);
}

} // namespace cutnote
