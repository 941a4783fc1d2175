#include "model/StudioError.h"
#include "services/AccessTokens.h"
#include "services/LiveHTTP.h"
#include "services/UploadRun.h"
#include "services/YouTubeService.h"
#include "support/Await.h"
#include "support/PlatformServer.h"
#include "support/TestSupport.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace kinoloom;
using namespace kinoloom::test;

namespace {

constexpr qint64 movieSize = 20000000;
constexpr qint64 chunk = YouTubeService::uploadChunkSize;

QCoro::Task<> recordWait(QList<std::chrono::milliseconds> *waits, std::function<void()> *hook,
                         std::chrono::milliseconds wait)
{
    waits->append(wait);
    if (*hook)
        (*hook)();
    co_return;
}

} // namespace

// The whole road over real sockets: the platform is the local server, which counts what it reads.
class tst_UploadLive : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QByteArray m_movie;
    QString m_path;

    // The backoff's waits are kept, and take no time; `m_duringWait` runs in each.
    QList<std::chrono::milliseconds> m_waits;
    std::function<void()> m_duringWait;

    Outcome<YouTubeService::UploadResult> upload(PlatformServer &server, const ExportRecord &record,
                                                 QList<ExportRecord> &changed)
    {
        ServiceEndpoints endpoints;
        endpoints.api = server.base();
        ServiceTiming timing;
        QList<std::chrono::milliseconds> *waits = &m_waits;
        std::function<void()> *hook = &m_duringWait;
        timing.pause = [waits, hook](std::chrono::milliseconds wait, std::function<bool()>) {
            return recordWait(waits, hook, wait);
        };
        const YouTubeService service(std::make_shared<LiveHTTP>(), endpoints, timing);
        PublishSettings settings;
        settings.title = QStringLiteral("Twenty megabytes");
        QList<ExportRecord> *seen = &changed;
        YouTubeService::UploadCallbacks callbacks;
        callbacks.changed = [seen](ExportRecord value) { return keep(seen, std::move(value)); };
        const GoogleCredential account{QStringLiteral("client"), QStringLiteral("secret"), QStringLiteral("1//r"),
                                       QStringLiteral("Channel"), QStringLiteral("UC1")};
        auto tokens = std::make_shared<AccessTokens>(service, account,
                                                     AccessGrant{QStringLiteral("tok"), std::nullopt});
        return await(service.upload(record, settings, tokens, QStringLiteral("UC1"), true, callbacks));
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_movie.resize(movieSize);
        QRandomGenerator generator(7);
        generator.fillRange(reinterpret_cast<quint32 *>(m_movie.data()), movieSize / 4);
        m_path = m_dir.filePath(QStringLiteral("Movie-4K.mp4"));
        QVERIFY(writeFile(m_path, m_movie));
    }

    void uploadsInChunks()
    {
        PlatformServer server;
        QList<ExportRecord> changed;
        const auto outcome = upload(server, ExportRecord::create(QStringLiteral("4K movie"), m_path, 2), changed);
        QVERIFY(outcome.value);
        QCOMPARE(outcome.value->record.videoID, server.videoID());
        QCOMPARE(server.sessionsCreated(), 1);
        QVERIFY(server.uploaded() == m_movie);
        QCOMPARE(server.chunkBytesReceived(), movieSize);
        QCOMPARE(server.duplicateBytesReceived(), 0);
        QStringList ranges;
        for (const RecordedRequest &request : server.requestsTo(QStringLiteral("/upload/youtube/v3/videos")))
            ranges << QString::fromLatin1(request.header("Content-Range").value_or("create"));
        QCOMPARE(
            ranges,
            (QStringList{QStringLiteral("create"), QStringLiteral("bytes */20000000"),
                         QStringLiteral("bytes 0-8388607/20000000"), QStringLiteral("bytes 8388608-16777215/20000000"),
                         QStringLiteral("bytes 16777216-19999999/20000000")}));
    }

    // A server error or a connection lost in the middle of a chunk, over real sockets: the
    // upload asks where the session stands and goes on by itself, and the server ends up with
    // the film's own bytes, none of them twice.
    void failuresMidUploadAreTriedAgainToTheEnd_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("waits");
        QTest::newRow("500 to the second chunk") << QStringLiteral("500") << 1;
        QTest::newRow("503 to the second chunk, then to the query") << QStringLiteral("503 twice") << 2;
        QTest::newRow("connection dropped inside the second chunk") << QStringLiteral("drop") << 1;
    }
    void failuresMidUploadAreTriedAgainToTheEnd()
    {
        QFETCH(QString, fault);
        QFETCH(int, waits);
        PlatformServer server;
        const qint64 kept = 1234567;
        const CannedReply backend = PlatformServer::googleError(503, QStringLiteral("backendError"),
                                                                QStringLiteral("Backend Error"));
        if (fault == QLatin1String("500"))
            server.failUploadStep(
                UploadStep::chunk,
                PlatformServer::googleError(500, QStringLiteral("backendError"), QStringLiteral("Backend Error")), 1);
        if (fault == QLatin1String("503 twice")) {
            server.failUploadStep(UploadStep::chunk, backend, 1);
            server.failUploadStep(UploadStep::query, backend, 1); // the first query is the upload's own
        }
        // Qt's own HTTP client sends a request again, whole, when its connection closes under
        // it: the line stays dead until the upload gives up on the chunk and waits.
        m_duringWait = {};
        if (fault == QLatin1String("drop")) {
            server.cutChunksAfter(kept, 1);
            PlatformServer *cutting = &server;
            m_duringWait = [cutting] { cutting->cutChunksAfter(-1); };
        }
        QList<ExportRecord> changed;
        m_waits.clear();
        const auto outcome = upload(server, ExportRecord::create(QStringLiteral("4K movie"), m_path, 2), changed);
        QVERIFY2(outcome.value, qPrintable(outcome.message<StudioError>().value_or(QStringLiteral("not a sentence"))));
        QCOMPARE(outcome.value->record.videoID, server.videoID());
        QCOMPARE(server.sessionsCreated(), 1);
        QVERIFY(server.uploaded() == m_movie);
        if (fault != QLatin1String("drop"))
            QCOMPARE(server.duplicateBytesReceived(), 0);
        QCOMPARE(m_waits.size(), waits);
        // After the wait the session was asked where it stands, and the next chunk began at the
        // first byte the server lacked: nothing it had travelled again.
        QStringList ranges;
        for (const RecordedRequest &request : server.requestsTo(QStringLiteral("/upload/youtube/v3/videos")))
            ranges << QString::fromLatin1(request.header("Content-Range").value_or("none"));
        const qint64 resumed = fault == QLatin1String("drop") ? chunk + kept : chunk;
        const qsizetype asked = ranges.lastIndexOf(QStringLiteral("bytes */20000000"));
        QCOMPARE(
            ranges.mid(asked, 2),
            (QStringList{
                QStringLiteral("bytes */20000000"),
                QStringLiteral("bytes %1-%2/20000000").arg(resumed).arg(std::min(resumed + chunk, movieSize) - 1)}));
        QCOMPARE(changed.size(), 3); // created, video, and the end
    }
};

QTEST_GUILESS_MAIN(tst_UploadLive)
#include "tst_UploadLive.moc"
