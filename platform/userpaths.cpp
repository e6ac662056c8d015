#include "platform/userpaths.h"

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
}

QString userDataRoot()
{
#ifdef Q_OS_WIN
    return QDir::homePath() + QStringLiteral("/AppData/Local/") + QLatin1String(kProductFolder);
#else
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QLatin1Char('/') + QLatin1String(kProductFolder);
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
    const QString macroIni = root + QStringLiteral("/Macro.ini");
    if (!QFile::exists(macroIni)) {
        QFile file(macroIni);
        if (file.open(QIODevice::WriteOnly | QIODevice::Text))
            file.close();
    }
}

QString userConfigRoot()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QLatin1Char('/') + QLatin1String(kProductFolder);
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
