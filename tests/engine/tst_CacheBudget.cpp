#include "engine/pipeline/Pipeline.h"
#include "engine/pipeline/jobs/RenderCache.h"
#include "engine/pipeline/jobs/RenderJobLock.h"
#include "engine/process/ProcessRunner.h"
#include "model/StudioProject.h"
#include "support/Explained.h"
#include "support/MediaFixtures.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>

using namespace kinoloom;

namespace {

// A cache file's name: a key of 64 hexadecimal digits.
QString keyed(char digit, const QString &extension = QStringLiteral("mkv"))
{
    return QString(64, QLatin1Char(digit)) + QLatin1Char('.') + extension;
}

bool sized(const QString &path, qint64 size)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.resize(size);
}

// The file was last used `secondsAgo` seconds ago, as eviction reads it.
void usedAgo(const QString &path, qint64 secondsAgo)
{
    const struct timespec times[2] = {{time_t(QDateTime::currentSecsSinceEpoch() - secondsAgo), 0}, {0, UTIME_OMIT}};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// The stages a render reports, each once as it begins.
struct Stages
{
    std::mutex lock;
    QStringList seen;

    Pipeline pipeline(qint64 budget)
    {
        Pipeline result{ToolPaths(), std::make_shared<ProcessRunner>()};
        result.cacheBudget = budget;
        result.update = [this](const QString &stage, std::optional<double>) {
            const std::lock_guard guard(lock);
            if (seen.isEmpty() || seen.last() != stage)
                seen.append(stage);
        };
        return result;
    }

    // The stages that made something rather than take it.
    QStringList made()
    {
        const std::lock_guard guard(lock);
        QStringList found;
        for (const QString &stage : std::as_const(seen)) {
            if (stage.startsWith(QStringLiteral("Rendering")) || stage.startsWith(QStringLiteral("Encoding"))
                || stage.startsWith(QStringLiteral("Mixing")))
                found.append(stage);
        }
        return found;
    }
};

} // namespace

// One budget for all that a project keeps to render faster: counted as the disk holds it, the
// least recently used files go first after each render, never the latest film's.
class tst_CacheBudget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyFileCountsOnceAtItsSize();
    void theLeastRecentlyUsedGoFirstAndWhatIsInUseStays();
    void reExportsStayWithinTheBudgetAndKeepTheFilm_data();
    void reExportsStayWithinTheBudgetAndKeepTheFilm();

private:
    QTemporaryDir m_media;
    QString m_clip;
};

void tst_CacheBudget::initTestCase()
{
    m_clip = test::MediaFixtures(m_media.path()).clip();
    QVERIFY(!m_clip.isEmpty());
}

// A segment hard-linked from a render job folder costs the disk its whole size, and a file with
// two names in the cache costs it once; a link to a file elsewhere, and the temporary folder, are
// nothing the cache keeps.
void tst_CacheBudget::everyFileCountsOnceAtItsSize()
{
    QTemporaryDir root;
    const QString cache = Pipeline::cacheRoot(root.path());
    const QString job = root.filePath(QStringLiteral(".KinoloomRender/JOB/segment-0.mkv"));
    QVERIFY(sized(job, 1000));
    QVERIFY(QDir().mkpath(cache + QStringLiteral("/Segments")));
    QVERIFY(::link(QFile::encodeName(job).constData(), QFile::encodeName(cache + "/Segments/" + keyed('a')).constData())
            == 0);
    QVERIFY(sized(cache + "/Chunks/" + keyed('b'), 200));
    QVERIFY(QDir().mkpath(cache + QStringLiteral("/Prepared")));
    QVERIFY(::link(QFile::encodeName(cache + "/Chunks/" + keyed('b')).constData(),
                   QFile::encodeName(cache + "/Prepared/" + keyed('b')).constData())
            == 0);
    QVERIFY(sized(cache + QStringLiteral("/Jobs/0A1B2C3D-0000-4000-8000-000000000000/motion.trf"), 30));
    QVERIFY(sized(root.filePath(QStringLiteral("Cache/Preview/Kinoloom-Preview-copy.mp4")), 4));
    QVERIFY(sized(root.filePath(QStringLiteral("elsewhere.mkv")), 1'000'000));
    QVERIFY(QFile::link(root.filePath(QStringLiteral("elsewhere.mkv")), cache + "/Segments/" + keyed('c')));
    QVERIFY(sized(root.filePath(QStringLiteral("Cache/Temp/work")), 1'000'000));

    QCOMPARE(renderCache::usedBytes(root.path()), qint64(1000 + 200 + 30 + 4));
}

// Interrupted preparations' folders go first, then the files used longest ago, until the cache is
// within its budget; what the caller keeps, what the latest renders took, what a running job
// holds and whatever the program did not make stay, however far over the budget.
void tst_CacheBudget::theLeastRecentlyUsedGoFirstAndWhatIsInUseStays()
{
    QTemporaryDir root;
    const QString cache = Pipeline::cacheRoot(root.path());
    const QString oldest = cache + "/Segments/" + keyed('1');
    const QString older = cache + "/Chunks/" + keyed('2');
    const QString recent = cache + "/Thumbnails/" + keyed('3', QStringLiteral("jpg"));
    const QString kept = cache + "/Prepared/" + keyed('4');
    const QString taken = cache + "/Sounds/" + keyed('5', QStringLiteral("mp4"));
    const QString notOurs = cache + QStringLiteral("/Segments/notes.mkv");
    for (const QString &file : {oldest, older, recent, kept, taken, notOurs})
        QVERIFY(sized(file, 1000));
    const QString leftover = cache + QStringLiteral("/Jobs/0A1B2C3D-0000-4000-8000-000000000001");
    QVERIFY(sized(leftover + QStringLiteral("/conversion.cube"), 500));
    RenderJobLock::own(leftover, QStringLiteral("preparation\n") + root.path());
    const QString running = cache + QStringLiteral("/Jobs/0A1B2C3D-0000-4000-8000-000000000002");
    QVERIFY(sized(running + QStringLiteral("/gyro.mov"), 500));
    const RenderJobLock held = RenderJobLock::own(running, QStringLiteral("preparation\n") + root.path());
    usedAgo(oldest, 3000);
    usedAgo(older, 2000);
    usedAgo(recent, 1000);
    for (const QString &file : {kept, taken, notOurs})
        usedAgo(file, 5000);
    renderCache::recordUses(root.path(), QStringLiteral("film"), {taken});
    const qint64 all = renderCache::usedBytes(root.path());

    // The leftover and the oldest file bring it within the budget.
    QCOMPARE(renderCache::trim(root.path(), all - 1200, {kept}),
             qint64(1000 + 500 + QFileInfo(leftover + QStringLiteral("/render.lock")).size()));
    QVERIFY(!QFileInfo::exists(leftover));
    QVERIFY(!QFileInfo::exists(oldest));
    QVERIFY(QFileInfo::exists(older));

    // Below what must stay: all the rest goes, and nothing else.
    renderCache::trim(root.path(), 0, {kept});
    for (const QString &gone : {older, recent})
        QVERIFY2(!QFileInfo::exists(gone), qPrintable(gone));
    for (const QString &stays : {kept, taken, notOurs, running + QStringLiteral("/gyro.mov")})
        QVERIFY2(QFileInfo::exists(stays), qPrintable(stays));
}

void tst_CacheBudget::reExportsStayWithinTheBudgetAndKeepTheFilm_data()
{
    QTest::addColumn<double>("films"); // the budget, in films' worth of cache
    QTest::newRow("a budget of one and a half films") << 1.5;
    QTest::newRow("a budget below one film") << 0.0;
}

// A frequent filmer re-exports after each change of the grade: the cache holds no more than its
// budget, or the latest film alone where that is more, and an export with nothing changed still
// takes every part of the film from it.
void tst_CacheBudget::reExportsStayWithinTheBudgetAndKeepTheFilm()
{
    QFETCH(double, films);
    QTemporaryDir root;
    StudioProject project;
    for (int i = 0; i < 3; ++i) {
        MediaAsset clip = MediaAsset::create(m_clip, QStringLiteral("clip-%1.mp4").arg(i), 2.0, 320, 180, 30, true,
                                             false);
        clip.clipStart = 0.2 * i;
        clip.clipEnd = 0.2 * i + 1.0;
        project.assets.append(clip);
    }
    project.settings.softwareEncoding = true;
    project.settings.title = QStringLiteral("Budget");
    project.settings.setGradeToAll(true);
    const auto render = [&](qint64 budget, Stages &stages) {
        return test::explained(
            [&] { return stages.pipeline(budget).render(project, root.path(), false, false, QSize(320, 180)); });
    };
    Stages first;
    render(renderCache::defaultBudget, first);
    const qint64 film = renderCache::usedBytes(root.path());
    QVERIFY(film > 0);
    const qint64 budget = qint64(film * films);

    for (int change = 1; change <= 4; ++change) {
        project.settings.contrast = 1.0 + 0.05 * change;
        Stages stages;
        render(budget, stages);
        const QStringList inUse = renderCache::recordedUses(root.path());
        QVERIFY(inUse.size() >= 3 + 1); // each clip's chunk, the sound, the thumbnails
        for (const QString &file : inUse)
            QVERIFY2(QFileInfo::exists(file), qPrintable(file));
        const qint64 used = renderCache::usedBytes(root.path());
        qInfo("after change %d: %lld bytes in the cache, the film %lld, the budget %lld", change, used, film, budget);
        QVERIFY2(used <= std::max(budget, film + film / 10),
                 qPrintable(QStringLiteral("%1 bytes after change %2, budget %3").arg(used).arg(change).arg(budget)));
    }

    Stages unchanged;
    render(budget, unchanged);
    QCOMPARE(unchanged.made(), QStringList());
}

QTEST_MAIN(tst_CacheBudget)
#include "tst_CacheBudget.moc"
