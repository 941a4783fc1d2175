#pragma once

#include "model/StudioError.h"
#include "services/HTTPTransport.h"

#include <QDateTime>
#include <QString>

#include <chrono>
#include <exception>
#include <optional>

namespace kinoloom {

// What a service said when it refused a request: the HTTP status, the reason word it gave
// (YouTube's `error.errors[].reason` or `error.status`, the token service's `error`, the text
// service's `error.code` or `error.type`) and its own message. Only the first 64 KiB of a body
// are read; a body that is not such JSON (a proxy's HTML page, say) gives neither reason nor
// message. The message is one line of at most 160 characters, and any credential the request
// carried (bearer token, client secret, refresh token, code, verifier) is blanked in it, so that
// the sentence can go to the screen and the job log.
struct RefusalDetails
{
    int status = 0;
    QString reason;
    QString message;
    // From Retry-After: seconds, or an HTTP date seen from `now`.
    std::optional<std::chrono::seconds> retryAfter;
};

RefusalDetails readRefusal(const HTTPRequest &request, const HTTPResponse &response,
                           const QDateTime &now = QDateTime::currentDateTimeUtc());

// A request that a service answered, but refused. The sentence names the refusal in the user's
// words; the details keep what the service said.
class ServiceRefusal : public StudioError
{
public:
    ServiceRefusal(QString sentence, RefusalDetails details);

    const RefusalDetails &details() const noexcept { return m_details; }
    int status() const noexcept { return m_details.status; }
    const QString &reason() const noexcept { return m_details.reason; }

private:
    RefusalDetails m_details;
};

// Google no longer accepts the stored account's sign-in: its refresh token was refused
// (`invalid_grant`: expired, revoked, or a testing project's seven days are over), or YouTube
// refused a token just refreshed. Only connecting the account again helps.
class AccountExpired : public ServiceRefusal
{
public:
    explicit AccountExpired(RefusalDetails details);
};

// The sentence of a refusal that has none of its own: "%1" in `pattern` becomes the status, the
// reason and the service's message ("HTTP 403, forbidden: “The request is not allowed”").
QString genericRefusal();

// The failure that `response` to `request` stands for. Reasons the platforms document get a
// sentence of their own: an account signed out, YouTube's quota, upload limit, rate limits,
// refused title, description or tags, a missing channel, a forbidden request; of a thumbnail, a
// channel not allowed custom ones, a picture refused, a video not found, too many set lately; a
// refused text-generation key, its exhausted quota, its rate limit, its server faults. Any other
// refusal is `pattern` (see genericRefusal) filled in.
std::exception_ptr refusalOf(const HTTPRequest &request, const HTTPResponse &response,
                             const QString &pattern = genericRefusal());
[[noreturn]] void throwRefusal(const HTTPRequest &request, const HTTPResponse &response,
                               const QString &pattern = genericRefusal());

} // namespace kinoloom
