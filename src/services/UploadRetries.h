#pragma once

#include "services/ServiceRefusal.h"

#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

namespace kinoloom {

class YouTubeService;

// An upload that waits before trying again: the try it waits for, of how many, why, and how long.
struct UploadRetry
{
    int attempt = 0;
    int tries = 0;
    QString cause; // "HTTP 503", "a rate limit (HTTP 429)", or "a network failure"
    std::chrono::milliseconds wait{0};
    // When the wait ends, on the services' clock.
    QDateTime until;
};

// Told before the wait of a retry (its details), and once the work goes on (none).
using RetryNotice = std::function<void(std::optional<UploadRetry>)>;

// What the resumable-upload guide says may pass when tried again: a server error, a rate limit
// (429, or YouTube's 403 `rateLimitExceeded` and `userRateLimitExceeded`).
bool mayPass(const RefusalDetails &refusal);
// The words a retry gives for such a refusal: "HTTP 503", "a rate limit (HTTP 403, rateLimitExceeded)".
QString retryCause(const RefusalDetails &refusal);

// Failures that may pass, counted since the platform last took a step of the work: at most
// `tries` in a row are tried again, after a wait that doubles from one second to 64 (plus up to a
// second of jitter, and at least what a Retry-After asks, up to `retryAfterCap`).
class UploadRetries
{
public:
    explicit UploadRetries(int tries);

    // The retry to wait for after this failure, or none once the tries are used up.
    std::optional<UploadRetry> next(const QString &cause, std::optional<std::chrono::seconds> retryAfter,
                                    const QDateTime &now);
    // The platform took a step: the next failure is the first in a row again.
    void reset() { m_failures = 0; }

    // The wait before the `attempt`-th try again, without its jitter: 1, 2, 4 ... 64 seconds.
    static std::chrono::milliseconds backoff(int attempt);
    // A Retry-After longer than this is not waited out in one go: the work tries again after it,
    // and a platform that still wants time says so again.
    static constexpr std::chrono::seconds retryAfterCap{120};

private:
    int m_tries;
    int m_failures = 0;
};

// Tells `notice` of the retry, waits it out on the service's clock (a cancel ends the wait at
// once with CancellationError), then tells `notice` the work goes on.
QCoro::Task<> waitOut(YouTubeService service, UploadRetry retry, RetryNotice notice);

} // namespace kinoloom
