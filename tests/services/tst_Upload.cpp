#include "model/CancellationError.h"
#include "model/FileError.h"
#include "model/StudioError.h"
#include "services/AccessTokens.h"
#include "services/ServiceRefusal.h"
#include "services/UploadRun.h"
#include "services/YouTubeService.h"
#include "support/Await.h"
#include "support/Pictures.h"
#include "support/PlatformServer.h"
#include "support/ScriptedTransport.h"
#include "support/TestSupport.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

using namespace kinoloom;
using namespace kinoloom::test;

namespace {

// A picture file as a camera or an editor writes it: its format's signature, then `size` bytes in all.
QByteArray picture(const QByteArray &signature, qint64 size)
{
    // The signature overwrites the start in place. `replace` swaps `min(signature size, size)`
    // bytes for `signature.left(size)`, which is the same count, so the result keeps exactly
    // `size` bytes even when `size` is shorter than the signature.
    QByteArray bytes = pattern(size);
    bytes.replace(0, std::min<qint64>(signature.size(), size), signature.left(size));
    return bytes;
}

// Format signatures written at the start of test pictures. Their lengths are given explicitly
// because the bytes include zeros, which would otherwise end the literal early.
const QByteArray jpegSignature("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10);
const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);
const QByteArray webpSignature("RIFF\x10\x00\x00\x00WEBPVP8 ", 16);

} // namespace

class tst_Upload : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Returns the path of a movie of `size` bytes made in `m_dir` by `test::movie`. Every slot
    // shares the directory, so each test uses its own file name.
    QString movie(const QString &name, qint64 size) { return test::movie(m_dir, name, size); }

private Q_SLOTS:
    // Each row fails one guard while leaving later guards failing too, so the expected message
    // proves which guard runs first: confirmation, then an existing video, then the title, then
    // the file. For example, the "existing video" row also has an empty title and a missing file,
    // yet must report the existing video.
    void guardsRunInOrder_data()
    {
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<bool>("hasVideo");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("file"); // "missing", "empty" or "movie"
        QTest::addColumn<QString>("message");
        QTest::newRow("unconfirmed before existing video")
            << false << true << QStringLiteral("t") << QStringLiteral("movie")
            << QStringLiteral("Upload was not confirmed.");
        QTest::newRow("existing video")
            << true << true << QStringLiteral("") << QStringLiteral("missing")
            << QStringLiteral("This export already has a YouTube video. Open its existing link instead.");
        QTest::newRow("metadata before the file")
            << true << false << QStringLiteral(" ") << QStringLiteral("missing")
            << QStringLiteral("Enter a title: YouTube needs one of 1 to 100 characters.");
        // Only a prefix is expected here; the test also requires the failure to be a `FileError`.
        QTest::newRow("missing file") << true << false << QStringLiteral("t") << QStringLiteral("missing")
                                      << QStringLiteral("Could not");
        QTest::newRow("empty file") << true << false << QStringLiteral("t") << QStringLiteral("empty")
                                    << QStringLiteral("The export file is empty or missing.");
    }
    void guardsRunInOrder()
    {
        QFETCH(bool, confirmed);
        QFETCH(bool, hasVideo);
        QFETCH(QString, title);
        QFETCH(QString, file);
        QFETCH(QString, message);
        // The record points at a file that is never created, so its path is missing unless the row
        // replaces it.
        ExportRecord record = ExportRecord::create(QStringLiteral("4K movie"),
                                                   m_dir.filePath(QStringLiteral("absent.mp4")), 2);
        if (file == QLatin1String("movie"))
            record.path = movie(QStringLiteral("guard.mp4"), 100);
        if (file == QLatin1String("empty"))
            record.path = movie(QStringLiteral("empty.mp4"), 0);
        if (hasVideo)
            record.videoID = QStringLiteral("v0");
        Run run;
        run.settings.title = title;
        const auto outcome = run.upload(record, confirmed);
        QVERIFY(outcome.message<StudioError>().value_or(QString()).startsWith(message));
        if (file == QLatin1String("missing") && message == QLatin1String("Could not"))
            QVERIFY(outcome.failedWith<FileError>());
        // Every guard must fail before any request is sent and before any record is handed over.
        QVERIFY(run.transport->requests.isEmpty());
        QVERIFY(run.changed.isEmpty());
    }

    void newSessionUploadsAndKeepsTheBookkeeping()
    {
        const QString path = movie(QStringLiteral("small.mp4"), 1000);
        Run run;
        // Three replies in order: the session's Location, a 308 with no Range (nothing stored
        // yet), and the completing 200 with the video id.
        run.transport->reply(200, {}, {{"Location", sessionAddress}});
        run.transport->reply(308); // nothing stored yet, no Range
        run.transport->reply(200, R"({"id":"v1"})");
        const ExportRecord original = ExportRecord::create(QStringLiteral("4K movie"), path, 2);
        const auto outcome = run.upload(original);
        QVERIFY(outcome.value);

        const HTTPRequest create = run.transport->requests.at(0);
        QCOMPARE(create.method, QByteArray("POST"));
        QCOMPARE(create.url.path(), QStringLiteral("/upload/youtube/v3/videos"));
        // A resumable create asking for the snippet and status parts; its JSON body is the
        // metadata built from the same settings.
        QCOMPARE(create.url.query(QUrl::FullyDecoded), QStringLiteral("uploadType=resumable&part=snippet,status"));
        QCOMPARE(create.header("Authorization"), QByteArray("Bearer tok"));
        QCOMPARE(create.header("Content-Type"), QByteArray("application/json; charset=UTF-8"));
        QCOMPARE(create.header("X-Upload-Content-Length"), QByteArray("1000"));
        QCOMPARE(create.header("X-Upload-Content-Type"), QByteArray("video/mp4"));
        QCOMPARE(create.body, YouTubeService::metadata(run.settings));
        QCOMPARE(run.transport->requests.at(1).url.toEncoded(), sessionAddress);
        QCOMPARE(run.sentRange(1), QByteArray("bytes */1000"));
        QVERIFY(run.transport->requests.at(1).body.isEmpty());
        // With nothing stored, the one chunk runs from byte 0 to 999, the whole file.
        QCOMPARE(run.sentRange(2), QByteArray("bytes 0-999/1000"));
        QCOMPARE(run.transport->requests.at(2).header("Content-Type"), QByteArray("video/mp4"));
        QCOMPARE(run.transport->requests.at(2).body, pattern(1000));
        // Every request, the chunk included, carries the same 60-second timeout.
        for (const HTTPRequest &request : std::as_const(run.transport->requests))
            QCOMPARE(request.timeout, std::chrono::milliseconds(60000));

        // The session is handed over before any byte of the movie is sent.
        QCOMPARE(
            states(run.changed),
            (QStringList{QStringLiteral("Session created"), QStringLiteral("Video created · processing not checked"),
                         QStringLiteral("Video created · processing not checked")}));
        // The first handed-over record holds the session address and a 64-character fingerprint
        // but no video id yet, so a later run can resume from it.
        QCOMPARE(run.changed.first().uploadSession, QString::fromLatin1(sessionAddress));
        QCOMPARE(run.changed.first().uploadFingerprint->size(), 64);
        QCOMPARE(run.changed.first().videoID, std::nullopt);
        // Progress is the acknowledged share of the file after each chunk; one chunk that finishes
        // the file gives just 1.0.
        QCOMPARE(run.progress, QList<double>{1.0});
        const ExportRecord done = outcome.value->record;
        QCOMPARE(done.videoID, QStringLiteral("v1"));
        QCOMPARE(done.uploadSession, run.changed.first().uploadSession);
        QCOMPARE(done.uploadFingerprint, run.changed.first().uploadFingerprint);
        // The finished record keeps its id and the saved session and fingerprint, and it equals
        // the last record handed over.
        QCOMPARE(done.id, original.id);
        QCOMPARE(done, run.changed.last());
    }

    // Rows vary the create reply. The second canned reply is used only when a session is created,
    // as the answer to its status query.
    void createReplies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("location");
        QTest::addColumn<QString>("message");
        QTest::newRow("201 with Location") << 201 << sessionAddress << QString();
        QTest::newRow("201 without Location")
            << 201 << QByteArray() << QStringLiteral("Could not start upload (HTTP 201).");
        QTest::newRow("403") << 403 << sessionAddress << QStringLiteral("Could not start upload (HTTP 403).");
        // A Location on another host is refused as an invalid session URL before it is ever
        // queried.
        QTest::newRow("Location on another host") << 200 << QByteArray("https://evil.example.com/upload")
                                                  << QStringLiteral("The saved upload session URL is invalid.");
    }
    void createReplies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, location);
        QFETCH(QString, message);
        Run run;
        HTTPHeaders headers;
        if (!location.isNull())
            headers.append({"Location", location});
        run.transport->reply(status, {}, headers);
        run.transport->reply(200, R"({"id":"v1"})");
        const auto outcome = run.upload(
            ExportRecord::create(QStringLiteral("Short"), movie(QStringLiteral("create.mp4"), 10), 1));
        // An empty expected message marks the row that must succeed.
        if (message.isEmpty()) {
            QCOMPARE(outcome.value->record.videoID, QStringLiteral("v1"));
            QVERIFY(run.progress.isEmpty()); // the query found the video complete
        } else {
            QCOMPARE(outcome.message<StudioError>(), message);
            // A refused create hands over no record, so nothing is saved for resumption.
            QVERIFY(run.changed.isEmpty());
        }
    }

    void savedSessionResumesOnlyWithTheSameFingerprint()
    {
        const QString path = movie(QStringLiteral("saved.mp4"), 500);
        Run first;
        // The first run creates a session and then gets a 403 on the query. This leaves the
        // session saved in the last handed-over record, together with its fingerprint.
        first.transport->reply(200, {}, {{"Location", sessionAddress}});
        first.transport->reply(403);
        QCOMPARE(
            first.upload(ExportRecord::create(QStringLiteral("4K movie"), path, 2)).message<StudioError>(),
            QStringLiteral(
                "Upload session could not be resumed (HTTP 403). The session may have expired; no duplicate was started."));
        const ExportRecord saved = first.changed.last();

        // Same file, channel and metadata: the saved session is queried, not a new one created.
        Run again;
        // The query acknowledges bytes 0–199, so the next chunk sends bytes 200–499 of the 500.
        again.transport->reply(308, {}, range(199));
        again.transport->reply(200, R"({"id":"v9"})");
        QCOMPARE(again.upload(saved).value->record.videoID, QStringLiteral("v9"));
        QCOMPARE(again.transport->requests.first().url.toEncoded(), sessionAddress);
        QCOMPARE(again.sentRange(1), QByteArray("bytes 200-499/500"));
        QCOMPARE(again.transport->requests.at(1).body, pattern(500).mid(200));

        const QString changedFingerprint = QStringLiteral(
            "The file, account, or metadata changed since this upload started. Restore those settings to resume; use a new export "
            "for a separate upload.");
        Run retitled;
        // A different title changes the fingerprint, so the saved session is refused without any
        // request.
        retitled.settings.title = QStringLiteral("Another title");
        QCOMPARE(retitled.upload(saved).message<StudioError>(), changedFingerprint);
        QVERIFY(retitled.transport->requests.isEmpty());

        ExportRecord noFingerprint = saved;
        // A record with a session but no fingerprint is treated as changed too.
        noFingerprint.uploadFingerprint.reset();
        Run bare;
        QCOMPARE(bare.upload(noFingerprint).message<StudioError>(), changedFingerprint);

        ExportRecord tampered = saved;
        // A session URL carrying user info is refused before any request, like a Location on
        // another host.
        tampered.uploadSession = QStringLiteral("https://user@www.googleapis.com/upload");
        Run unsafe;
        QCOMPARE(unsafe.upload(tampered).message<StudioError>(),
                 QStringLiteral("The saved upload session URL is invalid."));
        QVERIFY(unsafe.transport->requests.isEmpty());
    }

    // A saved session the platform no longer knows can never complete: a new one takes its place
    // at once, and the film goes up from its first byte. Any other refusal may pass and keeps it.
    void anExpiredSessionIsReplacedAtOnce_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("404 not found") << 404 << true;
        QTest::newRow("410 gone") << 410 << true;
        QTest::newRow("403 forbidden") << 403 << false;
        QTest::newRow("400 bad request") << 400 << false;
    }
    // The first run leaves a saved session behind; the second run's query gets `status`.
    void anExpiredSessionIsReplacedAtOnce()
    {
        QFETCH(int, status);
        QFETCH(bool, replaced);
        const QString path = movie(QStringLiteral("expiring.mp4"), 500);
        Run first;
        first.transport->reply(200, {}, {{"Location", sessionAddress}});
        first.transport->reply(403);
        QVERIFY(first.upload(ExportRecord::create(QStringLiteral("4K movie"), path, 2)).error);
        const ExportRecord saved = first.changed.last();

        Run expired;
        expired.transport->reply(status);
        if (!replaced) {
            QCOMPARE(expired.upload(saved).message<StudioError>(),
                     QStringLiteral("Upload session could not be resumed (HTTP %1). The session may have expired; "
                                    "no duplicate was started.")
                         .arg(status));
            QVERIFY(expired.changed.isEmpty());
            return;
        }
        // For 404 and 410 the script goes on: a new session, its empty query, then the whole file.
        expired.transport->reply(200, {}, {{"Location", sessionAddress + "2"}});
        expired.transport->reply(308);
        expired.transport->reply(200, R"({"id":"v2"})");
        const auto outcome = expired.upload(saved);
        QCOMPARE(outcome.value->record.videoID, QStringLiteral("v2"));
        // Request 1 is the new create, and its metadata body matches the first run's create.
        QCOMPARE(expired.transport->requests.at(1).method, QByteArray("POST"));
        QCOMPARE(expired.transport->requests.at(1).body, first.transport->requests.at(0).body);
        // Request 3 is the first chunk, sent from byte 0 even though the old session was queried
        // first.
        QCOMPARE(expired.sentRange(3), QByteArray("bytes 0-499/500"));
        QCOMPARE(expired.transport->requests.at(3).body, pattern(500));
        QCOMPARE(expired.changed.first().uploadSession, QString::fromLatin1(sessionAddress + "2"));
        // The replacement keeps the saved fingerprint and is handed over as "Session created"
        // before any byte is sent.
        QCOMPARE(expired.changed.first().uploadFingerprint, saved.uploadFingerprint);
        QCOMPARE(expired.changed.first().uploadState, QStringLiteral("Session created"));
        // Replacing the session is not counted as a retry.
        QVERIFY(expired.retries.isEmpty());
    }

    // A new session forgotten too before it took a byte: a third would fare no better. It is
    // dropped from the record, so that the next attempt starts afresh instead of asking it again.
    void aReplacementForgottenAtOnceEndsTheUpload()
    {
        const QString path = movie(QStringLiteral("forgotten.mp4"), 500);
        Run run;
        run.transport->reply(200, {}, {{"Location", sessionAddress}});
        run.transport->reply(308);
        // This 404 answers the first chunk of a new session rather than the query of a saved one,
        // and it still leads to a replacement.
        run.transport->reply(404); // the first chunk
        run.transport->reply(200, {}, {{"Location", sessionAddress + "2"}});
        run.transport->reply(308);
        run.transport->reply(410); // the first chunk again
        const auto outcome = run.upload(ExportRecord::create(QStringLiteral("4K movie"), path, 2));
        QCOMPARE(outcome.message<StudioError>(),
                 QStringLiteral("Upload session could not be resumed (HTTP 410). The session may have expired; no "
                                "duplicate was started."));
        // All six replies are used, so no third session is created.
        QCOMPARE(run.transport->remaining(), 0);
        // Three records: the first session, the replacement, and finally one with session,
        // fingerprint and state cleared.
        QCOMPARE(run.changed.size(), 3);
        QCOMPARE(run.changed.at(1).uploadSession, QString::fromLatin1(sessionAddress + "2"));
        QCOMPARE(run.changed.last().uploadSession, std::nullopt);
        QCOMPARE(run.changed.last().uploadFingerprint, std::nullopt);
        QCOMPARE(run.changed.last().uploadState, std::nullopt);
    }

    void chunksFollowTheAcknowledgedRange()
    {
        // 10 MiB is 10485760 bytes, more than one 8 MiB (8388608-byte) chunk.
        const qint64 size = 10 * MiB;
        const QString path = movie(QStringLiteral("ten.mp4"), size);
        Run run;
        run.transport->reply(200, {}, {{"Location", sessionAddress}});
        run.transport->reply(308);
        // The first chunk covered 0–8388607 but only 0–999 was kept. The next chunk therefore
        // starts at 1000 and again spans 8 MiB, ending at 1000 + 8388608 - 1 = 8389607.
        run.transport->reply(308, {}, range(999)); // only part of the first chunk was kept
        // That chunk is acknowledged in full, so the last one runs from 8389608 to the final byte,
        // 10485759.
        run.transport->reply(308, {}, range(1000 + 8 * MiB - 1));
        run.transport->reply(201, R"({"id":"v2"})");
        QCOMPARE(run.upload(ExportRecord::create(QStringLiteral("4K movie"), path, 2)).value->record.videoID,
                 QStringLiteral("v2"));
        QCOMPARE(run.sentRange(2), QByteArray("bytes 0-8388607/10485760"));
        QCOMPARE(run.sentRange(3), QByteArray("bytes 1000-8389607/10485760"));
        QCOMPARE(run.sentRange(4), QByteArray("bytes 8389608-10485759/10485760"));
        const QByteArray bytes = pattern(size);
        QCOMPARE(run.transport->requests.at(3).body, bytes.mid(1000, 8 * MiB));
        QCOMPARE(run.transport->requests.at(4).body, bytes.mid(8389608));
        // After each chunk, progress is the acknowledged byte count over the size: 1000, then
        // 8389608, then all of it.
        QCOMPARE(run.progress, (QList<double>{1000.0 / size, 8389608.0 / size, 1.0}));
    }

    void aFileOfExactlyOneChunk()
    {
        // Exactly 8 MiB fits in one chunk, so create, query and a single chunk make three
        // requests, with no empty trailing chunk.
        const QString path = movie(QStringLiteral("eight.mp4"), 8 * MiB);
        Run run;
        run.transport->reply(200, {}, {{"Location", sessionAddress}});
        run.transport->reply(308);
        run.transport->reply(200, R"({"id":"v3"})");
        QVERIFY(run.upload(ExportRecord::create(QStringLiteral("4K movie"), path, 2)).value);
        QCOMPARE(run.transport->requests.size(), 3);
        QCOMPARE(run.sentRange(2), QByteArray("bytes 0-8388607/8388608"));
    }

    void refusedChunkReplies_data()
    {
        QTest::addColumn<QList<int>>("statuses");
        QTest::addColumn<QList<qint64>>("ranges"); // last acknowledged byte per reply, -1 for none
        QTest::addColumn<QString>("message");
        const QString notAdvancing = QStringLiteral(
            "Upload did not acknowledge the expected bytes. Retry to query the saved session.");
        const QString noVideo = QStringLiteral(
            "All bytes were acknowledged but no video ID was returned. Retry to check the session.");
        // On a 1000-byte file, the first status answers the query and the second answers the first
        // chunk. A Range ending at 999 means every byte is stored.
        QTest::newRow("query acknowledges everything") << QList<int>{308} << QList<qint64>{999} << noVideo;
        QTest::newRow("chunk acknowledges everything") << QList<int>{308, 308} << QList<qint64>{-1, 999} << noVideo;
        // The query says 0–99 is stored, so the chunk sends 100–999; a reply still ending at 99
        // means no progress.
        QTest::newRow("range does not advance") << QList<int>{308, 308} << QList<qint64>{99, 99} << notAdvancing;
        QTest::newRow("range without progress") << QList<int>{308, 308} << QList<qint64>{-1, -1} << notAdvancing;
        // Byte 1000 lies past the last index, 999, of a 1000-byte file.
        QTest::newRow("range outside the file") << QList<int>{308, 308} << QList<qint64>{-1, 1000}
                                                << QStringLiteral("YouTube returned an invalid upload range.");
        QTest::newRow("chunk refused") << QList<int>{308, 400} << QList<qint64>{-1, -1}
                                       << QStringLiteral(
                                              "Upload interrupted (HTTP 400). Retry to resume the saved session.");
        // A 200 whose JSON body has no id.
        QTest::newRow("complete without id")
            << QList<int>{308, 200} << QList<qint64>{-1, -1}
            << QStringLiteral("Upload response has no video ID. The saved session is retained.");
    }
    void refusedChunkReplies()
    {
        QFETCH(QList<int>, statuses);
        QFETCH(QList<qint64>, ranges);
        QFETCH(QString, message);
        Run run;
        run.transport->reply(200, {}, {{"Location", sessionAddress}});
        for (qsizetype i = 0; i < statuses.size(); ++i)
            run.transport->reply(statuses.at(i), statuses.at(i) == 200 ? QByteArray(R"({"kind":"x"})") : QByteArray(),
                                 ranges.at(i) >= 0 ? range(ranges.at(i)) : HTTPHeaders());
        const auto outcome = run.upload(
            ExportRecord::create(QStringLiteral("4K movie"), movie(QStringLiteral("k.mp4"), 1000), 2));
        QCOMPARE(outcome.message<StudioError>(), message);
        // Each refusal here leaves the record at "Session created", keeping the session so a retry
        // can query it.
        QCOMPARE(states(run.changed), QStringList{QStringLiteral("Session created")});
    }

    void aFileTruncatedDuringTheUpload()
    {
        const QString path = movie(QStringLiteral("shrinking.mp4"), 10 * MiB);
        Run run;
        run.transport->reply(200, {}, {{"Location", sessionAddress}});
        run.transport->reply(308);
        // Runs when the first chunk is sent: the file shrinks to 5 MiB while the reply
        // acknowledges the whole 8 MiB chunk, so the next chunk's bytes no longer exist.
        run.transport->step([path](const HTTPRequest &) {
            QFile::resize(path, 5 * MiB);
            HTTPResponse response;
            response.status = 308;
            response.headers = range(8 * MiB - 1);
            return response;
        });
        QCOMPARE(run.upload(ExportRecord::create(QStringLiteral("4K movie"), path, 2)).message<StudioError>(),
                 QStringLiteral("The video changed while it was uploading."));
        // The change is caught before a fourth request is sent.
        QCOMPARE(run.transport->requests.size(), 3);
    }

    void cancellingStopsBeforeTheNextChunk()
    {
        const QString path = movie(QStringLiteral("cancel.mp4"), 10 * MiB);
        Run run;
        run.transport->reply(200, {}, {{"Location", sessionAddress}});
        run.transport->reply(308);
        ScriptedTransport *transport = run.transport.get();
        // Cancels while the first chunk is answered. The upload must stop before the next chunk,
        // with only "Session created" handed over.
        run.transport->step([transport](const HTTPRequest &) {
            transport->cancel();
            HTTPResponse response;
            response.status = 308;
            response.headers = range(8 * MiB - 1);
            return response;
        });
        QVERIFY(run.upload(ExportRecord::create(QStringLiteral("4K movie"), path, 2)).failedWith<CancellationError>());
        QCOMPARE(run.transport->requests.size(), 3);
        QCOMPARE(states(run.changed), QStringList{QStringLiteral("Session created")});
    }

    // Each refusal the platform documents for a thumbnail has its own sentence; a rate limit is
    // tried again first. The video exists whatever becomes of its thumbnail.
    void thumbnailAfterTheVideo_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QList<CannedReply>>("replies");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QByteArray>("contentType");
        // Expected final states when the thumbnail is set or fails; the video id is kept in both.
        const QString set = QStringLiteral("Video created · thumbnail set · processing not checked");
        const QString failed = QStringLiteral("Video created · thumbnail failed · retry thumbnail");
        const CannedReply done{200, "{}", {}};
        const CannedReply tooMany = PlatformServer::googleError(
            429, QStringLiteral("uploadRateLimitExceeded"),
            QStringLiteral(
                "The channel has uploaded too many thumbnails recently. Please try the request again later."));
        // A 100-byte file with a JPEG signature, shared by the refusal rows.
        const QByteArray jpeg = picture(jpegSignature, 100);
        // Exactly 2 MiB is accepted, and an upper-case extension is fine.
        QTest::newRow("2 MiB JPG") << QStringLiteral("thumb.JPG") << picture(jpegSignature, 2 * MiB)
                                   << QList<CannedReply>{done} << set << QString() << QByteArray("image/jpeg");
        QTest::newRow("png") << QStringLiteral("thumb.png") << picture(pngSignature, 100) << QList<CannedReply>{done}
                             << set << QString() << QByteArray("image/png");
        // The content type comes from the file's signature, not from its name.
        QTest::newRow("a PNG named .jpg goes as what it is")
            << QStringLiteral("cover.jpg") << picture(pngSignature, 100) << QList<CannedReply>{done} << set << QString()
            << QByteArray("image/png");
        QTest::newRow("refused without a reason")
            << QStringLiteral("thumb.jpg") << jpeg << QList<CannedReply>{CannedReply{403, "{}", {}}} << failed
            << QStringLiteral(
                   "Service request failed (HTTP 403). Check the account, API access, and connection, then retry.")
            << QByteArray("image/jpeg");
        QTest::newRow("channel not allowed custom thumbnails")
            << QStringLiteral("thumb.jpg") << jpeg
            << QList<CannedReply>{PlatformServer::googleError(
                   403, QStringLiteral("forbidden"),
                   QStringLiteral("The thumbnail can't be set for the specified video."))}
            << failed
            << QStringLiteral("YouTube does not allow custom thumbnails on this channel yet; verify the channel at "
                              "youtube.com/verify, then set the thumbnail again from Publish.")
            << QByteArray("image/jpeg");
        QTest::newRow("picture refused")
            << QStringLiteral("thumb.jpg") << jpeg
            << QList<CannedReply>{PlatformServer::googleError(400, QStringLiteral("invalidImage"),
                                                              QStringLiteral("The provided image content is invalid."))}
            << failed
            << QStringLiteral("YouTube could not use the thumbnail picture; choose another JPEG or PNG, at least 640 "
                              "pixels wide, then set the thumbnail again from Publish.")
            << QByteArray("image/jpeg");
        QTest::newRow("video not found")
            << QStringLiteral("thumb.jpg") << jpeg
            << QList<CannedReply>{PlatformServer::googleError(
                   404, QStringLiteral("videoNotFound"),
                   QStringLiteral("The video that you are trying to insert a thumbnail image for cannot be found."))}
            << failed
            << QStringLiteral("YouTube cannot find the video to set its thumbnail on; it may have been deleted. Check "
                              "the video on YouTube.")
            << QByteArray("image/jpeg");
        // Two 429 replies, then success: the thumbnail is tried again after each wait.
        QTest::newRow("too many thumbnails lately, then taken")
            << QStringLiteral("thumb.jpg") << jpeg << QList<CannedReply>{tooMany, tooMany, done} << set << QString()
            << QByteArray("image/jpeg");
        // Four 429 replies. The test requires every reply to be used and the last refusal to be
        // reported with its own sentence.
        QTest::newRow("too many thumbnails lately, every try")
            << QStringLiteral("thumb.jpg") << jpeg << QList<CannedReply>{tooMany, tooMany, tooMany, tooMany} << failed
            << QStringLiteral("YouTube is refusing thumbnails for this channel for now, as too many were set "
                              "recently; wait a while, then set the thumbnail again from Publish.")
            << QByteArray("image/jpeg");
    }
    void thumbnailAfterTheVideo()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QList<CannedReply>, replies);
        QFETCH(QString, state);
        QFETCH(QString, message);
        QFETCH(QByteArray, contentType);
        Run run;
        // The thumbnail is written under the row's name before the upload starts, so its checks
        // find it.
        run.settings.thumbnail = m_dir.filePath(name);
        QVERIFY(writeFile(run.settings.thumbnail, content));
        // Create, then a query that finds the 10-byte video complete; every later reply answers a
        // thumbnail request.
        run.transport->reply(200, {}, {{"Location", sessionAddress}});
        run.transport->reply(200, R"({"id":"v4"})");
        for (const CannedReply &reply : std::as_const(replies))
            run.transport->reply(reply.status, reply.body, reply.headers);
        const auto outcome = run.upload(
            ExportRecord::create(QStringLiteral("4K movie"), movie(QStringLiteral("t.mp4"), 10), 2));
        QCOMPARE(run.transport->remaining(), 0);
        QCOMPARE(run.changed.last().uploadState, state);
        QCOMPARE(run.changed.last().videoID, QStringLiteral("v4"));
        // Requests from index 2 on are thumbnail requests, each carrying the same picture, token
        // and media type.
        for (qsizetype i = 2; i < run.transport->requests.size(); ++i) {
            const HTTPRequest &thumbnail = run.transport->requests.at(i);
            QCOMPARE(thumbnail.url.toString(),
                     QStringLiteral(
                         "https://www.googleapis.com/upload/youtube/v3/thumbnails/set?videoId=v4&uploadType=media"));
            QCOMPARE(thumbnail.header("Content-Type"), contentType);
            QCOMPARE(thumbnail.header("Authorization"), QByteArray("Bearer tok"));
            QCOMPARE(thumbnail.body, content);
        }
        // Each try again waited first, and said why; the last refusal once the tries are used up is told.
        const auto limited = std::count_if(replies.cbegin(), replies.cend(),
                                           [](const CannedReply &reply) { return reply.status == 429; });
        // One wait per 429 reply, up to `thumbnailTries`.
        QCOMPARE(run.waits->size(), std::min<qsizetype>(limited, YouTubeService::thumbnailTries));
        for (const std::optional<UploadRetry> &retry : std::as_const(run.retries)) {
            if (retry)
                QCOMPARE(retry->cause, QStringLiteral("a rate limit (HTTP 429)"));
        }
        // On success, three records are handed over and the outcome carries the final state. On
        // failure, the outcome carries the refusal's sentence, while the last record still holds
        // the video id.
        if (message.isEmpty()) {
            QCOMPARE(outcome.value->record.uploadState, state);
            QCOMPARE(run.changed.size(), 3);
        } else {
            QCOMPARE(outcome.message<StudioError>(), message);
        }
    }

    // The platform refuses such a picture after the video exists; here it stops the upload
    // before its first request, so no film of hours goes up for a thumbnail to fail.
    void aThumbnailThePlatformWouldRefuseStopsTheUploadFirst_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content"); // null: no file
        const QByteArray gif("GIF89a\x01\x00\x01\x00", 10);
        // 3,000,000 bytes exceed 2 MiB (2097152); one byte over 2 MiB is refused too, while
        // exactly 2 MiB passed in the previous test.
        QTest::newRow("a 3 MB JPEG") << QStringLiteral("large.jpg") << picture(jpegSignature, 3000000);
        QTest::newRow("one byte over 2 MiB") << QStringLiteral("over.jpg") << picture(jpegSignature, 2 * MiB + 1);
        QTest::newRow("WebP") << QStringLiteral("cover.webp") << picture(webpSignature, 100);
        // A WebP named .jpg is refused for its signature, not accepted for its extension.
        QTest::newRow("WebP named .jpg") << QStringLiteral("cover.jpg") << picture(webpSignature, 100);
        QTest::newRow("GIF") << QStringLiteral("cover.gif") << picture(gif, 100);
        // A null content means the file is never written, which fails with a `FileError`.
        QTest::newRow("missing") << QStringLiteral("gone.jpg") << QByteArray();
    }
    void aThumbnailThePlatformWouldRefuseStopsTheUploadFirst()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        Run run;
        run.settings.thumbnail = m_dir.filePath(name);
        if (!content.isNull())
            QVERIFY(writeFile(run.settings.thumbnail, content));
        const auto outcome = run.upload(
            ExportRecord::create(QStringLiteral("4K movie"), movie(QStringLiteral("film.mp4"), 1000), 2));
        if (content.isNull())
            QVERIFY(outcome.failedWith<FileError>());
        else
            QCOMPARE(outcome.message<StudioError>(), QStringLiteral("Choose a JPEG or PNG thumbnail under 2 MiB."));
        // Every refusal comes before the first request and before any record is handed over.
        QVERIFY(run.transport->requests.isEmpty());
        QVERIFY(run.changed.isEmpty());
    }

    // Uploads through a Google Cloud project that is not verified stay private: the video is up,
    // and the record and the notice say what the platform made of it.
    void theVideoComesBackAsThePlatformKeepsIt_data()
    {
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("notice"); // empty: none
        const QString locked = QStringLiteral(
            "The video went up, but YouTube keeps it private: uploads through an unverified Google Cloud project "
            "stay private until Google has audited the project (Help > YouTube and accounts tells how).");
        // Asking for public or unlisted and getting private back is reported as kept private, with
        // the notice; asking for private and getting private is not.
        QTest::newRow("public, kept private")
            << "public" << QByteArray(R"({"privacyStatus":"private","uploadStatus":"uploaded"})")
            << "Video created · kept private by YouTube · processing not checked" << locked;
        QTest::newRow("unlisted, kept private")
            << "unlisted" << QByteArray(R"({"privacyStatus":"private","uploadStatus":"uploaded"})")
            << "Video created · kept private by YouTube · processing not checked" << locked;
        QTest::newRow("private as asked")
            << "private" << QByteArray(R"({"privacyStatus":"private","uploadStatus":"uploaded"})")
            << "Video created · processing not checked" << QString();
        QTest::newRow("public as asked") << "public"
                                         << QByteArray(R"({"privacyStatus":"public","uploadStatus":"uploaded"})")
                                         << "Video created · processing not checked" << QString();
        // Rejection and failure reasons are quoted in parentheses in the notice.
        QTest::newRow("rejected")
            << "public"
            << QByteArray(R"({"privacyStatus":"public","uploadStatus":"rejected","rejectionReason":"duplicate"})")
            << "Video created · rejected by YouTube · processing not checked"
            << "The video went up, but YouTube rejected it (duplicate).";
        QTest::newRow("failed") << "private"
                                << QByteArray(
                                       R"({"privacyStatus":"private","uploadStatus":"failed","failureReason":"codec"})")
                                << "Video created · YouTube could not take the file · processing not checked"
                                << "The video went up, but YouTube could not take the file (codec).";
    }
    void theVideoComesBackAsThePlatformKeepsIt()
    {
        QFETCH(QString, asked);
        QFETCH(QByteArray, status);
        QFETCH(QString, state);
        QFETCH(QString, notice);
        Run run;
        run.settings.privacy = asked;
        run.transport->reply(200, {}, {{"Location", sessionAddress}});
        // The row's `status` object is spliced into the completing reply.
        run.transport->reply(200, R"({"id":"v8","status":)" + status + '}');
        const auto outcome = run.upload(
            ExportRecord::create(QStringLiteral("4K movie"), movie(QStringLiteral("lock.mp4"), 100), 2));
        QCOMPARE(outcome.value->record.videoID, QStringLiteral("v8"));
        QCOMPARE(outcome.value->record.uploadState, state);
        // An empty notice in the row means the outcome carries none.
        QCOMPARE(outcome.value->notice, notice.isEmpty() ? std::nullopt : std::optional(notice));
        QCOMPARE(run.changed.last(), outcome.value->record);
    }

    // What the platform checks of a picture only after the film went up is checked before: it
    // must decode, and be at least 640 pixels wide.
    void aThumbnailIsDecodedBeforeTheUpload_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("outcome"); // the media type, or the refusal
        const QString unreadable = QStringLiteral("The thumbnail %1 cannot be read as a picture: the file is damaged "
                                                  "or incomplete. Choose another thumbnail.");
        QTest::newRow("a 1280 × 720 JPEG")
            << QStringLiteral("frame.jpg") << savedPicture("JPG", 1280, 720) << QStringLiteral("image/jpeg");
        // 640 pixels is the narrowest width accepted; 639 is refused with the picture's dimensions
        // in the message.
        QTest::newRow("a 640 × 360 PNG, the narrowest taken")
            << QStringLiteral("frame.png") << savedPicture("PNG", 640, 360) << QStringLiteral("image/png");
        QTest::newRow("a PNG of 1 × 1") << QStringLiteral("dot.png") << savedPicture("PNG", 1, 1)
                                        << QStringLiteral("The thumbnail dot.png is 1 × 1 pixels; YouTube needs one at "
                                                          "least 640 pixels wide. Choose a larger picture.");
        QTest::newRow("a JPEG of 639 × 1000")
            << QStringLiteral("tall.jpg") << savedPicture("JPG", 639, 1000)
            << QStringLiteral("The thumbnail tall.jpg is 639 × 1000 pixels; YouTube needs one at least 640 pixels "
                              "wide. Choose a larger picture.");
        QTest::newRow("a JPEG garbled after its headers")
            << QStringLiteral("broken.jpg") << garbledJPEG(1280, 720) << unreadable.arg(QStringLiteral("broken.jpg"));
        QTest::newRow("a JPEG's signature and no picture")
            << QStringLiteral("fake.jpg") << picture(jpegSignature, 5000) << unreadable.arg(QStringLiteral("fake.jpg"));
        const QByteArray png = savedPicture("PNG", 800, 450);
        // Half of a valid PNG keeps its signature but cannot be decoded.
        QTest::newRow("a PNG cut in half")
            << QStringLiteral("half.png") << png.first(png.size() / 2) << unreadable.arg(QStringLiteral("half.png"));
        // A file over 2 MiB is refused by its size before any decoding.
        QTest::newRow("a 3 MB JPEG is not decoded") << QStringLiteral("large.jpg") << picture(jpegSignature, 3000000)
                                                    << QStringLiteral("Choose a JPEG or PNG thumbnail under 2 MiB.");
    }
    void aThumbnailIsDecodedBeforeTheUpload()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, outcome);
        const QString path = m_dir.filePath(name);
        QVERIFY(writeFile(path, content));
        // `checkThumbnail` returns the media type or throws a `StudioError`; either way its text
        // is compared with the row's outcome.
        try {
            QCOMPARE(QString::fromLatin1(YouTubeService::checkThumbnail(path)), outcome);
        } catch (const StudioError &error) {
            QCOMPARE(error.message(), outcome);
        }
    }

    void aHugeThumbnailIsRefusedUnread()
    {
        // A sparse file: reading it whole would need a gigabyte of memory.
        const QString path = m_dir.filePath(QStringLiteral("huge.jpg"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 1024 MiB is far past the 2 MiB limit, so the size alone must refuse it.
        QVERIFY(file.resize(1024 * MiB));
        file.close();
        auto transport = std::make_shared<ScriptedTransport>();
        // The service is built directly on a transport, without a `Run`, so `setThumbnail` is
        // checked on its own.
        const YouTubeService service(transport);
        QCOMPARE(await(service.setThumbnail(path, QStringLiteral("v"), QStringLiteral("tok"))).message<StudioError>(),
                 QStringLiteral("Choose a JPEG or PNG thumbnail under 2 MiB."));
        // A missing file fails as a `FileError`, and neither call sends a request.
        QVERIFY(await(service.setThumbnail(m_dir.filePath(QStringLiteral("none.jpg")), QStringLiteral("v"),
                                           QStringLiteral("tok")))
                    .failedWith<FileError>());
        QVERIFY(transport->requests.isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_Upload)
#include "tst_Upload.moc"
