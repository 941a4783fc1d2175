#pragma once

#include "model/ExportRecord.h"
#include "model/settings/PublishSettings.h"
#include "services/AccessGrant.h"
#include "services/GoogleCredential.h"
#include "services/HTTPTransport.h"
#include "services/ServiceEndpoints.h"
#include "services/ServiceTiming.h"
#include "services/UploadRetries.h"

#include <QJsonObject>
#include <QMap>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace kinoloom {

// The connected channel: what the platform calls it and how the user knows it.
struct YouTubeChannel
{
    QString id;
    QString title;

    bool operator==(const YouTubeChannel &) const = default;
};

// The stored account signed in: a fresh access token and the channel it belongs to.
struct SignedIn
{
    AccessGrant grant;
    YouTubeChannel channel;
};

// A video's `status` as the platform reports it: "private", "unlisted" or "public"; "uploaded",
// "processed", "failed", "rejected" or "deleted"; and why a video was rejected or failed.
struct VideoStatus
{
    QString privacy;
    QString upload;
    QString rejection;
    QString failure;

    static VideoStatus of(const QJsonObject &video);
};

class AccessTokens;

// The client of the token service, the video platform and the text-generation service.
// It keeps no state besides its transport and endpoints: tokens, sessions and records go in
// and come out of every call. Made for one job; copies share the transport, so cancelling
// the transport cancels every copy's requests.
class YouTubeService
{
public:
    using RecordChanged = std::function<QCoro::Task<>(ExportRecord)>;
    using Progress = std::function<void(double)>;

    // What an upload tells its caller while it runs.
    struct UploadCallbacks
    {
        // Each change of the record; awaited, so that it is saved before the upload goes on.
        RecordChanged changed;
        Progress progress;
        // Before the wait of a retry (its details), and once the upload goes on (none).
        RetryNotice retrying;
    };
    struct UploadResult
    {
        ExportRecord record;
        // What the user must hear of a video that is up but not as asked: kept private by the
        // platform, rejected, or failed in its processing.
        std::optional<QString> notice;
    };

    YouTubeService();
    explicit YouTubeService(std::shared_ptr<HTTPTransport> http, ServiceEndpoints endpoints = {},
                            ServiceTiming timing = {});

    const std::shared_ptr<HTTPTransport> &http() const { return m_http; }
    const ServiceEndpoints &endpoints() const { return m_endpoints; }
    const ServiceTiming &timing() const { return m_timing; }

    // Sends the request and returns its JSON object; a status outside `expected` fails with
    // the refusal the reply names (ServiceRefusal.h).
    QCoro::Task<QJsonObject> json(HTTPRequest request, QList<int> expected) const;
    // Accepts 200 only, as every caller does.
    QCoro::Task<QJsonObject> json(HTTPRequest request) const;

    // A new access token from the credential's refresh token; a refused refresh token
    // (`invalid_grant`) throws AccountExpired.
    QCoro::Task<AccessGrant> grant(GoogleCredential credential) const;
    QCoro::Task<QString> accessToken(GoogleCredential credential) const;
    QCoro::Task<YouTubeChannel> channel(QString token) const;
    // A fresh token and its channel; YouTube refusing the fresh token throws AccountExpired.
    QCoro::Task<SignedIn> signIn(GoogleCredential credential) const;
    // "YouTube processing: " and the state, then what else the platform says of the video: why
    // its upload was rejected or failed, why its processing failed, and its visibility.
    QCoro::Task<QString> processingState(QString videoID, QString token) const;
    // Asks Google to revoke the token (a refresh token takes its access tokens with it).
    QCoro::Task<> revoke(QString token) const;

    // The video's snippet and status as compact JSON with sorted keys; equal settings give
    // equal bytes, since they also key the upload session. Refuses what the platform refuses, with
    // one sentence for each field at fault: a title of 1–100 characters, a description of at most
    // 5,000 bytes, neither holding < or >, a privacy the platform knows, and tags of at most 500
    // characters counted as the platform counts them (tagsLength).
    static QByteArray metadata(const PublishSettings &settings);
    // The tags' length as the platform counts it: each tag, a comma between two, and two more for
    // the quotes around a tag that holds a space.
    static qsizetype tagsLength(const QStringList &tags);
    // The media type of a thumbnail the platform takes: a JPEG or PNG file (by its content) of at
    // most 2 MiB. Anything else is refused with one sentence; a file that cannot be read throws
    // FileError. Only the file's first bytes are read.
    static QByteArray thumbnailType(const QString &path);
    // thumbnailType, and then the picture decoded whole: one that does not decode, or that is
    // narrower than the 640 pixels the platform asks of a thumbnail, is refused with a sentence
    // saying which. Blocks while it decodes (up to 2 MiB of JPEG or PNG): call it off the event loop.
    static QByteArray checkThumbnail(const QString &path);

    // An upload session address is trusted only on the API's own scheme, host and port.
    QUrl validateSession(const QString &address) const;

    // The first byte the platform has not acknowledged, read from a 308 reply's Range.
    static qint64 nextOffset(const HTTPResponse &response, qint64 total);

    // Puts the export on the channel through a resumable session. Metadata and thumbnail are
    // checked before anything is sent. The session address and a fingerprint of metadata, file
    // and channel are handed to `changed`, and awaited, before any byte of the movie is sent, so
    // a failed or cancelled upload resumes the same session next time instead of starting a
    // second video. A session the platform no longer knows (404 or 410, to the status query or to
    // a chunk) can never complete, so no duplicate can come of it: a new session takes its place at
    // once and the film goes again from its first byte. Should that one be forgotten too before it
    // took any byte, it is dropped from the record, through `changed`, and the upload fails.
    //
    // A server error (5xx), a rate limit (429, or 403 `rateLimitExceeded` and
    // `userRateLimitExceeded`) or a lost connection is tried again (UploadRetries), up to
    // `uploadTries` times in a row: the count starts again whenever the platform acknowledges bytes
    // it did not have. Each try asks the session for its offset first. A refused token is renewed
    // once (AccessTokens). Returns the record with the video's id, and a notice when the video came
    // back other than asked.
    QCoro::Task<UploadResult> upload(ExportRecord record, PublishSettings settings,
                                     std::shared_ptr<AccessTokens> tokens, QString channelID, bool confirmed,
                                     UploadCallbacks callbacks) const;
    // A rate limit or a server error is tried again, up to `thumbnailTries` times in a row, each
    // wait told to `retrying`.
    QCoro::Task<> setThumbnail(QString path, QString videoID, QString token, RetryNotice retrying = {}) const;

    // A description and tags drafted from the title alone, for the user to review. A rate limit,
    // a 500 or a 503 is waited out once (its Retry-After, else two seconds, at most
    // `draftRetryLimit`); a wrong key, exhausted quota, a second such fault and a reply cut off at
    // the length limit each fail with a sentence of their own.
    QCoro::Task<PublishSettings> generateMetadata(QString title, QString key) const;

    static constexpr qint64 uploadChunkSize = 8 * 1024 * 1024;
    static constexpr qint64 thumbnailLimit = 2 * 1024 * 1024;
    static constexpr int uploadTries = 10;
    static constexpr int thumbnailTries = 3;
    static constexpr int thumbnailMinimumWidth = 640;
    static constexpr std::chrono::seconds draftRetryLimit{30};

    // Waits `duration`, less once the transport is cancelled, which then throws CancellationError.
    QCoro::Task<> pause(std::chrono::milliseconds duration) const;

private:
    std::shared_ptr<HTTPTransport> m_http;
    ServiceEndpoints m_endpoints;
    ServiceTiming m_timing;
};

} // namespace kinoloom
