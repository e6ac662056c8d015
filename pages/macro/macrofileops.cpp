#include "pages/macro/macrofileops.h"

#include "app/macrostore.h"
#include "platform/atomicfile.h"
#include "platform/userpaths.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Exports under way, one absolute path a line. An export that is killed
// before its end leaves its path here, and beside that file the copy it
// was writing, which no later write of another name would ever remove.
QString exportJournalPath()
{
    return userDataRoot() + QStringLiteral("/usersetting/MacroExport.journal");
}

// A journal of a few paths; anything larger is not ours and is dropped.
constexpr qint64 maxJournalBytes = 64 * 1024;

QStringList readJournal()
{
    QByteArray journal;
    if (!readRegularFile(exportJournalPath(), maxJournalBytes, &journal))
        return {};
    QStringList paths;
    for (const QByteArray &line : journal.split('\n'))
        if (!line.isEmpty())
            paths << QString::fromUtf8(line);
    return paths;
}

void writeJournal(const QStringList &paths)
{
    if (paths.isEmpty()) {
        // Only our own regular file is removed: a FIFO, a device or a
        // folder in its place is not ours and stays. A link to a file gets
        // an empty journal written through it below instead, or the paths
        // it leads to would be tidied again at the next start.
        const QFileInfo info(exportJournalPath());
        if (!info.isSymLink()) {
            if (info.isFile())
                QFile::remove(exportJournalPath());
            return;
        }
    }
    // Failing to keep the journal costs only the tidying after a kill.
    atomicfile::write(exportJournalPath(),
                      paths.isEmpty() ? QByteArray() : paths.join(QLatin1Char('\n')).toUtf8() + '\n');
}

// What every export file begins with: its tag field.
QByteArray exportHead()
{
    QByteArray head;
    QDataStream stream(&head, QIODevice::WriteOnly);
    QByteArray tag(MacroExport::tagText);
    tag.append(QByteArray(MacroExport::tagBytes - tag.size(), '\0'));
    stream.writeBytes(tag.constData(), uint(tag.size()));
    return head;
}

// A copy the export was writing is a regular file that holds the start of
// an export file, or nothing yet; a file of that name that holds anything
// else (or a FIFO, which would block the read) is not ours.
bool isExportCopy(const QString &path)
{
    QFile file(path);
    if (!openChosenFile(&file))
        return false;
    const QByteArray head = exportHead();
    return file.size() == 0 || file.read(head.size()) == head;
}

// Removes the copies a killed export to `path` left; false when one stays.
bool removeCopiesOf(const QString &path)
{
    const QFileInfo target(path);
    const QString name = target.fileName();
    QDir folder = target.absoluteDir();
    bool removedAll = true;
    const QStringList candidates =
        folder.entryList({name + QStringLiteral(".??????")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &candidate : candidates) {
        if (!atomicfile::isLeftoverOf(name, candidate) || !isExportCopy(folder.filePath(candidate)))
            continue;
        if (!folder.remove(candidate))
            removedAll = false;
    }
    return removedAll;
}

} // namespace

MacroFileOps::MacroFileOps(const QString &folder) : m_folder(folder) {}

bool MacroFileOps::isTaken(const QString &name, const QStringList &listed) const
{
    // A file of that name that the list does not show yet (added since the
    // start) is a macro all the same.
    const QString path = MacroStore::filePath(m_folder, name);
    return listed.contains(name) || (!path.isEmpty() && QFileInfo::exists(path));
}

MacroFileOps::Outcome MacroFileOps::create(const QString &name, const QStringList &listed) const
{
    if (!MacroStore::isSafeName(name))
        return Outcome::BadName;
    if (isTaken(name, listed))
        return Outcome::Taken;
    return MacroStore::createEmpty(m_folder, name) ? Outcome::Done : Outcome::Failed;
}

MacroFileOps::Outcome MacroFileOps::rename(const QString &oldName, const QString &newName,
                                           const QStringList &listed) const
{
    if (!MacroStore::isSafeName(newName))
        return Outcome::BadName;
    if (listed.contains(newName))
        return Outcome::Taken;
    switch (MacroStore::rename(m_folder, oldName, newName)) {
    case MacroStore::FileOpResult::Done:
        return Outcome::Done;
    case MacroStore::FileOpResult::TargetExists:
        return Outcome::Taken;
    case MacroStore::FileOpResult::BadName:
        return Outcome::BadName;
    default:
        return Outcome::Failed;
    }
}

MacroFileOps::Outcome MacroFileOps::remove(const QString &name) const
{
    return MacroStore::remove(m_folder, name) == MacroStore::FileOpResult::Done ? Outcome::Done : Outcome::Failed;
}

void MacroFileOps::removeExportLeftovers()
{
    const QStringList journal = readJournal();
    if (journal.isEmpty())
        return;
    QStringList kept;
    for (const QString &path : journal)
        if (!removeCopiesOf(path))
            kept << path;
    writeJournal(kept);
}

MacroFileOps::Outcome MacroFileOps::exportTo(const QString &path, const QString &name, int repeatMode,
                                             const QVector<MacroExport::Item> &items) const
{
    // Made in memory and written as a whole: a full disk leaves an earlier
    // export of that name as it was, never an empty file in its place.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!MacroExport::write(&buffer, name, repeatMode, items))
        return Outcome::Failed;
    removeExportLeftovers();
    const QString target = QFileInfo(path).absoluteFilePath();
    QStringList journal = readJournal();
    journal << target;
    writeJournal(journal);
    const bool written = atomicfile::write(target, bytes);
    journal.removeOne(target);
    writeJournal(journal);
    return written ? Outcome::Done : Outcome::Failed;
}

MacroFileOps::Import MacroFileOps::readImport(const QString &path, const QStringList &listed) const
{
    Import import;
    QFile file(path);
    if (!openChosenFile(&file))
        return import;
    const MacroExport::Problem problem = MacroExport::read(&file, &import.contents);
    if (problem == MacroExport::Problem::Unreadable)
        return import;
    // A name the list already has is the first thing the user needs to hear
    // about, whatever else is wrong with the file.
    if (isTaken(import.contents.name, listed)) {
        import.outcome = Outcome::Taken;
        return import;
    }
    switch (problem) {
    case MacroExport::Problem::None:
        import.outcome = Outcome::Done;
        break;
    case MacroExport::Problem::BadName:
        import.outcome = Outcome::BadName;
        break;
    case MacroExport::Problem::TooManyEvents:
        import.outcome = Outcome::TooManyEvents;
        break;
    default:
        import.outcome = Outcome::Unreadable;
        break;
    }
    return import;
}

MacroFileOps::Outcome MacroFileOps::saveImport(const MacroExport::Contents &contents) const
{
    return MacroStore::save(m_folder, contents.name, contents.repeatMode, contents.events) ? Outcome::Done
                                                                                           : Outcome::Failed;
}
