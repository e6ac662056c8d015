#include "app/macrofolderwatch.h"

#include "app/macrostore.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

QVector<MacroFolderWatch::Entry> MacroFolderWatch::listing(const QString &folder)
{
    // The same files listNames() looks at; the order is the file system's,
    // sorted here by the exact name so two looks compare entry by entry.
    const QFileInfoList infos = QDir(folder).entryInfoList(QStringList() << QStringLiteral("*.ini"),
                                                           QDir::Files | QDir::NoSymLinks, QDir::Unsorted);
    QVector<Entry> entries;
    entries.reserve(infos.size());
    for (const QFileInfo &info : infos) {
        Entry e;
        e.fileName = info.fileName();
        e.size = info.size();
        e.modifiedMs = info.lastModified().toMSecsSinceEpoch();
        entries.append(e);
    }
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.fileName < b.fileName; });
    return entries;
}

bool MacroFolderWatch::lookAgain(const QString &folder)
{
    // The store's count is taken before the listing: a change the program
    // makes meanwhile is then seen again at the next look, never lost.
    const quint64 storeChanges = MacroStore::changeCount();
    QVector<Entry> entries = listing(folder);
    const bool changed = !m_looked || folder != m_folder || storeChanges != m_storeChanges || entries != m_entries;
    m_looked = true;
    m_folder = folder;
    m_storeChanges = storeChanges;
    m_entries = std::move(entries);
    return changed;
}
