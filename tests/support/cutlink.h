#pragma once

// What the tests that cut the link in the middle of a write share: the cut's
// name for a table row, and a wait for the link to fall quiet that keeps
// serving the GUI thread (a report may be waiting for it).

#include "app/postmsg.h"
#include "device/devicestate.h"
#include "platform/hidusb/simcontrol.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QString>

namespace cutlink {

inline void settleLink()
{
    QDeadlineTimer deadline(5000);
    while (!hidusb::sim::waitIdle(10) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents();
}

// The main window's part: an offline notice marks the mouse offline, so the
// worker's online check reads it again once it answers.
struct MainWindowStandIn
{
    QMetaObject::Connection connection = QObject::connect(PostMsg::instance(), &PostMsg::SigMouseOffLineo, [](int) {
        offlinePending = true;
        restartPending = true;
    });
    MainWindowStandIn() = default;
    MainWindowStandIn(const MainWindowStandIn &) = delete;
    MainWindowStandIn &operator=(const MainWindowStandIn &) = delete;
    ~MainWindowStandIn() { QObject::disconnect(connection); }
};

inline QString cutName(hidusb::sim::Cut cut)
{
    switch (cut) {
    case hidusb::sim::Cut::PullOut:
        return QStringLiteral("pulled out");
    case hidusb::sim::Cut::Unplug:
        return QStringLiteral("unplugged");
    case hidusb::sim::Cut::Silent:
        return QStringLiteral("silent");
    }
    return QString();
}

} // namespace cutlink
