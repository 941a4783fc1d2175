#include "services/YouTubeService.h"

#include "model/FileError.h"
#include "model/StudioError.h"
#include "services/HTTPRequests.h"
#include "services/ServiceJson.h"
#include "services/ServiceRefusal.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

namespace kinoloom {

namespace {

const QString wrongKind = QStringLiteral("Choose a JPEG or PNG thumbnail under 2 MiB.");

// Request builders live outside the coroutines: g++ 12 miscompiles braced lists inside them.
HTTPRequest thumbnailRequest(const QUrl &api, const QString &token, const QString &videoID, QByteArray bytes,
                             const QByteArray &type)
{
    const QueryItems query{{QStringLiteral("videoId"), videoID},
                           {QStringLiteral("uploadType"), QStringLiteral("media")}};
    HTTPRequest request = serviceRequest(
        serviceAddress(api, QStringLiteral("/upload/youtube/v3/thumbnails/set"), query), "POST", token);
    request.setHeader("Content-Type", type);
    request.body = std::move(bytes);
    return request;
}

// The file whole, once it is known to be no larger than the platform takes.
QByteArray readThumbnail(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("read"), path, file.errorString());
    QByteArray bytes = file.read(YouTubeService::thumbnailLimit + 1);
    if (file.error() != QFileDevice::NoError)
        throw FileError(QStringLiteral("read"), path, file.errorString());
    // It may have grown since its type was read.
    if (bytes.size() > YouTubeService::thumbnailLimit)
        throw StudioError(wrongKind);
    return bytes;
}

// A try of the thumbnail: done, or a refusal that may pass with what it said.
struct ThumbnailTry
{
    std::exception_ptr failure;
    std::optional<RefusalDetails> passing;
};

QCoro::Task<ThumbnailTry> sendThumbnail(YouTubeService service, HTTPRequest request)
{
    ThumbnailTry result;
    try {
        co_await service.json(request);
    } catch (const ServiceRefusal &refusal) {
        result.failure = std::current_exception();
        if (mayPass(refusal.details()))
            result.passing = refusal.details();
        else
            throw;
    }
    co_return result;
}

} // namespace

QByteArray YouTubeService::thumbnailType(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("read"), path, file.errorString());
    // Told by the content, not the name: a WebP or HEIC picture named ".jpg" is refused here,
    // before the upload, rather than by the platform after it.
    const QByteArray head = file.read(8);
    if (file.size() <= thumbnailLimit) {
        if (head.startsWith("\xFF\xD8\xFF"))
            return "image/jpeg";
        if (head == QByteArray("\x89PNG\r\n\x1a\n", 8))
            return "image/png";
    }
    throw StudioError(wrongKind);
}

QByteArray YouTubeService::checkThumbnail(const QString &path)
{
    const QByteArray type = thumbnailType(path);
    QByteArray bytes = readThumbnail(path);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // The format its signature named, whatever the name says.
    QImageReader reader(&buffer, type == "image/png" ? QByteArray("png") : QByteArray("jpeg"));
    const QImage picture = reader.read();
    const QString name = QFileInfo(path).fileName();
    // A JPEG cut short still decodes, grey where its data ends; one whose data is garbled, or that
    // stops before its first picture, does not.
    if (picture.isNull())
        throw StudioError(
            QStringLiteral("The thumbnail %1 cannot be read as a picture: the file is damaged or incomplete. "
                           "Choose another thumbnail.")
                .arg(name));
    if (picture.width() < thumbnailMinimumWidth)
        throw StudioError(QStringLiteral("The thumbnail %1 is %2 × %3 pixels; YouTube needs one at least %4 pixels "
                                         "wide. Choose a larger picture.")
                              .arg(name)
                              .arg(picture.width())
                              .arg(picture.height())
                              .arg(thumbnailMinimumWidth));
    return type;
}

QCoro::Task<> YouTubeService::setThumbnail(QString path, QString videoID, QString token, RetryNotice retrying) const
{
    const YouTubeService self = *this;
    // The type and size are checked before reading, so a huge file picked by mistake never fills memory.
    const QByteArray type = thumbnailType(path);
    const HTTPRequest request = thumbnailRequest(self.m_endpoints.api, token, videoID, readThumbnail(path), type);
    UploadRetries retries(thumbnailTries);
    for (;;) {
        const ThumbnailTry sent = co_await sendThumbnail(self, request);
        if (!sent.passing)
            co_return;
        const std::optional<UploadRetry> retry = retries.next(retryCause(*sent.passing), sent.passing->retryAfter,
                                                              self.m_timing.now());
        if (!retry)
            std::rethrow_exception(sent.failure);
        co_await waitOut(self, *retry, retrying);
    }
}

} // namespace kinoloom
