#include "platform/userpaths.h"

#include "platform/inireader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
const char kProductFolder[] = "VELMORAX";

// A location from QStandardPaths, or `fallback` below the home folder when
// it is empty or relative: Qt takes XDG_DATA_HOME and XDG_CONFIG_HOME as
// they are, where the XDG rules ignore a relative value.
QString absoluteLocation(QStandardPaths::StandardLocation location, const char *fallback)
{
    const QString base = QStandardPaths::writableLocation(location);
    if (base.isEmpty() || QDir::isRelativePath(base))
        return QDir::homePath() + QLatin1String(fallback);
    return base;
}
} // namespace

QString userDataRoot()
{
#ifdef Q_OS_WIN
    return QDir::homePath() + QStringLiteral("/AppData/Local/") + QLatin1String(kProductFolder);
#else
    return absoluteLocation(QStandardPaths::GenericDataLocation, "/.local/share") + QLatin1Char('/')
           + QLatin1String(kProductFolder);
#endif
}

QStringList userSubFolders()
{
    return {QStringLiteral("/Log"),
            QStringLiteral("/Device_Info"),
            QStringLiteral("/Exception"),
            QStringLiteral("/usersetting"),
            QStringLiteral("/usersetting/MainPage"),
            QStringLiteral("/usersetting/MacroPage"),
            QStringLiteral("/usersetting/SensorPage")};
}

void createUserFolders()
{
    const QString root = userDataRoot();
    for (const QString &sub : userSubFolders()) {
        const QString path = root + sub;
        if (!QDir(path).exists())
            QDir().mkpath(path);
    }
    // Made only where nothing is: an exclusive create never opens what is
    // there (a FIFO would hold the start) nor follows a link, not even one
    // that leads nowhere.
    QFile macroIni(root + QStringLiteral("/Macro.ini"));
    if (macroIni.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        macroIni.close();
}

QString userConfigHome()
{
    return absoluteLocation(QStandardPaths::GenericConfigLocation, "/.config");
}

QString userConfigRoot()
{
    return userConfigHome() + QLatin1Char('/') + QLatin1String(kProductFolder);
}

QString dialogStartFolder(const QString &folder)
{
#ifdef Q_OS_WIN
    return folder;
#else
    const bool namesDrive = folder.size() >= 2 && folder.at(0).isLetter() && folder.at(1) == QLatin1Char(':');
    return namesDrive ? QDir::homePath() : folder;
#endif
}

QString withDefaultSuffix(const QString &path, const QString &suffix)
{
    return QFileInfo(path).suffix().isEmpty() ? path + QLatin1Char('.') + suffix : path;
}

bool openChosenFile(QFile *file)
{
#ifdef Q_OS_UNIX
    // Opened without waiting, then checked on what was opened: a check of the
    // name first could be answered by another file than the one opened.
    const QByteArray name = QFile::encodeName(file->fileName());
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0
        || !file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
#else
    return QFileInfo(file->fileName()).isFile() && file->open(QIODevice::ReadOnly);
#endif
}

bool readRegularFile(const QString &path, qint64 limit, QByteArray *bytes, QString *error)
{
    const auto refuse = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    bytes->clear();
    QFile file(path);
    if (!openChosenFile(&file)) {
        const QFileInfo info(path);
        if (!info.exists())
            return refuse(QStringLiteral("no such file"));
        return refuse(info.isFile() ? QStringLiteral("cannot be opened") : QStringLiteral("not a regular file"));
    }
    if (file.size() > limit)
        return refuse(QStringLiteral("too large (%1 bytes, at most %2)").arg(file.size()).arg(limit));
    // The file may have grown since its size was taken.
    *bytes = file.read(limit + 1);
    if (bytes->size() > limit) {
        bytes->clear();
        return refuse(QStringLiteral("too large (more than %1 bytes)").arg(limit));
    }
    return true;
}

bool readIniFile(const QString &path, qint64 limit, QMap<QString, QVariant> *values, QString *error)
{
    values->clear();
    QByteArray bytes;
    if (!readRegularFile(path, limit, &bytes, error))
        return false;
    // Read from the bytes checked here, which nobody can swap for a FIFO or
    // a huge file, and without a copy on disk: no temporary folder needed.
    *values = inireader::read(bytes);
    return true;
}
