#pragma once

#include "pages/macro/macroexport.h"

#include <QString>
#include <QStringList>
#include <QVector>

// The macro files behind the macro page's list: create, rename and remove a
// macro's file, export a macro and read and save an import. Each call says
// what came of it; nothing here shows anything. The page asks the user
// first, keeps its lists and the bound buttons in step with the outcome and
// tells the user why when nothing changed.
//
// `listed` is what the page's list shows: a name there, or a file of that
// name in the folder the list does not show yet, is taken. Names compare
// exactly (letter case counts).
class MacroFileOps
{
public:
    explicit MacroFileOps(const QString &folder);

    enum class Outcome {
        Done,
        BadName,       // could not be a macro's file name
        Taken,         // the list or the folder has a macro of that name
        TooManyEvents, // an import holds more than the mouse can play
        Unreadable,    // an import that is no export file, or is not well-formed
        Failed,        // the file could not be written, moved or removed
    };

    // A new macro with an empty file.
    Outcome create(const QString &name, const QStringList &listed) const;
    Outcome rename(const QString &oldName, const QString &newName, const QStringList &listed) const;
    // A file already gone counts as removed.
    Outcome remove(const QString &name) const;

    // Writes the export file at `path` in one step: a failed write leaves an
    // earlier file of that name as it was. Copies that an export killed
    // before its end left behind, whatever their names, are removed first.
    Outcome exportTo(const QString &path, const QString &name, int repeatMode,
                     const QVector<MacroExport::Item> &items) const;
    // Removes what killed exports left behind (the page does it at start).
    static void removeExportLeftovers();

    // The import file at `path`, read and checked (Done when it can be
    // saved). The name is set whenever the file could be read, even when a
    // later check failed.
    struct Import
    {
        Outcome outcome = Outcome::Unreadable;
        MacroExport::Contents contents;
    };
    Import readImport(const QString &path, const QStringList &listed) const;
    // Writes a checked import's macro file.
    Outcome saveImport(const MacroExport::Contents &contents) const;

private:
    bool isTaken(const QString &name, const QStringList &listed) const;

    QString m_folder;
};
