#include "services/YouTubeService.h"

#include "model/FileError.h"
#include "model/Fingerprint.h"
#include "model/StudioError.h"
#include "services/AccessTokens.h"
#include "services/HTTPRequests.h"
#include "services/NetworkError.h"
#include "services/ServiceJson.h"
#include "services/ServiceRefusal.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <algorithm>

namespace kinoloom {

namespace {

const QString startPattern = QStringLiteral("Could not start upload (%1).");
const QString resumePattern = QStringLiteral(
    "Upload session could not be resumed (%1). The session may have expired; no duplicate was started.");
const QString interruptedPattern = QStringLiteral("Upload interrupted (%1). Retry to resume the saved session.");
const QString allAcknowledged = QStringLiteral(
    "All bytes were acknowledged but no video ID was returned. Retry to check the session.");

// Request builders live outside the coroutines: g++ 12 miscompiles braced lists inside them.
HTTPRequest createSessionRequest(const QUrl &api, const QString &token, const QByteArray &metadata, qint64 size)
{
    const QueryItems query{{QStringLiteral("uploadType"), QStringLiteral("resumable")},
                           {QStringLiteral("part"), QStringLiteral("snippet,status")}};
    HTTPRequest request = serviceRequest(serviceAddress(api, QStringLiteral("/upload/youtube/v3/videos"), query),
                                         "POST", token);
    request.setHeader("Content-Type", "application/json; charset=UTF-8");
    request.setHeader("X-Upload-Content-Length", QByteArray::number(size));
    request.setHeader("X-Upload-Content-Type", "video/mp4");
    request.body = metadata;
    return request;
}

HTTPRequest sessionQueryRequest(const QUrl &session, const QString &token, qint64 size)
{
    HTTPRequest request = serviceRequest(session, "PUT", token);
    request.setHeader("Content-Range", "bytes */" + QByteArray::number(size));
    return request;
}

HTTPRequest chunkRequest(const QUrl &session, const QString &token, qint64 offset, QByteArray bytes, qint64 size)
{
    HTTPRequest request = serviceRequest(session, "PUT", token);
    request.setHeader("Content-Type", "video/mp4");
    request.setHeader("Content-Range",
                      "bytes " + QByteArray::number(offset) + '-' + QByteArray::number(offset + bytes.size() - 1) + '/'
                          + QByteArray::number(size));
    request.body = std::move(bytes);
    return request;
}

// One request of the upload as it went: the platform's reply, or a failure that may pass.
struct Attempt
{
    HTTPRequest request;
    std::optional<HTTPResponse> reply;
    std::exception_ptr passingFailure;
    QString cause;
    std::optional<std::chrono::seconds> retryAfter;
};

using RequestFor = std::function<HTTPRequest(const QString &token)>;

// Sends the request `make` builds with the current token. A refused token is renewed and the
// request sent once more; a second refusal ends the upload (AccountExpired), as does "this
// account has no channel". A lost connection, a server error or a rate limit, of the request or
// of the token's refresh, comes back as a passing failure worded by `pattern`.
QCoro::Task<Attempt> attempt(YouTubeService service, std::shared_ptr<AccessTokens> tokens, RequestFor make,
                             QString pattern)
{
    Attempt result;
    for (int round = 0; round < 2; ++round) {
        std::exception_ptr failure;
        try {
            QString token;
            if (round == 0)
                token = co_await tokens->current();
            else
                token = co_await tokens->renew();
            result.request = make(token);
            const HTTPResponse reply = co_await service.http()->send(result.request);
            if (reply.status == 401) {
                const bool noChannel = readRefusal(result.request, reply).reason
                    == QLatin1String("youtubeSignupRequired");
                if (round == 0 && !noChannel)
                    continue;
                throwRefusal(result.request, reply, pattern);
            }
            tokens->accepted();
            const RefusalDetails refusal = reply.status >= 400
                ? readRefusal(result.request, reply, service.timing().now())
                : RefusalDetails{};
            if (reply.status >= 400 && mayPass(refusal)) {
                result.passingFailure = refusalOf(result.request, reply, pattern);
                result.cause = retryCause(refusal);
                result.retryAfter = refusal.retryAfter;
            } else {
                result.reply = reply;
            }
            co_return result;
        } catch (const NetworkError &) {
            failure = std::current_exception();
        } catch (const ServiceRefusal &refusal) {
            if (!mayPass(refusal.details()))
                throw;
            failure = std::current_exception();
        }
        result.passingFailure = failure;
        result.cause = QStringLiteral("a network failure");
        try {
            std::rethrow_exception(failure);
        } catch (const ServiceRefusal &refusal) {
            result.cause = retryCause(refusal.details());
            result.retryAfter = refusal.details().retryAfter;
        } catch (...) {
        }
        co_return result;
    }
    co_return result;
}

// Waits before the next try, telling the caller; rethrows the failure once the tries are used up.
QCoro::Task<> waitToRetry(YouTubeService service, UploadRetries *retries, Attempt failed, RetryNotice notice)
{
    const std::optional<UploadRetry> retry = retries->next(failed.cause, failed.retryAfter, service.timing().now());
    if (!retry)
        std::rethrow_exception(failed.passingFailure);
    co_await waitOut(service, *retry, std::move(notice));
}

// Asks the platform for a new upload session, trying again what may pass; returns its address.
QCoro::Task<QString> createSession(YouTubeService service, std::shared_ptr<AccessTokens> tokens, UploadRetries *retries,
                                   RetryNotice notice, QByteArray metadata, qint64 size)
{
    const QUrl api = service.endpoints().api;
    RequestFor create = [api, metadata, size](const QString &token) {
        return createSessionRequest(api, token, metadata, size);
    };
    Attempt created = co_await attempt(service, tokens, create, startPattern);
    while (created.passingFailure) {
        co_await waitToRetry(service, retries, created, notice);
        created = co_await attempt(service, tokens, create, startPattern);
    }
    const HTTPResponse &reply = *created.reply;
    if (reply.status < 200 || reply.status > 299)
        throwRefusal(created.request, reply, startPattern);
    const std::optional<QByteArray> location = reply.header("Location");
    if (!location)
        throw StudioError(startPattern.arg(QStringLiteral("HTTP %1").arg(reply.status)));
    co_return QString::fromUtf8(*location);
}

// The platform no longer knows the session: it expired, or was ended, and can never complete.
bool forgotten(const HTTPResponse &reply)
{
    return reply.status == 404 || reply.status == 410;
}

// Drops the forgotten session from the record, so that the next turn of the upload makes a new
// one. When it had itself taken the place of a forgotten one without taking a byte, a third
// would fare no better: the record is saved without it, so that the next attempt starts afresh
// instead of asking it again, and the upload ends with the platform's refusal.
QCoro::Task<> dropForgotten(ExportRecord *record, bool *replaced, YouTubeService::RecordChanged changed,
                            HTTPRequest request, HTTPResponse reply)
{
    record->uploadSession.reset();
    record->uploadFingerprint.reset();
    record->uploadState.reset();
    if (*replaced) {
        co_await changed(*record);
        throwRefusal(request, reply, resumePattern);
    }
    *replaced = true;
}

// "Video created" and what the platform says of the video when it is not what was asked.
QString createdState(const VideoStatus &status, const QString &asked)
{
    if (status.upload == QLatin1String("rejected"))
        return QStringLiteral("Video created · rejected by YouTube");
    if (status.upload == QLatin1String("failed"))
        return QStringLiteral("Video created · YouTube could not take the file");
    if (status.privacy == QLatin1String("private") && asked != QLatin1String("private"))
        return QStringLiteral("Video created · kept private by YouTube");
    return QStringLiteral("Video created");
}

std::optional<QString> notice(const VideoStatus &status, const QString &asked)
{
    const auto because = [](const QString &reason) {
        return reason.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(reason);
    };
    if (status.upload == QLatin1String("rejected"))
        return QStringLiteral("The video went up, but YouTube rejected it%1.").arg(because(status.rejection));
    if (status.upload == QLatin1String("failed"))
        return QStringLiteral("The video went up, but YouTube could not take the file%1.").arg(because(status.failure));
    if (status.privacy == QLatin1String("private") && asked != QLatin1String("private"))
        return QStringLiteral(
            "The video went up, but YouTube keeps it private: uploads through an unverified Google Cloud project "
            "stay private until Google has audited the project (Help > YouTube and accounts tells how).");
    return std::nullopt;
}

} // namespace

QCoro::Task<YouTubeService::UploadResult> YouTubeService::upload(ExportRecord record, PublishSettings settings,
                                                                 std::shared_ptr<AccessTokens> tokens,
                                                                 QString channelID, bool confirmed,
                                                                 UploadCallbacks callbacks) const
{
    const YouTubeService self = *this;
    if (!confirmed)
        throw StudioError(QStringLiteral("Upload was not confirmed."));
    if (record.videoID)
        throw StudioError(QStringLiteral("This export already has a YouTube video. Open its existing link instead."));
    const QByteArray body = metadata(settings);
    // Before any byte: a thumbnail the platform would refuse must not wait for the whole film.
    if (!settings.thumbnail.isEmpty())
        thumbnailType(settings.thumbnail);
    const QString identity = Fingerprint::file(record.path);
    const qint64 size = QFileInfo(record.path).size();
    if (size <= 0)
        throw StudioError(QStringLiteral("The export file is empty or missing."));
    const QString fingerprint = Fingerprint::data(body + identity.toUtf8() + channelID.toUtf8());
    UploadRetries retries(uploadTries);

    QUrl session;
    if (record.uploadSession) {
        if (record.uploadFingerprint != fingerprint)
            throw StudioError(
                QStringLiteral("The file, account, or metadata changed since this upload started. Restore those "
                               "settings to resume; use a new export for a separate upload."));
        session = self.validateSession(*record.uploadSession);
    }

    QFile file(record.path);
    HTTPResponse completed;
    qint64 offset = 0;
    // The first byte the session lacked when last heard from: a failure that follows bytes it
    // took is the first in a row again, however many came before.
    qint64 acknowledged = 0;
    // The session took the place of one the platform forgot, and has taken no byte yet: were it
    // forgotten too, a third would fare no better.
    bool replaced = false;
    // The session is asked where it stands first, and again after every failure that may pass.
    bool query = true;
    for (;;) {
        self.m_http->checkCancellation();
        if (!record.uploadSession) {
            const QString address = co_await createSession(self, tokens, &retries, callbacks.retrying, body, size);
            session = self.validateSession(address);
            record.uploadSession = address;
            record.uploadFingerprint = fingerprint;
            record.uploadState = QStringLiteral("Session created");
            co_await callbacks.changed(record);
            retries.reset();
            acknowledged = 0;
            query = true;
        }
        if (query) {
            RequestFor ask = [session, size](const QString &token) {
                return sessionQueryRequest(session, token, size);
            };
            const Attempt asked = co_await attempt(self, tokens, std::move(ask), resumePattern);
            if (asked.passingFailure) {
                co_await waitToRetry(self, &retries, asked, callbacks.retrying);
                continue;
            }
            const HTTPResponse &reply = *asked.reply;
            if (forgotten(reply)) {
                co_await dropForgotten(&record, &replaced, callbacks.changed, asked.request, reply);
                continue;
            }
            if (reply.status == 200 || reply.status == 201) {
                completed = reply;
                break;
            }
            if (reply.status != 308)
                throwRefusal(asked.request, reply, resumePattern);
            offset = nextOffset(reply, size);
            if (!file.isOpen() && !file.open(QIODevice::ReadOnly))
                throw FileError(QStringLiteral("open"), record.path, file.errorString());
            if (offset >= size)
                throw StudioError(allAcknowledged);
            if (offset > acknowledged) {
                acknowledged = offset;
                replaced = false;
                retries.reset();
            }
            query = false;
        }

        if (!file.seek(offset))
            throw FileError(QStringLiteral("read"), record.path, file.errorString());
        // One chunk in memory at a time: the movie is never loaded whole.
        const QByteArray bytes = file.read(std::min(size - offset, uploadChunkSize));
        if (bytes.isNull() && file.error() != QFileDevice::NoError)
            throw FileError(QStringLiteral("read"), record.path, file.errorString());
        if (bytes.isEmpty())
            throw StudioError(QStringLiteral("The video changed while it was uploading."));
        const qint64 length = bytes.size();
        RequestFor send = [session, size, offset, bytes](const QString &token) {
            return chunkRequest(session, token, offset, bytes, size);
        };
        const Attempt sent = co_await attempt(self, tokens, std::move(send), interruptedPattern);
        if (sent.passingFailure) {
            query = true;
            co_await waitToRetry(self, &retries, sent, callbacks.retrying);
            continue;
        }
        const HTTPResponse &reply = *sent.reply;
        if (forgotten(reply)) {
            // Expired while the chunk went: what the platform had of the film is gone with it.
            co_await dropForgotten(&record, &replaced, callbacks.changed, sent.request, reply);
            continue;
        }
        if (reply.status == 200 || reply.status == 201) {
            if (callbacks.progress)
                callbacks.progress(1.0);
            completed = reply;
            break;
        }
        if (reply.status != 308)
            throwRefusal(sent.request, reply, interruptedPattern);
        const qint64 next = nextOffset(reply, size);
        if (next <= offset || next > offset + length)
            throw StudioError(
                QStringLiteral("Upload did not acknowledge the expected bytes. Retry to query the saved session."));
        acknowledged = next;
        replaced = false;
        retries.reset();
        if (callbacks.progress)
            callbacks.progress(static_cast<double>(next) / static_cast<double>(size));
        if (next >= size)
            throw StudioError(allAcknowledged);
        offset = next;
    }

    const QJsonDocument video = parseServiceJson(completed.body);
    const QJsonValue id = video.object().value(QStringLiteral("id"));
    if (!video.isObject() || !id.isString())
        throw StudioError(QStringLiteral("Upload response has no video ID. The saved session is retained."));
    const VideoStatus status = VideoStatus::of(video.object());
    const QString created = createdState(status, settings.privacy);
    record.videoID = id.toString();
    record.uploadState = created + QStringLiteral(" · processing not checked");
    co_await callbacks.changed(record);

    if (!settings.thumbnail.isEmpty()) {
        std::exception_ptr thumbnailFailure;
        try {
            const QString token = co_await tokens->current();
            co_await self.setThumbnail(settings.thumbnail, id.toString(), token, callbacks.retrying);
        } catch (...) {
            thumbnailFailure = std::current_exception();
        }
        if (thumbnailFailure) {
            // The video exists whatever happens to its thumbnail; the record must say so.
            record.uploadState = created + QStringLiteral(" · thumbnail failed · retry thumbnail");
            co_await callbacks.changed(record);
            std::rethrow_exception(thumbnailFailure);
        }
        record.uploadState = created + QStringLiteral(" · thumbnail set · processing not checked");
    }
    co_await callbacks.changed(record);
    co_return UploadResult{record, notice(status, settings.privacy)};
}

} // namespace kinoloom
