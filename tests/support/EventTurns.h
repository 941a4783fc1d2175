#pragma once

// Waits that end on what the event loop has done rather than on a clock: a test that a thing did
// not happen learns that it had its chance, however slow the machine is today.

#include "support/Patience.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace kinoloom::test {

// Whether the calls queued on `receiver` before this one have run: a marker queued behind them
// runs after them, so once it has run, what they were to do is done. False only when the event
// loop did not reach the marker in `limit` ms (stretched for a slow machine).
inline bool queuedCallsRan(QObject &receiver, int limit = 5000)
{
    const auto ran = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(
        &receiver, [ran] { *ran = true; }, Qt::QueuedConnection);
    return QTest::qWaitFor([&ran] { return *ran; }, patience(limit));
}

// Whether `spy` came to rest: it caught nothing for `quiet` ms before `limit` ms were over (both
// stretched for a slow machine). A thing that goes on moving, a player still playing, never does.
inline bool cameToRest(QSignalSpy &spy, int quiet, int limit)
{
    const QDeadlineTimer deadline(patience(limit));
    while (!deadline.hasExpired()) {
        if (!spy.wait(patience(quiet)))
            return true;
    }
    return false;
}

} // namespace kinoloom::test
