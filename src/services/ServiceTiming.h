#pragma once

#include <QDateTime>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

namespace kinoloom {

// Waits `duration` on the event loop, in short steps, and returns early once `stopped()` says so.
QCoro::Task<> eventLoopPause(std::chrono::milliseconds duration, std::function<bool()> stopped);

// How the services tell the time and wait: the system clock and the event loop, or a test's own,
// so that a backoff of a minute takes no minute in a test and a token's end comes when it says.
struct ServiceTiming
{
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
    // Returns after `duration`, or earlier once `stopped()` is true (the caller then checks why).
    std::function<QCoro::Task<>(std::chrono::milliseconds duration, std::function<bool()> stopped)> pause =
        eventLoopPause;
};

} // namespace kinoloom
