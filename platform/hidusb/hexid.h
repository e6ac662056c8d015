#pragma once

// The vendor and product ids as text, the way the catalogue, the simulator's
// scenarios and the library's callers write them. QtCore only.

#include <QString>

#include <cstdint>

namespace hidusb {

// A vendor or product id: hexadecimal, with or without "0x", white space
// around it ignored. False, *out untouched, for anything else or a value past
// 16 bits.
bool parseHexId(QString text, std::uint16_t *out);

} // namespace hidusb
