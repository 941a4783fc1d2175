/*
 * Tests of what keeps a long resumable upload alive: transient failures retried after a backoff,
 * expired sessions replaced, and access tokens renewed. Most tests build a `Run` and queue replies
 * on its scripted transport in the order the upload will send its requests: token refresh, session
 * creation, the upload's own status query, then chunks. The run's pause hook records each wait
 * instead of sleeping, and `duringWait` can cancel from inside a wait. After the upload, the tests
 * check that every queued reply was consumed, how many waits and retry notices there were, and
 * that each chunk body matches the film at its Content-Range offset. One test runs over real
 * sockets against the local PlatformServer with LiveHTTP.
 */
#include "model/CancellationError.h"
#include "model/StudioError.h"
#include "services/AccessTokens.h"
#include "services/LiveHTTP.h"
#include "services/ServiceRefusal.h"
#include "services/UploadRun.h"
#include "services/YouTubeService.h"
#include "support/Await.h"
#include "support/PlatformServer.h"
#include "support/ScriptedTransport.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

using namespace kinoloom;
using namespace kinoloom::test;

// What keeps a long upload going: failures that may pass are tried again after a wait, and an
// access token that ends or is refused is renewed.
class tst_UploadRetry : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Each film file goes in the one temporary directory, which QTemporaryDir removes when the
    // test object goes.
    QString movie(const QString &name, qint64 size) { return test::movie(m_dir, name, size); }

    // Every chunk sent holds the film's own bytes at the place its range names.
    static bool chunksHoldTheFilm(const Run &run, const QByteArray &film)
    {
        // Only chunk uploads are checked; session creation carries no range, and status queries
        // are skipped below.
        for (const HTTPRequest &request : std::as_const(run.transport->requests)) {
            const QByteArray contentRange = request.header("Content-Range").value_or(QByteArray());
            if (!contentRange.startsWith("bytes ") || contentRange.startsWith("bytes */"))
                continue;
            // The offset is the text between "bytes " and the dash: "bytes
            // 8388608-10485759/10485760" gives 8388608.
            const qint64 first = contentRange.mid(6).split('-').first().toLongLong();
            // A chunk resent from the wrong place, or holding bytes out of order, no longer equals
            // the film's slice at that offset.
            if (request.body != film.mid(first, request.body.size()))
                return false;
        }
        return true;
    }

private Q_SLOTS:
    // What the resumable-upload guide says may pass (a server error, a rate limit, a connection
    // that drops) is tried again after a wait, asking the session where it stands first; the
    // bytes that arrive are the film's, in order.
    void failuresThatMayPassAreTriedAgain_data()
    {
        // Where the one failure lands in the scripted sequence; the cases below queue it ahead of
        // that step's good reply.
        QTest::addColumn<QString>("where"); // "create", "token", "query", "chunk"
        QTest::addColumn<int>("status"); // 0: the connection drops
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QByteArray>("retryAfter");
        // The sentence the first retry notice must give for the failure.
        QTest::addColumn<QString>("cause");
        const QString backend = QStringLiteral("backendError");
        QTest::newRow("500 creating the session") << "create" << 500 << backend << QByteArray() << "HTTP 500";
        QTest::newRow("503 refreshing the token") << "token" << 503 << backend << QByteArray() << "HTTP 503";
        QTest::newRow("503 to the status query") << "query" << 503 << backend << QByteArray() << "HTTP 503";
        QTest::newRow("500 to a chunk") << "chunk" << 500 << backend << QByteArray() << "HTTP 500";
        QTest::newRow("502 to a chunk") << "chunk" << 502 << backend << QByteArray() << "HTTP 502";
        QTest::newRow("429 with Retry-After")
            << "chunk" << 429 << QStringLiteral("rateLimitExceeded") << QByteArray("7") << "a rate limit (HTTP 429)";
        QTest::newRow("403 rateLimitExceeded to a chunk")
            << "chunk" << 403 << QStringLiteral("rateLimitExceeded") << QByteArray()
            << "a rate limit (HTTP 403, rateLimitExceeded)";
        QTest::newRow("403 userRateLimitExceeded to the status query")
            << "query" << 403 << QStringLiteral("userRateLimitExceeded") << QByteArray()
            << "a rate limit (HTTP 403, userRateLimitExceeded)";
        QTest::newRow("403 rateLimitExceeded creating the session")
            << "create" << 403 << QStringLiteral("rateLimitExceeded") << QByteArray("5")
            << "a rate limit (HTTP 403, rateLimitExceeded)";
        QTest::newRow("connection dropped during a chunk")
            << "chunk" << 0 << QString() << QByteArray() << "a network failure";
    }
    // The upload should recover from exactly one failure, wait once, and finish with the film's
    // bytes intact.
    void failuresThatMayPassAreTriedAgain()
    {
        QFETCH(QString, where);
        QFETCH(int, status);
        QFETCH(QString, reason);
        QFETCH(QByteArray, retryAfter);
        QFETCH(QString, cause);
        // 10 MiB is 10485760 bytes: one full 8 MiB chunk and a 2 MiB last chunk, so a chunk
        // failure can land on the second chunk.
        const qint64 size = 10 * MiB;
        const QByteArray film = pattern(size);
        Run run;
        // A grant ending in 60 seconds makes the upload refresh before its first request, so the
        // first queued reply answers the refresh.
        if (where == QLatin1String("token"))
            run.granted = AccessGrant{QStringLiteral("old"), run.now.addSecs(60)}; // ends within the margin
        // Status 0 queues a dropped connection; any other status queues a Google-style error body,
        // with Retry-After only when the row gives one.
        const auto failure = [&run, status, reason, retryAfter] {
            if (status == 0) {
                run.transport->drop();
                return;
            }
            HTTPHeaders headers;
            if (!retryAfter.isEmpty())
                headers.append({"Retry-After", retryAfter});
            run.transport->reply(status, PlatformServer::googleError(status, reason, QStringLiteral("Try later")).body,
                                 headers);
        };
        if (where == QLatin1String("token")) {
            failure();
            run.transport->reply(200, tokenReply(QStringLiteral("fresh")));
        }
        if (where == QLatin1String("create"))
            failure();
        // Session creation hands back the session address in Location; a "create" failure is
        // queued ahead of it, so this answers the retry.
        run.transport->reply(200, {}, {{"Location", sessionAddress}});
        if (where == QLatin1String("query"))
            failure();
        // The upload's own status query, answered with no Range: the server has nothing yet. A
        // "query" failure lands just before it.
        run.transport->reply(308);
        // The first chunk is taken up to byte 8 MiB - 1; a "chunk" failure then hits the second,
        // last chunk.
        run.transport->reply(308, {}, range(8 * MiB - 1));
        if (where == QLatin1String("chunk")) {
            failure();
            run.transport->reply(308, {}, range(8 * MiB - 1)); // the status query before the next try
        }
        run.transport->reply(200, R"({"id":"v5"})");

        const auto outcome = run.upload(
            ExportRecord::create(QStringLiteral("4K movie"), movie(QStringLiteral("tries.mp4"), size), 2));
        QVERIFY2(outcome.value, qPrintable(outcome.message<StudioError>().value_or(QStringLiteral("no message"))));
        QCOMPARE(outcome.value->record.videoID, QStringLiteral("v5"));
        QCOMPARE(run.transport->remaining(), 0);

        // One failure means one wait: at least 1 s with no Retry-After, or the header's seconds,
        // plus under a second of jitter. For "7" the wait lies in [7000, 8000) ms.
        QCOMPARE(run.waits->size(), 1);
        const std::chrono::milliseconds least = retryAfter.isEmpty() ? std::chrono::milliseconds(1000)
                                                                     : std::chrono::seconds(retryAfter.toInt());
        QVERIFY(run.waits->first() >= least && run.waits->first() < least + std::chrono::milliseconds(1000));
        // Two notices: attempt 1 of uploadTries with its cause before the wait, then an empty one
        // once the upload goes on.
        QCOMPARE(run.retries.size(), 2);
        QCOMPARE(run.retries.first()->attempt, 1);
        QCOMPARE(run.retries.first()->tries, YouTubeService::uploadTries);
        QCOMPARE(run.retries.first()->cause, cause);
        QCOMPARE(run.retries.last(), std::nullopt);

        // Every chunk, the one tried again included, holds the film's own bytes at its place.
        QVERIFY(chunksHoldTheFilm(run, film));
        // The last three requests are the failed second chunk, the status query asked after the
        // wait, and the same chunk sent again from byte 8388608.
        if (where == QLatin1String("chunk")) {
            const qsizetype failed = run.transport->requests.size() - 3;
            QCOMPARE(run.sentRange(failed), QByteArray("bytes 8388608-10485759/10485760"));
            QCOMPARE(run.sentRange(failed + 1), QByteArray("bytes */10485760"));
            QCOMPARE(run.sentRange(failed + 2), QByteArray("bytes 8388608-10485759/10485760"));
        }
    }

    // One 503 more than the tries allowed; the last one ends the upload without a wait.
    void aServerThatStaysDownIsGivenUpAfterItsTries()
    {
        Run run;
        // Only the session is created; every request after it, the status queries included, gets a
        // 503.
        run.transport->reply(200, {}, {{"Location", sessionAddress}});
        for (int i = 0; i <= YouTubeService::uploadTries; ++i)
            run.transport->reply(
                503,
                PlatformServer::googleError(503, QStringLiteral("backendError"), QStringLiteral("Backend Error")).body);
        const auto outcome = run.upload(
            ExportRecord::create(QStringLiteral("4K movie"), movie(QStringLiteral("down.mp4"), 100), 2));
        QCOMPARE(outcome.message<StudioError>(),
                 QStringLiteral("Upload session could not be resumed (HTTP 503, backendError: “Backend Error”). The "
                                "session may have expired; no duplicate was started."));
        // All the 503s were used, so the upload kept trying right up to its limit.
        QCOMPARE(run.transport->remaining(), 0);
        // 1, 2, 4 ... 64 seconds, each with less than a second of jitter.
        QList<qint64> seconds;
        // Integer division drops the jitter: any wait from 1000 to 1999 ms counts as 1 second. The
        // doubling stops at 64.
        for (const std::chrono::milliseconds wait : std::as_const(*run.waits))
            seconds.append(wait.count() / 1000);
        QCOMPARE(seconds, (QList<qint64>{1, 2, 4, 8, 16, 32, 64, 64, 64, 64}));
        // The session stays saved for a later resume.
        QCOMPARE(states(run.changed), QStringList{QStringLiteral("Session created")});
    }

    // A long film on a link that drops every few minutes fails many times in all; what counts is
    // how many failures came since the platform last took bytes, whether a chunk's reply or the
    // status query said so. Script: "ok" creates the session, "308" and "308:N" (last byte
    // acknowledged), "503" or "drop" (each "xK" K times), "200" the video.
    void theTriesCountFromTheLastProgress_data()
    {
        // Each step is expanded by the loop below into queued replies, in order.
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<int>("failures");
        QTest::addColumn<bool>("completes");
        const QString firstChunk = QString::number(8 * MiB - 1);
        // Ten 503s, a query that reports nothing, then the first chunk taken: progress resets the
        // count, and ten more 503s still finish. Twenty failures, at most ten in a row.
        QTest::newRow("ten on each side of a chunk taken")
            << QStringList{"ok", "308", "503", "503x9", "308", "308:" + firstChunk, "503", "503x9", "308:" + firstChunk,
                           "200"}
            << 20 << true;
        // Each query after ten failures reports more bytes than the last (999, 1999, 2999), so
        // each counts as progress. Three drops and 27 503s make thirty failures, and the rest of
        // the film then goes from byte 3000.
        QTest::newRow("bytes of dropped chunks that the status query reports")
            << QStringList{"ok",    "308",      "drop", "503x9", "308:999",  "drop",
                           "503x9", "308:1999", "drop", "503x9", "308:2999", "308:" + QString::number(8 * MiB + 2999),
                           "200"}
            << 30 << true;
        // After the first chunk is taken, eleven failures in a row: the eleventh is one past the
        // tries and ends the upload.
        QTest::newRow("eleven in a row after a chunk taken")
            << QStringList{"ok", "308", "308:" + firstChunk, "503", "503x10"} << 11 << false;
        // The plain 308 queries report no new bytes, so the count never resets: 5 + 5 + 1 failures
        // reach eleven.
        QTest::newRow("a status query that reports nothing new is no progress")
            << QStringList{"ok", "308", "drop", "503x4", "308", "drop", "503x4", "308", "drop"} << 11 << false;
    }
    void theTriesCountFromTheLastProgress()
    {
        QFETCH(QStringList, script);
        QFETCH(int, failures);
        QFETCH(bool, completes);
        const qint64 size = 10 * MiB;
        Run run;
        for (const QString &step : std::as_const(script)) {
            // "503x9" splits into the reply "503" and the count 9; a step with no 'x' is queued
            // once, through value(1, "1").
            const QStringList parts = step.split(QLatin1Char('x'));
            for (int i = 0; i < parts.value(1, QStringLiteral("1")).toInt(); ++i) {
                const QString what = parts.first();
                if (what == QLatin1String("ok"))
                    run.transport->reply(200, {}, {{"Location", sessionAddress}});
                else if (what == QLatin1String("drop"))
                    run.transport->drop();
                else if (what == QLatin1String("503"))
                    run.transport->reply(503,
                                         PlatformServer::googleError(503, QStringLiteral("backendError"),
                                                                     QStringLiteral("Backend Error"))
                                             .body);
                else if (what == QLatin1String("200"))
                    run.transport->reply(200, R"({"id":"v9"})");
                else if (what.startsWith(QLatin1String("308:")))
                    run.transport->reply(308, {}, range(what.mid(4).toLongLong()));
                else
                    run.transport->reply(308);
            }
        }
        const auto outcome = run.upload(
            ExportRecord::create(QStringLiteral("4K movie"), movie(QStringLiteral("flaky.mp4"), size), 2));
        QCOMPARE(run.transport->remaining(), 0);
        // Whether the upload finishes depends only on the longest run of failures without
        // progress, not on the total.
        QCOMPARE(bool(outcome.value), completes);
        // Count the notices that name a failure, and keep the highest attempt number any of them
        // reached.
        int told = 0;
        int inARow = 0;
        for (const std::optional<UploadRetry> &retry : std::as_const(run.retries)) {
            if (retry) {
                ++told;
                inARow = std::max(inARow, retry->attempt);
            }
        }
        // A failure beyond the tries is not waited for: it ends the upload.
        QCOMPARE(told, completes ? failures : failures - 1);
        // Every row reaches exactly uploadTries failures in a row at some point, never more.
        QCOMPARE(inARow, YouTubeService::uploadTries);
        QVERIFY(chunksHoldTheFilm(run, pattern(size)));
        if (completes)
            QCOMPARE(outcome.value->record.videoID, QStringLiteral("v9"));
        else
            QVERIFY(outcome.message<StudioError>()); // the last failure's own sentence
    }

    // A Retry-After of an hour is not waited out in one go: the upload tries again after two
    // minutes, its wait says until when, and a cancel ends it at once.
    void aLongRetryAfterIsCappedAndCanBeCancelled_data()
    {
        // Retry-After given as seconds and as an HTTP date; both rows must end with the same
        // capped wait.
        QTest::addColumn<QByteArray>("retryAfter");
        QTest::newRow("3600 seconds") << QByteArray("3600");
        QTest::newRow("an HTTP date an hour ahead") << QByteArray("Wed, 04 Mar 2026 11:00:00 GMT");
    }
    void aLongRetryAfterIsCappedAndCanBeCancelled()
    {
        QFETCH(QByteArray, retryAfter);
        const QString path = movie(QStringLiteral("hour.mp4"), 1000);
        // Session created, the upload's own query answered with nothing, then a 429 with the long
        // Retry-After on the first chunk.
        const auto limited = [&retryAfter](Run &run) {
            run.transport->reply(200, {}, {{"Location", sessionAddress}});
            run.transport->reply(308);
            run.transport->reply(429,
                                 PlatformServer::googleError(429, QStringLiteral("rateLimitExceeded"),
                                                             QStringLiteral("Too many requests"))
                                     .body,
                                 {{"Retry-After", retryAfter}});
        };

        Run waited;
        limited(waited);
        waited.transport->reply(308);
        waited.transport->reply(200, R"({"id":"v10"})");
        const auto outcome = waited.upload(ExportRecord::create(QStringLiteral("4K movie"), path, 2));
        QVERIFY(outcome.value);
        // The wait is exactly retryAfterCap, with no jitter added; the until time below shows it
        // is two minutes.
        QCOMPARE(*waited.waits, (QList<std::chrono::milliseconds>{UploadRetries::retryAfterCap}));
        QCOMPARE(waited.retries.first()->cause, QStringLiteral("a rate limit (HTTP 429)"));
        QCOMPARE(waited.retries.first()->until, waited.now.addSecs(120));

        Run cancelled;
        ScriptedTransport *transport = cancelled.transport.get();
        // The cancel fires from inside the recorded wait, so the test can check that nothing is
        // sent once the wait has begun.
        cancelled.duringWait = [transport] { transport->cancel(); };
        limited(cancelled);
        QVERIFY(cancelled.upload(ExportRecord::create(QStringLiteral("4K movie"), path, 2))
                    .failedWith<CancellationError>());
        QCOMPARE(cancelled.transport->requests.size(), 3); // nothing after the wait began
        // One notice, the one sent before the wait; the empty one that would follow progress never
        // comes.
        QCOMPARE(cancelled.retries.size(), 1); // waiting, and never going on
        QCOMPARE(cancelled.retries.first()->until, cancelled.now.addSecs(120));
    }

    // A session that expires while a chunk is sent can never complete: a new one starts at once,
    // without a wait or a question, and the film goes up again from its first byte. The platform
    // ends up with one video of the film's own bytes.
    void anExpiredSessionIsReplacedAtOnce_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("spared"); // chunks taken before the one that finds the session gone
        QTest::newRow("404 to the second chunk") << 404 << 1;
        QTest::newRow("410 to the second chunk") << 410 << 1;
        QTest::newRow("410 to the first chunk") << 410 << 0;
    }
    void anExpiredSessionIsReplacedAtOnce()
    {
        QFETCH(int, status);
        QFETCH(int, spared);
        // 12345 bytes past 10 MiB, so the last chunk is short and a film sent again from byte 0
        // crosses every chunk boundary.
        const qint64 size = 10 * MiB + 12345;
        const QByteArray film = pattern(size);
        const QString path = movie(QStringLiteral("expired.mp4"), size);
        PlatformServer server;
        // The server answers with this status to the chunk that follows `spared` accepted chunks,
        // which puts the failure on the first or second chunk.
        server.expireSessionAtChunk(status, spared);

        ServiceEndpoints endpoints;
        endpoints.api = server.base();
        ServiceTiming timing;
        auto waits = std::make_shared<QList<std::chrono::milliseconds>>();
        // Waits are only recorded here, so the test can show that replacing a session takes none.
        timing.pause = [waits](std::chrono::milliseconds wait, std::function<bool()>) {
            return recordWait(waits, {}, wait);
        };
        const YouTubeService service(std::make_shared<LiveHTTP>(), endpoints, timing);
        PublishSettings settings;
        settings.title = QStringLiteral("Expired");
        QList<ExportRecord> changed;
        QList<std::optional<UploadRetry>> retries;
        YouTubeService::UploadCallbacks callbacks;
        QList<ExportRecord> *seen = &changed;
        QList<std::optional<UploadRetry>> *told = &retries;
        callbacks.changed = [seen](ExportRecord value) { return keep(seen, std::move(value)); };
        callbacks.retrying = [told](std::optional<UploadRetry> retry) { told->append(retry); };
        auto tokens = std::make_shared<AccessTokens>(service, account(),
                                                     AccessGrant{QStringLiteral("tok"), std::nullopt});
        const auto outcome = await(service.upload(ExportRecord::create(QStringLiteral("4K movie"), path, 2), settings,
                                                  tokens, QStringLiteral("UC1"), true, callbacks));

        QVERIFY2(outcome.value, qPrintable(outcome.message<StudioError>().value_or(QStringLiteral("not a sentence"))));
        QCOMPARE(outcome.value->record.videoID, server.videoID());
        // Two sessions but only one video: the expired session produced nothing on the platform.
        QCOMPARE(server.sessionsCreated(), 2);
        QCOMPARE(server.videosCreated(), 1);
        QVERIFY(server.uploaded(1) == film);
        // Expiry is no transient failure: no backoff and no retry notice.
        QVERIFY(waits->isEmpty());
        QVERIFY(retries.isEmpty());
        // The new session is in the record before any byte goes to it.
        QCOMPARE(states(changed).mid(0, 2),
                 (QStringList{QStringLiteral("Session created"), QStringLiteral("Session created")}));
        // The new session's address differs from the first and ends in "=1" under this server's
        // numbering.
        QVERIFY(changed.at(1).uploadSession != changed.at(0).uploadSession);
        QCOMPARE(changed.at(1).uploadSession->section(QLatin1Char('='), -1), QStringLiteral("1"));
        // The final record points at the replacement session but keeps the fingerprint taken for
        // the first one.
        QCOMPARE(outcome.value->record.uploadSession, changed.at(1).uploadSession);
        QCOMPARE(outcome.value->record.uploadFingerprint, changed.at(0).uploadFingerprint);
    }

    // The cancel comes during the wait after the first failure, so only two requests ever go out.
    void cancellingDuringTheWaitEndsTheUpload()
    {
        Run run;
        ScriptedTransport *transport = run.transport.get();
        run.duringWait = [transport] { transport->cancel(); };
        run.transport->reply(200, {}, {{"Location", sessionAddress}});
        // The 503 answers the upload's own status query, which follows session creation.
        run.transport->reply(503);
        const auto outcome = run.upload(
            ExportRecord::create(QStringLiteral("4K movie"), movie(QStringLiteral("wait.mp4"), 100), 2));
        QVERIFY(outcome.failedWith<CancellationError>());
        QCOMPARE(run.transport->requests.size(), 2);
        QCOMPARE(run.retries.size(), 1); // waiting, and never going on
    }

    // A token lives an hour; a film may take many. The platform's refusal of an old token renews
    // it and the upload goes on; a refusal of a token refreshed just now means the account's
    // sign-in is gone.
    void aRefusedTokenIsRenewedOnce_data()
    {
        QTest::addColumn<QList<int>>("chunkReplies"); // to the chunk, in turn; 0 is the token's refresh
        QTest::addColumn<QString>("failure"); // empty: completes
        const QString signedOut = QStringLiteral("Google signed this account out (its sign-in expired or was "
                                                 "revoked), so connect it again under Settings > Accounts.");
        QTest::newRow("401, renewed, goes on") << QList<int>{401, 0, 200} << QString();
        QTest::newRow("401 again with the new token") << QList<int>{401, 0, 401} << signedOut;
        QTest::newRow("the refresh token refused") << QList<int>{401, -400} << signedOut;
        // -401 stands for a youtubeSignupRequired refusal of the chunk; it ends the upload without
        // a token refresh.
        QTest::newRow("no channel") << QList<int>{-401}
                                    << QStringLiteral("This Google account has no YouTube channel yet; create one "
                                                      "on youtube.com, then connect the account again.");
    }
    void aRefusedTokenIsRenewedOnce()
    {
        QFETCH(QList<int>, chunkReplies);
        QFETCH(QString, failure);
        Run run;
        // Session creation and the status query come first, so the first chunk is request 2, the
        // refresh request 3, and the resent chunk request 4.
        run.transport->reply(200, {}, {{"Location", sessionAddress}});
        run.transport->reply(308);
        for (const int reply : chunkReplies) {
            if (reply == 0)
                run.transport->reply(200, tokenReply(QStringLiteral("renewed")));
            else if (reply == -400)
                run.transport->reply(400,
                                     PlatformServer::oauthError(400, QStringLiteral("invalid_grant"),
                                                                QStringLiteral("Token has been expired or revoked."))
                                         .body);
            else if (reply == -401)
                run.transport->reply(401,
                                     PlatformServer::googleError(401, QStringLiteral("youtubeSignupRequired"),
                                                                 QStringLiteral("Unauthorized"))
                                         .body);
            else if (reply == 401)
                run.transport->reply(
                    401,
                    PlatformServer::googleError(401, QStringLiteral("authError"), QStringLiteral("Invalid Credentials"))
                        .body);
            else
                run.transport->reply(reply, R"({"id":"v6"})");
        }
        const auto outcome = run.upload(
            ExportRecord::create(QStringLiteral("4K movie"), movie(QStringLiteral("token.mp4"), 100), 2));
        QCOMPARE(run.transport->remaining(), 0);
        if (failure.isEmpty()) {
            QCOMPARE(outcome.value->record.videoID, QStringLiteral("v6"));
            const HTTPRequest refresh = run.transport->requests.at(3);
            QCOMPARE(refresh.url.path(), QStringLiteral("/token"));
            // The resent chunk carries the renewed token and the same bytes as the refused one.
            QCOMPARE(run.transport->requests.at(4).header("Authorization"), QByteArray("Bearer renewed"));
            QCOMPARE(run.transport->requests.at(4).body, run.transport->requests.at(2).body);
            return;
        }
        QCOMPARE(outcome.message<StudioError>(), failure);
        // Only the sign-out refusals fail as AccountExpired; the missing channel fails with a
        // StudioError of another kind.
        QCOMPARE(outcome.failedWith<AccountExpired>(), failure.startsWith(QLatin1String("Google signed")));
        // Refused credentials are never waited out with a backoff.
        QVERIFY(run.waits->isEmpty());
    }

    void aTokenNearItsEndIsRefreshedBeforeTheNextRequest()
    {
        Run run;
        // Four minutes left falls inside the refresh margin, so a refresh goes ahead of session
        // creation.
        run.granted = AccessGrant{QStringLiteral("review"), run.now.addSecs(4 * 60)};
        run.transport->reply(200, tokenReply(QStringLiteral("next")));
        run.transport->reply(200, {}, {{"Location", sessionAddress}});
        run.transport->reply(308);
        run.transport->reply(200, R"({"id":"v7"})");
        QVERIFY(
            run.upload(ExportRecord::create(QStringLiteral("4K movie"), movie(QStringLiteral("margin.mp4"), 100), 2))
                .value);
        QCOMPARE(run.transport->requests.first().url.path(), QStringLiteral("/token"));
        // The refresh sends the account's refresh token, form-encoded in the body.
        QCOMPARE(QUrlQuery(QString::fromLatin1(run.transport->requests.first().body))
                     .queryItemValue(QStringLiteral("refresh_token"), QUrl::FullyDecoded),
                 QStringLiteral("1//refresh"));
        // Every request after the refresh, session creation included, uses the new token.
        for (qsizetype i = 1; i < run.transport->requests.size(); ++i)
            QCOMPARE(run.transport->requests.at(i).header("Authorization"), QByteArray("Bearer next"));

        // With an hour left, the review's token serves.
        Run fresh;
        // An hour left is outside the margin: no refresh is queued, and a refresh request would
        // find no reply left.
        fresh.granted = AccessGrant{QStringLiteral("review"), fresh.now.addSecs(3600)};
        fresh.transport->reply(200, {}, {{"Location", sessionAddress}});
        fresh.transport->reply(200, R"({"id":"v7"})");
        QVERIFY(
            fresh.upload(ExportRecord::create(QStringLiteral("4K movie"), movie(QStringLiteral("hour.mp4"), 100), 2))
                .value);
        QCOMPARE(fresh.transport->requests.first().header("Authorization"), QByteArray("Bearer review"));
    }
};

// Runs each private slot as a test function under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(tst_UploadRetry)
#include "tst_UploadRetry.moc"
