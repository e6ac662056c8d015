#include "platform/atomicfile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryFile>

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>

namespace atomicfile {

namespace {

bool fail(const QString &path, const QString &reason, QString *error)
{
    if (error)
        *error = reason;
    reportUnwritable(path, reason);
    return false;
}

void removeLeftovers(const QString &path)
{
    const QFileInfo target(path);
    const QString name = target.fileName();
    const QDateTime cutoff = QDateTime::currentDateTimeUtc().addSecs(-kLeftoverAgeSeconds);
    QDir folder = target.absoluteDir();
    const QStringList candidates =
        folder.entryList({name + QStringLiteral(".??????")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &candidate : candidates) {
        if (!isLeftoverOf(name, candidate))
            continue;
        if (QFileInfo(folder.filePath(candidate)).lastModified().toUTC() < cutoff)
            folder.remove(candidate);
    }
}

// The file a save to `path` replaces: `path` itself when nothing is there
// or a regular file is, the regular file a link there leads to (through any
// number of links). Empty, with `reason`, for anything else: a save never
// puts a file of ours in place of a FIFO, a device or a folder, nor creates
// a file wherever a link that leads nowhere points.
QString savedFile(const QString &path, QString *reason)
{
    const QFileInfo info(path);
    if (info.isSymLink()) {
        const QString target = info.canonicalFilePath();
        if (target.isEmpty()) {
            *reason = QStringLiteral("a link that leads to no file");
            return QString();
        }
        if (!QFileInfo(target).isFile()) {
            *reason = QStringLiteral("a link to something that is not a regular file");
            return QString();
        }
        return target;
    }
    if (info.exists() && !info.isFile()) {
        *reason = QStringLiteral("not a regular file");
        return QString();
    }
    return path;
}

bool refuse(const QString &path, const QString &reason, QString *error)
{
    if (error)
        *error = reason;
    reportRefused(path, reason);
    return false;
}

} // namespace

bool isLeftoverOf(const QString &fileName, const QString &candidate)
{
    if (candidate.size() != fileName.size() + 7 || !candidate.startsWith(fileName)
        || candidate.at(fileName.size()) != QLatin1Char('.'))
        return false;
    for (int i = fileName.size() + 1; i < candidate.size(); ++i) {
        const ushort c = candidate.at(i).unicode();
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum)
            return false;
    }
    return true;
}

bool write(const QString &path, const QByteArray &bytes, QString *error)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return fail(path, QStringLiteral("cannot create the folder"), error);
    QString refusal;
    const QString target = savedFile(path, &refusal);
    if (target.isEmpty())
        return refuse(path, refusal, error);
    removeLeftovers(target);

    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        return fail(target, file.errorString(), error);
    // A small write only fills the write buffer; the disk refuses it when the
    // buffer is flushed, and commit() would rename the cut file over the old
    // one all the same. So every byte is pushed out and checked first.
    if (file.write(bytes) != bytes.size() || !file.flush() || file.error() != QFileDevice::NoError) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return fail(target, reason, error);
    }
    if (!file.commit())
        return fail(target, file.errorString(), error);
    return true;
}

bool writeUnsynced(const QString &path, const QByteArray &bytes, QString *error)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return fail(path, QStringLiteral("cannot create the folder"), error);
    QString refusal;
    const QString target = savedFile(path, &refusal);
    if (target.isEmpty())
        return refuse(path, refusal, error);
    removeLeftovers(target);

    // Named as write()'s temporary files, so a killed write's copy goes the same way.
    QTemporaryFile file(target + QStringLiteral(".XXXXXX"));
    if (!file.open())
        return fail(target, file.errorString(), error);
    if (file.write(bytes) != bytes.size() || !file.flush() || file.error() != QFileDevice::NoError)
        return fail(target, file.errorString(), error);
    file.close();
    // rename() replaces the old file in one step; QFile::rename would not
    // replace it at all.
    if (std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(target).constData()) != 0)
        return fail(target, QStringLiteral("cannot replace the file"), error);
    file.setAutoRemove(false);
    return true;
}

bool syncToDisk(const QString &path)
{
    bool synced = true;
    const QString target = QFileInfo(path).canonicalFilePath();
    if (!target.isEmpty() && QFileInfo(target).isFile()) {
        const int fd = ::open(QFile::encodeName(target).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        synced = fd >= 0 && ::fdatasync(fd) == 0;
        if (fd >= 0)
            ::close(fd);
    }
    // The rename (or the removal) is the folder's.
    const QString folder = QFileInfo(target.isEmpty() ? path : target).absolutePath();
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    synced = dir >= 0 && ::fsync(dir) == 0 && synced;
    if (dir >= 0)
        ::close(dir);
    return synced;
}

void reportUnwritable(const QString &path, const QString &reason)
{
    static std::atomic<bool> reported{false};
    if (reported.exchange(true))
        return;
    qWarning("VELMORAX cannot save to %s (%s): the folder is full or read-only. "
             "Changes are not saved until it can be written again; files saved before are kept.",
             qPrintable(QDir::toNativeSeparators(QFileInfo(path).absolutePath())), qPrintable(reason));
}

void reportRefused(const QString &path, const QString &reason)
{
    static QMutex mutex;
    static QSet<QString> reported;
    {
        const QMutexLocker lock(&mutex);
        if (reported.contains(path))
            return;
        reported.insert(path);
    }
    qWarning("VELMORAX does not save %s: it is %s, and only a regular file is replaced. Nothing there was changed.",
             qPrintable(QDir::toNativeSeparators(path)), qPrintable(reason));
}

} // namespace atomicfile
