#include "app/macrofolderwatch.h"

#include "app/macrostore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#ifdef Q_OS_LINUX
#include <sys/stat.h>
#endif

namespace {

// The size and modification time of a regular file (a link is none); false
// when it is gone or no longer a regular file. Qt's file times come as local
// times, whose conversion costs more than the whole listing, so on Linux the
// file is asked directly, to the nanosecond.
bool regularFileState(const QString &path, qint64 *size, qint64 *modified)
{
#ifdef Q_OS_LINUX
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    *size = qint64(st.st_size);
    *modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
#else
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile())
        return false;
    *size = info.size();
    *modified = info.lastModified().toMSecsSinceEpoch() * 1000000;
    return true;
#endif
}

} // namespace

QVector<MacroFolderWatch::Entry> MacroFolderWatch::listing(const QString &folder)
{
    // The same files listNames() looks at; the order is the file system's,
    // sorted here by the exact name so two looks compare entry by entry.
    const QStringList names = QDir(folder).entryList(QStringList() << QStringLiteral("*.ini"),
                                                     QDir::Files | QDir::NoSymLinks, QDir::Unsorted);
    QVector<Entry> entries;
    entries.reserve(names.size());
    for (const QString &name : names) {
        Entry e;
        e.fileName = name;
        if (regularFileState(folder + QLatin1Char('/') + name, &e.size, &e.modified))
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
