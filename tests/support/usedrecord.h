#pragma once

// What the tests of writes that touch buttons share: a record as a used
// mouse holds it, what a button plays, and the check that a mouse never
// plays a mix of two records. Widget-free.

#include "app/macrostore.h"
#include "device/advancedvalues.h"
#include "device/buttonfunction.h"
#include "platform/hidusb/dumpformat.h"
#include "platform/hidusb/records.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <cstdint>

namespace usedrecord {

// A macro of `keys` key presses, each pressed and released.
inline MacroRecord macroNamed(const QString &name, int keys, int base)
{
    QVector<MacroEvent> events;
    for (int i = 0; i < keys; ++i) {
        events.append(MacroEvent::key(1, 4 + (base + i) % 26, true));
        events.append(MacroEvent::delay(quint32(10 + i)));
        events.append(MacroEvent::key(1, 4 + (base + i) % 26, false));
    }
    return MacroStore::toRecord(name, events);
}

// A used mouse: buttons play macros and key sequences, and every slot no
// button plays holds something too. Two seeds make two records that differ
// in every binding.
inline FlashDataMap usedRecord(int seed)
{
    namespace dump = hidusb::dump;
    FlashDataMap r = dump::factoryRecord();
    const char *keys[] = {"Alt+F4", "Ctrl+Shift+A", "Ctrl+C", "F5"};
    for (int b = 0; b < buttonfn::kButtonCount; ++b) {
        r.keyCombos[b] = *buttonfn::parseKeyCombination(QString::fromLatin1(keys[(b + seed) % 4]));
        r.macros[b] = macroNamed(QStringLiteral("m%1-%2").arg(seed).arg(b), 3 + (b + seed) % 12, seed * 7 + b);
        if (b == 0)
            continue; // the left click stays
        switch ((b + seed) % 3) {
        case 0:
            r.buttonFunctions[b] = ButtonFunction{buttonfn::KeyCombination, 0, 0};
            break;
        case 1:
            r.buttonFunctions[b] = ButtonFunction{buttonfn::Macro, quint8(b), quint8(1 + seed % 3)};
            break;
        default:
            r.buttonFunctions[b] = buttonfn::factoryFunction(b);
        }
    }
    // A sleep time of the advanced page's, other than the factory's, so an
    // import of the record is taken and changes the settings too.
    r.sleepTime = quint8(advanced::sleepCodeAt((seed + 3) % advanced::kSleepChoiceCount));
    std::uint8_t image[dump::kImageSize];
    dump::recordToImage(r, image);
    FlashDataMap normal;
    dump::imageToRecord(image, sizeof image, &normal);
    return normal;
}

// What button b plays: its function and the record the function plays.
inline QByteArray playing(const FlashDataMap &r, int b)
{
    const ButtonFunction &f = r.buttonFunctions[b];
    QByteArray bytes(reinterpret_cast<const char *>(&f), int(sizeof f));
    if (f.type == buttonfn::KeyCombination)
        bytes += QByteArray(reinterpret_cast<const char *>(&r.keyCombos[b]), int(sizeof r.keyCombos[b]));
    if (f.type == buttonfn::Macro)
        bytes += QByteArray(reinterpret_cast<const char *>(&r.macros[b]), int(sizeof r.macros[b]));
    return bytes;
}

// The first button that plays neither record's binding nor nothing, or a
// key sequence that leaves a key pressed; -1 when none.
inline int mixedButton(const FlashDataMap &held, const FlashDataMap &before, const FlashDataMap &after)
{
    for (int b = 0; b < buttonfn::kButtonCount; ++b) {
        if (held.buttonFunctions[b].type == 0)
            continue;
        if (playing(held, b) != playing(before, b) && playing(held, b) != playing(after, b))
            return b;
        if (held.buttonFunctions[b].type == buttonfn::KeyCombination
            && !buttonfn::isPlayableKeySequence(held.keyCombos[b]))
            return b;
    }
    return -1;
}

} // namespace usedrecord
