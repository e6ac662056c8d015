/*
 * Converts between the in-memory FlashDataMap record and the fixed-size flash image the mouse
 * stores. The head of the record up to kComboBase is copied byte for byte. The 16 key-combo blocks
 * and 16 macro blocks are rewritten field by field, with each key event packed into 5 bytes by
 * putEvent and unpacked by getEvent. A 4-byte tag at kTagOffset marks a valid image. recordToImage
 * checks every used event before it writes anything, and factoryRecord builds the default record.
 */
#include "platform/hidusb/dumpformat.h"

#include <algorithm>
#include <cstring>

namespace hidusb {
namespace dump {

namespace {

// Written by recordToImage and required by imageToRecord; an image without it is rejected.
const std::uint8_t kTag[4] = {'V', 'M', 'X', 1};

// The packed byte has only a 2-bit kind field, so only kinds 0, 1, 2 and 4 map to indexes 0 to 3;
// any other kind gives -1 and is not representable.
int kindIndex(unsigned char kind)
{
    switch (kind) {
    case 0:
        return 0;
    case 1:
        return 1;
    case 2:
        return 2;
    case 4:
        return 3;
    default:
        return -1;
    }
}

// The inverse of kindIndex, used by getEvent to turn the 2-bit field back into a kind.
const unsigned char kKindOfIndex[4] = {0, 1, 2, 4};

// Byte 0 holds the action in bit 7, the kind index in bits 6-5 and delay bits 20-16 in bits 4-0;
// bytes 1-2 hold the code little-endian and bytes 3-4 the low 16 delay bits. Example: action 1,
// kind 4, code 0x0041 and delay 0x12345 give E1 41 00 45 23.
void putEvent(const KeyEvent &e, std::uint8_t *out)
{
    const std::uint32_t delay = e.delay;
    out[0] = static_cast<std::uint8_t>(((e.action & 1) << 7) | (kindIndex(e.kind) << 5) | ((delay >> 16) & 0x1F));
    out[1] = static_cast<std::uint8_t>(e.code & 0xFF);
    out[2] = static_cast<std::uint8_t>(e.code >> 8);
    out[3] = static_cast<std::uint8_t>(delay & 0xFF);
    out[4] = static_cast<std::uint8_t>((delay >> 8) & 0xFF);
}

// Reverses putEvent and rebuilds the delay from the 21 bits putEvent stored; any action bits above
// bit 0 are already gone.
KeyEvent getEvent(const std::uint8_t *in)
{
    KeyEvent e;
    e.action = static_cast<unsigned char>(in[0] >> 7);
    e.kind = kKindOfIndex[(in[0] >> 5) & 3];
    e.code = static_cast<std::uint16_t>(in[1] | (in[2] << 8));
    e.delay = static_cast<std::uint32_t>(in[3]) | (static_cast<std::uint32_t>(in[4]) << 8)
              | (static_cast<std::uint32_t>(in[0] & 0x1F) << 16);
    return e;
}

} // namespace

bool representable(const KeyEvent &e)
{
    // An event fits the 5-byte form only with action 0 or 1, one of the four packable kinds, and a
    // delay no greater than kMaxDelay.
    return e.action <= 1 && kindIndex(e.kind) >= 0 && e.delay <= kMaxDelay;
}

namespace {

// Macro slots past the macro's event count hold nothing the mouse plays;
// whatever stale bytes they carry (an old cache, an import) must neither stop
// the record from travelling nor reach the image in a form that cannot be
// encoded.
void putSlot(const KeyEvent &e, bool used, std::uint8_t *out)
{
    // Used slots have already been checked by recordToImage and are packed as they are; an unused
    // slot is packed when it fits and zeroed when it does not.
    if (used || representable(e))
        putEvent(e, out);
    else
        std::memset(out, 0, 5);
}

} // namespace

bool recordToImage(const FlashDataMap &record, std::uint8_t *image, std::string *why)
{
    // Every check runs before any byte is written, so a failing record leaves image untouched and
    // why names the first bad event, for example "macro of button 3, event 12".
    for (int b = 0; b < 16; ++b) {
        for (int k = 0; k < 6; ++k) {
            if (!representable(record.keyCombos[b].events[k])) {
                if (why)
                    *why = "key sequence of button " + std::to_string(b) + ", event " + std::to_string(k);
                return false;
            }
        }
        // slotCount is clamped to the 70 slots a macro has; only used slots are checked here, and
        // stale ones are left to putSlot.
        const int macroUsed = std::min<int>(record.macros[b].slotCount, 70);
        for (int k = 0; k < macroUsed; ++k) {
            if (!representable(record.macros[b].events[k])) {
                if (why)
                    *why = "macro of button " + std::to_string(b) + ", event " + std::to_string(k);
                return false;
            }
        }
    }
    // The image is built in a local buffer and copied to the caller only once it is complete.
    std::uint8_t out[kImageSize];
    std::memset(out, 0, sizeof out);
    // The fields before the combo blocks have the same layout in the record and the image, so they
    // are copied raw.
    std::memcpy(out, &record, kComboBase);
    for (int b = 0; b < 16; ++b) {
        const KeyComboRecord &c = record.keyCombos[b];
        // Each combo block holds the count, 3 reserved bytes, and then six 5-byte events starting
        // at offset 4.
        std::uint8_t *p = out + kComboBase + b * kComboSize;
        p[0] = c.count;
        std::memcpy(p + 1, c.reserved, 3);
        for (int k = 0; k < 6; ++k)
            putEvent(c.events[k], p + 4 + 5 * k);
    }
    for (int b = 0; b < 16; ++b) {
        const MacroRecord &m = record.macros[b];
        // Each macro block holds the name length, 30 name bytes, the slot count at offset 31, and
        // then 70 five-byte events starting at offset 32.
        std::uint8_t *p = out + kMacroBase + b * kMacroSize;
        p[0] = m.nameLength;
        std::memcpy(p + 1, m.name, 30);
        p[31] = m.slotCount;
        for (int k = 0; k < 70; ++k)
            putSlot(m.events[k], k < m.slotCount, p + 32 + 5 * k);
    }
    std::memcpy(out + kTagOffset, kTag, 4);
    std::memcpy(image, out, kImageSize);
    return true;
}

bool imageToRecord(const std::uint8_t *image, std::size_t length, FlashDataMap *record)
{
    // The length must equal kImageSize exactly; shorter or longer buffers are rejected before
    // anything is read.
    if (!image || !record || length != static_cast<std::size_t>(kImageSize))
        return false;
    if (std::memcmp(image + kTagOffset, kTag, 4) != 0)
        return false;
    // Decoded into a zeroed local copy, so record is written only after every step has passed.
    FlashDataMap r;
    std::memset(&r, 0, sizeof r);
    std::memcpy(&r, image, kComboBase);
    for (int b = 0; b < 16; ++b) {
        KeyComboRecord &c = r.keyCombos[b];
        const std::uint8_t *p = image + kComboBase + b * kComboSize;
        c.count = p[0];
        std::memcpy(c.reserved, p + 1, 3);
        for (int k = 0; k < 6; ++k)
            c.events[k] = getEvent(p + 4 + 5 * k);
    }
    for (int b = 0; b < 16; ++b) {
        MacroRecord &m = r.macros[b];
        const std::uint8_t *p = image + kMacroBase + b * kMacroSize;
        m.nameLength = p[0];
        std::memcpy(m.name, p + 1, 30);
        m.slotCount = p[31];
        for (int k = 0; k < 70; ++k)
            m.events[k] = getEvent(p + 32 + 5 * k);
    }
    // Every 5-byte group decodes to some event, so once the tag matches nothing else rejects an
    // image; nameLength and slotCount are taken as stored.
    std::memcpy(record, &r, sizeof r);
    return true;
}

FlashDataMap factoryRecord()
{
    FlashDataMap r;
    std::memset(&r, 0, sizeof r);
    r.reportRate = 1; // 1000 Hz
    r.dpiStageCount = 4;
    r.activeDpiStage = 1;
    r.liftOffDistance = 1; // 1 mm
    r.debounceTime = 4;
    r.sleepTime = 6; // 60 s
    r.performanceTime = 1;
    r.wheelDebounce = 10;
    r.releaseDebounce = 4;
    // Codes every sensor of the catalogue names on the stages its model
    // shows (a table sensor knows only the codes of its table).
    static const unsigned char codes[8] = {0x10, 0x13, 0x27, 0x4F, 0x63, 0x77, 0x9F, 0xC7};
    static const unsigned char colours[8][3] = {{255, 0, 0},   {0, 255, 0},   {0, 0, 255},     {255, 255, 0},
                                                {0, 255, 255}, {255, 0, 255}, {255, 255, 255}, {255, 128, 0}};
    // All eight stages get a code and a colour, not just the four that dpiStageCount counts.
    for (int i = 0; i < 8; ++i) {
        r.dpiStages[i].xCode = codes[i];
        r.dpiStages[i].yCode = codes[i];
        r.dpiStages[i].codeFlags = 0;
        r.dpiStages[i].red = colours[i][0];
        r.dpiStages[i].green = colours[i][1];
        r.dpiStages[i].blue = colours[i][2];
    }
    r.dpiLed = DpiLedMode{1, 255, 3, 1};
    r.mouseLight = LedBarMode{1, 255, 0, 0, 4, 9, 1};
    // left, right, middle, back, forward, DPI cycle
    static const ButtonFunction buttons[6] = {{1, 1, 0}, {1, 2, 0}, {1, 4, 0}, {1, 8, 0}, {1, 16, 0}, {2, 1, 0}};
    // Only the first six buttons get functions; the rest stay zero from the memset.
    for (int b = 0; b < 6; ++b)
        r.buttonFunctions[b] = buttons[b];
    return r;
}

} // namespace dump
} // namespace hidusb
