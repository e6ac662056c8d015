#pragma once

// Whether the macro folder may list other macros than at the last look, so
// that what is built from its listing (the button page's macro list, a
// thousand buttons for a thousand files) is built again only then.
//
// A look lists the folder's macro files ("*.ini" regular files, as
// MacroStore::listNames reads them) with each one's size and modification
// time; it never opens a file. Files added, removed, renamed
// or rewritten outside the program show at the next look. The program's own
// changes through MacroStore count at once, even when they leave sizes and
// times as they were (a file rewritten within the file system's time
// granularity). QtCore only.

#include <QString>
#include <QVector>
#include <QtGlobal>

class MacroFolderWatch
{
public:
    // Looks at `folder` and tells whether it differs from the last look (the
    // first look, and a look at another folder, always do).
    bool lookAgain(const QString &folder);

private:
    struct Entry
    {
        QString fileName;
        qint64 size = 0;
        qint64 modified = 0; // nanoseconds since the epoch, as fine as the system tells

        bool operator==(const Entry &o) const
        {
            return fileName == o.fileName && size == o.size && modified == o.modified;
        }
    };

    static QVector<Entry> listing(const QString &folder);

    bool m_looked = false;
    QString m_folder;
    quint64 m_storeChanges = 0;
    QVector<Entry> m_entries;
};
