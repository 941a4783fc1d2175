/*
 * Talks to the token service and the video API through a shared transport, turning their JSON
 * replies into grants, channels and a readable processing line. It also checks publish settings
 * against the platform's limits before building the snippet-and-status JSON, and checks
 * resumable-session addresses and Range replies. Each coroutine first copies the service into
 * `self`, so the transport, endpoints and timing it uses live on even if the caller's object is
 * gone while it waits.
 */
#include "services/YouTubeService.h"

#include "model/StudioError.h"
#include "services/HTTPRequests.h"
#include "services/LiveHTTP.h"
#include "services/ServiceJson.h"
#include "services/ServiceRefusal.h"
#include "services/TextMeasure.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

#include <algorithm>

namespace kinoloom {

namespace {

// Spaces and tabs only: a line break inside a tag is the user's and stays.
QString trimSpacesAndTabs(const QString &text)
{
    // A tab or any Unicode space separator, a no-break space included, counts as blank; a newline
    // is a control character, not a space separator, so it is kept.
    const auto blank = [](QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; };
    qsizetype start = 0;
    qsizetype end = text.size();
    // "\t a b " trims to "a b"; the inner space stays.
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

QStringList cleanTags(const QString &tags)
{
    QStringList kept;
    // SkipEmptyParts drops the empty pieces of ",,", and a piece of blanks only is dropped after
    // trimming: "cats, ,dogs" gives ["cats", "dogs"].
    for (const QString &piece : tags.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString tag = trimSpacesAndTabs(piece);
        if (!tag.isEmpty())
            kept.append(tag);
    }
    return kept;
}

// Request builders live outside the coroutines: g++ 12 miscompiles braced lists inside them.
HTTPRequest refreshRequest(const QUrl &tokenBase, const GoogleCredential &credential)
{
    QMap<QString, QString> grant;
    grant.insert(QStringLiteral("refresh_token"), credential.refreshToken);
    grant.insert(QStringLiteral("grant_type"), QStringLiteral("refresh_token"));
    return tokenRequest(tokenBase, credential, grant);
}

HTTPRequest channelRequest(const QUrl &api, const QString &token)
{
    const QueryItems query{{QStringLiteral("part"), QStringLiteral("snippet")},
                           {QStringLiteral("mine"), QStringLiteral("true")}};
    // `mine=true` asks for the channel that owns the token sent with the request.
    return serviceRequest(serviceAddress(api, QStringLiteral("/youtube/v3/channels"), query), "GET", token);
}

HTTPRequest videoStateRequest(const QUrl &api, const QString &videoID, const QString &token)
{
    const QueryItems query{{QStringLiteral("part"), QStringLiteral("processingDetails,status")},
                           {QStringLiteral("id"), videoID}};
    return serviceRequest(serviceAddress(api, QStringLiteral("/youtube/v3/videos"), query), "GET", token);
}

HTTPRequest revokeRequest(const QUrl &tokenBase, const QString &token)
{
    // No bearer token is passed here: the token to revoke travels in the form body instead.
    HTTPRequest request = serviceRequest(serviceAddress(tokenBase, QStringLiteral("/revoke")), "POST");
    request.setHeader("Content-Type", "application/x-www-form-urlencoded");
    QMap<QString, QString> fields;
    fields.insert(QStringLiteral("token"), token);
    request.body = formBody(fields);
    return request;
}

// The platform's words for a reason ("uploaderAccountSuspended") as a reader's ("uploader
// account suspended").
QString words(const QString &reason)
{
    QString text;
    for (const QChar character : reason) {
        // The first character never gets a space in front of it: "uploaderAccountSuspended" gives
        // "uploader account suspended".
        if (character.isUpper() && !text.isEmpty())
            text += QLatin1Char(' ');
        text += character.toLower();
    }
    return text;
}

bool holdsAngleBracket(const QString &text)
{
    return text.contains(QLatin1Char('<')) || text.contains(QLatin1Char('>'));
}

} // namespace

VideoStatus VideoStatus::of(const QJsonObject &video)
{
    const QJsonObject status = video.value(QStringLiteral("status")).toObject();
    // A missing or non-string member becomes an empty string, so an empty field means the platform
    // did not say.
    const auto member = [&status](const char *name) {
        const QJsonValue value = status.value(QLatin1String(name));
        return value.isString() ? value.toString() : QString();
    };
    return VideoStatus{member("privacyStatus"), member("uploadStatus"), member("rejectionReason"),
                       member("failureReason")};
}

YouTubeService::YouTubeService()
    : YouTubeService(std::make_shared<LiveHTTP>())
{
}

YouTubeService::YouTubeService(std::shared_ptr<HTTPTransport> http, ServiceEndpoints endpoints, ServiceTiming timing)
    : m_http(std::move(http))
    , m_endpoints(std::move(endpoints))
    , m_timing(std::move(timing))
{
}

QCoro::Task<QJsonObject> YouTubeService::json(HTTPRequest request) const
{
    return json(std::move(request), QList<int>{200});
}

QCoro::Task<QJsonObject> YouTubeService::json(HTTPRequest request, QList<int> expected) const
{
    // The pointer is copied into the coroutine so the transport outlives the suspension at the
    // send.
    const std::shared_ptr<HTTPTransport> http = m_http;
    const HTTPResponse response = co_await http->send(request);
    co_return jsonReply(request, response, expected);
}

QCoro::Task<AccessGrant> YouTubeService::grant(GoogleCredential credential) const
{
    const YouTubeService self = *this;
    // Checked before any request is sent, so no account means no network traffic.
    if (credential.refreshToken.isEmpty())
        throw StudioError(QStringLiteral("Connect a YouTube account in Settings first."));
    const QDateTime asked = self.m_timing.now();
    HTTPRequest request = refreshRequest(self.m_endpoints.token, credential);
    const QJsonObject reply = co_await self.json(std::move(request));
    const QJsonValue token = reply.value(QStringLiteral("access_token"));
    if (!token.isString())
        throw StudioError(QStringLiteral("Google did not return an access token. Reconnect your account."));
    AccessGrant granted{token.toString(), std::nullopt};
    // Counted from the request: the token may have been issued a moment before the reply came.
    const QJsonValue lifetime = reply.value(QStringLiteral("expires_in"));
    // A missing, non-numeric or non-positive expires_in leaves `expires` empty, and a fraction is
    // dropped: asked at 12:00:00 with 3599.9 gives 12:59:59.
    if (lifetime.isDouble() && lifetime.toDouble() > 0)
        granted.expires = asked.addSecs(qint64(lifetime.toDouble()));
    co_return granted;
}

QCoro::Task<QString> YouTubeService::accessToken(GoogleCredential credential) const
{
    const YouTubeService self = *this;
    const AccessGrant granted = co_await self.grant(std::move(credential));
    co_return granted.token;
}

QCoro::Task<SignedIn> YouTubeService::signIn(GoogleCredential credential) const
{
    const YouTubeService self = *this;
    SignedIn signedIn;
    // Runs in order: the channel is asked with the fresh token, and a failed grant means no
    // channel request at all.
    signedIn.grant = co_await self.grant(std::move(credential));
    signedIn.channel = co_await self.channel(signedIn.grant.token);
    co_return signedIn;
}

QCoro::Task<> YouTubeService::revoke(QString token) const
{
    const YouTubeService self = *this;
    // Only the status matters here: the reply body is discarded, and any status but 200 fails
    // inside json.
    co_await self.json(revokeRequest(self.m_endpoints.token, token));
}

QCoro::Task<YouTubeChannel> YouTubeService::channel(QString token) const
{
    const YouTubeService self = *this;
    HTTPRequest request = channelRequest(self.m_endpoints.api, token);
    const QJsonObject reply = co_await self.json(std::move(request));
    // No items, or an empty list, gives an empty object whose missing id leads to the error below.
    const QJsonObject first = firstObject(reply, QStringLiteral("items")).value_or(QJsonObject());
    const QJsonValue id = first.value(QStringLiteral("id"));
    const QJsonValue title = first.value(QStringLiteral("snippet")).toObject().value(QStringLiteral("title"));
    if (!id.isString() || !title.isString())
        throw StudioError(QStringLiteral("No YouTube channel was found for this account."));
    co_return YouTubeChannel{id.toString(), title.toString()};
}

QCoro::Task<QString> YouTubeService::processingState(QString videoID, QString token) const
{
    const YouTubeService self = *this;
    HTTPRequest request = videoStateRequest(self.m_endpoints.api, videoID, token);
    const QJsonObject reply = co_await self.json(std::move(request));
    const std::optional<QJsonObject> first = firstObject(reply, QStringLiteral("items"));
    if (!first)
        throw StudioError(QStringLiteral("Video status is not available for this account."));
    const QJsonObject details = first->value(QStringLiteral("processingDetails")).toObject();
    const QJsonValue processing = details.value(QStringLiteral("processingStatus"));
    const QJsonValue processingFailure = details.value(QStringLiteral("processingFailureReason"));
    const VideoStatus status = VideoStatus::of(*first);
    // The first part falls back from processingStatus to uploadStatus to "unknown". A rejected,
    // public video with processing "succeeded" and reason "duplicate" reads "YouTube processing:
    // succeeded · rejected: duplicate · public".
    QStringList parts{QStringLiteral("unknown")};
    if (processing.isString())
        parts[0] = processing.toString();
    else if (!status.upload.isEmpty())
        parts[0] = status.upload;
    // A reason is added only when the upload state matches it, so a stale rejectionReason on a
    // processed video is not shown.
    if (status.upload == QLatin1String("rejected") && !status.rejection.isEmpty())
        parts.append(QStringLiteral("rejected: ") + words(status.rejection));
    if (status.upload == QLatin1String("failed") && !status.failure.isEmpty())
        parts.append(QStringLiteral("upload failed: ") + words(status.failure));
    if (processingFailure.isString())
        parts.append(QStringLiteral("processing failed: ") + words(processingFailure.toString()));
    if (!status.privacy.isEmpty())
        parts.append(status.privacy);
    co_return QStringLiteral("YouTube processing: ") + parts.join(QStringLiteral(" · "));
}

QByteArray YouTubeService::metadata(const PublishSettings &settings)
{
    // One sentence for each field at fault, each with the limit counted as the platform counts it.
    const QLocale english(QLocale::English);
    QStringList faults;
    const qsizetype titleLength = characterCount(settings.title);
    // The title gets at most one sentence: blankness first, then length, then angle brackets; a
    // title of spaces only counts as blank.
    if (settings.title.trimmed().isEmpty())
        faults.append(QStringLiteral("Enter a title: YouTube needs one of 1 to 100 characters."));
    else if (titleLength > 100)
        faults.append(QStringLiteral("Shorten the title to at most 100 characters; it has %1.")
                          .arg(english.toString(titleLength)));
    // The API takes every character but these two in either text.
    else if (holdsAngleBracket(settings.title))
        faults.append(QStringLiteral("Remove < and > from the title: YouTube does not accept them."));
    // Counted in UTF-8 bytes: 2,500 "é" come to exactly 5,000 bytes and pass, while 2,501 fail.
    const qsizetype descriptionBytes = settings.description.toUtf8().size();
    if (descriptionBytes > 5000)
        faults.append(QStringLiteral("Shorten the description to at most 5,000 bytes as YouTube counts them (UTF-8: "
                                     "an accented letter takes 2, an emoji 4); it has %1.")
                          .arg(english.toString(descriptionBytes)));
    else if (holdsAngleBracket(settings.description))
        faults.append(QStringLiteral("Remove < and > from the description: YouTube does not accept them."));
    // The match is exact and case-sensitive, so "Public" is refused.
    if (settings.privacy != QLatin1String("private") && settings.privacy != QLatin1String("unlisted")
        && settings.privacy != QLatin1String("public"))
        faults.append(QStringLiteral("Choose a visibility: private, unlisted or public."));
    const QStringList tags = cleanTags(settings.tags);
    // Measured on the cleaned tags, which are also the ones sent, so the check and the request
    // agree.
    const qsizetype length = tagsLength(tags);
    if (length > 500)
        faults.append(QStringLiteral("Keep the combined tags to at most 500 characters as YouTube counts them "
                                     "(these come to %1: commas count, and a tag with a space counts 2 more for its "
                                     "quotes).")
                          .arg(english.toString(length)));
    // Every fault is collected before throwing, so the user sees all of them in one message.
    if (!faults.isEmpty())
        throw StudioError(faults.join(QLatin1Char(' ')));

    QJsonObject snippet;
    snippet.insert(QStringLiteral("title"), settings.title);
    snippet.insert(QStringLiteral("description"), settings.description);
    // Tags come from cleanTags, so they are trimmed and never empty; no tags give an empty array.
    snippet.insert(QStringLiteral("tags"), QJsonArray::fromStringList(tags));
    QJsonObject status;
    status.insert(QStringLiteral("privacyStatus"), settings.privacy);
    status.insert(QStringLiteral("selfDeclaredMadeForKids"), settings.madeForKids);
    QJsonObject body;
    body.insert(QStringLiteral("snippet"), snippet);
    body.insert(QStringLiteral("status"), status);
    // QJsonObject keeps its keys sorted, so the compact text is deterministic.
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

qsizetype YouTubeService::tagsLength(const QStringList &tags)
{
    // n tags take n − 1 commas, and none take none. ["cat", "big dog"] counts 1 comma, both tags'
    // characters, and 2 for the space in the second.
    qsizetype length = tags.isEmpty() ? 0 : tags.size() - 1;
    for (const QString &tag : tags) {
        length += characterCount(tag);
        // isSpace also matches tabs and line breaks, so those add the two quote characters too.
        if (std::any_of(tag.cbegin(), tag.cend(), [](QChar c) { return c.isSpace(); }))
            length += 2;
    }
    return length;
}

QCoro::Task<> YouTubeService::pause(std::chrono::milliseconds duration) const
{
    const std::shared_ptr<HTTPTransport> http = m_http;
    // The pause polls this, so a cancel of the shared transport cuts the wait short.
    std::function<bool()> stopped = [http] { return http->isCancelled(); };
    co_await m_timing.pause(duration, std::move(stopped));
    // Runs whether the wait ran its full length or stopped early, turning a cancel into an
    // exception rather than a quiet return.
    http->checkCancellation();
}

QUrl YouTubeService::validateSession(const QString &address) const
{
    // StrictMode refuses malformed text instead of repairing it, so isValid below fails on it.
    const QUrl url(address, QUrl::StrictMode);
    const QUrl &api = m_endpoints.api;
    // The same place, however it is written: "https://host:443/" and "https://host/" are one.
    const auto effectivePort = [](const QUrl &place) {
        // With no explicit port, "http" defaults to 80 and any other scheme to 443.
        return place.port(place.scheme() == QLatin1String("http") ? 80 : 443);
    };
    if (!url.isValid() || url.scheme() != api.scheme() || url.host() != api.host()
        || effectivePort(url) != effectivePort(api) || !url.userInfo().isEmpty())
        throw StudioError(QStringLiteral("The saved upload session URL is invalid."));
    return url;
}

qint64 YouTubeService::nextOffset(const HTTPResponse &response, qint64 total)
{
    const std::optional<QByteArray> range = response.header("Range");
    // No Range means the platform holds no byte yet, so the film starts again from offset 0.
    if (!range)
        return 0;
    const QByteArray prefix("bytes=0-");
    // Only "bytes=0-N" is read: any other prefix leaves `last` empty, which is refused below.
    const QByteArray last = range->startsWith(prefix) ? range->mid(prefix.size()) : QByteArray();
    // Digits only, so the sign or blank that toLongLong would accept, as in "-5" or "+5", is
    // refused.
    const bool digits = !last.isEmpty()
        && std::all_of(last.cbegin(), last.cend(), [](char c) { return c >= '0' && c <= '9'; });
    bool ok = false;
    const qint64 value = digits ? last.toLongLong(&ok) : -1;
    // A number too large for qint64 fails `ok`. With total 1000, "bytes=0-999" returns 1000, while
    // "bytes=0-1000" names a byte the file lacks and is refused.
    if (!ok || value < 0 || value >= total)
        throw StudioError(QStringLiteral("YouTube returned an invalid upload range."));
    return value + 1;
}

} // namespace kinoloom
