#include "platform/hidusb/hexid.h"

#include <algorithm>

namespace hidusb {

bool parseHexId(QString text, std::uint16_t *out)
{
    text = text.trimmed();
    if (text.startsWith("0x", Qt::CaseInsensitive))
        text = text.mid(2);
    // Digits only: the number reader alone would also take a sign or a
    // second "0x".
    const auto hexDigit = [](QChar c) {
        const ushort u = c.unicode();
        return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
    };
    if (text.isEmpty() || !std::all_of(text.cbegin(), text.cend(), hexDigit))
        return false;
    bool ok = false;
    const uint v = text.toUInt(&ok, 16);
    if (!ok || v > 0xFFFF)
        return false;
    *out = static_cast<std::uint16_t>(v);
    return true;
}

} // namespace hidusb
