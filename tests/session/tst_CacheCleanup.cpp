#include "engine/pipeline/Pipeline.h"
#include "engine/pipeline/RenderSteps.h"
#include "engine/pipeline/jobs/RenderCache.h"
#include "engine/pipeline/jobs/RenderJob.h"
#include "engine/pipeline/jobs/RenderJobLock.h"
#include "engine/process/ProcessRunner.h"
#include "fixture/FilmExport.h"
#include "fixture/StudioHome.h"
#include "model/ProjectStore.h"
#include "model/Removal.h"
#include "model/StudioError.h"
#include "model/settings/SoftwareSettingsStore.h"
#include "session/StudioModel.h"
#include "session/platform/LivePipeline.h"
#include "support/FileTree.h"
#include "support/MediaFixtures.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QUuid>

#include <atomic>
#include <memory>

using namespace kinoloom;
using namespace kinoloom::test;

namespace {

const QString aJobFolder = QStringLiteral("0A1B2C3D-0000-4000-8000-00000000000A");

// The user's own folder, which a link in the project may point to: files and a nested folder.
QString documents(const StudioHome &home)
{
    const QString folder = home.path(QStringLiteral("Documents"));
    writeFile(folder + QStringLiteral("/letter.txt"), "Dear …");
    writeFile(folder + QStringLiteral("/Photos/beach.jpg"), QByteArray(4096, 'j'));
    writeFile(folder + QStringLiteral("/Render/notes.txt"), "mine");
    // Named as a preparation names its own work.
    writeFile(folder + QStringLiteral("/gyro.mov"), "a stabilised holiday");
    // Folders named as the program names its job folders, without its lock file: another
    // program's, or a project folder's received from someone else. With files and without, and in
    // a "Jobs" of their own.
    writeFile(folder + QStringLiteral("/3F2504E0-4F89-41D3-9A0C-0305E82C3301/prepared.mkv"), "their clip");
    writeFile(folder + QStringLiteral("/3F2504E0-4F89-41D3-9A0C-0305E82C3301/motion.trf"), "their motion");
    QDir().mkpath(folder + QStringLiteral("/3F2504E0-4F89-41D3-9A0C-0305E82C3302"));
    writeFile(folder + QStringLiteral("/Jobs/3F2504E0-4F89-41D3-9A0C-0305E82C3303/gyro.mov"), "their movie");
    QDir().mkpath(folder + QStringLiteral("/Jobs/3F2504E0-4F89-41D3-9A0C-0305E82C3304"));
    return folder;
}

// A file of 2 GiB (sparse) among the cache's own, more than the budget that filmFolder sets.
QString overBudget(const QString &project)
{
    QFile filler(QDir(project).filePath(QStringLiteral("Cache/Render/Chunks/") + QString(64, QLatin1Char('f'))
                                        + QStringLiteral(".mkv")));
    if (QDir().mkpath(QFileInfo(filler).absolutePath()) && filler.open(QIODevice::WriteOnly))
        filler.resize(qint64(2) << 30);
    return filler.fileName();
}

// A project "Film" of one clip, its film going to "Out/Film.mp4".
QString filmFolder(const StudioHome &home, const QString &clip)
{
    const QString folder = home.createProject(QStringLiteral("Film"));
    StudioProject project = ProjectStore::open(folder);
    MediaAsset asset = MediaAsset::create(clip, QStringLiteral("clip.mp4"), 2, 320, 180, 30, true, false);
    asset.clipEnd = 1.0;
    project.assets = {asset};
    project.settings.finalOutputPath = home.path(QStringLiteral("Out/Film.mp4"));
    ProjectStore::save(project, folder);
    // A budget small enough that opening the project has something to evict.
    SoftwareSettings software;
    software.renderCacheGiB = 1;
    SoftwareSettingsStore::save(software, home.dataFolder());
    return folder;
}

// Plants a link at `path` to `target`, in place of whatever stood there.
bool plant(const QString &target, const QString &path)
{
    if (entryKind(path) != EntryKind::none)
        removeEntry(path);
    QDir().mkpath(QFileInfo(path).absolutePath());
    return QFile::link(target, path);
}

} // namespace

// Nothing outside the project is ever deleted: links planted wherever the program deletes (by a
// hostile project folder, or a user who moved a cache to a bigger disk) are never followed, and
// where the program takes a link for the place the user chose, only its own files there go.
class tst_CacheCleanup : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_sources;
    MediaFixtures m_media{m_sources.path()};

private Q_SLOTS:
    void initTestCase() { QVERIFY(!m_media.clip().isEmpty()); }

    void linkTargetsSurviveEveryCleanup_data()
    {
        QTest::addColumn<QString>("place"); // in the project folder; "../" leaves it
        QTest::addColumn<QString>("target"); // "folder", "file" or "nothing"
        // The cache's folders are where the user may keep them: the program adds its own there.
        QTest::addColumn<bool>("location");
        const QList<std::tuple<const char *, QString, bool>> places{
            {"render base", QStringLiteral(".KinoloomRender"), false},
            {"render base beside the output", QStringLiteral("../Out/.KinoloomRender"), false},
            {"entry of the render base", QStringLiteral(".KinoloomRender/x"), false},
            {"render job folder", QStringLiteral(".KinoloomRender/") + aJobFolder, false},
            {"in a render job folder", QStringLiteral(".KinoloomRender/JOB/segment-0.mkv"), false},
            {"Cache", QStringLiteral("Cache"), true},
            {"Cache/Render", QStringLiteral("Cache/Render"), true},
            {"Jobs", QStringLiteral("Cache/Render/Jobs"), true},
            {"entry of Jobs", QStringLiteral("Cache/Render/Jobs/x"), false},
            {"preparation job folder", QStringLiteral("Cache/Render/Jobs/") + aJobFolder, false},
            {"in a preparation job folder", QStringLiteral("Cache/Render/Jobs/JOB/prepared.mkv"), false},
            {"Segments", QStringLiteral("Cache/Render/Segments"), true},
            {"cache file", QStringLiteral("Cache/Render/Segments/") + QString(64, QLatin1Char('e')) + ".mkv", false},
            {"Preview", QStringLiteral("Cache/Preview"), true},
            {"preview copy", QStringLiteral("Cache/Preview/Kinoloom-Preview-") + aJobFolder + ".mp4", false},
            {"Temp", QStringLiteral("Cache/Temp"), true},
            {"in Temp", QStringLiteral("Cache/Temp/x"), false},
        };
        for (const auto &[name, place, location] : places) {
            for (const char *target : {"folder", "file", "nothing"})
                QTest::addRow("%s, a link to %s", name, target) << place << QString::fromLatin1(target) << location;
        }
    }
    void linkTargetsSurviveEveryCleanup()
    {
        QFETCH(QString, place);
        QFETCH(QString, target);
        QFETCH(bool, location);
        StudioHome home;
        const QString folder = filmFolder(home, m_media.clip());
        const QString others = documents(home);
        const QString pointed = target == QLatin1String("folder") ? others
            : target == QLatin1String("file")                     ? others + QStringLiteral("/letter.txt")
                                                                  : home.path(QStringLiteral("gone"));
        // A job folder that a render or a preparation left, its lock file naming whose it is, with
        // the link among its files.
        const QString job = QStringLiteral("/") + aJobFolder + QStringLiteral("/");
        const QString planted = QDir::cleanPath(QDir(folder).filePath(place.replace(QStringLiteral("/JOB/"), job)));
        if (place.contains(job)) {
            const QString made = QFileInfo(planted).absolutePath();
            QVERIFY(writeFile(made + QStringLiteral("/motion.trf"), "work"));
            const bool preparation = place.startsWith(QLatin1String("Cache/"));
            RenderJobLock::own(made,
                               renderJobOwner(preparation ? QStringLiteral("preparation") : QStringLiteral("film"),
                                              QDir(folder).absolutePath()));
        }
        QVERIFY(plant(pointed, planted));
        const QMap<QString, QString> before = fileTree(others);
        // More than the budget: opening the project evicts it (from behind a link too, where the
        // cache lives there).
        const QString filler = overBudget(folder);
        const auto unchanged = [&](const char *action) {
            const QStringList changes = treeChanges(before, fileTree(others), !location);
            QVERIFY2(changes.isEmpty(), qPrintable(QLatin1String(action) + QStringLiteral(": ") + changes.join(", ")));
        };
        {
            StudioEnvironment environment = home.environment();
            useLiveEngine(environment);
            StudioModel model(environment);
            model.activate(ProjectStore::open(folder), folder);
            model.process(false, true, false, false);
            QTRY_VERIFY_WITH_TIMEOUT(!model.busy(), renderTimeout);
            unchanged("opening, which evicts, and Prepare Clips");
            QVERIFY(!QFileInfo::exists(filler));
            model.clearCache();
            QTRY_VERIFY(!model.clearingCache());
            unchanged("Clear Cache");
            // What the Prepare Clips run left to start again.
            // Its run starts once the removal, off the main thread, is over, and may end before
            // a poll sees it busy.
            bool started = false;
            QObject::connect(&model, &StudioModel::jobChanged, &model, [&] { started = started || model.busy(); });
            model.restart();
            QTRY_VERIFY_WITH_TIMEOUT(started && !model.busy(), renderTimeout);
            unchanged("Start Again");
        }
        unchanged("closing the project");

        // A render that completes removes its job folder and what renders of its output left; a
        // render into a link is refused. Then the cache sheds everything it may.
        const StudioProject project = ProjectStore::open(folder);
        for (const RenderOutput output : {RenderOutput::film, RenderOutput::preview}) {
            const QString base = output == RenderOutput::film ? QStringLiteral("../Out/.KinoloomRender")
                                                              : QStringLiteral(".KinoloomRender");
            try {
                RenderJob render(RenderPlan::make(project, folder, output, QSize(320, 180)));
                render.complete();
                QVERIFY2(place != base, "a render into a link is refused");
            } catch (const StudioError &refusal) {
                QVERIFY2(place == base && refusal.message().contains(QStringLiteral("is a link to another place")),
                         qPrintable(refusal.message()));
            }
            unchanged("a completed render");
        }
        renderCache::trim(folder, 0, {});
        unchanged("eviction");
        Pipeline::clearCache(folder, project.settings.finalOutputPath);
        unchanged("Clear Cache once more");
        // The link itself is no entry of the program's, but inside a job folder the program made.
        QCOMPARE(entryKind(planted) == EntryKind::none, place.contains(job));
    }

    // Where the user keeps the cache, or one of its job folders, behind a link to a folder of
    // theirs that holds folders named as job folders are, without the program's lock file: an
    // export that prepares its clip (in a job folder of its own there) and is cut short as it
    // joins its film, its resume, which ends over the cache's budget and trims it, and Clear
    // Cache leave every one of them as it was.
    void anExportAndItsResumeLeaveWhatIsBehindALink_data()
    {
        QTest::addColumn<QString>("place");
        QTest::newRow("Cache/Render") << QStringLiteral("Cache/Render");
        QTest::newRow("Cache/Render/Jobs") << QStringLiteral("Cache/Render/Jobs");
        QTest::newRow("a preparation job folder") << QStringLiteral("Cache/Render/Jobs/") + aJobFolder;
    }
    void anExportAndItsResumeLeaveWhatIsBehindALink()
    {
        QFETCH(QString, place);
        StudioHome home;
        const QString folder = filmProject(home, m_media.clip(), 1, false, false);
        StudioProject project = ProjectStore::open(folder);
        project.settings.conversionLUT = m_media.lut(); // a preparation, in a job folder
        ProjectStore::save(project, folder);
        SoftwareSettings software = SoftwareSettingsStore::open(home.dataFolder());
        software.renderCacheGiB = 1;
        SoftwareSettingsStore::save(software, home.dataFolder());
        const QString others = documents(home);
        QVERIFY(plant(others, QDir(folder).filePath(place)));
        const QMap<QString, QString> before = fileTree(others);
        const auto unchanged = [&](const char *action) {
            // The program adds its own where the cache lives, but never into a job folder it did
            // not make; what was there stays.
            const QStringList changes = treeChanges(before, fileTree(others), place.endsWith(aJobFolder));
            QVERIFY2(changes.isEmpty(), qPrintable(QLatin1String(action) + QStringLiteral(": ") + changes.join(", ")));
        };

        StudioEnvironment environment = home.environment();
        // The first render is stopped as it joins its film: its chunks stay in its job folder.
        const auto stopped = std::make_shared<std::atomic<bool>>(false);
        environment.makePipeline = [live = LivePipeline::factory(), stopped](PipelineSetup setup) {
            setup.update = [update = setup.update, runner = setup.runner, stopped](const QString &stage,
                                                                                   std::optional<double> fraction) {
                if (stage.startsWith(QStringLiteral("Joining")) && !stopped->exchange(true))
                    runner->cancel();
                update(stage, fraction);
            };
            return live(std::move(setup));
        };
        StudioModel model(environment);
        model.activate(ProjectStore::open(folder), folder);
        model.process(false, false, false, false);
        QTRY_VERIFY_WITH_TIMEOUT(!model.busy(), renderTimeout);
        QVERIFY2(model.job().phase == JobPhase::cancelled, qPrintable(model.job().stage + model.job().log));
        QVERIFY(*stopped);
        unchanged("an export cut short");

        const QString filler = overBudget(folder);
        model.retry();
        QCOMPARE(model.job().stage, QStringLiteral("Rendering export"));
        QTRY_VERIFY_WITH_TIMEOUT(!model.busy(), renderTimeout);
        QVERIFY2(model.job().phase == JobPhase::completed, qPrintable(model.job().stage + model.job().log));
        QVERIFY(QFileInfo::exists(home.path(QStringLiteral("Out/Film.mp4"))));
        QVERIFY2(!QFileInfo::exists(filler), "the resumed export left the cache over its budget");
        unchanged("its resume, which trims the cache");

        model.clearCache();
        QVERIFY(!model.error());
        unchanged("Clear Cache");
        QCOMPARE(entryKind(QDir(folder).filePath(place)), EntryKind::link);
    }

    // The cache moved to a bigger disk and linked in its place, which also holds a folder "Render"
    // of the user's own; links planted in the render base and in the cache: an export that
    // prepares its clip, renders the film and cleans up after itself, then Clear Cache, leave the
    // user's files as they were. The cache lives behind the link.
    void anExportNeverReachesBehindALink()
    {
        StudioHome home;
        const QString folder = filmProject(home, m_media.clip(), 1, false, false);
        StudioProject project = ProjectStore::open(folder);
        project.settings.conversionLUT = m_media.lut();
        ProjectStore::save(project, folder);
        const QString others = documents(home);
        const QString disk = home.path(QStringLiteral("BigDisk/Cache"));
        QVERIFY(writeFile(disk + QStringLiteral("/Render/notes.txt"), "the user's"));
        QVERIFY(writeFile(disk + QStringLiteral("/Temp/keep.txt"), "the user's too"));
        QVERIFY(plant(disk, QDir(folder).filePath(QStringLiteral("Cache"))));
        QVERIFY(plant(others, QDir(folder).filePath(QStringLiteral(".KinoloomRender/x"))));
        QVERIFY(plant(others, disk + QStringLiteral("/Render/Jobs/x")));
        QVERIFY(plant(others + QStringLiteral("/letter.txt"),
                      disk + QStringLiteral("/Render/Segments/") + QString(64, QLatin1Char('e')) + ".mkv"));
        QVERIFY(plant(others + QStringLiteral("/letter.txt"),
                      disk + QStringLiteral("/Preview/Kinoloom-Preview-") + aJobFolder + QStringLiteral(".mp4")));
        const QMap<QString, QString> before = fileTree(others);
        const QMap<QString, QString> beforeOnDisk = fileTree(disk);
        {
            StudioEnvironment environment = home.environment();
            useLiveEngine(environment);
            StudioModel model(environment);
            model.activate(ProjectStore::open(folder), folder);
            model.process(false, false, false, false);
            QTRY_VERIFY_WITH_TIMEOUT(!model.busy(), renderTimeout);
            QVERIFY2(model.job().phase == JobPhase::completed, qPrintable(model.job().stage + model.job().log));
            QVERIFY(QDir(disk + QStringLiteral("/Render/Chunks")).entryList(QDir::Files).size() > 0);
            model.clearCache();
            QTRY_VERIFY(!model.clearingCache());
            QVERIFY(!model.error());
        }
        QCOMPARE(treeChanges(before, fileTree(others), true), QStringList());
        const QStringList onDisk = treeChanges(beforeOnDisk, fileTree(disk), false);
        QVERIFY2(onDisk.isEmpty(), qPrintable(onDisk.join(", ")));
        QVERIFY(QFileInfo::exists(home.path(QStringLiteral("Out/Film.mp4"))));
        QCOMPARE(entryKind(QDir(folder).filePath(QStringLiteral("Cache"))), EntryKind::link);
        // The cache's own files went where they lay.
        QCOMPARE(QDir(disk + QStringLiteral("/Render/Chunks")).entryList(QDir::Files), QStringList());
    }
};

QTEST_MAIN(tst_CacheCleanup)
#include "tst_CacheCleanup.moc"
