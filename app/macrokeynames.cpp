/*
 * Wraps the key table's lookups so that each one gets the current mouse-button names from the
 * global array. It also converts between numeric codes and the code texts that macro files store.
 */
#include "app/macrokeynames.h"

#include "platform/keys/keytable.h"

QString mouseButtonNames[5];

namespace {

QStringList currentMouseNames()
{
    // Copied on every call, so names refilled by a language pass apply at the next lookup.
    return QStringList(std::begin(mouseButtonNames), std::end(mouseButtonNames));
}

} // namespace

QString mouseButtonName(int bit)
{
    return keytable::mouseButtonName(bit, currentMouseNames());
}

QString macroCodeToKeyName(const QString &codeText, int kind)
{
    return keytable::macroNameByFileCode(codeText, kind, currentMouseNames()).value_or(QString());
}

QString macroEventName(int kind, int code)
{
    // A code outside one byte has no code text, so it has no name.
    if (code < 0 || code > 0xFF)
        return QString();
    return macroCodeToKeyName(keytable::fileCodeText(quint8(code)), kind);
}

bool macroEventFromName(const QString &name, int *kind, int *code)
{
    const std::optional<keytable::KeyCode> key = keytable::macroKeyByName(name, currentMouseNames());
    if (!key)
        return false;
    *kind = key->kind;
    *code = key->code;
    return true;
}

QStringList keyNameToCode(const QString &name)
{
    int kind = 0;
    int code = 0;
    if (!macroEventFromName(name, &kind, &code))
        return QStringList();
    return {keytable::fileCodeText(quint8(code)), QString::number(kind)};
}

QString keyCodeToName(int code, int kind)
{
    return keytable::deviceEventName(code, kind);
}
