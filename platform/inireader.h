#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVariant>

// The program's INI files (the product catalogue, the user's Macro.ini) are
// read from bytes already in memory: QSettings reads only from a path, and
// handing it a copy would make reading a settings file depend on a
// writable temporary folder.
namespace inireader {

// Every key of the INI text `bytes` ("group/key" -> value) as QSettings'
// IniFormat with the UTF-8 codec gives them through allKeys() and value():
// the same groups ([General] and [%General]), %XX and %UXXXX codes and '\'
// for '/' in names, quotes, backslash escapes and line continuations,
// comments, comma-separated lists, typed values ("@String(...)", "@@..."),
// and for a key written twice the later value.
QMap<QString, QVariant> read(const QByteArray &bytes);

} // namespace inireader
