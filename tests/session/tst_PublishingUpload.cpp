#include "fixture/PublishingFixture.h"
#include "fixture/SessionHelper.h"
#include "fixture/StudioHome.h"
#include "model/FileIdentity.h"
#include "model/ProjectStore.h"
#include "model/StudioError.h"
#include "model/settings/SoftwareSettingsStore.h"
#include "services/GoogleCredential.h"
#include "services/YouTubeService.h"
#include "session/StudioModel.h"
#include "support/FailureText.h"
#include "support/Pictures.h"
#include "support/PlatformServer.h"
#include "support/TestSupport.h"

#include <QMetaMethod>
#include <QMetaProperty>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace kinoloom;
using namespace kinoloom::test;

namespace {

const QString uploadPath = QStringLiteral("/upload/youtube/v3/videos");
constexpr qint64 movieSize = 20000000;
constexpr qint64 chunk = YouTubeService::uploadChunkSize;
// Milliseconds. Hashing and sending the 20 MB film through the local server once took 7 s under
// the sanitizers on a loaded machine, past QTRY's own 5 s.
constexpr int uploadWait = 60000;

const QString signedOut = QStringLiteral(
    "Google signed this account out (its sign-in expired or was revoked), so connect it again under Settings > "
    "Accounts.");

std::optional<ExportRecord> storedExport(const QString &folder, const QUuid &id)
{
    for (const ExportRecord &record : ProjectStore::open(folder).exports) {
        if (record.id == id)
            return record;
    }
    return std::nullopt;
}

} // namespace

// Review, confirmation and the resumable upload of a real session, with the real keyring and
// the local server playing the platform: its bookkeeping is in the project file before each step.
class tst_PublishingUpload : public QObject
{
    Q_OBJECT

    QTemporaryDir m_media;
    QByteArray m_movie;
    QString m_moviePath;

    std::unique_ptr<StudioHome> m_home;
    std::unique_ptr<PlatformServer> m_server;
    QString m_folder;
    ExportRecord m_preview;
    ExportRecord m_short;
    ExportRecord m_film;
    PublishSettings m_publish;

    // A session that opened the project; the film, the last export, is selected.
    std::unique_ptr<StudioModel> openSession()
    {
        auto model = std::make_unique<StudioModel>(m_home->environment());
        model->activate(ProjectStore::open(m_folder), m_folder);
        return model;
    }

    void select(StudioModel &model, const ExportRecord &record) { model.setExportSelection(record.id); }

    // Reviews and confirms the selected export; the upload job is then queued.
    bool reviewAndConfirm(StudioModel &model)
    {
        model.reviewUpload();
        if (!QTest::qWaitFor([&model] { return !model.busy(); }, kinoloom::test::patience(30000))
            || !model.showUploadReview())
            return false;
        model.confirmUpload();
        return model.busy();
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_movie.resize(movieSize);
        QRandomGenerator(11).fillRange(reinterpret_cast<quint32 *>(m_movie.data()), movieSize / 4);
        m_moviePath = m_media.filePath(QStringLiteral("Walk-4K.mp4"));
        QVERIFY(writeFile(m_moviePath, m_movie));
    }

    void init()
    {
        clearKeyring();
        storeGoogle(connectedAccount());
        m_server = std::make_unique<PlatformServer>();
        replyAsGoogle(*m_server);
        m_home = std::make_unique<StudioHome>();
        m_home->useServices(m_server->base());

        m_folder = m_home->createProject(QStringLiteral("Walk"));
        const QString shortPath = m_home->path(QStringLiteral("Walk/Exports/Walk-Short.mp4"));
        QVERIFY(writeFile(shortPath, m_movie.left(1000)));
        m_preview = ExportRecord::create(QStringLiteral("Preview"), shortPath, 2);
        m_short = ExportRecord::create(QStringLiteral("Short"), shortPath, 2);
        m_film = ExportRecord::create(QStringLiteral("4K movie"), m_moviePath, 60);
        StudioProject project = ProjectStore::open(m_folder);
        project.exports = {m_preview, m_short, m_film};
        // The video title is the project's own.
        project.publish.title = QStringLiteral("Walk in the city");
        ProjectStore::save(project, m_folder);
        // As every session reads them back.
        project = ProjectStore::open(m_folder);
        m_preview = project.exports.at(0);
        m_short = project.exports.at(1);
        m_film = project.exports.at(2);

        // The other publish settings are application-wide: every session that opens the project has them.
        SoftwareSettings settings;
        settings.publish.title = QStringLiteral("Walk in the city");
        settings.publish.tags = QStringLiteral("walk, city");
        settings.publish.privacy = QStringLiteral("unlisted");
        SoftwareSettingsStore::save(settings, m_home->dataFolder());
        m_publish = settings.publish;
    }
    void cleanupTestCase() { clearKeyring(); }

    void reviewChecksTheExport_data()
    {
        QTest::addColumn<QString>("which"); // "none", "preview", "short", "uploaded", "short gone", "short replaced"
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("job"); // the review runs as a job
        QTest::addColumn<QString>("outcome"); // empty: nothing happens; "review"; or the failure
        const QString title = QStringLiteral("Walk in the city");
        QTest::newRow("nothing selected") << QStringLiteral("none") << title << false << QString();
        QTest::newRow("preview") << QStringLiteral("preview") << title << false << QString();
        QTest::newRow("short") << QStringLiteral("short") << title << true << QStringLiteral("review");
        QTest::newRow("already uploaded") << QStringLiteral("uploaded") << title << true
                                          << QStringLiteral("This export is already uploaded. Open its YouTube link.");
        QTest::newRow("blank title") << QStringLiteral("short") << QStringLiteral("  ") << true
                                     << QStringLiteral("Enter a title: YouTube needs one of 1 to 100 characters.");
        // Another film must not go up as this one, nor the platform be asked for a file that is not there.
        QTest::newRow("its file gone") << QStringLiteral("short gone") << title << false
                                       << QStringLiteral("“Walk-Short.mp4” is no longer where this export put it: it "
                                                         "was moved, renamed or deleted. Export the film again to "
                                                         "upload it.");
        QTest::newRow("its file replaced") << QStringLiteral("short replaced") << title << false
                                           << QStringLiteral("“Walk-Short.mp4” is no longer the file this export "
                                                             "made: it was replaced or changed since. Export the film "
                                                             "again to upload it.");
    }
    void reviewChecksTheExport()
    {
        QFETCH(QString, which);
        QFETCH(QString, title);
        QFETCH(bool, job);
        QFETCH(QString, outcome);
        const auto model = openSession();
        model->editProject([&title](StudioProject &project) { project.publish.title = title; });
        ExportRecord chosen = which == QLatin1String("preview") ? m_preview : m_short;
        if (which == QLatin1String("uploaded"))
            chosen.videoID = QStringLiteral("vid-earlier");
        if (which == QLatin1String("short replaced")) {
            chosen.deliveredIdentity = fileIdentity::of(chosen.path);
            const QString other = chosen.path + QStringLiteral(".other");
            QVERIFY(writeFile(other, m_movie.left(1000)));
            QVERIFY(QFile::remove(chosen.path) && QFile::rename(other, chosen.path));
        }
        if (which == QLatin1String("short gone"))
            QVERIFY(QFile::remove(chosen.path));
        model->editProject([&chosen](StudioProject &project) { project.exports[1] = chosen; });
        model->setExportSelection(which == QLatin1String("none") ? std::nullopt : std::optional(chosen.id));
        QSignalSpy jobChanges(model.get(), &StudioModel::jobChanged);
        model->reviewUpload();

        if (!job) {
            // No job, now or at a later turn.
            QVERIFY(!jobChanges.wait(kinoloom::test::patience(50)));
            QVERIFY(jobChanges.isEmpty());
            QCOMPARE(model->job().phase, JobPhase::idle);
            QVERIFY(m_server->requests().isEmpty());
            QCOMPARE(model->error(), outcome.isEmpty() ? std::nullopt : std::optional(outcome));
            return;
        }
        QCOMPARE(model->job().stage, QStringLiteral("Checking upload details"));
        QTRY_VERIFY(!model->busy());
        if (outcome != QLatin1String("review")) {
            QCOMPARE(model->job().phase, JobPhase::failed);
            QCOMPARE(model->error(), std::optional(outcome));
            QVERIFY(!model->showUploadReview());
            QVERIFY(m_server->requests().isEmpty()); // refused before asking for a token
            return;
        }
        QCOMPARE(model->job().phase, JobPhase::completed);
        QVERIFY(model->showUploadReview());
        QCOMPARE(model->reviewedPublish(), std::optional(model->project().publish));
        QCOMPARE(model->reviewedExport(), std::optional(m_short));
        QCOMPARE(model->reviewedChannelID(), QStringLiteral("UC7"));
        QCOMPARE(model->account(), QStringLiteral("Kinoloom Films"));
        QVERIFY(m_server->requestsTo(uploadPath).isEmpty()); // nothing goes up before the confirmation
    }

    void confirmAfterDismissDoesNothing()
    {
        const auto model = openSession();
        select(*model, m_short);
        model->reviewUpload();
        QTRY_VERIFY(model->showUploadReview());
        model->dismissUploadReview();
        QVERIFY(!model->showUploadReview());
        QCOMPARE(model->reviewedPublish(), std::nullopt);
        QCOMPARE(model->reviewedExport(), std::nullopt);
        QCOMPARE(model->reviewedChannelID(), QStringLiteral("UC7"));
        // The snapshot put back as a view could: only the review's token, which went with the
        // dismissal, would let an upload start.
        model->setReviewedPublish(model->project().publish);
        model->setReviewedExport(m_short);
        const JobProgress reviewed = model->job();
        QSignalSpy jobChanges(model.get(), &StudioModel::jobChanged);
        model->confirmUpload();
        // No upload, now or at a later turn.
        QVERIFY(!jobChanges.wait(kinoloom::test::patience(50)));
        QVERIFY(jobChanges.isEmpty());
        QCOMPARE(model->job(), reviewed);
        QVERIFY(m_server->requestsTo(uploadPath).isEmpty());
    }

    // The file may go, or another take its place, while the review is open: the confirmed upload
    // then sends nothing.
    void aFileReplacedDuringTheReviewIsNotUploaded()
    {
        const auto model = openSession();
        ExportRecord vertical = m_short;
        vertical.deliveredIdentity = fileIdentity::of(vertical.path);
        model->editProject([&vertical](StudioProject &project) { project.exports[1] = vertical; });
        select(*model, vertical);
        model->reviewUpload();
        QTRY_VERIFY(model->showUploadReview());
        QVERIFY(writeFile(vertical.path + QStringLiteral(".other"), m_movie.left(2000)));
        QVERIFY(QFile::remove(vertical.path) && QFile::rename(vertical.path + QStringLiteral(".other"), vertical.path));

        model->confirmUpload();
        QTRY_VERIFY(!model->busy());
        QCOMPARE(model->job().phase, JobPhase::failed);
        QCOMPARE(model->error(),
                 std::optional(QStringLiteral("“Walk-Short.mp4” is no longer the file this export "
                                              "made: it was replaced or changed since. Export the "
                                              "film again to upload it.")));
        QVERIFY(m_server->requestsTo(uploadPath).isEmpty());
        QCOMPARE(model->project().exports.at(1), vertical);
    }

    // The review's access token is a secret: nothing a view can reach through the session's
    // meta-object (its properties, signals and invokable methods) is named after one.
    void noSecretIsPublished()
    {
        const QMetaObject &session = StudioModel::staticMetaObject;
        const QRegularExpression secret(QStringLiteral("token|secret|password|credential"),
                                        QRegularExpression::CaseInsensitiveOption);
        QStringList published;
        for (int index = 0; index < session.propertyCount(); ++index)
            published.append(QString::fromLatin1(session.property(index).name()));
        for (int index = 0; index < session.methodCount(); ++index)
            published.append(QString::fromLatin1(session.method(index).methodSignature()));
        QVERIFY(published.contains(QStringLiteral("reviewedExportChanged()"))); // the walk sees the session's own
        QCOMPARE(published.filter(secret), QStringList());
    }

    void aDroppedConnectionResumesTheSavedSession()
    {
        const auto model = openSession();
        QList<double> fractions;
        connect(model.get(), &StudioModel::jobChanged, this, [&] {
            if (model->job().fraction)
                fractions.append(*model->job().fraction);
        });
        // The line dies part way through the second chunk, at the same byte however often the
        // upload tries again, until it gives up.
        const qint64 kept = 1234567;
        m_server->cutUploadAt(chunk + kept);
        QVERIFY(reviewAndConfirm(*model));
        QCOMPARE(model->job().stage, QStringLiteral("Uploading to YouTube"));
        QTRY_COMPARE_WITH_TIMEOUT(model->job().phase, JobPhase::failed, uploadWait);
        QCOMPARE(model->job().stage, QStringLiteral("Failed at Uploading to YouTube"));
        QVERIFY(model->error());
        QVERIFY(fractions.contains(double(chunk) / double(movieSize)));

        // The project file holds what the next attempt needs.
        const ExportRecord saved = storedExport(m_folder, m_film.id).value();
        QCOMPARE(saved.uploadState, QStringLiteral("Session created"));
        QVERIFY(saved.uploadSession->startsWith(m_server->base().toString() + uploadPath));
        QCOMPARE(saved.uploadFingerprint.value_or(QString()).size(), 64);
        QCOMPARE(saved.videoID, std::nullopt);
        QCOMPARE(m_server->uploaded().size(), chunk + kept);
        // What the first cut chunk left on the server is progress: the tries count from there.
        QCOMPARE(m_home->pauses->asked.size(), 1 + YouTubeService::uploadTries);

        m_server->cutUploadAt(-1);
        const qint64 receivedBefore = m_server->chunkBytesReceived();
        const qint64 duplicatesBefore = m_server->duplicateBytesReceived();
        const qsizetype requestsBefore = m_server->requests().size();
        QVERIFY(reviewAndConfirm(*model));
        QTRY_COMPARE_WITH_TIMEOUT(model->job().phase, JobPhase::completed, uploadWait);
        QCOMPARE(m_server->sessionsCreated(), 1);
        QVERIFY(m_server->uploaded() == m_movie);
        // Only the bytes the server did not have travelled again.
        QCOMPARE(m_server->chunkBytesReceived() - receivedBefore, movieSize - chunk - kept);
        QCOMPARE(m_server->duplicateBytesReceived(), duplicatesBefore);
        const QList<RecordedRequest> resumed = m_server->requests().mid(requestsBefore);
        QCOMPARE(resumed.at(2).header("Content-Range"), QByteArray("bytes */20000000")); // after token, channel

        const ExportRecord done = storedExport(m_folder, m_film.id).value();
        QCOMPARE(done.videoID, m_server->videoID());
        QCOMPARE(done.uploadState, QStringLiteral("Video created · processing not checked"));
        QCOMPARE(done.uploadSession, saved.uploadSession);
        QCOMPARE(model->selectedExport(), done);
    }

    void aCancelledUploadResumesTheSavedSession()
    {
        const auto model = openSession();
        select(*model, m_short);
        m_server->delayNext(uploadPath, 60000, 2); // the only chunk is read, its reply held back
        QVERIFY(reviewAndConfirm(*model));
        QTRY_COMPARE_WITH_TIMEOUT(m_server->chunkBytesReceived(), 1000, uploadWait);
        model->cancel();
        // The request in flight is given up at once, not at the reply.
        QTRY_COMPARE(model->job().phase, JobPhase::cancelled);
        QCOMPARE(model->error(), std::nullopt);
        const ExportRecord saved = storedExport(m_folder, m_short.id).value();
        QCOMPARE(saved.uploadState, QStringLiteral("Session created"));

        // The server has every byte: the status query finds the video, nothing is sent again.
        QVERIFY(reviewAndConfirm(*model));
        QTRY_COMPARE_WITH_TIMEOUT(model->job().phase, JobPhase::completed, uploadWait);
        QCOMPARE(m_server->sessionsCreated(), 1);
        QCOMPARE(m_server->chunkBytesReceived(), 1000);
        const ExportRecord done = storedExport(m_folder, m_short.id).value();
        QCOMPARE(done.videoID, m_server->videoID());
        QCOMPARE(done.uploadSession, saved.uploadSession);
    }

    // A session killed in the middle of an upload saved nothing at its end: what the next session
    // finds in the project file was written before the upload went on.
    void aKilledSessionIsResumedByTheNextOne()
    {
        m_server->delayNext(uploadPath, 300000, 3); // the second chunk is read but never answered
        QProcess helper;
        helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        helper.start(test::sessionHelper(),
                     {QStringLiteral("upload"), m_home->path(QString()), m_folder, m_server->base().toString()});
        QVERIFY(helper.waitForStarted(kinoloom::test::patience(30000)));
        QTRY_VERIFY_WITH_TIMEOUT(m_server->chunkBytesReceived() == 2 * chunk || helper.state() == QProcess::NotRunning,
                                 60000);
        QVERIFY2(helper.state() == QProcess::Running, helper.readAllStandardOutput().constData());
        ::kill(pid_t(helper.processId()), SIGKILL);
        QVERIFY(helper.waitForFinished(kinoloom::test::patience(30000)));
        QCOMPARE(helper.exitStatus(), QProcess::CrashExit);

        const ExportRecord saved = storedExport(m_folder, m_film.id).value();
        QCOMPARE(saved.uploadState, QStringLiteral("Session created"));
        QVERIFY(saved.uploadSession && saved.uploadFingerprint);

        const auto model = openSession();
        QCOMPARE(model->selectedExport(), saved);
        const qsizetype requestsBefore = m_server->requests().size();
        QVERIFY(reviewAndConfirm(*model));
        QTRY_COMPARE_WITH_TIMEOUT(model->job().phase, JobPhase::completed, 60000);
        QCOMPARE(m_server->sessionsCreated(), 1);
        QVERIFY(m_server->uploaded() == m_movie);
        QCOMPARE(m_server->duplicateBytesReceived(), 0);
        QStringList ranges;
        for (const RecordedRequest &request : m_server->requests().mid(requestsBefore)) {
            if (request.path() == uploadPath)
                ranges.append(QString::fromLatin1(request.header("Content-Range").value_or("create")));
        }
        QCOMPARE(ranges,
                 (QStringList{QStringLiteral("bytes */20000000"), QStringLiteral("bytes 16777216-19999999/20000000")}));
        QCOMPARE(storedExport(m_folder, m_film.id)->videoID, m_server->videoID());
    }

    // Google expires a testing project's refresh tokens after seven days and answers
    // `invalid_grant`; a token refreshed a moment ago that YouTube refuses means the same. The
    // account must be connected again: the sentence says so, the dead token leaves the keyring,
    // and the account line no longer names the channel.
    void aSignedOutAccountIsForgottenAtTheReview_data()
    {
        QTest::addColumn<bool>("refreshRefused"); // else YouTube refuses the fresh token
        QTest::newRow("invalid_grant") << true;
        QTest::newRow("401 after a successful refresh") << false;
    }
    void aSignedOutAccountIsForgottenAtTheReview()
    {
        QFETCH(bool, refreshRefused);
        m_server->issueTokens();
        if (refreshRefused)
            m_server->revokeRefreshToken();
        else
            m_server->setReply(
                "GET", QStringLiteral("/youtube/v3/channels"),
                PlatformServer::googleError(401, QStringLiteral("authError"), QStringLiteral("Invalid Credentials")));
        const auto model = openSession();
        model->refreshStoredAccounts();
        QCOMPARE(model->account(), QStringLiteral("Kinoloom Films"));
        select(*model, m_short);
        model->reviewUpload();
        QTRY_VERIFY(!model->busy());
        QCOMPARE(model->job().phase, JobPhase::failed);
        QCOMPARE(model->error(), std::optional(signedOut));
        QVERIFY(!model->showUploadReview());
        QCOMPARE(model->account(), QStringLiteral("Client imported · connect account"));
        QCOMPARE(model->storedAccounts(), (StoredAccounts{true, false, false}));
        QCOMPARE(GoogleCredential::fromData(storedGoogle().value()), importedClient());
        QVERIFY(m_server->requestsTo(uploadPath).isEmpty());
    }

    // The platform refuses such a thumbnail only after the video exists; the review refuses it
    // before anything is asked of the platform, and says what is wrong with it.
    void aThumbnailThePlatformWouldRefuseIsRefusedInTheReview_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        const QString wrongKind = QStringLiteral("Choose a JPEG or PNG thumbnail under 2 MiB.");
        QByteArray large(3000000, 'j');
        large.replace(0, 3, "\xFF\xD8\xFF");
        QTest::newRow("a 3 MB JPEG") << QStringLiteral("cover.jpg") << large << wrongKind;
        QTest::newRow("WebP") << QStringLiteral("cover.jpg") << QByteArray("RIFF\x10\x00\x00\x00WEBPVP8 xxxx", 20)
                              << wrongKind;
        QTest::newRow("a corrupt JPEG") << QStringLiteral("card.jpg") << garbledJPEG(1920, 1080)
                                        << QStringLiteral("The thumbnail card.jpg cannot be read as a picture: the "
                                                          "file is damaged or incomplete. Choose another thumbnail.");
        QTest::newRow("a PNG of 1 × 1") << QStringLiteral("pixel.png") << savedPicture("PNG", 1, 1)
                                        << QStringLiteral("The thumbnail pixel.png is 1 × 1 pixels; YouTube needs one "
                                                          "at least 640 pixels wide. Choose a larger picture.");
    }
    void aThumbnailThePlatformWouldRefuseIsRefusedInTheReview()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        const QString picture = m_home->path(QStringLiteral("Walk/Exports/") + name);
        QVERIFY(writeFile(picture, content));
        const auto model = openSession();
        model->editProject([&picture](StudioProject &project) { project.publish.thumbnail = picture; });
        select(*model, m_film);
        model->reviewUpload();
        QTRY_VERIFY(!model->busy());
        QCOMPARE(model->job().phase, JobPhase::failed);
        QCOMPARE(model->error(), std::optional(message));
        QVERIFY(!model->showUploadReview());
        QVERIFY(m_server->requests().isEmpty());
    }

    // A server error or a dropped connection in the middle of the film: the job waits, says so,
    // asks where the session stands and goes on to the end, with the film's own bytes.
    void failuresMidUploadAreRetriedToTheEnd_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("waiting");
        const QString backend = QStringLiteral("backendError");
        QTest::newRow("500") << QStringLiteral("500") << backend
                             << QStringLiteral("Waiting to retry (1 of 10) after HTTP 500");
        QTest::newRow("503") << QStringLiteral("503") << backend
                             << QStringLiteral("Waiting to retry (1 of 10) after HTTP 503");
        QTest::newRow("403 rateLimitExceeded")
            << QStringLiteral("403") << QStringLiteral("rateLimitExceeded")
            << QStringLiteral("Waiting to retry (1 of 10) after a rate limit (HTTP 403, rateLimitExceeded)");
        QTest::newRow("403 userRateLimitExceeded")
            << QStringLiteral("403") << QStringLiteral("userRateLimitExceeded")
            << QStringLiteral("Waiting to retry (1 of 10) after a rate limit (HTTP 403, userRateLimitExceeded)");
        QTest::newRow("dropped connection") << QStringLiteral("drop") << QString()
                                            << QStringLiteral("Waiting to retry (1 of 10) after a network failure");
    }
    void failuresMidUploadAreRetriedToTheEnd()
    {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        QFETCH(QString, waiting);
        if (fault == QLatin1String("drop")) {
            // Dead until the upload gives up on the chunk: Qt sends a request again by itself first.
            m_server->cutChunksAfter(1234567, 1);
        } else {
            m_server->failUploadStep(
                UploadStep::chunk, PlatformServer::googleError(fault.toInt(), reason, QStringLiteral("Try later")), 1);
        }
        const auto model = openSession();
        QStringList stages;
        connect(model.get(), &StudioModel::jobChanged, this, [&] {
            if (stages.isEmpty() || stages.constLast() != model->job().stage)
                stages.append(model->job().stage);
            // The line comes back once the upload has given up on the chunk and waits.
            if (model->job().stage.startsWith(QLatin1String("Waiting to retry")))
                m_server->cutChunksAfter(-1);
        });
        QVERIFY(reviewAndConfirm(*model));
        // A job that fails instead fails the test at once, not after the whole wait.
        QTRY_VERIFY_WITH_TIMEOUT(!model->busy(), uploadWait);
        QCOMPARE(model->job().phase, JobPhase::completed);
        QCOMPARE(model->error(), std::nullopt);
        QCOMPARE(m_home->pauses->asked.size(), 1);
        // The stage says why it waits, and until when on the user's clock.
        const QString until = m_home->now->addMSecs(m_home->pauses->asked.first().count())
                                  .toLocalTime()
                                  .toString(QStringLiteral("HH:mm:ss"));
        const QString stage = waiting + QStringLiteral(", until ") + until;
        QVERIFY2(stages.contains(stage), qPrintable(stages.join(QLatin1Char('\n'))));
        QCOMPARE(stages.at(stages.indexOf(stage) + 1), QStringLiteral("Uploading to YouTube"));
        QVERIFY(model->job().log.contains(stage + QStringLiteral(": trying again in ")));
        QCOMPARE(m_server->sessionsCreated(), 1);
        QVERIFY(m_server->uploaded() == m_movie);
        QCOMPARE(storedExport(m_folder, m_film.id)->videoID, m_server->videoID());
    }

    // A rate limit that asks for an hour: the job waits two minutes at most, its stage says until
    // when, and it can be cancelled while it waits.
    void cancellingWhileTheUploadWaitsToRetry()
    {
        m_home->pauses->hold = true;
        CannedReply limited = PlatformServer::googleError(429, QStringLiteral("rateLimitExceeded"),
                                                          QStringLiteral("Too many requests"));
        limited.headers.append({QByteArray("Retry-After"), QByteArray("3600")});
        m_server->failUploadStep(UploadStep::chunk, limited);
        const auto model = openSession();
        select(*model, m_short);
        QVERIFY(reviewAndConfirm(*model));
        const QString until = m_home->now->addSecs(120).toLocalTime().toString(QStringLiteral("HH:mm:ss"));
        QTRY_COMPARE_WITH_TIMEOUT(
            model->job().stage,
            QStringLiteral("Waiting to retry (1 of 10) after a rate limit (HTTP 429), until ") + until, uploadWait);
        QCOMPARE(m_home->pauses->asked, (QList<std::chrono::milliseconds>{std::chrono::minutes(2)}));
        model->cancel();
        QTRY_COMPARE(model->job().phase, JobPhase::cancelled);
        QCOMPARE(model->error(), std::nullopt);
        const qsizetype sent = m_server->requests().size();
        // The saved session stays for a later resume; nothing more was asked of the platform.
        QCOMPARE(storedExport(m_folder, m_short.id)->uploadState, QStringLiteral("Session created"));
        QCOMPARE(m_server->requests().size(), sent);
    }

    // The review's token lives an hour; an upload may take longer. The platform refuses it in
    // the middle of the film: the job renews it from the stored account and goes on.
    void aTokenRefusedMidUploadIsRenewed()
    {
        m_server->issueTokens();
        m_server->expireTokensAfterChunks(1);
        const auto model = openSession();
        QVERIFY(reviewAndConfirm(*model));
        QTRY_VERIFY_WITH_TIMEOUT(!model->busy(), uploadWait);
        QCOMPARE(model->job().phase, JobPhase::completed);
        QCOMPARE(model->error(), std::nullopt);
        QCOMPARE(m_server->grantedTokens(), (QStringList{QStringLiteral("ya29.t1"), QStringLiteral("ya29.t2")}));
        QVERIFY(m_server->uploaded() == m_movie);
        QCOMPARE(m_server->sessionsCreated(), 1);
        QStringList bearers;
        for (const RecordedRequest &request : m_server->requestsTo(uploadPath))
            bearers.append(QString::fromLatin1(request.header("Authorization").value_or("")));
        QCOMPARE(bearers.count(QStringLiteral("Bearer ya29.t2")), 2); // the refused chunk again, and the last
        QVERIFY(m_home->pauses->asked.isEmpty());
    }

    // Uploads through an unverified Google Cloud project stay private: the job says so, and the
    // export's line keeps it.
    void aVideoKeptPrivateIsReported()
    {
        m_server->setLockedToPrivate(true);
        const auto model = openSession();
        select(*model, m_short);
        QVERIFY(reviewAndConfirm(*model));
        QTRY_VERIFY_WITH_TIMEOUT(!model->busy(), uploadWait);
        QCOMPARE(model->job().phase, JobPhase::completed);
        const QString notice = QStringLiteral(
            "The video went up, but YouTube keeps it private: uploads through an unverified Google Cloud project stay "
            "private until Google has audited the project (Help > YouTube and accounts tells how).");
        QCOMPARE(model->error(), std::optional(notice));
        QVERIFY(model->job().log.contains(notice));
        QCOMPARE(storedExport(m_folder, m_short.id)->uploadState,
                 QStringLiteral("Video created · kept private by YouTube · processing not checked"));
        // The metadata asked for "unlisted".
        const QList<RecordedRequest> created = m_server->requestsTo(uploadPath);
        QVERIFY(created.first().body.contains(R"("privacyStatus":"unlisted")"));
    }

    // The upload writes its own bookkeeping into the record as the project holds it when it writes,
    // not the copy of the record it took at the review: whatever else of the record changed
    // meanwhile stays.
    void aRecordChangedWhileItUploadsKeepsTheChange_data()
    {
        QTest::addColumn<bool>("whileUploading");
        QTest::newRow("between the review and its confirmation") << false;
        QTest::newRow("once the upload saved its session") << true;
    }
    void aRecordChangedWhileItUploadsKeepsTheChange()
    {
        QFETCH(bool, whileUploading);
        const auto model = openSession();
        select(*model, m_short);
        StudioModel *const session = model.get();
        const QStringList thumbnails{m_home->path(QStringLiteral("Walk/Exports/Walk-Short-1.jpg"))};
        const QString fingerprint = QStringLiteral("render key written meanwhile");
        const auto changed = std::make_shared<bool>(false);
        auto change = [session, thumbnails, fingerprint, changed] {
            *changed = true;
            session->editProject([&thumbnails, &fingerprint](StudioProject &project) {
                project.exports[1].thumbnails = thumbnails;
                project.exports[1].renderFingerprint = fingerprint;
            });
        };
        if (whileUploading) {
            // Right after the upload's first write-back, before any byte of the movie goes up.
            connect(session, &StudioModel::projectChanged, session, [session, changed, change] {
                if (!*changed && session->project().exports.at(1).uploadSession)
                    change();
            });
        }
        model->reviewUpload();
        QTRY_VERIFY(!model->busy());
        QVERIFY(model->showUploadReview());
        if (!whileUploading)
            change();
        model->confirmUpload();
        QTRY_VERIFY_WITH_TIMEOUT(!model->busy(), uploadWait);
        QVERIFY2(model->job().phase == JobPhase::completed, qPrintable(model->job().stage));
        QVERIFY(*changed);

        for (const ExportRecord &record :
             {model->project().exports.at(1), storedExport(m_folder, m_short.id).value()}) {
            QCOMPARE(record.thumbnails, thumbnails);
            QCOMPARE(record.renderFingerprint, std::optional(fingerprint));
            // The upload's own fields are the upload's.
            QCOMPARE(record.videoID, std::optional(m_server->videoID()));
            QCOMPARE(record.uploadState, QStringLiteral("Video created · processing not checked"));
            QVERIFY(record.uploadSession);
            QCOMPARE(record.path, m_short.path);
        }
    }

    void persistUploadNeedsTheRecordInTheProject()
    {
        const QString failure = QStringLiteral("Could not save upload history.");
        StudioModel closed(m_home->environment());
        QCOMPARE(failureOf([&closed, this] { closed.persistUpload(m_film); }), failure);

        const auto model = openSession();
        const QByteArray file = readFile(ProjectStore::filePath(m_folder));
        const ExportRecord stranger = ExportRecord::create(QStringLiteral("Short"), m_moviePath, 1);
        QCOMPARE(failureOf([&model, &stranger] { model->persistUpload(stranger); }), failure);
        QCOMPARE(readFile(ProjectStore::filePath(m_folder)), file);

        // The export goes from the project while its upload waits to start.
        select(*model, m_short);
        QVERIFY(reviewAndConfirm(*model));
        model->editProject([](StudioProject &project) { project.exports.removeAt(1); });
        QTRY_COMPARE_WITH_TIMEOUT(model->job().phase, JobPhase::failed, uploadWait);
        QCOMPARE(model->error(), std::optional(failure));
        QCOMPARE(m_server->sessionsCreated(), 1);
        QCOMPARE(m_server->chunkBytesReceived(), 0);
    }

    void publishedVideoUpdates_data()
    {
        QTest::addColumn<bool>("thumbnail");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("state"); // empty: the record stays as it was
        QTest::newRow("thumbnail") << true << 200 << "Thumbnail set · processing not checked";
        QTest::newRow("processing check") << false << 200 << "YouTube processing: succeeded";
        QTest::newRow("refused check") << false << 403 << "";
    }
    void publishedVideoUpdates()
    {
        QFETCH(bool, thumbnail);
        QFETCH(int, status);
        QFETCH(QString, state);
        m_server->setReply(
            "GET", QStringLiteral("/youtube/v3/videos"),
            CannedReply{status, R"({"items":[{"processingDetails":{"processingStatus":"succeeded"}}]})", {}});
        m_server->setReply("POST", QStringLiteral("/upload/youtube/v3/thumbnails/set"), CannedReply{200, "{}", {}});
        const QString picture = m_home->path(QStringLiteral("Walk/Exports/cover.png"));
        QVERIFY(writeFile(picture, savedPicture("PNG", 1280, 720)));
        const auto model = openSession();
        ExportRecord uploaded = m_film;
        uploaded.videoID = QStringLiteral("vid-1");
        uploaded.uploadState = QStringLiteral("Video created · processing not checked");
        model->editProject([&uploaded, &picture](StudioProject &project) {
            project.exports[2] = uploaded;
            project.publish.thumbnail = picture;
        });
        model->save();

        // An export that was never uploaded has nothing to update.
        select(*model, m_short);
        model->updatePublishedVideo(thumbnail);
        QCOMPARE(model->job().phase, JobPhase::idle);

        select(*model, uploaded);
        model->updatePublishedVideo(thumbnail);
        QCOMPARE(model->job().stage,
                 thumbnail ? QStringLiteral("Setting thumbnail") : QStringLiteral("Checking YouTube processing"));
        QTRY_VERIFY(!model->busy());
        const ExportRecord stored = storedExport(m_folder, uploaded.id).value();
        if (state.isEmpty()) {
            QCOMPARE(model->job().phase, JobPhase::failed);
            QVERIFY(model->error()->contains(QStringLiteral("HTTP %1").arg(status)));
            QCOMPARE(stored, uploaded);
            return;
        }
        QCOMPARE(model->job().phase, JobPhase::completed);
        QCOMPARE(stored.uploadState, state);
        QCOMPARE(model->selectedExport()->uploadState, state);
        if (thumbnail) {
            const RecordedRequest sent =
                m_server->requestsTo(QStringLiteral("/upload/youtube/v3/thumbnails/set")).value(0);
            QCOMPARE(sent.query().queryItemValue(QStringLiteral("videoId")), QStringLiteral("vid-1"));
            QCOMPARE(sent.header("Content-Type"), QByteArray("image/png"));
        }
    }
};

QTEST_MAIN(tst_PublishingUpload)
#include "tst_PublishingUpload.moc"
