#pragma once

// The button page kept open as the device page keeps it, for the tests of
// the mouse's configuration slots: its reports heard, its record read and
// the link at rest. On the second model (`macroPage`), whose page lists the
// macros bound to buttons, as the macro tests need it.

#include "app/postmsg.h"
#include "device/devicestate.h"
#include "device/linkcontrols.h"
#include "platform/hidusb/hidusb.h"
#include "support/buttonpagefixture.h"
#include "support/cutlink.h"

namespace slotpage {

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

} // namespace slotpage
