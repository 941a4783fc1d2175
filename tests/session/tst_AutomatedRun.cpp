/*
 * Tests StudioModel's automated run from start to end. Each test opens a project with OpenProject,
 * whose home's pipelines record their calls, starts automate with options from the options helper
 * and waits, within jobTimeout, until the model is no longer busy. The checks then read the job's
 * phase, stage and log, the recorded pipeline calls, and the project that ProjectStore saved.
 * Stages follows jobChanged to keep the order of stages, and SlowThenQuickMedia with
 * DependencyChecks lets a test decide when the first of two dependency checks ends.
 */
#include "fixture/JobWait.h"
#include "fixture/OpenProject.h"
#include "model/ProjectStore.h"
#include "model/StudioError.h"
#include "session/StudioModel.h"
#include "support/FakeFFmpegOnPath.h"
#include "support/MediaFixtures.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>

using namespace kinoloom;
using namespace kinoloom::test;

// The automated run on real imports and decoding checks, with a pipeline that renders in no time.
namespace {

// Two minutes in milliseconds, enough for jobs that import and decode real clips.
constexpr int jobTimeout = 120000;

// Creates the destination's folders and removes any file already there, because QFile::copy does
// not overwrite; returns the destination, or an empty string when the copy fails.
QString copyTo(const QString &source, const QString &destination)
{
    QDir().mkpath(QFileInfo(destination).absolutePath());
    QFile::remove(destination);
    return QFile::copy(source, destination) ? destination : QString();
}

// Every clip date is accepted and decoding checks are off unless a test turns them on; without a
// folder the run has no source folder to scan.
AutomationOptions options(const QString &folder = {})
{
    AutomationOptions options;
    options.sourceFolder = folder;
    options.todayOnly = false;
    options.validateClips = false;
    return options;
}

// Every stage the job showed, in order, each change once.
struct Stages
{
    // Connected with the model as context, so the connection ends with the model; the lambda
    // captures this, so a Stages must not be destroyed while the model can still emit. A signal
    // that leaves the stage unchanged adds nothing.
    explicit Stages(StudioModel &model)
    {
        QObject::connect(&model, &StudioModel::jobChanged, &model, [this, &model] {
            if (seen.isEmpty() || seen.constLast() != model.job().stage)
                seen.append(model.job().stage);
        });
    }
    // The seen stages that start with prefix, in their order; with "Importing" these are the
    // import steps.
    QStringList starting(const QString &prefix) const
    {
        QStringList found;
        for (const QString &stage : seen) {
            if (stage.startsWith(prefix))
                found.append(stage);
        }
        return found;
    }
    QStringList seen;
};

// Two dependency checks: the first ends only once the test lets it, so after the second; the test
// learns that the session has done with the first when it lets its engine go.
struct DependencyChecks
{
    // Raised as each engine is built, so the first engine gets 1 and the second gets 2.
    std::atomic<int> calls = 0;
    // Released once by the test to let the first check return.
    QSemaphore firstMayEnd;
    // Set by the first engine's destructor, which tells the test that the session has let that
    // engine go.
    std::atomic<bool> firstGone = false;
};

class SlowThenQuickMedia final : public MediaEngine
{
public:
    // Takes its number from the shared count; m_checks is declared before m_call, so it is already
    // set when m_call reads it.
    SlowThenQuickMedia(std::shared_ptr<DependencyChecks> checks)
        : m_checks(std::move(checks))
        , m_call(++m_checks->calls)
    {
    }
    ~SlowThenQuickMedia() override
    {
        if (m_call == 1)
            m_checks->firstGone = true;
    }
    // The dependency test never reaches these members; they throw or do nothing.
    ProbeResult probe(const QString &) const override { throw StudioError(QStringLiteral("unused")); }
    MediaAsset importAsset(const QString &, const QString &, bool, bool) const override
    {
        throw StudioError(QStringLiteral("unused"));
    }
    QString importIdentity(const QString &) const override { return {}; }
    void generateThumbnail(const QString &, const QString &, double, bool, bool) const override {}
    // Only the first engine's check waits for the test; the second returns at once, so its result
    // arrives first.
    QStringList dependencies() const override
    {
        // Bounded only so that a session that never starts the second check cannot hang the test.
        if (m_call == 1)
            m_checks->firstMayEnd.tryAcquire(1, kinoloom::test::patience(30000));
        return {QStringLiteral("check %1").arg(m_call)};
    }
    ProbeResult validateMovie(const QString &, int, int, bool) const override
    {
        throw StudioError(QStringLiteral("unused"));
    }
    void requireUsableLUT(const QString &) const override {}

private:
    std::shared_ptr<DependencyChecks> m_checks;
    int m_call;
};

} // namespace

// Lets JobPhase be used as a column of the data-driven tests.
Q_DECLARE_METATYPE(kinoloom::JobPhase)

class tst_AutomatedRun : public QObject
{
    Q_OBJECT

private:
    // Source clips are made once in a temporary folder and shared by every test; m_media is
    // declared after m_sources because it takes that folder's path.
    QTemporaryDir m_sources;
    MediaFixtures m_media{m_sources.path()};

    // "Camera" beside the project: a.mp4, b.mp4, day2/c.mp4, day2/d.mp4, day2/late/e.mp4.
    QString camera(const OpenProject &open) const
    {
        // Copies the same fixture clip under five names, two of them two folders deep, so the scan
        // has to look into subfolders to import all five.
        const QString folder = open.home.path(QStringLiteral("Camera"));
        for (const QString &name : {QStringLiteral("a.mp4"), QStringLiteral("b.mp4"), QStringLiteral("day2/c.mp4"),
                                    QStringLiteral("day2/d.mp4"), QStringLiteral("day2/late/e.mp4")})
            copyTo(m_media.clip(), QDir(folder).filePath(name));
        return folder;
    }

private Q_SLOTS:
    // Every test needs the clip fixture, so the suite stops here if it could not be made.
    void initTestCase() { QVERIFY(!m_media.clip().isEmpty()); }

    // With a and b already in the project, the run imports only c, d and e as 3 to 5 of 5; once
    // b's copy is deleted, b counts as new and is imported second.
    void importTakesOnlyFilesNotYetInTheProject_data()
    {
        QTest::addColumn<bool>("secondCopyGone");
        QTest::addColumn<QStringList>("imports");
        QTest::newRow("first two imported")
            << false << QStringList{"Importing 3 of 5 · c.mp4", "Importing 4 of 5 · d.mp4", "Importing 5 of 5 · e.mp4"};
        QTest::newRow("second one's copy gone") << true
                                                << QStringList{"Importing 2 of 5 · b.mp4", "Importing 3 of 5 · c.mp4",
                                                               "Importing 4 of 5 · d.mp4", "Importing 5 of 5 · e.mp4"};
    }
    void importTakesOnlyFilesNotYetInTheProject()
    {
        QFETCH(bool, secondCopyGone);
        QFETCH(QStringList, imports);
        OpenProject open;
        open.home.pipelines->exportFolder = open.home.path(QStringLiteral("Exports"));
        StudioModel &model = *open.model;
        const QString folder = camera(open);
        // The two earlier imports are copied into the project's media, so deleting the second
        // asset's path removes its copy and not the camera file.
        model.setCopyImports(true);
        model.importURLs({folder + QStringLiteral("/a.mp4"), folder + QStringLiteral("/b.mp4")});
        QTRY_VERIFY_WITH_TIMEOUT(!model.busy(), jobTimeout);
        QCOMPARE(model.project().assets.size(), 2);
        if (secondCopyGone)
            QVERIFY(QFile::remove(model.project().assets.at(1).path));

        Stages stages(model);
        model.setShowAutomation(true);
        model.automate(options(folder), PublishSettings());
        // automate closes the sheet and shows its first stage at once, with no fraction yet,
        // before any work runs.
        QVERIFY(!model.showAutomation());
        QCOMPARE(model.job().stage, QStringLiteral("Starting automated run"));
        QCOMPARE(model.job().overallFraction, std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(!model.busy(), jobTimeout);
        QVERIFY2(model.job().phase == JobPhase::completed, qPrintable(model.job().stage + model.job().log));
        QCOMPARE(stages.starting(QStringLiteral("Scanning")), QStringList{"Scanning source folder"});
        QCOMPARE(stages.starting(QStringLiteral("Importing")), imports);

        const StudioProject saved = ProjectStore::open(open.folder);
        // The two earlier assets plus the new imports: 2 + 3 = 5, or 2 + 4 = 6 when b is imported
        // again beside its old record.
        QCOMPARE(saved.assets.size(), 2 + imports.size());
        // Always copies, whatever the import setting said.
        for (const MediaAsset &asset : saved.assets.mid(2))
            QVERIFY2(asset.path.startsWith(open.media()), qPrintable(asset.path));
        QCOMPARE(saved.exports.size(), 1);
        QCOMPARE(model.workspace(), Workspace::export_);
        QCOMPARE(model.exportSelection(), std::optional(saved.exports.constFirst().id));
        QVERIFY(model.job().log.endsWith(QStringLiteral("Automated run completed: 1 export(s) saved.\n")));
        // One preparation and one film render, matching the single saved export.
        QCOMPARE(open.home.pipelines->callNames(), (QStringList{"prepare", "render film"}));
    }

    // The Short adds one render, so the exports number the calls less the preparation.
    void runsOnTheProjectsClipsWithoutASourceFolder_data()
    {
        QTest::addColumn<bool>("makeShort");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("film") << false << QStringList{"prepare", "render film"};
        QTest::newRow("film and Short") << true << QStringList{"prepare", "render film", "render Short"};
    }
    void runsOnTheProjectsClipsWithoutASourceFolder()
    {
        QFETCH(bool, makeShort);
        QFETCH(QStringList, calls);
        const QString clip = m_media.clip();
        MediaAsset main = MediaAsset::create(clip, QStringLiteral("clip.mp4"), 2, 320, 180, 30, true, false);
        OpenProject open({main});
        open.home.pipelines->exportFolder = open.home.path(QStringLiteral("Exports"));
        StudioModel &model = *open.model;
        AutomationOptions choice = options();
        choice.automaticHooks = true;
        choice.makeShort = makeShort;
        model.automate(choice, PublishSettings());
        QTRY_VERIFY_WITH_TIMEOUT(!model.busy(), jobTimeout);
        QVERIFY2(model.job().phase == JobPhase::completed, qPrintable(model.job().stage + model.job().log));
        QCOMPARE(open.home.pipelines->callNames(), calls);
        const StudioProject saved = ProjectStore::open(open.folder);
        QCOMPARE(model.project().settings.makeShort, makeShort);
        // Each call but prepare saved an export: 1 for the film alone, 2 with the Short.
        QCOMPARE(saved.exports.size(), calls.size() - 1);
        // The film is selected and shown on the Export stage, not the Short.
        QCOMPARE(model.workspace(), Workspace::export_);
        QCOMPARE(model.exportSelection(), std::optional(saved.exports.constFirst().id));
        QCOMPARE(model.previewURL(), std::optional(QUrl::fromLocalFile(saved.exports.constFirst().path)));
        QVERIFY(model.job().log.endsWith(
            QStringLiteral("Automated run completed: %1 export(s) saved.\n").arg(calls.size() - 1)));
        // Automatic hooks came from the main clip; the records carry no render key.
        QVERIFY(std::any_of(saved.assets.cbegin(), saved.assets.cend(),
                            [](const MediaAsset &asset) { return asset.role == ClipRole::hook; }));
        QCOMPARE(saved.exports.constFirst().renderFingerprint, std::nullopt);
    }

    // A choice made while the run goes on survives it: the run writes back what it owns (the
    // hooks it adds, its Short choice, the clips' preparation, its exports), never its copy of the
    // project from before. Here a grade and a title are changed while the clips are prepared.
    void aChoiceMadeWhileTheRunGoesOnSurvivesIt()
    {
        MediaAsset main = MediaAsset::create(m_media.clip(), QStringLiteral("clip.mp4"), 2, 320, 180, 30, true, false);
        OpenProject open({main});
        open.home.pipelines->exportFolder = open.home.path(QStringLiteral("Exports"));
        StudioModel &model = *open.model;
        // The pipeline's thread releases entered and then waits on proceed, so the edits below are
        // made while the clips are being prepared.
        const auto entered = std::make_shared<QSemaphore>();
        const auto proceed = std::make_shared<QSemaphore>();
        open.home.pipelines->onCall = [entered, proceed](const PipelineCall &call) {
            if (call.member != QLatin1String("prepare"))
                return;
            entered->release();
            // A bounded wait, so a test that never releases cannot hold the pipeline thread for
            // good.
            proceed->tryAcquire(1, patience(60000));
        };
        model.selectAsset(main.id);
        AutomationOptions choice = options();
        choice.automaticHooks = true;
        choice.makeShort = true;

        model.automate(choice, PublishSettings());
        // Edits only once the run is inside prepare.
        QTRY_COMPARE(entered->available(), 1);
        model.setSelectedGrade(1.4, GradeField::contrast);
        model.editProject([](StudioProject &project) { project.publish.title = QStringLiteral("Chosen meanwhile"); });
        proceed->release();
        QTRY_VERIFY_WITH_TIMEOUT(!model.busy(), jobTimeout);
        QVERIFY2(model.job().phase == JobPhase::completed, qPrintable(model.job().stage + model.job().log));

        // The model's project and the saved project must both hold the edit and the run's own
        // writes.
        for (const StudioProject &project : {model.project(), ProjectStore::open(open.folder)}) {
            const qsizetype index = project.assetIndex(main.id);
            QVERIFY(index >= 0);
            const MediaAsset &clip = project.assets.at(index);
            QVERIFY(clip.grade);
            QCOMPARE(clip.grade->contrast, 1.4);
            QCOMPARE(clip.preparation, QStringLiteral("Prepared"));
            // Two exports: the film and the Short, since makeShort was chosen.
            QCOMPARE(project.exports.size(), 2);
            QVERIFY(std::any_of(project.assets.cbegin(), project.assets.cend(),
                                [](const MediaAsset &asset) { return asset.role == ClipRole::hook; }));
        }
        QCOMPARE(model.project().publish.title, QStringLiteral("Chosen meanwhile"));
        QVERIFY(model.project().settings.makeShort);
    }

    void decodingChecksEachPathOnceAndStopsAtADamagedClip()
    {
        // The decoding checks run the real ffmpeg, so the machine must have it.
        const QString real = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
        QVERIFY(!real.isEmpty());
        const QString clip = m_media.clip();
        const QString damaged = m_sources.filePath(QStringLiteral("damaged.mp4"));
        // Cut to its first 20000 bytes, the clip no longer decodes, and the run must stop on it.
        QVERIFY(writeFile(damaged, readFile(clip).left(20000)));
        const QString excluded = m_sources.filePath(QStringLiteral("excluded.mp4"));
        QVERIFY(writeFile(excluded, readFile(clip).left(20000)));
        MediaAsset main = MediaAsset::create(clip, QStringLiteral("clip.mp4"), 2, 320, 180, 30, true, false);
        // The hook shares the main clip's path under a new id, so checking each path once decodes
        // that file only once.
        MediaAsset hook = main;
        hook.id = QUuid::createUuid();
        hook.role = ClipRole::hook;
        // The excluded clip is cut short as well, but its role keeps it out of the checks.
        MediaAsset left = MediaAsset::create(excluded, QStringLiteral("excluded.mp4"), 2, 320, 180, 30, true, false);
        left.role = ClipRole::excluded;
        MediaAsset broken = MediaAsset::create(damaged, QStringLiteral("damaged.mp4"), 2, 320, 180, 30, true, false);
        OpenProject open({main, hook, left, broken});
        open.home.pipelines->exportFolder = open.home.path(QStringLiteral("Exports"));
        StudioModel &model = *open.model;
        // The decoding checks (and only they) are noted on their way to the real ffmpeg.
        const QString decoded = open.home.path(QStringLiteral("decoded.txt"));
        // A shell wrapper: when the arguments contain -xerror it appends the tenth argument, the
        // checked path, to decoded.txt, then runs the real ffmpeg with the same arguments.
        const QByteArray script = "case \" $* \" in *\" -xerror \"*) printf '%s\\n' \"${10}\" >> '" + decoded.toUtf8()
            + "';; esac\nexec '" + real.toUtf8() + "' \"$@\"\n";
        FakeFFmpegOnPath noting(open.home.path(QStringLiteral("bin")), script);

        AutomationOptions choice = options();
        choice.validateClips = true;
        model.automate(choice, PublishSettings());
        QTRY_VERIFY_WITH_TIMEOUT(!model.busy(), jobTimeout);
        QCOMPARE(model.job().phase, JobPhase::failed);
        QCOMPARE(model.job().stage, QStringLiteral("Failed at Checking media · damaged.mp4"));
        QVERIFY(model.error());
        // The main clip once despite its hook, the excluded clip never, and the damaged one last,
        // where the run stops.
        QCOMPARE(QString::fromUtf8(readFile(decoded)).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                 (QStringList{clip, damaged}));
        // No preparation or render starts after the failed check.
        QVERIFY(open.home.pipelines->calls().isEmpty());
        // The run saved what it had before it stopped.
        QCOMPARE(ProjectStore::open(open.folder).assets.size(), 4);
    }

    // Continue goes on to prepare and render; declining the warning and cancelling the job both
    // end cancelled without any pipeline call.
    void lowSpaceWaitsForTheAnswer_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<JobPhase>("phase");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("Continue") << "continue" << JobPhase::completed << QStringList{"prepare", "render film"};
        QTest::newRow("Cancel") << "decline" << JobPhase::cancelled << QStringList{};
        QTest::newRow("the job's cancel") << "cancel" << JobPhase::cancelled << QStringList{};
    }
    void lowSpaceWaitsForTheAnswer()
    {
        QFETCH(QString, answer);
        QFETCH(JobPhase, phase);
        QFETCH(QStringList, calls);
        MediaAsset main = MediaAsset::create(m_media.clip(), QStringLiteral("clip.mp4"), 2, 320, 180, 30, true, false);
        OpenProject open({main});
        open.home.pipelines->exportFolder = open.home.path(QStringLiteral("Exports"));
        // The fake pipelines report too little disk space, which raises the warning.
        open.home.pipelines->diskSpace = test::shortOfSpace;
        StudioModel &model = *open.model;
        model.automate(options(), PublishSettings());
        QTRY_VERIFY(model.showLowSpaceWarning());
        QCOMPARE(test::withSteadyTemporaryDisk(model.lowSpaceWarningMessage()),
                 test::withSteadyTemporaryDisk(test::shortOfSpace.message()));
        QVERIFY(test::withSteadyTemporaryDisk(model.job().log)
                    .contains(QStringLiteral("Low disk space: ")
                              + test::withSteadyTemporaryDisk(test::shortOfSpace.message())));
        // The run waits, still running: its job does not move on without an answer, now or at a
        // later turn.
        QSignalSpy moves(&model, &StudioModel::jobChanged);
        // Waits about 100 ms for any job change; none may come while the warning is open.
        QVERIFY(!moves.wait(patience(100)));
        QCOMPARE(model.job().phase, JobPhase::running);
        QVERIFY(open.home.pipelines->calls().isEmpty());

        if (answer == QLatin1String("continue"))
            model.continueAfterLowSpaceWarning();
        else if (answer == QLatin1String("decline"))
            model.cancelLowSpaceWarning();
        else
            model.cancel();
        QVERIFY(!model.showLowSpaceWarning());
        // Never inside the answer: the run goes on at a later turn.
        QVERIFY(model.busy());
        QTRY_VERIFY_WITH_TIMEOUT(!model.busy(), jobTimeout);
        QCOMPARE(model.job().phase, phase);
        QCOMPARE(open.home.pipelines->callNames(), calls);
        if (phase == JobPhase::cancelled)
            QCOMPARE(model.job().stage, QStringLiteral("Cancelled — completed work is preserved"));
        // A second answer reaches nothing.
        model.continueAfterLowSpaceWarning();
        QVERIFY(!model.busy());
    }

    // An empty folder fails the scan; once a clip is added, retry starts the same run again and
    // imports it.
    void retryRunsTheSameRunAgain()
    {
        OpenProject open;
        StudioModel &model = *open.model;
        open.home.pipelines->exportFolder = open.home.path(QStringLiteral("Exports"));
        const QString empty = open.home.path(QStringLiteral("Empty"));
        QVERIFY(QDir().mkpath(empty));
        model.automate(options(empty), PublishSettings());
        QTRY_VERIFY(!model.busy());
        QCOMPARE(model.job().stage, QStringLiteral("Failed at Scanning source folder"));
        QCOMPARE(model.error(),
                 std::optional<QString>("No supported media matches the source folder and date filter."));
        // A failed scan can be retried but not restarted.
        QVERIFY(model.canRetry());
        QVERIFY(!model.canRestart());

        copyTo(m_media.clip(), empty + QStringLiteral("/new.mp4"));
        // retry keeps the earlier options, so it scans the same folder, which now holds new.mp4.
        model.retry();
        QCOMPARE(model.job().stage, QStringLiteral("Starting automated run"));
        QTRY_VERIFY_WITH_TIMEOUT(!model.busy(), jobTimeout);
        QVERIFY2(model.job().phase == JobPhase::completed, qPrintable(model.job().stage + model.job().log));
        QCOMPARE(model.project().assets.size(), 1);
    }

    // Upload chosen with no checked channel: automate refuses at once, keeps the sheet open and
    // starts no job.
    void anUploadRunNeedsACheckedChannel()
    {
        OpenProject open;
        StudioModel &model = *open.model;
        model.setShowAutomation(true);
        AutomationOptions choice = options();
        choice.upload = true;
        model.automate(choice, PublishSettings());
        QCOMPARE(model.error(), std::optional<QString>("Check the destination channel before starting an upload run."));
        QVERIFY(!model.busy());
        QVERIFY(model.showAutomation());
    }

    // What the run would otherwise find only after importing is refused at Start, with the sheet
    // still open and nothing imported; the choices stay with the project for its next sheet
    // either way (the Short aside: it is the project's own setting).
    void choicesAreCheckedBeforeAnythingIsImported_data()
    {
        QTest::addColumn<bool>("makeShort");
        QTest::addColumn<bool>("automaticHooks");
        QTest::addColumn<bool>("missingMusic");
        // An empty refusal means the run starts and completes.
        QTest::addColumn<QString>("refusal"); // empty: the run starts
        QTest::newRow("a Short without hooks")
            << true << false << false << "A Short needs video hooks. Select hooks or enable automatic hook selection.";
        QTest::newRow("a Short with hooks chosen automatically") << true << true << false << "";
        QTest::newRow("no Short") << false << false << false << "";
        QTest::newRow("music that is gone") << false << false << true << "Selected asset is missing: song.mp3";
    }
    void choicesAreCheckedBeforeAnythingIsImported()
    {
        QFETCH(bool, makeShort);
        QFETCH(bool, automaticHooks);
        QFETCH(bool, missingMusic);
        QFETCH(QString, refusal);
        OpenProject open;
        open.home.pipelines->exportFolder = open.home.path(QStringLiteral("Exports"));
        StudioModel &model = *open.model;
        const QString folder = open.home.path(QStringLiteral("Camera"));
        copyTo(m_media.clip(), folder + QStringLiteral("/a.mp4"));
        if (missingMusic)
            model.editProject([&open](StudioProject &project) {
                project.settings.music = open.home.path(QStringLiteral("song.mp3"));
            });
        AutomationOptions choice = options(folder);
        choice.makeShort = makeShort;
        choice.automaticHooks = automaticHooks;
        model.setShowAutomation(true);

        model.automate(choice, PublishSettings());
        AutomationOptions kept = choice;
        // For example, makeShort chosen as true is still stored as false in the project's
        // automation choices.
        kept.makeShort = false;
        QCOMPARE(model.project().automation, std::optional(kept));
        if (refusal.isEmpty()) {
            QVERIFY(model.busy());
            QVERIFY(!model.showAutomation());
            QTRY_VERIFY_WITH_TIMEOUT(!model.busy(), jobTimeout);
            QVERIFY2(model.job().phase == JobPhase::completed, qPrintable(model.job().stage + model.job().log));
            // Lets the project file catch up before it is read back.
            waitForWrites(model);
            QCOMPARE(ProjectStore::open(open.folder).automation, std::optional(kept));
            return;
        }
        // Refused, the choices are still kept for the next try.
        waitForWrites(model);
        QCOMPARE(ProjectStore::open(open.folder).automation, std::optional(kept));
        QCOMPARE(model.error(), std::optional(refusal));
        QVERIFY(!model.busy());
        QCOMPARE(model.job().phase, JobPhase::idle);
        QVERIFY(model.showAutomation());
        // Nothing was imported, since the refusal came before the scan.
        QVERIFY(ProjectStore::open(open.folder).assets.isEmpty());
    }

    // A failure after the imports names its own step, not the last import.
    void aFailureNamesTheStepThatFailed()
    {
        OpenProject open;
        open.home.pipelines->exportFolder = open.home.path(QStringLiteral("Exports"));
        StudioModel &model = *open.model;
        // Stills only: no video to choose hooks from, so the Short cannot be made.
        const QString folder = open.home.path(QStringLiteral("Camera"));
        // Copies the still under its own file name, giving the run no video at all.
        copyTo(m_media.still(), folder + QStringLiteral("/") + QFileInfo(m_media.still()).fileName());
        AutomationOptions choice = options(folder);
        choice.makeShort = true;
        choice.automaticHooks = true;
        Stages stages(model);

        model.automate(choice, PublishSettings());
        QTRY_VERIFY_WITH_TIMEOUT(!model.busy(), jobTimeout);
        QCOMPARE(model.job().phase, JobPhase::failed);
        QCOMPARE(model.job().stage, QStringLiteral("Failed at Checking the project"));
        QCOMPARE(model.error(),
                 std::optional<QString>("A Short needs video hooks. Select hooks or enable automatic hook selection."));
        // One import, then the choosing of hooks, then the check fails, and the stage names the
        // check rather than the import.
        QCOMPARE(stages.starting(QStringLiteral("Importing")).size(), 1);
        QVERIFY(stages.seen.contains(QStringLiteral("Choosing hooks")));
        // The import it did is kept.
        QCOMPARE(ProjectStore::open(open.folder).assets.size(), 1);
    }

    void theDestinationCheckForgetsTheLastChannelEvenWhileBusy()
    {
        OpenProject open;
        StudioModel &model = *open.model;
        model.setAutomationChannelID(QStringLiteral("UC7"));
        model.setAutomationChannelName(QStringLiteral("Kinoloom Films"));
        JobProgress running = model.job();
        running.phase = JobPhase::running;
        running.stage = QStringLiteral("Rendering");
        // The job is set to running by hand, so the channel check happens while the model is busy.
        model.setJob(running);

        // The check clears the channel ID and name even so, and leaves the running job as it was.
        model.checkAutomationChannel();
        QCOMPARE(model.automationChannelID(), QString());
        QCOMPARE(model.automationChannelName(), QString());
        QCOMPARE(model.job(), running);
    }

    void aLaterDependencyCheckWins()
    {
        auto checks = std::make_shared<DependencyChecks>();
        // Every media engine the session builds is a SlowThenQuickMedia sharing checks, numbered
        // in the order they are built.
        OpenProject open({}, [checks](StudioEnvironment &environment) {
            environment.makeMediaEngine = [checks](const ToolPaths &, std::shared_ptr<ProcessRunner>) {
                return std::make_unique<SlowThenQuickMedia>(checks);
            };
        });
        StudioModel &model = *open.model;
        // Two checks in a row: the first waits for the test, so the second finishes first.
        model.checkDependencies();
        model.checkDependencies();
        QTRY_COMPARE(model.dependencies(), QStringList{"check 2"});
        // The first, slower check ends later and says nothing.
        checks->firstMayEnd.release();
        QTRY_VERIFY(checks->firstGone);
        QCOMPARE(model.dependencies(), QStringList{"check 2"});
    }
};

// Supplies main, which runs each private slot in order, once for each data row.
QTEST_MAIN(tst_AutomatedRun)
#include "tst_AutomatedRun.moc"
