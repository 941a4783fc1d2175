/*
 * Turns a refused HTTP reply into an exception whose sentence can be shown to the user.
 * readRefusal pulls the status, Retry-After, reason word and a cleaned message out of the reply.
 * refusalOf finds the service from the request path, then picks AccountExpired, a
 * documented-reason sentence, or the caller's pattern filled with statusText, tried in that order.
 * Every credential the request carried is blanked in the message before the message is stored.
 */
#include "services/ServiceRefusal.h"

#include "model/OneLine.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

namespace kinoloom {

namespace {

// A body larger than this is not parsed at all: the details then hold only the status and
// Retry-After.
constexpr qsizetype bodyLimit = 64 * 1024;
// A longer message is cut to 159 characters plus "…", so at most 160 are shown.
constexpr qsizetype messageLimit = 160;

// Whose refusal it is, by the address asked: each service words its reasons its own way.
enum class Service { token, youtube, thumbnail, textGeneration };

// Only the path decides, not the host; any path not named below counts as YouTube, and
// "/upload/youtube/v3/thumbnails/set" matches the thumbnail prefix.
Service serviceOf(const HTTPRequest &request)
{
    const QString path = request.url.path();
    if (path == QLatin1String("/token") || path == QLatin1String("/revoke"))
        return Service::token;
    if (path == QLatin1String("/v1/chat/completions"))
        return Service::textGeneration;
    if (path.startsWith(QLatin1String("/upload/youtube/v3/thumbnails")))
        return Service::thumbnail;
    return Service::youtube;
}

QString text(const QJsonValue &value)
{
    // A number, object or missing value gives an empty string, so the reason search below moves on
    // to its next candidate.
    return value.isString() ? value.toString() : QString();
}

// Everything the request carried that must never reach a message: the bearer token and the
// form's secrets.
QStringList credentialsOf(const HTTPRequest &request)
{
    QStringList secrets;
    const QByteArray authorization = request.header("Authorization").value_or(QByteArray());
    // "Bearer " is seven bytes, so mid(7) leaves the bare token.
    if (authorization.startsWith("Bearer "))
        secrets.append(QString::fromUtf8(authorization.mid(7)));
    // Only form bodies are searched; a field that is absent adds an empty string, which
    // shownMessage skips.
    if (request.header("Content-Type").value_or(QByteArray()).startsWith("application/x-www-form-urlencoded")) {
        const QUrlQuery form(QString::fromLatin1(request.body));
        for (const char *name : {"client_secret", "refresh_token", "code", "code_verifier", "token"})
            secrets.append(form.queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded));
    }
    return secrets;
}

// Order matters: secrets are blanked before the text is simplified and cut, so a token can never
// survive half-cut past the limit.
QString shownMessage(QString message, const QStringList &secrets)
{
    for (const QString &secret : secrets) {
        // A short value could match ordinary words; no credential is that short.
        if (secret.size() >= 4)
            message.replace(secret, QStringLiteral("…"));
    }
    // simplified() folds line breaks and runs of spaces into single spaces and trims the ends.
    message = oneLine(message.simplified());
    // Every trailing full stop goes, so "Bad request..." becomes "Bad request" and sits cleanly
    // inside the quoted sentence.
    while (message.endsWith(QLatin1Char('.')))
        message.chop(1);
    if (message.size() > messageLimit) {
        qsizetype cut = messageLimit - 1;
        // For a 200-character message the cut is 159; when character 158 is the first half of a
        // surrogate pair the cut moves to 158, so the pair is never split.
        if (message.at(cut - 1).isHighSurrogate())
            --cut;
        message = message.left(cut) + QStringLiteral("…");
    }
    return message;
}

std::optional<std::chrono::seconds> retryAfter(const HTTPResponse &response, const QDateTime &now)
{
    const std::optional<QByteArray> value = response.header("Retry-After");
    if (!value)
        return std::nullopt;
    bool ok = false;
    const qint64 seconds = value->trimmed().toLongLong(&ok);
    // The seconds form: "120" gives 120 seconds, and a negative count is raised to 0.
    if (ok)
        return std::chrono::seconds(std::max<qint64>(seconds, 0));
    // An HTTP date names its zone "GMT", which Qt's reading of RFC 2822 wants as an offset.
    QString text = QString::fromLatin1(value->trimmed());
    if (text.endsWith(QLatin1String(" GMT")))
        text = text.chopped(4) + QStringLiteral(" +0000");
    // Not a number and not a readable date gives no delay at all.
    const QDateTime date = QDateTime::fromString(text, Qt::RFC2822Date);
    if (!date.isValid())
        return std::nullopt;
    // A date in the past gives 0; with now at 12:00:00 and a date at 12:00:30 the delay is 30
    // seconds.
    return std::chrono::seconds(std::max<qint64>(now.secsTo(date), 0));
}

bool refreshGrant(const HTTPRequest &request)
{
    // Only a refresh counts: an invalid_grant on a sign-in code exchange is not a sign-out.
    return QUrlQuery(QString::fromLatin1(request.body)).queryItemValue(QStringLiteral("grant_type"))
        == QLatin1String("refresh_token");
}

// The sentence of a reason the platform documents, or nothing.
std::optional<QString> knownSentence(Service service, const RefusalDetails &details)
{
    const QString &reason = details.reason;
    switch (service) {
    // The token service never gets a sentence of its own here: refusalOf has either made it
    // AccountExpired or fills the pattern.
    case Service::token: return std::nullopt;
    case Service::textGeneration:
        // The reason is checked before the status, so insufficient_quota sent with 429 gets the
        // quota sentence, not the rate-limit one.
        if (reason == QLatin1String("insufficient_quota"))
            return QStringLiteral("The OpenAI account has no quota left; check its plan and billing, then try again.");
        if (details.status == 401)
            return QStringLiteral(
                "The text-generation service refused the API key; save a valid key under Settings > Accounts.");
        if (details.status == 429)
            return QStringLiteral(
                "The text-generation service is limiting requests; wait a minute, then generate the draft again.");
        if (details.status == 500 || details.status == 503)
            return QStringLiteral("The text-generation service is not working properly right now (HTTP %1); generate "
                                  "the draft again in a few minutes.")
                .arg(details.status);
        return std::nullopt;
    case Service::thumbnail:
        if (reason == QLatin1String("forbidden"))
            return QStringLiteral("YouTube does not allow custom thumbnails on this channel yet; verify the channel at "
                                  "youtube.com/verify, then set the thumbnail again from Publish.");
        if (reason == QLatin1String("invalidImage"))
            return QStringLiteral("YouTube could not use the thumbnail picture; choose another JPEG or PNG, at least "
                                  "640 pixels wide, then set the thumbnail again from Publish.");
        if (details.status == 404)
            return QStringLiteral("YouTube cannot find the video to set its thumbnail on; it may have been deleted. "
                                  "Check the video on YouTube.");
        if (details.status == 429)
            return QStringLiteral("YouTube is refusing thumbnails for this channel for now, as too many were set "
                                  "recently; wait a while, then set the thumbnail again from Publish.");
        // A thumbnail reason not matched above goes on to YouTube's checks, so quotaExceeded on a
        // thumbnail upload still gets the quota sentence.
        [[fallthrough]];
    case Service::youtube:
        if (reason == QLatin1String("quotaExceeded"))
            return QStringLiteral("YouTube's daily API quota for your Google Cloud project is used up; try again "
                                  "after midnight Pacific Time.");
        if (reason == QLatin1String("uploadLimitExceeded"))
            return QStringLiteral("This channel has reached YouTube's upload limit for now; try again in a day.");
        if (reason == QLatin1String("invalidTitle"))
            return QStringLiteral("YouTube refused the title; use 1–100 characters without < or >.");
        if (reason == QLatin1String("invalidDescription"))
            return QStringLiteral("YouTube refused the description; use at most 5,000 bytes without < or >.");
        if (reason == QLatin1String("invalidTags"))
            return QStringLiteral("YouTube refused the tags; keep them under 500 characters as YouTube counts "
                                  "them (commas, and quotes around a tag with a space, count too).");
        if (reason == QLatin1String("youtubeSignupRequired"))
            return QStringLiteral("This Google account has no YouTube channel yet; create one on youtube.com, then "
                                  "connect the account again.");
        if (reason == QLatin1String("rateLimitExceeded") || reason == QLatin1String("userRateLimitExceeded"))
            return QStringLiteral("YouTube is limiting how many requests this account may send for now; wait a few "
                                  "minutes, then try again.");
        if (reason == QLatin1String("forbidden"))
            return QStringLiteral("YouTube refused the request for this account (forbidden); check that the "
                                  "connected channel may upload videos.");
        return std::nullopt;
    }
    return std::nullopt;
}

QString statusText(const RefusalDetails &details)
{
    // Status 403, reason "forbidden", message "The request is not allowed" give HTTP 403,
    // forbidden: “The request is not allowed”.
    QString text = QStringLiteral("HTTP %1").arg(details.status);
    // The reason goes through shownMessage with no secrets, so it too is one line of at most 160
    // characters.
    if (!details.reason.isEmpty())
        text += QStringLiteral(", ") + shownMessage(details.reason, {});
    // A message equal to the reason would only repeat it, so it is left out.
    if (!details.message.isEmpty() && details.message != details.reason)
        text += QStringLiteral(": “%1”").arg(details.message);
    return text;
}

} // namespace

RefusalDetails readRefusal(const HTTPRequest &request, const HTTPResponse &response, const QDateTime &now)
{
    RefusalDetails details;
    details.status = response.status;
    // Retry-After comes from the headers, so it is read even when the body is too large to parse.
    details.retryAfter = retryAfter(response, now);
    if (response.body.size() > bodyLimit)
        return details;
    // A body that does not parse gives an empty object, so error is undefined, neither branch
    // runs, and reason and message stay empty.
    const QJsonValue error = QJsonDocument::fromJson(response.body).object().value(QStringLiteral("error"));
    QString message;
    if (error.isString()) {
        // OAuth: {"error": "invalid_grant", "error_description": "..."}
        details.reason = error.toString();
        // The body is parsed again to reach error_description, which sits beside error, not inside
        // it.
        message = text(QJsonDocument::fromJson(response.body).object().value(QStringLiteral("error_description")));
    } else if (error.isObject()) {
        const QJsonObject object = error.toObject();
        const QJsonObject first = object.value(QStringLiteral("errors")).toArray().first().toObject();
        const QJsonObject detail = object.value(QStringLiteral("details")).toArray().first().toObject();
        // The first non-empty candidate wins, in this order: errors[0].reason, details[0].reason,
        // code, type, status. A body with errors[0].reason "quotaExceeded" and status
        // "PERMISSION_DENIED" gives "quotaExceeded"; a numeric code is skipped, since text() reads
        // strings only.
        for (const QString &candidate :
             {text(first.value(QStringLiteral("reason"))), text(detail.value(QStringLiteral("reason"))),
              text(object.value(QStringLiteral("code"))), text(object.value(QStringLiteral("type"))),
              text(object.value(QStringLiteral("status")))}) {
            if (!candidate.isEmpty()) {
                details.reason = candidate;
                break;
            }
        }
        // The top-level message is preferred, and the first entry's message is used only when it
        // is empty.
        message = text(object.value(QStringLiteral("message")));
        if (message.isEmpty())
            message = text(first.value(QStringLiteral("message")));
    }
    // Secrets come from the request, not the reply, so a service echoing a token or client secret
    // back is caught too.
    details.message = shownMessage(message, credentialsOf(request));
    return details;
}

ServiceRefusal::ServiceRefusal(QString sentence, RefusalDetails details)
    : StudioError(std::move(sentence))
    , m_details(std::move(details))
{
}

// The sentence is fixed; the details still carry the status and reason that led here.
AccountExpired::AccountExpired(RefusalDetails details)
    : ServiceRefusal(QStringLiteral("Google signed this account out (its sign-in expired or was revoked), so "
                                    "connect it again under Settings > Accounts."),
                     std::move(details))
{
}

QString genericRefusal()
{
    // The %1 is left for refusalOf to fill with statusText.
    return QStringLiteral("Service request failed (%1). Check the account, API access, and connection, then retry.");
}

std::exception_ptr refusalOf(const HTTPRequest &request, const HTTPResponse &response, const QString &pattern)
{
    const RefusalDetails details = readRefusal(request, response);
    const Service service = serviceOf(request);
    const bool youtube = service == Service::youtube || service == Service::thumbnail;
    // A refused refresh, or any 401 from YouTube or the thumbnail service, means the account is
    // signed out; youtubeSignupRequired is kept out so that it reaches its own sentence in
    // knownSentence.
    if ((service == Service::token && details.reason == QLatin1String("invalid_grant") && refreshGrant(request))
        || (youtube && details.status == 401 && details.reason != QLatin1String("youtubeSignupRequired")))
        return std::make_exception_ptr(AccountExpired(details));
    // A documented reason's sentence wins over the pattern.
    if (const std::optional<QString> sentence = knownSentence(service, details))
        return std::make_exception_ptr(ServiceRefusal(*sentence, details));
    return std::make_exception_ptr(ServiceRefusal(pattern.arg(statusText(details)), details));
}

void throwRefusal(const HTTPRequest &request, const HTTPResponse &response, const QString &pattern)
{
    // Both paths go through refusalOf, so a thrown refusal and a stored exception_ptr always get
    // the same class and sentence.
    std::rethrow_exception(refusalOf(request, response, pattern));
}

} // namespace kinoloom
