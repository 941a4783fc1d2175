#include "fixture/OpenProject.h"
#include "fixture/PublishingFixture.h"
#include "fixture/WatchedImports.h"
#include "model/ProjectStore.h"
#include "services/GoogleCredential.h"
#include "session/StudioModel.h"
#include "support/MediaFixtures.h"
#include "support/PlatformServer.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>

using namespace kinoloom;
using namespace kinoloom::test;

// Automated runs that upload, with the real keyring and the local server playing the platform;
// the pipeline renders small files in no time.
namespace {

const QString uploadPath = QStringLiteral("/upload/youtube/v3/videos");

PublishSettings publishing()
{
    PublishSettings publish;
    publish.title = QStringLiteral("Walk in the city");
    publish.tags = QStringLiteral("walk, city");
    return publish;
}

AutomationOptions uploadRun()
{
    AutomationOptions options;
    options.validateClips = false;
    options.automaticHooks = true;
    options.makeShort = true;
    options.upload = true;
    return options;
}

} // namespace

class tst_AutomatedUpload : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_sources;
    MediaFixtures m_media{m_sources.path()};
    std::unique_ptr<PlatformServer> m_server;
    std::unique_ptr<OpenProject> m_open;
    // Called by every import with its source, on the engine's thread, when set.
    std::shared_ptr<std::function<void(const QString &source)>> m_beforeImport;

    StudioModel &model() { return *m_open->model; }

    // The details typed into the run's sheet are in Publish: a run that stops before its first
    // import must not take them with it.
    void requireTypedDetailsKept(const PublishSettings &typed)
    {
        const PublishSettings &kept = model().project().publish;
        QCOMPARE(kept.title, typed.title);
        QCOMPARE(kept.tags, typed.tags);
        QCOMPARE(kept.thumbnail, typed.thumbnail);
    }

    bool checkChannel()
    {
        model().checkAutomationChannel();
        return QTest::qWaitFor([this] { return !model().busy(); }, kinoloom::test::patience(30000))
            && model().job().phase == JobPhase::completed;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(!m_media.clip().isEmpty()); }

    void init()
    {
        clearKeyring();
        storeGoogle(connectedAccount());
        m_server = std::make_unique<PlatformServer>();
        replyAsGoogle(*m_server);
        const QUrl base = m_server->base();
        const MediaAsset clip = MediaAsset::create(m_media.clip(), QStringLiteral("clip.mp4"), 2, 320, 180, 30, true,
                                                   false);
        m_beforeImport = std::make_shared<std::function<void(const QString &source)>>();
        const auto beforeImport = m_beforeImport;
        m_open = std::make_unique<OpenProject>(QList<MediaAsset>{clip},
                                               [base, beforeImport](StudioEnvironment &environment) {
                                                   environment.endpoints.token = base;
                                                   environment.endpoints.authorization = base;
                                                   environment.endpoints.api = base;
                                                   watchImports(environment, [beforeImport](const QString &source) {
                                                       if (*beforeImport)
                                                           (*beforeImport)(source);
                                                   });
                                               });
        m_open->home.pipelines->exportFolder = m_open->home.path(QStringLiteral("Exports"));
    }
    void cleanup()
    {
        m_open.reset();
        m_server.reset();
    }
    void cleanupTestCase() { clearKeyring(); }

    void theDestinationCheckFindsTheChannel()
    {
        QVERIFY(checkChannel());
        QCOMPARE(model().job().stage, QStringLiteral("Completed"));
        QCOMPARE(model().automationChannelID(), QStringLiteral("UC7"));
        QCOMPARE(model().automationChannelName(), QStringLiteral("Kinoloom Films"));
        QCOMPARE(model().account(), QStringLiteral("Kinoloom Films"));

        // A failed check leaves nothing to start an upload run with.
        clearKeyring();
        model().checkAutomationChannel();
        QTRY_VERIFY(!model().busy());
        QCOMPARE(model().job().phase, JobPhase::failed);
        QCOMPARE(model().automationChannelID(), QString());
        QCOMPARE(model().automationChannelName(), QString());
    }

    void anUploadRunUploadsFilmAndShort()
    {
        QVERIFY(checkChannel());
        QStringList stages;
        connect(&model(), &StudioModel::jobChanged, this, [this, &stages] {
            if (model().job().stage.startsWith(QLatin1String("Uploading"))
                && (stages.isEmpty() || stages.constLast() != model().job().stage))
                stages.append(model().job().stage);
        });
        model().automate(uploadRun(), publishing());
        QTRY_VERIFY_WITH_TIMEOUT(!model().busy(), 60000);
        QVERIFY2(model().job().phase == JobPhase::completed, qPrintable(model().job().stage + model().job().log));
        QCOMPARE(stages, (QStringList{"Uploading 1080p movie", "Uploading Short"}));
        QCOMPARE(m_server->sessionsCreated(), 2);
        QVERIFY(model().job().log.endsWith(QStringLiteral("Automated run completed: 2 export(s) uploaded.\n")));
        QCOMPARE(model().workspace(), Workspace::publish);
        // Each upload's outcome is in the project file; the run's publish settings went with it.
        const StudioProject saved = ProjectStore::open(m_open->folder);
        QCOMPARE(saved.exports.size(), 2);
        for (const ExportRecord &record : saved.exports)
            QCOMPARE(record.videoID, std::optional(m_server->videoID()));
        QCOMPARE(model().project().publish.title, publishing().title);
        // An upload is never repeated behind the user's back.
        QVERIFY(!model().canRetry());
    }

    // The run writes its Short choice and publish settings into the project once, and only over
    // what the user has not changed since it began: a choice made before its first step or while
    // it imports stays, and the run still uploads what it was started with.
    void aChoiceMadeWhileTheRunImportsStays_data()
    {
        QTest::addColumn<int>("import"); // 0: as soon as the run has started, before its first step
        QTest::addColumn<bool>("changeShort");
        QTest::addColumn<bool>("changeTitle"); // else the description
        QTest::newRow("title and Short, before the run's first step") << 0 << true << true;
        QTest::newRow("description, while the run's first clip is imported") << 1 << false << false;
        QTest::newRow("description, while its second is") << 2 << false << false;
        QTest::newRow("Short turned off, while its second clip is imported") << 2 << true << false;
    }
    void aChoiceMadeWhileTheRunImportsStays()
    {
        QFETCH(int, import);
        QFETCH(bool, changeShort);
        QFETCH(bool, changeTitle);
        QVERIFY(checkChannel());
        const QString camera = m_open->home.path(QStringLiteral("camera"));
        QVERIFY(QDir().mkpath(camera));
        for (const QString &name : {QStringLiteral("a.mp4"), QStringLiteral("b.mp4")})
            QVERIFY(QFile::copy(m_media.clip(), QDir(camera).filePath(name)));
        const auto imports = std::make_shared<std::atomic<int>>(0);
        const auto entered = std::make_shared<QSemaphore>();
        const auto proceed = std::make_shared<QSemaphore>();
        *m_beforeImport = [import, imports, entered, proceed](const QString &) {
            if (++*imports != import)
                return;
            entered->release();
            proceed->tryAcquire(1, kinoloom::test::patience(60000));
        };
        AutomationOptions options = uploadRun();
        options.sourceFolder = camera;
        options.todayOnly = false;
        const QString typed = QStringLiteral("Typed while the run went on");
        // The project's Short choice is the run's already: only the user's own change tells them
        // apart.
        model().editProject([](StudioProject &project) { project.settings.makeShort = true; });

        model().automate(options, publishing());
        // The run's first step comes on a later turn of the event loop.
        QVERIFY(model().busy());
        if (import > 0)
            QTRY_COMPARE_WITH_TIMEOUT(entered->available(), 1, 60000);
        model().editProject([&](StudioProject &project) {
            if (changeShort)
                project.settings.makeShort = false;
            if (changeTitle)
                project.publish.title = typed;
            else if (!changeShort)
                project.publish.description = typed;
        });
        proceed->release();
        QTRY_VERIFY_WITH_TIMEOUT(!model().busy(), 60000);
        QVERIFY2(model().job().phase == JobPhase::completed, qPrintable(model().job().stage + model().job().log));
        QCOMPARE(*imports, 2);
        QCOMPARE(m_server->sessionsCreated(), 2);

        // These are application-wide settings: the open project holds them, not its file.
        const StudioProject &project = model().project();
        QCOMPARE(project.settings.makeShort, !changeShort);
        QCOMPARE(project.publish.title, changeTitle ? typed : publishing().title);
        QCOMPARE(project.publish.description, changeTitle || changeShort ? publishing().description : typed);
        // What the user did not touch is the run's.
        QCOMPARE(project.publish.tags, publishing().tags);
        const auto hooks = std::count_if(project.assets.cbegin(), project.assets.cend(),
                                         [](const MediaAsset &asset) { return asset.role == ClipRole::hook; });
        QCOMPARE(project.assets.size() - hooks, 3);
    }

    // An unattended run learns that Google signed the account out before it renders for an hour,
    // not after: it stops at the sign-in, the dead token leaves the keyring, and the destination
    // must be checked again.
    void aSignedOutAccountStopsTheRunBeforeRendering()
    {
        m_server->issueTokens();
        QVERIFY(checkChannel());
        m_server->revokeRefreshToken();
        model().automate(uploadRun(), publishing());
        QTRY_VERIFY_WITH_TIMEOUT(!model().busy(), 60000);
        QCOMPARE(model().job().phase, JobPhase::failed);
        QCOMPARE(model().job().stage, QStringLiteral("Failed at Signing in to YouTube"));
        QCOMPARE(model().error(),
                 std::optional<QString>("Google signed this account out (its sign-in expired or was revoked), so "
                                        "connect it again under Settings > Accounts."));
        QCOMPARE(m_open->home.pipelines->callNames(), QStringList());
        QVERIFY(m_server->requestsTo(uploadPath).isEmpty());
        QCOMPARE(GoogleCredential::fromData(storedGoogle().value()), importedClient());
        QCOMPARE(model().account(), QStringLiteral("Client imported · connect account"));
        QCOMPARE(model().automationChannelID(), QString());
        requireTypedDetailsKept(publishing());
    }

    // A thumbnail the platform would refuse stops the run before it renders, not after the upload.
    void aThumbnailThePlatformWouldRefuseStopsTheRunBeforeRendering()
    {
        QVERIFY(checkChannel());
        const QString picture = m_open->home.path(QStringLiteral("cover.jpg"));
        QVERIFY(writeFile(picture, QByteArray("RIFF\x10\x00\x00\x00WEBPVP8 xxxx", 20)));
        PublishSettings publish = publishing();
        publish.thumbnail = picture;
        const qsizetype asked = m_server->requests().size();
        model().automate(uploadRun(), publish);
        QTRY_VERIFY_WITH_TIMEOUT(!model().busy(), 60000);
        QCOMPARE(model().job().phase, JobPhase::failed);
        QCOMPARE(model().error(), std::optional<QString>("Choose a JPEG or PNG thumbnail under 2 MiB."));
        QCOMPARE(m_open->home.pipelines->callNames(), QStringList());
        QCOMPARE(m_server->requests().size(), asked);
        requireTypedDetailsKept(publish);
    }

    // The channel the run was checked for is compared before anything is rendered, and again
    // before each upload: a change while the film renders keeps the exports for Publish.
    void aChangedChannelStopsBeforeTheFirstUpload_data()
    {
        QTest::addColumn<bool>("duringTheRender");
        QTest::newRow("before the run") << false;
        QTest::newRow("while the film renders") << true;
    }
    void aChangedChannelStopsBeforeTheFirstUpload()
    {
        QFETCH(bool, duringTheRender);
        QVERIFY(checkChannel());
        PlatformServer *server = m_server.get();
        const auto changeChannel = [server] {
            server->setReply("GET", QStringLiteral("/youtube/v3/channels"),
                             CannedReply{200, R"({"items":[{"id":"UC9","snippet":{"title":"Other"}}]})", {}});
        };
        if (duringTheRender) {
            // On the engine's thread, while the main thread waits for the render: the server is
            // changed on its own thread.
            m_open->home.pipelines->onCall = [server, changeChannel](const PipelineCall &call) {
                if (call.member == QLatin1String("render"))
                    QMetaObject::invokeMethod(server, changeChannel, Qt::BlockingQueuedConnection);
            };
        } else {
            changeChannel();
        }
        model().automate(uploadRun(), publishing());
        QTRY_VERIFY_WITH_TIMEOUT(!model().busy(), 60000);
        QCOMPARE(model().job().phase, JobPhase::failed);
        QCOMPARE(model().job().stage,
                 duringTheRender ? QStringLiteral("Failed at Uploading 1080p movie")
                                 : QStringLiteral("Failed at Signing in to YouTube"));
        QCOMPARE(model().error(),
                 std::optional<QString>("The connected channel changed. Review the completed "
                                        "export in Publish before uploading."));
        QVERIFY(m_server->requestsTo(uploadPath).isEmpty());
        QVERIFY(!model().canRetry());
        const StudioProject saved = ProjectStore::open(m_open->folder);
        if (!duringTheRender) {
            QCOMPARE(m_open->home.pipelines->callNames(), QStringList());
            QVERIFY(saved.exports.isEmpty());
            return;
        }
        // The exports are kept for an upload from Publish.
        QCOMPARE(saved.exports.size(), 2);
        QCOMPARE(saved.exports.constFirst().videoID, std::nullopt);
    }
};

QTEST_MAIN(tst_AutomatedUpload)
#include "tst_AutomatedUpload.moc"
