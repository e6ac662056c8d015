#pragma once

// Waiting for the writer in tests: a setter takes its change and returns at
// once; these serve the event loop until the change has ended.

#include "device/setters.h"

#include <QDeadlineTimer>
#include <QTest>

namespace writerwait {

// Whether the mouse holds change `id` (the one taken last by default), once
// it has ended; false when it failed or did not end within `timeoutMs`.
inline bool held(quint64 id = lastChangeId(), int timeoutMs = 30000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (changeOutcome(id) < 0 && !deadline.hasExpired())
        QTest::qWait(2);
    // Its outcome's signal and the callbacks waiting for it follow from the
    // event loop.
    QCoreApplication::processEvents();
    return changeOutcome(id) == 1;
}

// Whether change `id` has ended either way within `timeoutMs`.
inline bool ended(quint64 id = lastChangeId(), int timeoutMs = 30000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (changeOutcome(id) < 0 && !deadline.hasExpired())
        QTest::qWait(2);
    QCoreApplication::processEvents();
    return changeOutcome(id) >= 0;
}

// Until nothing waits for the mouse or is on its way to it, and running
// the events already posted to this thread gives the writer nothing new: a
// record handed over or a report decoded there often brings the next change
// of what just ended, and a writer idle for that moment is not done.
inline bool idle(int timeoutMs = 30000)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (writerIdle()) {
            QCoreApplication::processEvents();
            if (writerIdle())
                return true;
        }
        if (deadline.hasExpired())
            return false;
        QTest::qWait(2);
    }
}

} // namespace writerwait
