#include "engine/pipeline/Pipeline.h"
#include "engine/pipeline/jobs/RenderJobLock.h"
#include "engine/process/ProcessRunner.h"
#include "model/CancellationError.h"
#include "model/StudioError.h"
#include "model/StudioProject.h"
#include "support/MediaFixtures.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <mutex>

using namespace kinoloom;

namespace {

const QSize frame(320, 180);

// Stages a render reports, gathered from whatever thread reports them.
struct Stages
{
    std::mutex lock;
    QStringList seen;

    Pipeline pipeline(bool resume)
    {
        Pipeline result{ToolPaths(), std::make_shared<ProcessRunner>()};
        result.reuseInterruptedJobCache = resume;
        result.update = [this](const QString &stage, std::optional<double>) {
            const std::lock_guard guard(lock);
            if (seen.isEmpty() || seen.last() != stage)
                seen.append(stage);
        };
        return result;
    }

    // A render that is cancelled as the film is joined, once its segments and chunks are made.
    Pipeline stoppedAtTheJoin()
    {
        Pipeline result = pipeline(false);
        result.update = [runner = result.runner, update = result.update](const QString &stage,
                                                                         std::optional<double> fraction) {
            update(stage, fraction);
            if (stage.startsWith(QStringLiteral("Joining")))
                runner->cancel();
        };
        return result;
    }
};

QString renderFolder(const QString &base)
{
    return QDir(base).filePath(QStringLiteral(".KinoloomRender"));
}

QStringList jobFolders(const QString &base)
{
    return QDir(renderFolder(base)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
}

// A job folder under ".KinoloomRender" of `base` as a render of `owner` left it (its process gone,
// nobody holding it), or without a lock file when `owner` is empty; holds a segment.
QString leftover(const QString &base, const QString &owner)
{
    const QString folder = Pipeline::renderJobFolder(base);
    if (!owner.isEmpty())
        RenderJobLock::own(folder, owner);
    test::writeFile(Pipeline::jobSegmentFile(folder, 0), "a segment");
    return folder;
}

} // namespace

class tst_RenderJobFolders : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void aResumedRenderRemovesTheFolderItReused_data();
    void aResumedRenderRemovesTheFolderItReused();
    void aCompletedRenderRemovesTheLeftoversOfItsOutput();
    void clearCacheRemovesTheProjectsLeftoverRenderFolders();
    void aStoppedEncodeLeavesNoPartialMovie();
    void aRelativeProjectFolderRenders();

private:
    StudioProject oneClipFilm() const;

    QTemporaryDir m_media;
    QString m_clip;
    QString m_music;
};

void tst_RenderJobFolders::initTestCase()
{
    const test::MediaFixtures fixtures(m_media.path());
    m_clip = fixtures.clip();
    m_music = fixtures.audioOnly();
    QVERIFY(!m_clip.isEmpty() && !m_music.isEmpty());
}

StudioProject tst_RenderJobFolders::oneClipFilm() const
{
    StudioProject project;
    MediaAsset clip = MediaAsset::create(m_clip, QStringLiteral("clip.mp4"), 2, 320, 180, 30, true, false);
    clip.clipEnd = 1.0; // a segment over a million bytes, so that it counts for reuse
    project.assets = {clip};
    project.settings.softwareEncoding = true;
    project.settings.music = m_music;
    return project;
}

void tst_RenderJobFolders::aResumedRenderRemovesTheFolderItReused_data()
{
    QTest::addColumn<bool>("interruptedPreview");
    QTest::addColumn<bool>("heldElsewhere");
    QTest::addColumn<bool>("removed");
    QTest::newRow("the film's own leftovers") << false << false << true;
    QTest::newRow("still read by another render") << false << true << false;
    // The same segment serves a preview, whose resume may still want its folder.
    QTest::newRow("another output's leftovers") << true << false << false;
}

// A resumed render takes the segments an interrupted one committed. Once it is complete, the
// interrupted job folder (gigabytes of lossless video) has no further use.
void tst_RenderJobFolders::aResumedRenderRemovesTheFolderItReused()
{
    QFETCH(bool, interruptedPreview);
    QFETCH(bool, heldElsewhere);
    QFETCH(bool, removed);
    QTemporaryDir root;
    StudioProject project = oneClipFilm();

    Stages stopped;
    QVERIFY_THROWS_EXCEPTION(CancellationError,
                             stopped.stoppedAtTheJoin().render(project, root.path(), false, interruptedPreview, frame));
    const QStringList interrupted = jobFolders(root.path());
    QCOMPARE(interrupted.size(), 1);
    const QString folder = QDir(renderFolder(root.path())).filePath(interrupted.first());
    // A preview keeps its segment, which the film at the same size takes; a film, only its chunk.
    QCOMPARE(QFileInfo::exists(Pipeline::jobSegmentFile(folder, 0)), interruptedPreview);
    QVERIFY(QFileInfo::exists(Pipeline::jobChunkFile(folder, 0)));

    // Only the interrupted render still has what it made.
    QVERIFY(QDir(Pipeline::cacheRoot(root.path()) + QStringLiteral("/Segments")).removeRecursively());
    QVERIFY(QDir(Pipeline::cacheRoot(root.path()) + QStringLiteral("/Chunks")).removeRecursively());
    std::optional<RenderJobLock> other;
    if (heldElsewhere)
        other = RenderJobLock::share(folder);
    QCOMPARE(other.has_value(), heldElsewhere);

    Stages resumed;
    const ExportRecord record = resumed.pipeline(true).render(project, root.path(), false, false, frame);
    QVERIFY(QFileInfo::exists(record.path));
    // A preview's chunk is encoded otherwise than a film's: the film takes its segment.
    QCOMPARE(resumed.seen.first(), QStringLiteral("Reading clips"));
    QCOMPARE(resumed.seen.at(1),
             interruptedPreview
                 ? QStringLiteral("Reusing interrupted clip 1 \u00B7 clip.mp4")
                 : QStringLiteral("Reusing the interrupted render's encoding of clip 1 \u00B7 clip.mp4"));

    QCOMPARE(QFileInfo::exists(folder), !removed);
    // The render's own folder is gone either way; ".KinoloomRender" goes with the last one.
    QCOMPARE(jobFolders(root.path()), removed ? QStringList() : interrupted);
    QCOMPARE(QFileInfo::exists(renderFolder(root.path())), !removed);
}

// Interrupted renders whose segments all went to the cache (as every committed one does) leave
// folders that a resume takes nothing from: once a render of the same output completes, no
// resume can want them. Whatever another render holds, or belongs to another output or project,
// or cannot tell whose it is, stays.
void tst_RenderJobFolders::aCompletedRenderRemovesTheLeftoversOfItsOutput()
{
    QTemporaryDir root;
    QTemporaryDir outside;
    const QString film = QStringLiteral("film\n") + root.path();
    const QString interrupted = leftover(outside.path(), film);
    const QString alsoInterrupted = leftover(root.path(), film);
    const QString held = leftover(outside.path(), film);
    const std::optional<RenderJobLock> reading = RenderJobLock::share(held);
    QVERIFY(reading);
    const QString shortOne = leftover(root.path(), QStringLiteral("short\n") + root.path());
    const QString otherProject = leftover(outside.path(), QStringLiteral("film\n/elsewhere/Project"));
    const QString withoutLock = leftover(outside.path(), QString());

    StudioProject project = oneClipFilm();
    project.settings.finalOutputPath = outside.filePath(QStringLiteral("Film.mp4"));
    Stages stages;
    const ExportRecord record = stages.pipeline(false).render(project, root.path(), false, false, frame);
    QCOMPARE(record.path, *project.settings.finalOutputPath);

    QVERIFY(!QFileInfo::exists(interrupted));
    QVERIFY(!QFileInfo::exists(alsoInterrupted));
    for (const QString &kept : {held, shortOne, otherProject, withoutLock})
        QVERIFY2(QFileInfo::exists(Pipeline::jobSegmentFile(kept, 0)), qPrintable(kept));
    QCOMPARE(jobFolders(outside.path()).size(), 3);
    QCOMPARE(jobFolders(root.path()).size(), 1);
}

// "Delete Cache" removes the render job folders of the project that no render holds: in the
// project folder all that a render made, beside the output only the project's own. A folder whose
// lock file is missing or names nothing may be anyone's: it stays, even in the project folder
// (which may have come from someone else).
void tst_RenderJobFolders::clearCacheRemovesTheProjectsLeftoverRenderFolders()
{
    QTemporaryDir root;
    QTemporaryDir outside;
    const QString project = root.path();
    const QStringList removed{leftover(project, QStringLiteral("preview\n") + project),
                              leftover(project, QStringLiteral("film\n/elsewhere/Project")),
                              leftover(outside.path(), QStringLiteral("film\n") + project)};
    const QString held = leftover(project, QStringLiteral("film\n") + project);
    const std::optional<RenderJobLock> rendering = RenderJobLock::share(held);
    QVERIFY(rendering);
    const QString emptyLock = leftover(project, QString());
    QVERIFY(test::writeFile(QDir(emptyLock).filePath(QStringLiteral("render.lock")), QByteArray()));
    const QStringList kept{held, emptyLock, leftover(project, QString()),
                           leftover(outside.path(), QStringLiteral("film\n/elsewhere/Project")),
                           leftover(outside.path(), QString())};

    Pipeline::clearCache(project, outside.filePath(QStringLiteral("Film.mp4")));
    for (const QString &folder : removed)
        QVERIFY2(!QFileInfo::exists(folder), qPrintable(folder));
    for (const QString &folder : kept)
        QVERIFY2(QFileInfo::exists(Pipeline::jobSegmentFile(folder, 0)), qPrintable(folder));
}

// A final join that stops (a full disk, a cancel) leaves nothing that could be reused, and its
// partial movie would hold the space a retry needs; the chunks stay for the resume.
void tst_RenderJobFolders::aStoppedEncodeLeavesNoPartialMovie()
{
    QTemporaryDir root;
    QTemporaryDir outside;
    StudioProject project = oneClipFilm();
    project.settings.finalOutputPath = outside.filePath(QStringLiteral("Film.mp4"));

    Stages stages;
    Pipeline pipeline = stages.pipeline(false);
    const std::shared_ptr<ProcessRunner> runner = pipeline.runner;
    // Stopped once the join of the chunks has written a first part of the movie.
    pipeline.overallUpdate = [runner](double fraction) {
        if (fraction > 0.9 && fraction < 0.96)
            runner->cancel();
    };
    QVERIFY_THROWS_EXCEPTION(CancellationError, pipeline.render(project, root.path(), false, false, frame));
    QVERIFY(stages.seen.contains(QStringLiteral("Joining the clips and their sound")));

    const QStringList jobs = jobFolders(outside.path());
    QCOMPARE(jobs.size(), 1);
    const QDir job(QDir(renderFolder(outside.path())).filePath(jobs.first()));
    QVERIFY(job.exists(QStringLiteral("chunk-0.mkv")));
    QCOMPARE(job.entryList({QStringLiteral("*.mp4")}, QDir::Files), QStringList());
    QVERIFY(!QFileInfo::exists(*project.settings.finalOutputPath));
}

// A project folder (and a clip) given relative to the working folder: FFmpeg reads a concat
// list's relative paths against the list's own folder, and runs in the job folder.
void tst_RenderJobFolders::aRelativeProjectFolderRenders()
{
    QTemporaryDir temp;
    QVERIFY(QDir().mkpath(temp.filePath(QStringLiteral("Project"))));
    QVERIFY(QFile::copy(m_clip, temp.filePath(QStringLiteral("clip.mp4"))));
    const QString saved = QDir::currentPath();
    QVERIFY(QDir::setCurrent(temp.path()));
    const auto restore = qScopeGuard([&] { QDir::setCurrent(saved); });

    StudioProject project = oneClipFilm();
    project.assets.first().path = QStringLiteral("clip.mp4");
    Stages stages;
    const ExportRecord record = stages.pipeline(false).render(project, QStringLiteral("Project"), false, false, frame);
    QVERIFY(QFileInfo(record.path).isAbsolute());
    QVERIFY(record.path.startsWith(temp.filePath(QStringLiteral("Project/Exports/"))));
    QCOMPARE(record.duration, 1.0);
    QVERIFY(QFileInfo(record.path).size() > 0);
}

QTEST_MAIN(tst_RenderJobFolders)
#include "tst_RenderJobFolders.moc"
