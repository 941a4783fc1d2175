#include "services/ServiceTiming.h"

#include <qcoro/qcorotimer.h>

#include <algorithm>

namespace kinoloom {

QCoro::Task<> eventLoopPause(std::chrono::milliseconds duration, std::function<bool()> stopped)
{
    // Steps short enough that a cancel ends the wait at once as the user sees it.
    constexpr std::chrono::milliseconds step{50};
    const auto end = std::chrono::steady_clock::now() + duration;
    while (!(stopped && stopped())) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left <= std::chrono::milliseconds::zero())
            co_return;
        co_await QCoro::sleepFor(std::min(left, step));
    }
}

} // namespace kinoloom
