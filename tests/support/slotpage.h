#pragma once

// The button page kept open as the device page keeps it, for the tests of
// the mouse's configuration slots: its reports heard, its record read and
// the link at rest. On the second model (`macroPage`), whose page lists the
// macros bound to buttons, as the macro tests need it. With the steps those
// tests share: both slots read, the macro "first" bound and its page open.

#include "app/postmsg.h"
#include "device/devicestate.h"
#include "device/linkcontrols.h"
#include "pages/macro/macro.h"
#include "platform/hidusb/hidusb.h"
#include "support/buttonpagefixture.h"
#include "support/cutlink.h"
#include "support/macrofixture.h"
#include "support/pagefixture.h"

#include <QListWidget>

#include <memory>

namespace slotpage {

// The button of the second model the macro tests bind a macro to.
constexpr int kMacroButton = 7;

inline void open(buttonpagetest::Fixture &page, bool macroPage)
{
    if (macroPage) {
        currentDevice.update([](DeviceAllInfo &d) { d.modelIndex = 1; });
        page.page->SlotUpDataButtonUIB(page.start);
    }
    devicePageActive = 1;
    deviceOnline = true;
    restartReportLink();
    UsbServer_ReadConfig();
    cutlink::settleLink();
    if (macroPage)
        emit PostMsg::instance()->SigAddMacroButton();
}

// `record` with the macro "first" (buttonpagetest::kFirstMacro) bound to
// kMacroButton.
inline void bindFirstMacro(FlashDataMap &record)
{
    record.buttonFunctions[kMacroButton] = ButtonFunction{buttonfn::Macro, quint8(kMacroButton), 1};
    record.macros[kMacroButton] = buttonpagetest::macroOf(buttonpagetest::kFirstMacro, QStringLiteral("first"));
}

// Both slots read by the program, each with a record of its own: the mouse
// goes to the second slot, which then holds `second`, and back to the first,
// the link at rest. False when the mouse did not get there.
inline bool readBothSlots(const FlashDataMap &second)
{
    namespace sim = hidusb::sim;
    const auto inSlot = [](int slot) {
        return cutlink::waitUntil(
            [slot] {
                return sim::activeSlot(buttonpagetest::kMouse) == slot && currentFlashDataIsOpenDevice()
                       && cutlink::linkAtRest();
            },
            30000);
    };
    if (!chooseConfigSlot(1) || !inSlot(1) || !pagetest::giveMouse(second) || !chooseConfigSlot(0) || !inSlot(0))
        return false;
    cutlink::settleLink();
    return true;
}

// The macro page, shown, with the macro `name` chosen in its list; null when
// the list does not hold it once.
inline std::unique_ptr<Macro> macroPageOn(const QString &name)
{
    auto macro = std::make_unique<Macro>(nullptr);
    macro->show();
    QListWidget *list = macrotest::child<QListWidget>(*macro, "listWidgetHong");
    const QList<QListWidgetItem *> found = list->findItems(name, Qt::MatchExactly);
    if (found.size() != 1)
        return nullptr;
    list->setCurrentItem(found.first());
    emit list->clicked(list->currentIndex());
    return macro;
}

} // namespace slotpage
