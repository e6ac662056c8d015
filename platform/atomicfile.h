#pragma once

#include <QByteArray>
#include <QString>

// Files the program keeps for the user (device caches, the registry store,
// the simulated devices' flash) are replaced as a whole or not at all.
namespace atomicfile {

// Writes `bytes` to `path` through a temporary file in the same folder that
// is renamed over `path` only once every byte is on disk. On any failure
// (full disk, read-only folder, short write) the old file stays as it was,
// the temporary file is removed, `error` says why and false is returned.
// Temporary files of earlier writes to `path` that were killed before their
// rename are removed first. The folder is created when missing.
// Only a regular file or nothing is replaced. A link to a regular file is
// followed: the file it leads to is replaced the same way, in its own
// folder, and the link stays. Anything else at `path` (a FIFO, a device, a
// folder, a link to one of them or a link that leads nowhere) is refused
// and left as it is: false, with `error` saying why and reportRefused().
bool write(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// As write() (and refusing what it refuses), replaced as a whole or not at
// all, but without waiting for the disk: for files that must never be torn
// but need not outlive a power cut (the simulated devices' flash, rewritten
// after every change on the thread that answers the device's packets, where
// a disk sync would hold up the answers on a busy disk).
bool writeUnsynced(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// Puts what writeUnsynced() left in `path` (or its removal) on the disk:
// the file's bytes and its folder's entry. False when the disk refused.
bool syncToDisk(const QString &path);

// The name pattern of the temporary files write() leaves behind when it is
// killed before the rename: "<file name>." and six letters or digits.
bool isLeftoverOf(const QString &fileName, const QString &candidate);

// How old a leftover must be before write() removes it: a younger one may
// belong to a write still under way in another process.
constexpr int kLeftoverAgeSeconds = 10;

// Says once per process, on the console, that the user's files cannot be
// written; later calls stay silent. write() calls it on every failure but
// a refusal.
void reportUnwritable(const QString &path, const QString &reason);

// Says on the console, once per path and process, that a save to `path` was
// refused because of what is there (`reason`). write() calls it.
void reportRefused(const QString &path, const QString &reason);

} // namespace atomicfile
