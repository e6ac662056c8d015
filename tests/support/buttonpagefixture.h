#pragma once

// The real button page on the simulated mouse: the page made as the device
// page makes it (it owns the worker), the mouse opened and set to its
// factory functions (edited by the test), the record sent and shown, and the
// send counters cleared, so a test sees only what it does itself.

#include "app/macrostore.h"
#include "app/postmsg.h"
#include "app/textcatalogue.h"
#include "device/buttonfunction.h"
#include "device/devicestate.h"
#include "device/setters.h"
#include "pages/buttons/buttoninterface.h"
#include "platform/hidusb/simcontrol.h"
#include "support/pagefixture.h"
#include "support/writerwait.h"

#include <QApplication>
#include <QToolButton>

#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>

namespace buttonpagetest {

inline const QString kMouse = QStringLiteral("mouse");

// A scenario of a receiver of the simulator's kind `kind` with the mouse
// (kMouse) paired to it: 8 offers every rate, 1 none above 1000 Hz.
inline QByteArray receiverScenario(int kind)
{
    return QStringLiteral(R"({"devices": [
        {"id": "receiver", "type": "receiver", "kind": %1},
        {"id": "mouse", "type": "mouse", "pairedTo": "receiver", "cable": false, "online": true}
    ]})")
        .arg(kind)
        .toUtf8();
}

using pagetest::mouseFlash;

// Two key combinations a button is re-keyed between in the cut and race
// tests; each spans more than one block of the mouse's image.
inline const KeyComboRecord &ctrlShiftA()
{
    static const KeyComboRecord keys = *buttonfn::parseKeyCombination("Ctrl+Shift+A");
    return keys;
}
inline const KeyComboRecord &altF4()
{
    static const KeyComboRecord keys = *buttonfn::parseKeyCombination("Alt+F4");
    return keys;
}

// Whether `button` of record `r` plays `keys`.
inline bool holdsKeys(const FlashDataMap &r, int button, const KeyComboRecord &keys)
{
    return r.buttonFunctions[button].type == buttonfn::KeyCombination
           && std::memcmp(&r.keyCombos[button], &keys, sizeof keys) == 0;
}

// The macro the macro tests start from and the one they save over it; the
// saved one's events span more than one block of the mouse's image.
inline const QByteArray kFirstMacro = "1\n0x04 1 0\n20ms\n0x05 1 0\n20ms\n0x05 1 1\n20ms\n0x04 1 1\n";
inline const QByteArray kSavedMacro =
    "1\n0x04 1 0\n10ms\n0x05 1 0\n10ms\n0x06 1 0\n10ms\n0x07 1 0\n10ms\n0x08 1 0\n10ms\n"
    "0x08 1 1\n10ms\n0x07 1 1\n10ms\n0x06 1 1\n10ms\n0x05 1 1\n10ms\n0x04 1 1\n";

// The record of macro file `file` saved as `name`.
inline MacroRecord macroOf(const QByteArray &file, const QString &name)
{
    return MacroStore::toRecord(name, MacroStore::parse(file).events);
}

// Whether `held` has the settings of `wanted` and each of its buttons plays
// what the button plays there.
inline bool playsAsIn(const FlashDataMap &held, const FlashDataMap &wanted)
{
    if (std::memcmp(&held, &wanted, offsetof(FlashDataMap, buttonFunctions)) != 0)
        return false;
    for (int b = 0; b < buttonfn::kButtonCount; ++b) {
        const ButtonFunction &f = held.buttonFunctions[b];
        if (std::memcmp(&f, &wanted.buttonFunctions[b], sizeof f) != 0)
            return false;
        if (f.type == buttonfn::KeyCombination
            && std::memcmp(&held.keyCombos[b], &wanted.keyCombos[b], sizeof(KeyComboRecord)) != 0)
            return false;
        if (f.type == buttonfn::Macro && std::memcmp(&held.macros[b], &wanted.macros[b], sizeof(MacroRecord)) != 0)
            return false;
    }
    return true;
}

// The whole record the mouse holds in configuration `slot`.
inline FlashDataMap slotRecord(int slot)
{
    FlashDataMap r{};
    hidusb::sim::flashRecord(kMouse, &r, slot);
    return r;
}

// Records sent to the mouse since the fixture was made.
inline int sends()
{
    // Counted once the writer is done; the bound only stops a hang (a loaded
    // machine can take seconds to sync the notes the writer waits for).
    writerwait::idle(60000);
    int n = 0;
    for (const hidusb::sim::JournalEntry &e : hidusb::sim::journal())
        if (e.function == QLatin1String("ProtocolDataUpdate"))
            ++n;
    return n;
}

struct Fixture
{
    std::unique_ptr<Buttoninterface> page;
    FlashDataMap start{};

    explicit Fixture(const std::function<void(FlashDataMap &)> &edit = {})
    {
        resetDeviceStateForTests();
        loadTextCatalogue();
        // The page makes the worker, which starts with no device named.
        page.reset(new Buttoninterface);
        pagetest::openSimulatedMouse();
        hidusb::sim::factoryReset(kMouse);
        hidusb::sim::flashRecord(kMouse, &start);
        for (int b = 0; b < buttonfn::kButtonCount; ++b)
            start.buttonFunctions[b] = buttonfn::factoryFunction(b);
        if (edit)
            edit(start);
        pagetest::giveMouse(start);
        uiReady = true;
        page->show();
        page->SlotAllLanguage(0);
        page->SlotUpDataButtonUIB(start);
        QApplication::processEvents();
        hidusb::sim::waitIdle();
        hidusb::sim::resetCounters();
        hidusb::sim::setJournalEnabled(true);
        hidusb::sim::clearJournal();
    }
    ~Fixture()
    {
        page.reset();
        uiReady = false;
    }
    template <typename T = QToolButton>
    T *w(const char *name) const
    {
        return page->findChild<T *>(QLatin1String(name));
    }
    QString text(const char *name) const { return w(name)->text(); }
};

} // namespace buttonpagetest
