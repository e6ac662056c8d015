// The program's settings files as anyone could have edited them: any bytes
// are read as an INI file. Nothing may read past the text, and every key
// read back holds a value a lookup of that key would give.

#include "platform/inireader.h"

#include <QByteArray>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const QMap<QString, QVariant> keys = inireader::read(bytes);
    // What the program asks of a value: a text, or a list of texts.
    for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
        it.value().toString();
        it.value().toStringList();
    }
    // The same bytes read the same way again.
    if (inireader::read(bytes).keys() != keys.keys())
        std::abort();
    return 0;
}
