#pragma once

#include "model/ExportRecord.h"
#include "services/AccessTokens.h"
#include "services/YouTubeService.h"
#include "support/Await.h"
#include "support/ScriptedTransport.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <memory>

// The upload tests' scripted platform: one upload at a time, with what it told and waited kept.
namespace kinoloom::test {

inline const QByteArray
    sessionAddress("https://www.googleapis.com/upload/youtube/v3/videos?uploadType=resumable&upload_id=s1");
inline constexpr qint64 MiB = 1024 * 1024;

inline QByteArray pattern(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 4099) & 0xff);
    return bytes;
}

inline HTTPHeaders range(qint64 last)
{
    return {{"Range", "bytes=0-" + QByteArray::number(last)}};
}

inline QCoro::Task<> keep(QList<ExportRecord> *seen, ExportRecord record)
{
    seen->append(std::move(record));
    co_return;
}

// A backoff that takes no time: the wait asked for is kept, and `hook` (when set) runs in it.
inline QCoro::Task<> recordWait(std::shared_ptr<QList<std::chrono::milliseconds>> waits, std::function<void()> hook,
                                std::chrono::milliseconds wait)
{
    waits->append(wait);
    if (hook)
        hook();
    co_return;
}

inline GoogleCredential account()
{
    return GoogleCredential{QStringLiteral("client.apps"), QStringLiteral("GOCSPX-secret"),
                            QStringLiteral("1//refresh"), QStringLiteral("Channel"), QStringLiteral("UC1")};
}

inline QByteArray tokenReply(const QString &token)
{
    return QStringLiteral(R"({"access_token":"%1","expires_in":3599})").arg(token).toUtf8();
}

inline QStringList states(const QList<ExportRecord> &records)
{
    QStringList texts;
    for (const ExportRecord &record : records)
        texts.append(record.uploadState.value_or(QString()));
    return texts;
}

// One upload with a scripted platform; what `changed`, `progress` and `retrying` received is
// kept, and the waits of the backoff take no time.
struct Run
{
    std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>();
    QList<ExportRecord> changed;
    QList<double> progress;
    QList<std::optional<UploadRetry>> retries;
    std::shared_ptr<QList<std::chrono::milliseconds>> waits = std::make_shared<QList<std::chrono::milliseconds>>();
    std::function<void()> duringWait;
    PublishSettings settings;
    // The review's token; it lasts as long as the grant says, on a clock that stands still.
    std::optional<AccessGrant> granted = AccessGrant{QStringLiteral("tok"), std::nullopt};
    QDateTime now = QDateTime(QDate(2026, 3, 4), QTime(10, 0), Qt::UTC);

    Run()
    {
        settings.title = QStringLiteral("Walk in the city");
        settings.tags = QStringLiteral("walk, city");
    }

    YouTubeService service() const
    {
        ServiceTiming timing;
        timing.now = [now = now] { return now; };
        timing.pause = [waits = waits, hook = duringWait](std::chrono::milliseconds wait, std::function<bool()>) {
            return recordWait(waits, hook, wait);
        };
        return YouTubeService(transport, {}, timing);
    }

    Outcome<YouTubeService::UploadResult> upload(const ExportRecord &record, bool confirmed = true)
    {
        const YouTubeService client = service();
        auto tokens = std::make_shared<AccessTokens>(client, account(), granted);
        YouTubeService::UploadCallbacks callbacks;
        QList<ExportRecord> *seen = &changed;
        QList<double> *fractions = &progress;
        QList<std::optional<UploadRetry>> *told = &retries;
        callbacks.changed = [seen](ExportRecord value) { return keep(seen, std::move(value)); };
        callbacks.progress = [fractions](double fraction) { fractions->append(fraction); };
        callbacks.retrying = [told](std::optional<UploadRetry> retry) { told->append(retry); };
        return await(client.upload(record, settings, tokens, QStringLiteral("UC1"), confirmed, callbacks));
    }

    QByteArray sentRange(qsizetype index) const
    {
        return transport->requests.value(index).header("Content-Range").value_or("none");
    }
};

// A film of `size` bytes of `pattern` in `dir`.
inline QString movie(const QTemporaryDir &dir, const QString &name, qint64 size)
{
    const QString path = dir.filePath(name);
    writeFile(path, pattern(size));
    return path;
}

} // namespace kinoloom::test
