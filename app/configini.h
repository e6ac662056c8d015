#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

// The product catalogue "usersetting/Config.ini" beside the executable,
// read-only, read once when the store is made. Identity, id and firmware
// values are stored Base64-encoded; value() and valueList() hand them out
// decoded. Read from the GUI and the library threads: nothing changes after
// the constructor.
struct OwnCatalogue;

class ConfigIni
{
public:
    // The process-wide store, created on first use.
    static ConfigIni *instance();

    // A store over another file (tests, tools).
    explicit ConfigIni(const QString &path);
    // A store over a catalogue already read.
    explicit ConfigIni(const OwnCatalogue &catalogue);
    ConfigIni(const ConfigIni &) = delete;
    ConfigIni &operator=(const ConfigIni &) = delete;

    // "group/key" as text; a missing key gives an empty text.
    QString value(const QString &group, const QString &key);
    // "group/key" as a list (comma-separated in the file); every item of a
    // coded key is decoded. A missing key gives an empty list.
    QStringList valueList(const QString &group, const QString &key);
    // Item `index` of valueList(); `fallback` when the list is too short.
    QString valueListItem(const QString &group, const QString &key, int index, const QString &fallback = QString());

    QString filePath() const { return m_path; }

    // Whether the file could not be read (missing, not a regular file,
    // larger than kOwnFileLimit) or describes no model (no "Drive<N>"
    // group): no device can be recognised, and the installation is damaged.
    bool damaged() const { return m_damaged; }

    // Whether values of this key are stored Base64-encoded (any group).
    static bool isCodedKey(const QString &key);
    // Base64 -> UTF-8 text, line feeds and spaces removed.
    static QString decode(const QString &coded);

private:
    void take(bool read, const QMap<QString, QVariant> &values, const QString &error);

    QMap<QString, QVariant> m_values; // "group/key" -> text or list of texts
    QString m_path;
    bool m_damaged = false;
};
