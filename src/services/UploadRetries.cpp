/*
 * Decides whether a refused upload request is worth trying again, words its cause, and turns each
 * failure in a row into a retry with a wait. Backoff, jitter and a capped Retry-After floor set
 * that wait, and waitOut announces it, sleeps on the service's clock, and announces the
 * resumption.
 */
#include "services/UploadRetries.h"

#include "services/YouTubeService.h"

#include <QRandomGenerator>

#include <algorithm>

namespace kinoloom {

namespace {

// Every 429 counts as a rate limit, but a 403 counts only with one of the two reasons; any other
// 403 is never retried.
bool rateLimit(const RefusalDetails &refusal)
{
    return refusal.status == 429
        || (refusal.status == 403
            && (refusal.reason == QLatin1String("rateLimitExceeded")
                || refusal.reason == QLatin1String("userRateLimitExceeded")));
}

} // namespace

bool mayPass(const RefusalDetails &refusal)
{
    return rateLimit(refusal) || (refusal.status >= 500 && refusal.status <= 599);
}

QString retryCause(const RefusalDetails &refusal)
{
    if (!rateLimit(refusal))
        return QStringLiteral("HTTP %1").arg(refusal.status);
    if (refusal.status == 403)
        return QStringLiteral("a rate limit (HTTP 403, %1)").arg(refusal.reason);
    return QStringLiteral("a rate limit (HTTP %1)").arg(refusal.status);
}

UploadRetries::UploadRetries(int tries)
    : m_tries(tries)
{
}

std::optional<UploadRetry> UploadRetries::next(const QString &cause, std::optional<std::chrono::seconds> retryAfter,
                                               const QDateTime &now)
{
    // Counts this failure before comparing: with 10 tries, the eleventh failure in a row gets
    // none.
    if (++m_failures > m_tries)
        return std::nullopt;
    // The third failure in a row waits backoff(3) = 4,000 ms plus 0 to 999 ms of jitter.
    std::chrono::milliseconds wait = backoff(m_failures)
        + std::chrono::milliseconds(QRandomGenerator::global()->bounded(1000));
    // A Retry-After only lengthens the wait: 300 s is cut to 120 s, and a 1 s Retry-After leaves
    // the backoff as it is.
    if (retryAfter)
        wait = std::max<std::chrono::milliseconds>(wait, std::min(*retryAfter, retryAfterCap));
    return UploadRetry{m_failures, m_tries, cause, wait, now.addMSecs(wait.count())};
}

std::chrono::milliseconds UploadRetries::backoff(int attempt)
{
    // The clamp keeps the shift within 0 to 16, so attempt 0 still gives one second and no attempt
    // overflows. Attempt 8 gives 128,000 ms, which the next line cuts to 64,000.
    const std::chrono::milliseconds doubled(qint64(1000) << std::clamp(attempt - 1, 0, 16));
    return std::min(doubled, std::chrono::milliseconds(64000));
}

QCoro::Task<> waitOut(YouTubeService service, UploadRetry retry, RetryNotice notice)
{
    if (notice)
        notice(retry);
    // Should the pause throw on a cancel, the closing notice is never sent.
    co_await service.pause(retry.wait);
    if (notice)
        notice(std::nullopt);
}

} // namespace kinoloom
