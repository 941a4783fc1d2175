/*
 * Tests Pipeline::prepare, which turns a project's assets into prepared clips. Without corrections
 * a clip keeps its own file. Otherwise a lossless FFV1/PCM Matroska movie or a PNG still is
 * written under Cache/Render/Prepared, named by the asset's preparation key, and reused on later
 * runs when it still validates. Reports records stages, overall fractions and completed assets
 * under a mutex. init deletes the Cache folder, so each test starts without cache or job folders.
 * Fake FFmpeg scripts and a fake Gyroflow, steered by environment variables, produce the failures
 * checked here.
 */
#include "engine/pipeline/Pipeline.h"
#include "engine/pipeline/jobs/RenderJobLock.h"
#include "engine/process/ProcessFailure.h"
#include "engine/process/ProcessRunner.h"
#include "model/CancellationError.h"
#include "model/Fingerprint.h"
#include "model/StudioError.h"
#include "model/StudioProject.h"
#include "support/FakeFFmpegOnPath.h"
#include "support/FakeTools.h"
#include "support/MediaFacts.h"
#include "support/MediaFixtures.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <mutex>

using namespace kinoloom;

namespace {

// Everything a preparation reported, recorded thread-safely.
struct Reports
{
    // Guards all three lists; every callback from makePipeline and recordCompleted takes it before
    // writing.
    std::mutex lock;
    QStringList stages;
    QList<double> overall;
    QList<MediaAsset> completed;
};

// Wires update and overallUpdate into the Reports and uses a fake Gyroflow. The update's fraction
// is ignored, and a stage is recorded only when it differs from the last one. The lambdas hold
// `reports` by reference, so it must outlive the pipeline.
Pipeline makePipeline(Reports &reports)
{
    Pipeline pipeline;
    pipeline.tools.gyroflow = test::fakeTool(QStringLiteral("gyroflow"));
    pipeline.runner = std::make_shared<ProcessRunner>();
    pipeline.update = [&reports](const QString &stage, std::optional<double>) {
        std::lock_guard guard(reports.lock);
        // Updates A, A, B, A are recorded as A, B, A.
        if (reports.stages.isEmpty() || reports.stages.last() != stage)
            reports.stages << stage;
    };
    pipeline.overallUpdate = [&reports](double fraction) {
        std::lock_guard guard(reports.lock);
        reports.overall << fraction;
    };
    return pipeline;
}

std::function<void(const MediaAsset &)> recordCompleted(Reports &reports)
{
    return [&reports](const MediaAsset &asset) {
        std::lock_guard guard(reports.lock);
        reports.completed << asset;
    };
}

// A still gets zero duration and frame rate; a movie gets the fixtures' values. Both take the
// fixtures' width and height.
MediaAsset asset(const QString &path, bool hasAudio, bool image)
{
    return MediaAsset::create(path, QFileInfo(path).fileName(), image ? 0 : test::MediaFixtures::duration,
                              test::MediaFixtures::width, test::MediaFixtures::height,
                              image ? 0 : test::MediaFixtures::fps, hasAudio, image);
}

// Equal neighbours pass; only a step back fails, and its index is named.
void verifyGrowsFromZeroToOne(const QList<double> &overall)
{
    QVERIFY(!overall.isEmpty());
    QCOMPARE(overall.first(), 0.0);
    QCOMPARE(overall.last(), 1.0);
    for (qsizetype i = 1; i < overall.size(); ++i)
        QVERIFY2(overall.at(i) >= overall.at(i - 1), qPrintable(QStringLiteral("step %1 goes back").arg(i)));
}

// Folder names only; when the Jobs folder does not exist, the list is empty.
QStringList jobFolders(const QString &root)
{
    return QDir(root + QStringLiteral("/Cache/Render/Jobs")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
}

} // namespace

class tst_PipelinePreparation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void withoutCorrectionsClipsKeepTheirOwnFiles();
    void correctionsMakeCachedLosslessIntermediates();
    void cacheEntriesAreCheckedAndTakenIn();
    void missingVidStabIsRefused();
    void gyroflowStabilisesMovies();
    void gyroflowWithoutAMovieFails();
    void aResultThatIsNoIntermediateFails();
    void aBrokenLUTIsNamedBeforeAnyPass_data();
    void aBrokenLUTIsNamedBeforeAnyPass();
    void aFailedPassLeavesNoPartialClip();
    void cancelledRunnerStopsAtTheFirstClip();
    void whatEndedPreparationsLeftIsRemoved();

private:
    std::unique_ptr<QTemporaryDir> m_temp;
    QString m_root;
    std::unique_ptr<test::MediaFixtures> m_media;
};

// Fixtures live under m_root/Media, beside the Cache folder that init clears. All four must have
// been made for the later tests to mean anything.
void tst_PipelinePreparation::initTestCase()
{
    m_temp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_temp->isValid());
    m_root = m_temp->path() + QLatin1Char('/') + test::awkwardName;
    QVERIFY(QDir().mkpath(m_root + QStringLiteral("/Media")));
    m_media = std::make_unique<test::MediaFixtures>(m_root + QStringLiteral("/Media"));
    QVERIFY(!m_media->clip().isEmpty() && !m_media->silentClip().isEmpty() && !m_media->still().isEmpty()
            && !m_media->lut().isEmpty());
}

void tst_PipelinePreparation::init()
{
    // removeRecursively also returns true when the folder is already absent, so this holds on the
    // first test too.
    QVERIFY(QDir(m_root + QStringLiteral("/Cache")).removeRecursively());
}

// Default settings ask for no corrections. Each included asset is marked ready as the original,
// its prepared path is its own path, and its key is the settings' fingerprint. The excluded asset
// comes back unchanged and is left out of the count ("1 of 2"). No Cache/Render folder is created.
void tst_PipelinePreparation::withoutCorrectionsClipsKeepTheirOwnFiles()
{
    StudioProject project;
    project.assets << asset(m_media->clip(), true, false) << asset(m_media->still(), false, true);
    MediaAsset excluded = asset(m_media->silentClip(), false, false);
    excluded.role = ClipRole::excluded;
    project.assets << excluded;

    // Any FFmpeg run would fail: none may happen.
    test::FakeFFmpegOnPath failing(m_temp->path(), "exit 3\n");
    Reports reports;
    const StudioProject result = makePipeline(reports).prepare(project, m_root, recordCompleted(reports));

    // Only the two included assets; the excluded one, last, is compared whole below.
    for (int i = 0; i < 2; ++i) {
        const MediaAsset &clip = result.assets.at(i);
        QCOMPARE(clip.preparation, QStringLiteral("Ready \u00B7 original"));
        QCOMPARE(clip.preparedPath, std::optional<QString>(clip.path));
        QCOMPARE(clip.preparationKey, std::optional<QString>(Fingerprint::preparation(clip, project.settings)));
    }
    QCOMPARE(result.assets.at(2), excluded);
    QCOMPARE(reports.completed.size(), 2);
    QCOMPARE(reports.stages,
             (QStringList{QStringLiteral("Using original clip 1 of 2"), QStringLiteral("Using original clip 2 of 2")}));
    QVERIFY(!QFileInfo::exists(m_root + QStringLiteral("/Cache/Render")));
    verifyGrowsFromZeroToOne(reports.overall);
}

// A LUT, vid.stab and lens correction make both assets prepared files named by their keys. Only
// the movie gets a motion analysis stage. Completion is reported movie first, and the job folder
// is gone after success. A second run on the returned project finds both in the cache, and the
// unchanged modification time shows nothing was rewritten.
void tst_PipelinePreparation::correctionsMakeCachedLosslessIntermediates()
{
    StudioProject project;
    project.settings.conversionLUT = m_media->lut();
    project.settings.vidstab = true;
    project.settings.fisheye = true;
    project.assets << asset(m_media->clip(), true, false) << asset(m_media->still(), false, true);

    Reports first;
    const StudioProject prepared = makePipeline(first).prepare(project, m_root, recordCompleted(first));

    const MediaAsset movie = prepared.assets.at(0);
    const MediaAsset still = prepared.assets.at(1);
    QCOMPARE(movie.preparation, QStringLiteral("Prepared"));
    QCOMPARE(still.preparation, QStringLiteral("Prepared"));
    const QString cache = m_root + QStringLiteral("/Cache/Render/Prepared/");
    QCOMPARE(movie.preparedPath, std::optional<QString>(cache + *movie.preparationKey + QStringLiteral(".mkv")));
    QCOMPARE(still.preparedPath, std::optional<QString>(cache + *still.preparationKey + QStringLiteral(".png")));
    const test::MediaFacts facts = test::inspectMedia(*movie.preparedPath);
    QCOMPARE(facts.videoCodec, QStringLiteral("ffv1"));
    QCOMPARE(facts.audioCodec, QStringLiteral("pcm_s24le"));
    QCOMPARE(facts.videoFrames, 60);
    QCOMPARE(facts.width, 274); // the lens correction crops to 86 % (even, for the source's chroma)
    QCOMPARE(test::inspectMedia(*still.preparedPath).videoCodec, QStringLiteral("png"));
    QVERIFY(first.stages.contains(QStringLiteral("Preparing 1 of 2 \u00B7 clip.mp4 \u00B7 motion analysis")));
    QVERIFY(first.stages.contains(QStringLiteral("Preparing 1 of 2 \u00B7 clip.mp4")));
    QVERIFY(!first.stages.contains(QStringLiteral("Preparing 2 of 2 \u00B7 still.png \u00B7 motion analysis")));
    QCOMPARE(first.completed, (QList<MediaAsset>{movie, still}));
    QCOMPARE(jobFolders(m_root), QStringList());
    verifyGrowsFromZeroToOne(first.overall);

    // Unchanged sources and settings: both found in the cache, nothing made again.
    const QDateTime made = QFileInfo(*movie.preparedPath).lastModified();
    Reports second;
    // No completion callback here; prepare works without one.
    StudioProject again = makePipeline(second).prepare(prepared, m_root);
    QCOMPARE(again.assets.at(0).preparation, QStringLiteral("Prepared \u00B7 cached"));
    QCOMPARE(again.assets.at(1).preparation, QStringLiteral("Prepared \u00B7 cached"));
    QCOMPARE(second.stages,
             (QStringList{QStringLiteral("Prepared 1 of 2 \u00B7 cached"),
                          QStringLiteral("Prepared 2 of 2 \u00B7 cached")}));
    QCOMPARE(QFileInfo(*movie.preparedPath).lastModified(), made);
    verifyGrowsFromZeroToOne(second.overall);
}

// Resizing the cached movie to 200 bytes damages it. prepare then deletes it and writes it again
// at the same path, with all its frames. After that the record is pointed at a copy outside the
// cache and the cache is cleared, and the copy is taken in at the key's path rather than remade.
void tst_PipelinePreparation::cacheEntriesAreCheckedAndTakenIn()
{
    StudioProject project;
    project.settings.fisheye = true;
    project.assets << asset(m_media->silentClip(), false, false);
    Reports reports;
    Pipeline pipeline = makePipeline(reports);
    StudioProject prepared = pipeline.prepare(project, m_root);
    const QString cached = *prepared.assets.at(0).preparedPath;

    // A damaged cache entry is deleted and made again.
    QFile damaged(cached);
    QVERIFY(damaged.open(QIODevice::ReadWrite));
    QVERIFY(damaged.resize(200));
    damaged.close();
    StudioProject result = pipeline.prepare(prepared, m_root);
    QCOMPARE(result.assets.at(0).preparation, QStringLiteral("Prepared"));
    QCOMPARE(result.assets.at(0).preparedPath, std::optional<QString>(cached));
    QCOMPARE(test::inspectMedia(cached).videoFrames, 60);

    // The project moved: its record points at the old place, the cache is gone. The file is
    // taken into the new cache instead of being made again.
    const QString elsewhere = m_temp->path() + QStringLiteral("/old place/prepared.mkv");
    QVERIFY(QDir().mkpath(QFileInfo(elsewhere).absolutePath()));
    QVERIFY(QFile::copy(cached, elsewhere));
    Pipeline::clearCache(m_root);
    prepared.assets[0].preparedPath = elsewhere;

    result = pipeline.prepare(prepared, m_root);
    const MediaAsset &clip = result.assets.at(0);
    QCOMPARE(clip.preparation, QStringLiteral("Prepared \u00B7 cached"));
    QCOMPARE(clip.preparedPath, std::optional<QString>(cached));
    QCOMPARE(QFileInfo(cached).size(), QFileInfo(elsewhere).size());
    // Only the finished entry lies in the cache: no temporary leftovers.
    QCOMPARE(QDir(QFileInfo(cached).absolutePath()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QFileInfo(cached).fileName()});
}

void tst_PipelinePreparation::missingVidStabIsRefused()
{
    const MediaAsset clip = asset(m_media->clip(), true, false);
    // The fake prints filter lines without vid.stab, so the capability check must refuse.
    test::FakeFFmpegOnPath withoutVidStab(m_temp->path(),
                                          "echo ' ... lut3d  V->V  Adjust colors using a 3D LUT.'\n"
                                          "echo ' ... zoompan V->V Apply Zoom & Pan effect.'\n");
    StudioProject project;
    project.settings.vidstab = true;
    // With zero clips as well: the refusal comes before any asset is looked at.
    for (int clips : {0, 1}) {
        if (clips == 1)
            project.assets << clip;
        Reports reports;
        try {
            makePipeline(reports).prepare(project, m_root);
            QFAIL("vid.stab was not refused");
        } catch (const StudioError &error) {
            QCOMPARE(error.message(),
                     QStringLiteral("This FFmpeg installation does not include vid.stab. Turn off motion "
                                    "stabilization or choose an FFmpeg build with vid.stab in Settings."));
        }
    }
}

void tst_PipelinePreparation::gyroflowStabilisesMovies()
{
    const QString record = m_temp->path() + QStringLiteral("/gyroflow-arguments.json");
    // The fake Gyroflow writes its working folder and arguments as JSON to the file named by this
    // variable.
    qputenv("FAKE_GYROFLOW_ARGUMENTS", QFile::encodeName(record));
    const QString preset = m_root + QStringLiteral("/steady.gyroflow");
    QVERIFY(test::writeFile(preset, "{}"));

    StudioProject project;
    project.settings.gyroflow = true;
    project.settings.gyroPreset = preset;
    project.settings.vidstab = true;
    project.assets << asset(m_media->clip(), true, false);
    Reports reports;
    const StudioProject result = makePipeline(reports).prepare(project, m_root);
    qunsetenv("FAKE_GYROFLOW_ARGUMENTS");

    const QJsonObject received = QJsonDocument::fromJson(test::readFile(record)).object();
    const QString job = received.value(QStringLiteral("directory")).toString();
    // The reported folder is compared with the canonical Jobs path, while output_path below is
    // built from m_root as given.
    QCOMPARE(QFileInfo(job).absolutePath(),
             QFileInfo(m_root + QStringLiteral("/Cache/Render/Jobs")).canonicalFilePath());
    const QJsonObject settings{
        {QStringLiteral("output_path"), m_root + QStringLiteral("/Cache/Render/Jobs/") + QFileInfo(job).fileName()},
        {QStringLiteral("output_filename"), QStringLiteral("gyro.mov")},
        {QStringLiteral("codec"), QStringLiteral("ProRes")},
        {QStringLiteral("codec_options"), QStringLiteral("4444")},
        {QStringLiteral("use_gpu"), false}};
    const QJsonArray arguments = received.value(QStringLiteral("arguments")).toArray();
    // Seven arguments in this order. The settings travel as one JSON string after `-p`, and the
    // preset and the source clip come last.
    QCOMPARE(arguments.size(), 7);
    QCOMPARE(arguments.at(0).toString(), QStringLiteral("--no-gpu-decoding"));
    QCOMPARE(arguments.at(1).toString(), QStringLiteral("-f"));
    QCOMPARE(arguments.at(2).toString(), QStringLiteral("-p"));
    QCOMPARE(QJsonDocument::fromJson(arguments.at(3).toString().toUtf8()).object(), settings);
    QCOMPARE(arguments.at(4).toString(), QStringLiteral("--preset"));
    QCOMPARE(arguments.at(5).toString(), preset);
    QCOMPARE(arguments.at(6).toString(), m_media->clip());

    QVERIFY(reports.stages.contains(QStringLiteral("Preparing 1 of 1 \u00B7 clip.mp4 \u00B7 Gyroflow")));
    // vid.stab still runs its motion analysis after Gyroflow has stabilised the movie.
    QVERIFY(reports.stages.contains(QStringLiteral("Preparing 1 of 1 \u00B7 clip.mp4 \u00B7 motion analysis")));
    QCOMPARE(result.assets.at(0).preparation, QStringLiteral("Prepared"));
    QCOMPARE(test::inspectMedia(*result.assets.at(0).preparedPath).videoCodec, QStringLiteral("ffv1"));
}

// qunsetenv is called on both branches, because QFAIL returns from the function and would skip a
// call placed after it. The job folder stays after the error.
void tst_PipelinePreparation::gyroflowWithoutAMovieFails()
{
    qputenv("FAKE_GYROFLOW_MODE", "no-movie");
    StudioProject project;
    project.settings.gyroflow = true;
    project.assets << asset(m_media->clip(), true, false);
    Reports reports;
    try {
        makePipeline(reports).prepare(project, m_root);
        qunsetenv("FAKE_GYROFLOW_MODE");
        QFAIL("a missing Gyroflow movie was not reported");
    } catch (const StudioError &error) {
        qunsetenv("FAKE_GYROFLOW_MODE");
        QCOMPARE(error.message(), QStringLiteral("Gyroflow returned without producing a movie."));
    }
    QCOMPARE(jobFolders(m_root).size(), 1); // kept for inspection
}

void tst_PipelinePreparation::aResultThatIsNoIntermediateFails()
{
    StudioProject project;
    project.settings.fisheye = true;
    project.assets << asset(m_media->clip(), true, false);
    // An FFmpeg that "succeeds" with a file that is no movie at all.
    test::FakeFFmpegOnPath garbage(m_temp->path(), "for last; do :; done\necho not a movie > \"$last\"\n");
    Reports reports;
    try {
        makePipeline(reports).prepare(project, m_root, recordCompleted(reports));
        QFAIL("an invalid result was accepted");
    } catch (const StudioError &error) {
        // The message names the clip by file name. Nothing is reported completed, the job folder
        // stays and no file reaches Prepared.
        QCOMPARE(error.message(), QStringLiteral("Prepared clip failed validation: clip.mp4"));
    }
    QVERIFY(reports.completed.isEmpty());
    QCOMPARE(jobFolders(m_root).size(), 1);
    QCOMPARE(QDir(m_root + QStringLiteral("/Cache/Render/Prepared")).entryList(QDir::Files), QStringList());
}

// Each row gives the LUT's file name, its content, and the problem text expected after the colon.
void tst_PipelinePreparation::aBrokenLUTIsNamedBeforeAnyPass_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("problem");
    QTest::newRow("not a LUT") << QStringLiteral("Log to Rec709.cube") << QByteArray("hello\n")
                               << QStringLiteral("it has no LUT_3D_SIZE line, so it holds no 3D LUT");
    QTest::newRow("empty") << QStringLiteral("empty.cube") << QByteArray() << QStringLiteral("the file is empty");
    QTest::newRow("cut short") << QStringLiteral("short.cube") << QByteArray("LUT_3D_SIZE 2\n0 0 0\n1 0 0\n")
                               << QStringLiteral("it ends after 2 of the 8 entries that LUT_3D_SIZE 2 calls for");
    QTest::newRow("a kind FFmpeg does not know")
        << QStringLiteral("look.txt") << QByteArray("LUT_3D_SIZE 2\n")
        << QStringLiteral("FFmpeg tells a LUT's format by its extension, and “.txt” is none of .cube, .3dl, .dat, "
                          ".m3d or .csp");
}

// The LUT is checked before Gyroflow's pass, so that stage never appears. One job folder exists,
// but it holds no prepared.mkv.
void tst_PipelinePreparation::aBrokenLUTIsNamedBeforeAnyPass()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, problem);
    const QString lut = m_root + QStringLiteral("/Looks/") + name;
    QVERIFY(test::writeFile(lut, content));
    StudioProject project;
    project.settings.conversionLUT = lut;
    project.settings.gyroflow = true;
    project.assets << asset(m_media->clip(), true, false);
    Reports reports;
    try {
        makePipeline(reports).prepare(project, m_root, recordCompleted(reports));
        QFAIL("a broken LUT was taken");
    } catch (const StudioError &error) {
        QCOMPARE(error.message(),
                 QStringLiteral("“%1” cannot be used as a LUT, so “clip.mp4” could not be prepared: %2.")
                     .arg(name, problem));
    }
    // Found before the stabiliser's long pass, and nothing half made is left.
    QVERIFY(!reports.stages.contains(QStringLiteral("Preparing 1 of 1 \u00B7 clip.mp4 \u00B7 Gyroflow")));
    const QStringList jobs = jobFolders(m_root);
    QCOMPARE(jobs.size(), 1);
    QVERIFY(!QFileInfo::exists(m_root + QStringLiteral("/Cache/Render/Jobs/") + jobs.first()
                               + QStringLiteral("/prepared.mkv")));
}

void tst_PipelinePreparation::aFailedPassLeavesNoPartialClip()
{
    StudioProject project;
    project.settings.fisheye = true;
    project.assets << asset(m_media->clip(), true, false) << asset(m_media->still(), false, true);
    // An FFmpeg that stops half way, as on a full disk.
    test::FakeFFmpegOnPath halfWay(m_temp->path(), "for last; do :; done\necho half > \"$last\"\nexit 1\n");
    // One asset per run, so the movie and the still each leave their own job folder.
    for (const MediaAsset &clip : std::as_const(project.assets)) {
        StudioProject one = project;
        one.assets = {clip};
        Reports reports;
        QVERIFY_THROWS_EXCEPTION(ProcessFailure, makePipeline(reports).prepare(one, m_root));
    }
    const QStringList jobs = jobFolders(m_root);
    QCOMPARE(jobs.size(), 2); // kept for inspection, without the partial files
    for (const QString &job : jobs) {
        // Only render.lock remains in each folder; the half-written output was removed.
        QCOMPARE(QDir(m_root + QStringLiteral("/Cache/Render/Jobs/") + job).entryList(QDir::Files),
                 QStringList{QStringLiteral("render.lock")});
    }
}

void tst_PipelinePreparation::cancelledRunnerStopsAtTheFirstClip()
{
    StudioProject project;
    project.assets << asset(m_media->clip(), true, false);
    Reports reports;
    Pipeline pipeline = makePipeline(reports);
    // Cancelling the runner before prepare makes the first clip throw CancellationError, with
    // nothing completed.
    pipeline.runner->cancel();
    QVERIFY_THROWS_EXCEPTION(CancellationError, pipeline.prepare(project, m_root, recordCompleted(reports)));
    QVERIFY(reports.completed.isEmpty());
}

// A preparation killed with its process leaves a half-written prepared clip in its job folder (or
// Gyroflow's whole movie): gigabytes that nothing will use. The next preparation removes them from
// every job folder that no running preparation holds, before it starts; the rest (a LUT's copy, a
// motion analysis) stays for inspection until a preparation has readied every clip, as the resume
// of an interrupted one does. A folder that a running preparation holds stays, and so does one
// without a lock file, which nothing proves a preparation's.
void tst_PipelinePreparation::whatEndedPreparationsLeftIsRemoved()
{
    const QString owner = QStringLiteral("preparation\n") + m_root;
    const QString killed = Pipeline::jobFolder(m_root);
    // Unlike `held` below, this lock is not kept, which is what makes the folder unheld.
    RenderJobLock::own(killed, owner); // its process is gone: nobody holds it
    QVERIFY(test::writeFile(killed + QStringLiteral("/prepared.mkv"), "half a clip"));
    QVERIFY(test::writeFile(killed + QStringLiteral("/motion.trf"), "the motion"));
    const QString older = Pipeline::jobFolder(m_root); // another program's, or a version's without locks
    QVERIFY(test::writeFile(older + QStringLiteral("/gyro.mov"), "a movie"));
    const QString running = Pipeline::jobFolder(m_root);
    // `held` lives to the end of the test, so this folder counts as held throughout.
    const RenderJobLock held = RenderJobLock::own(running, owner);
    QVERIFY(test::writeFile(running + QStringLiteral("/prepared.mkv"), "being written"));

    StudioProject project;
    project.settings.fisheye = true;
    project.assets << asset(m_media->clip(), true, false);
    Reports reports;
    {
        // The block ends the fake before the second prepare, which must succeed with real FFmpeg.
        // The failing run still cleans up first.
        test::FakeFFmpegOnPath failing(m_temp->path(), "exit 1\n");
        QVERIFY_THROWS_EXCEPTION(ProcessFailure, makePipeline(reports).prepare(project, m_root));
    }
    QVERIFY(!QFileInfo::exists(killed + QStringLiteral("/prepared.mkv")));
    QVERIFY(QFileInfo::exists(killed + QStringLiteral("/motion.trf")));
    QVERIFY(QFileInfo::exists(older + QStringLiteral("/gyro.mov")));
    QVERIFY(QFileInfo::exists(running + QStringLiteral("/prepared.mkv")));
    // Killed, older, running, and the job folder of the run that just failed.
    QCOMPARE(jobFolders(m_root).size(), 4); // the failed one's too

    // After every clip is ready, the unheld folders go entirely (the killed one and the failed
    // run's); the held one and the one without a lock stay.
    makePipeline(reports).prepare(project, m_root);
    QStringList left = jobFolders(m_root);
    left.sort();
    QStringList expected{QFileInfo(running).fileName(), QFileInfo(older).fileName()};
    expected.sort();
    QCOMPARE(left, expected);
    QVERIFY(QFileInfo::exists(running + QStringLiteral("/prepared.mkv")));
    QVERIFY(QFileInfo::exists(older + QStringLiteral("/gyro.mov")));
}

QTEST_GUILESS_MAIN(tst_PipelinePreparation)
#include "tst_PipelinePreparation.moc"
