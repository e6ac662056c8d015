#pragma once

#include <QMap>
#include <QString>
#include <QVariant>

// The program's own catalogue, "usersetting/Config.ini" beside the
// executable, as readIniFile() gives it. It is read once per process, on
// first use and from whichever thread asks first: the catalogue store and
// the device library's simulator both take their values from this one read.
struct OwnCatalogue
{
    QString path;
    // False when the file could not be read (missing, not a regular file,
    // larger than kOwnFileLimit): `values` is empty and `error` says why.
    bool read = false;
    QString error;
    QMap<QString, QVariant> values; // "group/key" -> text or list of texts
};

// The one read. Without an application object there is no executable's
// folder to look in: the answer is then an unread catalogue, and the file
// is read at the first call once the application object exists.
const OwnCatalogue &ownCatalogue();
