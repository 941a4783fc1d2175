#include "engine/pipeline/Pipeline.h"
#include "engine/pipeline/RenderSteps.h"
#include "engine/pipeline/jobs/RenderCache.h"
#include "engine/pipeline/jobs/RenderJob.h"
#include "fixture/FilmExport.h"
#include "fixture/StudioHome.h"
#include "model/ProjectStore.h"
#include "model/Removal.h"
#include "model/StudioError.h"
#include "model/settings/SoftwareSettingsStore.h"
#include "session/StudioModel.h"
#include "support/FileTree.h"
#include "support/MediaFixtures.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QUuid>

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
    return folder;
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
        // A job folder that a render or a preparation left, with the link among its files.
        const QString job = QStringLiteral("/") + aJobFolder + QStringLiteral("/");
        const QString planted = QDir::cleanPath(QDir(folder).filePath(place.replace(QStringLiteral("/JOB/"), job)));
        if (place.contains(job))
            QVERIFY(writeFile(QFileInfo(planted).absolutePath() + QStringLiteral("/motion.trf"), "work"));
        QVERIFY(plant(pointed, planted));
        const QMap<QString, QString> before = fileTree(others);
        // More than the budget: opening the project evicts it (from behind a link too, where the
        // cache lives there).
        QFile filler(QDir(folder).filePath(QStringLiteral("Cache/Render/Chunks/") + QString(64, QLatin1Char('f'))
                                           + QStringLiteral(".mkv")));
        if (QDir().mkpath(QFileInfo(filler).absolutePath()) && filler.open(QIODevice::WriteOnly))
            filler.resize(qint64(2) << 30);
        filler.close();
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
            QVERIFY(!QFileInfo::exists(filler.fileName()));
            model.clearCache();
            unchanged("Clear Cache");
            // What the Prepare Clips run left to start again.
            model.restart();
            QVERIFY(model.busy());
            QTRY_VERIFY_WITH_TIMEOUT(!model.busy(), renderTimeout);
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
