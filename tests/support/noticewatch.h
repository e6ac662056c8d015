#pragma once

// The device page's wait notice watched through the window: what each of
// its jobs waited, and every other window it met closed. For the tests that
// drive the simulated mouse ("mouse") through its profiles. And whether a
// wait notice sat out its start pause.

#include "app/delays.h"
#include "app/postmsg.h"
#include "device/devicestate.h"
#include "pages/settings/updataparam.h"
#include "platform/hidusb/simcontrol.h"
#include "support/cutlink.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTimer>

namespace noticewatch {

// Every job the device page's wait notice runs: the polls it waited, and
// the polls it had waited when a record read from the mouse had reached
// every page (-1: none while it was open). Other windows met meanwhile (a
// finished change, a profile that may have changed) are closed, by their
// class name.
class NoticeWatch : public QObject
{
public:
    struct Job
    {
        int polls = 0;
        int pollsAtRead = -1;
    };
    QList<Job> jobs;
    QStringList closed;

    explicit NoticeWatch(UpDataParam *notice) : m_notice(notice)
    {
        qApp->installEventFilter(this);
        // The refill of a read ends with SigForm, sent from the report
        // thread; queued here, it is seen once every page has it.
        m_read = connect(PostMsg::instance(), &PostMsg::SigForm, this, [this] {
            if (m_notice->isVisible() && m_pollsAtRead < 0)
                m_pollsAtRead = m_notice->pollsWaited();
        });
    }
    ~NoticeWatch() override
    {
        qApp->removeEventFilter(this);
        disconnect(m_read);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_notice && event->type() == QEvent::Show) {
            m_pollsAtRead = -1;
        } else if (watched == m_notice && event->type() == QEvent::Hide) {
            jobs << Job{m_notice->pollsWaited(), m_pollsAtRead};
        } else if (event->type() == QEvent::Show && watched != m_notice) {
            auto *dialog = qobject_cast<QDialog *>(watched);
            if (dialog && dialog->isWindow()) {
                closed << QString::fromLatin1(dialog->metaObject()->className());
                QPointer<QDialog> target(dialog);
                QTimer::singleShot(0, this, [target] {
                    if (target && target->isVisible())
                        target->reject();
                });
            }
        }
        return false;
    }

private:
    UpDataParam *m_notice;
    QMetaObject::Connection m_read;
    int m_pollsAtRead = -1;
};

// Whether `notice` is still open one poll of its job after this is made: a
// notice whose job came due at once (the program began to close) has
// closed by then whatever the machine's load, as its job's timer comes due
// before this one; one that sits out its start pause has not.
class OpenAPollLater : public QObject
{
public:
    explicit OpenAPollLater(QWidget *notice, QObject *parent = nullptr) : QObject(parent), m_notice(notice)
    {
        QTimer::singleShot(delays::ms(delays::Delay::WaitDialogPoll), this, [this] {
            looked = true;
            open = m_notice && m_notice->isVisible();
        });
    }
    bool looked = false;
    bool open = false;

private:
    QPointer<QWidget> m_notice;
};

// Made before a device is opened: whether its pass announced its read, the
// notice that announcement opened has closed with its job over, and the
// record is the mouse's. Counting the announcement keeps what an earlier
// opening left from passing for it (the notice opens without a loop of its
// own, so nothing holds the caller until it closed).
class OpenedAndWaitedOut : public QObject
{
public:
    OpenedAndWaitedOut()
    {
        connect(PostMsg::instance(), &PostMsg::SigUpDataParam, this, [this](int) { ++m_announced; });
    }
    bool operator()(UpDataParam *notice) const
    {
        return m_announced > 0 && !notice->isVisible() && !notice->jobRunning() && currentFlashDataIsOpenDevice();
    }

private:
    int m_announced = 0;
};

// The mouse in configuration `slot`, its record read and shown, the link
// and the wait notice at rest.
inline bool inSlotAtRest(int slot, UpDataParam *notice)
{
    return hidusb::sim::activeSlot(QStringLiteral("mouse")) == slot && currentFlashDataIsOpenDevice()
           && cutlink::linkAtRest() && !notice->isVisible();
}

} // namespace noticewatch
