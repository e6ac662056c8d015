#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

class QFile;

// The per-user data root of the program. Every per-user file (settings,
// caches, macro files, crash dumps) lives below it.
//   Windows:   <home>/AppData/Local/VELMORAX
//   elsewhere: <generic data location>/VELMORAX  (~/.local/share/VELMORAX)
// A relative XDG_DATA_HOME is ignored, as the XDG base directory rules say:
// it would put the user's data below whatever folder the program started in.
QString userDataRoot();

// The sub-folders of the root created at start-up, in creation order,
// each with its leading "/".
QStringList userSubFolders();

// Creates every missing sub-folder and an empty "Macro.ini". Failures are
// ignored: the stores treat missing files as empty.
void createUserFolders();

// The user's configuration folder (~/.config); a relative XDG_CONFIG_HOME
// is ignored as a relative XDG_DATA_HOME is.
QString userConfigHome();

// The user's configuration folder for the program's own INI files
// (registry replacement): <userConfigHome()>/VELMORAX.
QString userConfigRoot();

// The start folder of a file dialog: a folder that names a Windows drive
// ("G:", "C:/Data") is the user's home folder elsewhere.
QString dialogStartFolder(const QString &folder);

// `path` with ".<suffix>" added when its file name has no suffix: Qt's save
// dialog adds none, and the matching open dialog lists only that suffix.
QString withDefaultSuffix(const QString &path, const QString &suffix);

// Opens a file for reading (an import the user chose, or a file the program
// keeps or ships), named by `file`. False, with nothing opened, when it is
// not a regular file: a FIFO would block the open until some writer came,
// and a device or a folder is no file to read. A link is followed to what
// it names.
bool openChosenFile(QFile *file);

// The largest settings file, catalogue or table the program keeps or ships
// that it reads (Macro.ini, registry.ini, Config.ini, the language files,
// the sensor table): each is a few kilobytes, so a larger one is damaged,
// and reading it would hold up the start for seconds.
constexpr qint64 kOwnFileLimit = 1024 * 1024;

// Reads all of a regular file of at most `limit` bytes, opened through
// openChosenFile(). False, with *error (when given) saying why ("no such
// file", "not a regular file", "too large ..."), for anything else.
bool readRegularFile(const QString &path, qint64 limit, QByteArray *bytes, QString *error = nullptr);

// Every key of an INI file ("group/key" -> text or list of texts) as
// QSettings reads it with the UTF-8 codec, read through readRegularFile()
// and taken from its bytes in memory (inireader.h): QSettings itself opens
// any path it is given, blocking on a FIFO and reading a file of any size.
// False, with nothing in *values, when the file cannot be read so; never
// for want of a temporary folder.
bool readIniFile(const QString &path, qint64 limit, QMap<QString, QVariant> *values, QString *error = nullptr);
