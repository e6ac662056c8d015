#pragma once

// Writing the macro export file (its layout and its reader are in
// app/macroimport.h). The writer takes the event list's icons, so it belongs to
// the UI.

#include "app/macroimport.h"

#include <QIcon>
#include <QString>
#include <QVector>

class QIODevice;

namespace MacroExport {

// One item of the event list as the file carries it.
struct Item
{
    QString text; // a key name, or a pause such as "10ms"
    QIcon icon;
    bool release = false; // key items only
};

// Writes the stream; false when the device refused the bytes. Icons are
// written with their pictures only, never the files they came from.
bool write(QIODevice *device, const QString &name, int repeatMode, const QVector<Item> &items);

} // namespace MacroExport
