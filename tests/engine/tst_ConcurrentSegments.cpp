#include "engine/pipeline/Pipeline.h"
#include "engine/pipeline/chunks/ChunkArguments.h"
#include "engine/pipeline/segments/RunSlots.h"
#include "engine/pipeline/segments/SegmentConcurrency.h"
#include "engine/pipeline/segments/SegmentReports.h"
#include "engine/process/ProcessRunner.h"
#include "model/CancellationError.h"
#include "model/StudioError.h"
#include "model/StudioProject.h"
#include "support/ChildProcesses.h"
#include "support/Explained.h"
#include "support/FakeFFmpegOnPath.h"
#include "support/MediaFacts.h"
#include "support/MediaFixtures.h"
#include "support/Numbers.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

using namespace kinoloom;
using test::gibibyte;
using namespace std::chrono_literals;

namespace {

// What a render reports, gathered from whatever thread reports it.
struct RenderReports
{
    std::mutex lock;
    QStringList stages; // each stage once, when it begins
    QStringList logged;
    QList<double> overall;

    Pipeline pipeline()
    {
        Pipeline result{ToolPaths(), std::make_shared<ProcessRunner>()};
        // Each segment in one run, so that a segment is one run of FFmpeg; pieces have tests of
        // their own.
        result.piecesAtOnce = 1;
        // Four processors on any machine, so that runs go side by side where the tests look for
        // them, on two cores as on thirty-two.
        result.processors = 4;
        result.update = [this](const QString &stage, std::optional<double>) {
            const std::lock_guard guard(lock);
            if (stages.isEmpty() || stages.last() != stage)
                stages.append(stage);
        };
        result.log = [this](const QString &line) {
            const std::lock_guard guard(lock);
            logged.append(line);
        };
        result.overallUpdate = [this](double fraction) {
            const std::lock_guard guard(lock);
            overall.append(fraction);
        };
        return result;
    }

    QStringList segmentStages()
    {
        const std::lock_guard guard(lock);
        QStringList found;
        for (const QString &stage : std::as_const(stages)) {
            if (stage.contains(QLatin1String(" clip ")))
                found.append(stage);
        }
        return found;
    }

    bool overallNeverGoesBack()
    {
        const std::lock_guard guard(lock);
        for (qsizetype i = 1; i < overall.size(); ++i) {
            if (overall[i] < overall[i - 1])
                return false;
        }
        return true;
    }
};

QString clipStage(const char *action, int number, const QString &name)
{
    return QStringLiteral("%1 clip %2 \u00B7 %3").arg(QLatin1String(action)).arg(number).arg(name);
}

// An ffmpeg in front of the real one: a segment run (the one that writes segment-<n>.partial.mkv)
// leaves "started-<n>" in `marks` and runs `atStart` with $n set before the real ffmpeg takes
// over the same process; so does the run of a piece k (segment-<n>.piece-<k>.partial.mkv), with
// $n set to "<n>p<k>", and the run that makes chunk c from its segments, with $n set to "c<c>".
// Every other run is the real ffmpeg at once.
QByteArray wrapper(const QString &marks, const QByteArray &atStart)
{
    const QString real = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    return "REAL='" + QFile::encodeName(real) + "'\nMARKS='" + QFile::encodeName(marks)
        + "'\n"
          "out=\n"
          "chunk=\n"
          "n=\n"
          "for a; do case \"$a\" in */segment-*.partial.mkv) out=\"$a\";;\n"
          "  */chunk-*.partial.mkv) chunk=\"$a\";; esac; done\n"
          "if [ -n \"$out\" ]; then\n"
          "  n=${out##*/segment-}; n=${n%.partial.mkv}; n=$(printf %s \"$n\" | sed 's/\\.piece-/p/')\n"
          "elif [ -n \"$chunk\" ]; then\n"
          "  n=${chunk##*/chunk-}; n=c${n%.partial.mkv}\n"
          "fi\n"
          "if [ -n \"$n\" ]; then\n"
          "  touch \"$MARKS/started-$n\"\n"
        + atStart
        + "\nfi\n"
          "exec \"$REAL\" \"$@\"\n";
}

// The wrapper on PATH with a folder for its marks, until `unwrap` or the end of its life.
class WrappedFFmpeg
{
public:
    explicit WrappedFFmpeg(const QByteArray &atStart)
        : m_marks(m_temp.filePath(QStringLiteral("marks")))
    {
        QDir().mkpath(m_marks);
        m_fake.emplace(m_temp.filePath(QStringLiteral("bin")), wrapper(m_marks, atStart));
    }
    void unwrap() { m_fake.reset(); }
    QString mark(const QString &name) const { return QDir(m_marks).filePath(name); }

private:
    QTemporaryDir m_temp;
    QString m_marks;
    std::optional<test::FakeFFmpegOnPath> m_fake;
};

// Waits (bounded, so that a render that never overlaps fails instead of hanging) until `count`
// segment runs have started.
QByteArray waitForStarted(int count)
{
    return "  i=0\n"
           "  while [ $(ls \"$MARKS\" | grep -c '^started-') -lt "
        + QByteArray::number(count) + " ] && [ $i -lt " + QByteArray::number(kinoloom::test::patience(600))
        + " ]; do sleep 0.1; i=$((i+1)); done\n";
}

// Segments `numbers` (blank-separated) read their input at a twentieth of its rate, so they are
// still running while the test acts, however slow a loaded machine makes the rest. Read in real
// time, a three-second still was sometimes done before the test looked.
QByteArray slowSegments(const QByteArray &numbers)
{
    return "  case ' " + numbers + " ' in *\" $n \"*) exec \"$REAL\" -readrate 0.05 \"$@\";; esac\n";
}

bool waitForFiles(const QStringList &paths, std::chrono::seconds limit = 120s)
{
    const auto deadline = std::chrono::steady_clock::now() + kinoloom::test::patience(limit);
    for (;;) {
        bool all = true;
        for (const QString &path : paths)
            all = all && QFileInfo::exists(path);
        if (all)
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QThread::msleep(20);
    }
}

// How many of this process's FFmpeg runs are held back by slowSegments: the sound's mix and the
// thumbnail candidates may run beside them.
int slowRuns()
{
    int slow = 0;
    for (const QString &command : test::ffmpegChildren(QCoreApplication::applicationPid()))
        slow += command.contains(QLatin1String(" -readrate ")) ? 1 : 0;
    return slow;
}

QString onlyJobFolder(const QString &root)
{
    const QDir base(QDir(root).filePath(QStringLiteral(".KinoloomRender")));
    const QStringList folders = base.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    return folders.size() == 1 ? base.filePath(folders.first()) : QString();
}

} // namespace

class tst_ConcurrentSegments : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void planFillsTheMachine_data();
    void planFillsTheMachine();
    void aLongSegmentGoesInPieces_data();
    void aLongSegmentGoesInPieces();
    void aPieceIsWorthItsRun_data();
    void aPieceIsWorthItsRun();
    void piecesTakeMoreThreadsWhileTheyLeaveProcessorsIdle_data();
    void piecesTakeMoreThreadsWhileTheyLeaveProcessorsIdle();
    void reportsPassInSegmentOrder();
    void reportsStopAtTheFailedSegment();
    void segmentsOfOneRenderOverlap();
    void aLoneSegmentToRenderHasTheMachineToItself();
    void theFilmIsTheSameWhicheverWayItRenders();
    void cancelStopsEverySegmentAndAResumeReusesTheCommittedOnes();
    void aResumeTakesEveryCommittedChunkAndNoDamagedOne_data();
    void aResumeTakesEveryCommittedChunkAndNoDamagedOne();
    void aFailingSegmentFailsTheRenderAndStopsTheOthers();
    void runSlotsHoldTheRunsAtTheirCount();
    void aWaitForARunSlotEndsWithTheCancellation();
    void aSegmentInPiecesIsTheSameAsInOneRun_data();
    void aSegmentInPiecesIsTheSameAsInOneRun();
    void cancelWhileAStillsPiecesRenderLeavesNothing();
    void aResumeTakesUpTheFinishedPiecesOfAnInterruptedSegment();

private:
    StudioProject stills(int count, double seconds) const;

    QTemporaryDir m_media;
    QString m_clip;
    QString m_still;
    QString m_lut;
};

void tst_ConcurrentSegments::initTestCase()
{
    const test::MediaFixtures fixtures(m_media.path());
    m_clip = fixtures.clip();
    m_still = fixtures.still();
    m_lut = fixtures.lut();
    QVERIFY(!m_clip.isEmpty() && !m_still.isEmpty() && !m_lut.isEmpty());
}

StudioProject tst_ConcurrentSegments::stills(int count, double seconds) const
{
    StudioProject project;
    for (int i = 0; i < count; ++i) {
        // A file of its own: the same file at the same length would be the same segment.
        const QString name = QStringLiteral("still-%1.png").arg(i + 1);
        const QString path = QDir(m_media.path()).filePath(name);
        if (!QFileInfo::exists(path))
            QFile::copy(m_still, path);
        MediaAsset still = MediaAsset::create(path, name, 0, 320, 180, 0, false, true);
        still.role = ClipRole::main;
        project.assets.append(still);
    }
    project.settings.stillDuration = seconds;
    project.settings.stillZoom = false;
    project.settings.softwareEncoding = true;
    project.settings.includeHooks = false;
    return project;
}

void tst_ConcurrentSegments::planFillsTheMachine_data()
{
    QTest::addColumn<int>("segments");
    QTest::addColumn<qint64>("runMemory");
    QTest::addColumn<int>("processors");
    QTest::addColumn<qint64>("memory");
    QTest::addColumn<int>("atMost");
    QTest::addColumn<int>("atOnce");
    QTest::addColumn<int>("threads");
    QTest::addColumn<int>("pieces");
    QTest::addColumn<int>("runs");
    QTest::addColumn<int>("piecesAsked");
    // What a run of an HD and of a 4K segment may hold.
    const qint64 hd = gibibyte;
    const qint64 uhd = 4 * gibibyte;
    QTest::newRow("a lone segment in pieces that share the machine")
        << 1 << hd << 8 << 16 * gibibyte << 0 << 1 << 2 << 4 << 8 << 0;
    QTest::newRow("eight segments, eight processors") << 8 << hd << 8 << 16 * gibibyte << 0 << 8 << 1 << 1 << 8 << 0;
    QTest::newRow("three segments share eight processors in pieces")
        << 3 << hd << 8 << 16 * gibibyte << 0 << 3 << 1 << 4 << 8 << 0;
    QTest::newRow("more segments than processors") << 12 << hd << 2 << 16 * gibibyte << 0 << 2 << 1 << 1 << 2 << 0;
    QTest::newRow("4K segments within the memory") << 8 << uhd << 8 << 16 * gibibyte << 0 << 4 << 2 << 1 << 4 << 0;
    QTest::newRow("a lone 4K segment's pieces within the memory")
        << 1 << uhd << 8 << 16 * gibibyte << 0 << 1 << 2 << 4 << 4 << 0;
    QTest::newRow("four 4K segments in pieces fill the runs the memory allows")
        << 4 << uhd << 8 << 24 * gibibyte << 0 << 4 << 2 << 4 << 6 << 0;
    QTest::newRow("eight segments on twelve processors in pieces")
        << 8 << hd << 12 << 64 * gibibyte << 0 << 8 << 1 << 4 << 12 << 0;
    QTest::newRow("too little memory for two") << 8 << uhd << 8 << 2 * gibibyte << 0 << 1 << 0 << 1 << 1 << 0;
    QTest::newRow("unknown memory") << 8 << uhd << 8 << qint64(0) << 0 << 8 << 1 << 1 << 8 << 0;
    QTest::newRow("one at a time asked for") << 8 << hd << 8 << 16 * gibibyte << 1 << 1 << 0 << 1 << 1 << 0;
    QTest::newRow("two at a time asked for, in pieces") << 8 << hd << 8 << 16 * gibibyte << 2 << 2 << 1 << 4 << 8 << 0;
    QTest::newRow("one piece asked for keeps FFmpeg's threads")
        << 1 << hd << 8 << 16 * gibibyte << 0 << 1 << 0 << 1 << 8 << 1;
    QTest::newRow("two pieces asked for") << 2 << hd << 8 << 16 * gibibyte << 0 << 2 << 2 << 2 << 8 << 2;
    QTest::newRow("no processor count") << 8 << hd << 0 << 16 * gibibyte << 0 << 1 << 0 << 1 << 1 << 0;
}

void tst_ConcurrentSegments::planFillsTheMachine()
{
    QFETCH(int, segments);
    QFETCH(qint64, runMemory);
    QFETCH(int, processors);
    QFETCH(qint64, memory);
    QFETCH(int, atMost);
    QFETCH(int, atOnce);
    QFETCH(int, threads);
    QFETCH(int, pieces);
    QFETCH(int, runs);
    QFETCH(int, piecesAsked);
    const SegmentConcurrency plan = SegmentConcurrency::plan(segments, runMemory, processors, memory, atMost,
                                                             piecesAsked);
    QCOMPARE(plan.segmentsAtOnce, atOnce);
    QCOMPARE(plan.threadsPerRun, threads);
    QCOMPARE(plan.pieces, pieces);
    QCOMPARE(plan.runsAtOnce, runs);
    const SegmentConcurrency here = SegmentConcurrency::forMachine(segments, runMemory, atMost, piecesAsked);
    QVERIFY(here.segmentsAtOnce >= 1 && here.segmentsAtOnce <= std::max(segments, 1));
    QVERIFY(here.segmentsAtOnce <= here.runsAtOnce);
    QVERIFY(here.pieces >= 1 && here.pieces <= 4);
}

void tst_ConcurrentSegments::aLongSegmentGoesInPieces_data()
{
    QTest::addColumn<QList<double>>("lengths");
    QTest::addColumn<int>("runs");
    QTest::addColumn<int>("pieces");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("clips of one length stay whole") << QList<double>(8, 4.0) << 8 << 1 << QList<int>(8, 1);
    // Seven minutes among seven clips of 4 s: alone on one thread for minutes, in eight pieces
    // it shares the machine.
    QTest::newRow("a long clip among short ones goes in pieces")
        << QList<double>{4, 4, 4, 4, 4, 4, 4, 420} << 8 << 1 << QList<int>{1, 1, 1, 1, 1, 1, 1, 8};
    QTest::newRow("no more pieces than runs") << QList<double>{1, 1, 600} << 4 << 1 << QList<int>{1, 1, 4};
    QTest::newRow("up to twice its share a clip stays whole")
        << QList<double>{4, 4, 4, 8} << 4 << 1 << QList<int>{1, 1, 1, 1};
    QTest::newRow("a lone segment keeps the plan's pieces") << QList<double>{4} << 8 << 4 << QList<int>{4};
    QTest::newRow("one run at a time, no pieces") << QList<double>{4, 400} << 1 << 1 << QList<int>{1, 1};
}

void tst_ConcurrentSegments::aLongSegmentGoesInPieces()
{
    QFETCH(QList<double>, lengths);
    QFETCH(int, runs);
    QFETCH(int, pieces);
    QTEST(SegmentConcurrency::piecesFor(lengths, runs, pieces), "expected");
}

void tst_ConcurrentSegments::aPieceIsWorthItsRun_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<int>("expected");
    QTest::newRow("two seconds of a small picture stay whole") << 2.0 << QSize(320, 180) << 1;
    QTest::newRow("two seconds of 720p stay whole") << 2.0 << QSize(1280, 720) << 1;
    QTest::newRow("half a second of HD is one piece") << 0.5 << QSize(1920, 1080) << 1;
    QTest::newRow("four seconds of HD are worth eight") << 4.0 << QSize(1920, 1080) << 8;
    QTest::newRow("a second of UHD is worth eight") << 1.0 << QSize(3840, 2160) << 8;
    QTest::newRow("nothing to make is one run") << 0.0 << QSize(1920, 1080) << 1;
}

void tst_ConcurrentSegments::aPieceIsWorthItsRun()
{
    QFETCH(double, seconds);
    QFETCH(QSize, frame);
    QTEST(SegmentConcurrency::piecesWorth(seconds, 30, frame), "expected");
}

void tst_ConcurrentSegments::piecesTakeMoreThreadsWhileTheyLeaveProcessorsIdle_data()
{
    QTest::addColumn<int>("processors");
    QTest::addColumn<int>("running");
    QTest::addColumn<int>("pieceThreads");
    QTest::addColumn<int>("runThreads");
    QTest::newRow("one segment's four pieces on eight") << 8 << 4 << 3 << 2;
    QTest::newRow("two pieces on eight") << 8 << 2 << 6 << 4;
    QTest::newRow("five runs on eight") << 8 << 5 << 3 << 2;
    QTest::newRow("as many runs as processors") << 8 << 8 << 1 << 1;
    QTest::newRow("more runs than processors") << 4 << 6 << 1 << 1;
    QTest::newRow("two pieces on two") << 2 << 2 << 1 << 1;
    QTest::newRow("two pieces on three") << 3 << 2 << 2 << 2;
    QTest::newRow("a lone run keeps FFmpeg's choice") << 8 << 1 << 0 << 0;
}

void tst_ConcurrentSegments::piecesTakeMoreThreadsWhileTheyLeaveProcessorsIdle()
{
    QFETCH(int, processors);
    QFETCH(int, running);
    QTEST(SegmentConcurrency::threadsForPieces(processors, running), "pieceThreads");
    QTEST(SegmentConcurrency::threadsFor(processors, running), "runThreads");
}

void tst_ConcurrentSegments::reportsPassInSegmentOrder()
{
    QStringList seen;
    QList<double> overall;
    SegmentReports reports(
        [&](const QString &stage, std::optional<double> fraction) {
            seen << stage + (fraction ? QStringLiteral(" @") + QString::number(*fraction) : QString());
        },
        [&](const QString &line) { seen << QStringLiteral("log ") + line; }, [&](double f) { overall << f; },
        ProgressBand{0.0, 0.8}, {1.0, 2.0, 1.0}, 4.0);

    // The third segment finishes first and the second runs, while the first still works.
    reports.update(2)(QStringLiteral("three"), std::nullopt);
    reports.progress(2)(1.0);
    reports.update(2)(QStringLiteral("three"), 1.0);
    reports.finished(2);
    reports.update(1)(QStringLiteral("two"), std::nullopt);
    reports.log(1)(QStringLiteral("from two"));
    reports.update(1)(QStringLiteral("two"), 0.25);
    reports.update(1)(QStringLiteral("two"), 0.5);
    reports.progress(1)(0.5);
    reports.update(0)(QStringLiteral("one"), std::nullopt);
    reports.log(0)(QStringLiteral("from one"));
    reports.progress(0)(0.5);
    QCOMPARE(seen, (QStringList{QStringLiteral("one"), QStringLiteral("log from one")}));

    // FFmpeg may report an earlier position again: the overall fraction stays where it was.
    reports.progress(1)(0.25);
    reports.progress(1)(std::nan(""));
    reports.finished(0);
    QCOMPARE(seen,
             (QStringList{QStringLiteral("one"), QStringLiteral("log from one"), QStringLiteral("two"),
                          QStringLiteral("log from two"), QStringLiteral("two @0.5")}));
    reports.update(1)(QStringLiteral("two"), 1.0);
    reports.progress(1)(1.0);
    reports.finished(1);
    QCOMPARE(seen.mid(5), (QStringList{QStringLiteral("two @1"), QStringLiteral("three"), QStringLiteral("three @1")}));

    // All of the third (1 s of 4 s), half of the second (1 s more), half of the first, the rest
    // of the second: each share of 0.8 by length, the repeated positions left out.
    const QList<double> expected{0.2, 0.4, 0.5, 0.7};
    QCOMPARE(overall.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        QVERIFY2(qAbs(overall[i] - expected[i]) < 1e-12, qPrintable(QString::number(overall[i])));
}

void tst_ConcurrentSegments::reportsStopAtTheFailedSegment()
{
    QStringList seen;
    SegmentReports reports([&](const QString &stage, std::optional<double>) { seen << stage; },
                           [&](const QString &line) { seen << line; }, [](double) {}, ProgressBand{0.0, 0.7},
                           {1.0, 1.0, 1.0, 1.0}, 4.0);
    reports.update(0)(QStringLiteral("one"), std::nullopt);
    reports.update(1)(QStringLiteral("two"), std::nullopt);
    reports.update(2)(QStringLiteral("three"), std::nullopt);
    reports.log(2)(QStringLiteral("three failed"));
    reports.update(3)(QStringLiteral("four"), std::nullopt);
    // The third failed; the others were stopped.
    reports.stoppedAt(2);
    reports.update(3)(QStringLiteral("four again"), std::nullopt);
    QCOMPARE(seen,
             (QStringList{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three"),
                          QStringLiteral("three failed")}));
}

void tst_ConcurrentSegments::segmentsOfOneRenderOverlap()
{
    QTemporaryDir root;
    StudioProject project = stills(1, 1.0);
    MediaAsset clip = MediaAsset::create(m_clip, QStringLiteral("clip.mp4"), 2.0, 320, 180, 30, true, false);
    clip.role = ClipRole::main;
    clip.clipStart = 0;
    clip.clipEnd = 1.0;
    project.assets.append(clip);

    // Each segment run waits for the other to start; it notes how many had started when it
    // went on.
    WrappedFFmpeg ffmpeg(waitForStarted(2) + "  ls \"$MARKS\" | grep -c '^started-' > \"$MARKS/seen-$n\"\n");
    RenderReports reports;
    const ExportRecord record = test::explained(
        [&] { return reports.pipeline().render(project, root.path(), false, false, QSize(320, 180)); });
    ffmpeg.unwrap();
    for (int n = 0; n < 2; ++n) {
        QFile seen(ffmpeg.mark(QStringLiteral("seen-%1").arg(n)));
        QVERIFY(seen.open(QIODevice::ReadOnly));
        QCOMPARE(seen.readAll().trimmed(), QByteArray("2"));
    }
    QVERIFY(QFileInfo::exists(record.path));
    // Stages name the segments in order, and the overall fraction never goes back.
    QCOMPARE(reports.segmentStages(),
             (QStringList{clipStage("Rendering", 1, QStringLiteral("still-1.png")),
                          clipStage("Rendering", 2, QStringLiteral("clip.mp4"))}));
    QVERIFY(reports.overallNeverGoesBack());
    QCOMPARE(reports.overall.last(), 1.0);
}

// Once the others are taken from the cache, the one segment that renders again after a change
// has the machine to itself: its FFmpeg run keeps FFmpeg's own choice of threads, instead of the
// share it would have among all the film's segments.
void tst_ConcurrentSegments::aLoneSegmentToRenderHasTheMachineToItself()
{
    QTemporaryDir root;
    StudioProject project = stills(3, 1.0);
    RenderReports cold;
    test::explained([&] { return cold.pipeline().render(project, root.path(), false, false, QSize(320, 180)); });

    ClipGrade brighter;
    brighter.brightness = 0.1;
    project.assets[1].grade = brighter;
    WrappedFFmpeg ffmpeg("  printf '%s\\n' \"$@\" > \"$MARKS/arguments-$n\"\n");
    RenderReports again;
    test::explained([&] { return again.pipeline().render(project, root.path(), false, false, QSize(320, 180)); });
    ffmpeg.unwrap();

    QVERIFY(!QFileInfo::exists(ffmpeg.mark(QStringLiteral("started-0"))));
    QVERIFY(!QFileInfo::exists(ffmpeg.mark(QStringLiteral("started-2"))));
    QFile file(ffmpeg.mark(QStringLiteral("arguments-1")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList arguments = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // The run's own threads; its chunk (the output that maps the chunk's picture, or that picture
    // passed on where the run takes thumbnail candidates from it) is encoded on the threads every
    // chunk is.
    qsizetype chunk = -1;
    for (qsizetype i = 1; i < arguments.size() && chunk < 0; ++i) {
        if (arguments.at(i - 1) == QStringLiteral("-map")
            && (arguments.at(i) == QStringLiteral("[v]") || arguments.at(i) == QStringLiteral("[filmForThumbnails]")))
            chunk = i;
    }
    QVERIFY(chunk > 0);
    for (const QString &option : {QStringLiteral("-threads"), QStringLiteral("-filter_threads")}) {
        for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
            if (arguments.at(i) == option) {
                QCOMPARE(arguments.at(i + 1),
                         i < chunk ? QStringLiteral("0") : QString::number(ChunkArguments::encoderThreads));
            }
        }
    }
    QVERIFY(arguments.contains(QStringLiteral("-threads")));
}

void tst_ConcurrentSegments::theFilmIsTheSameWhicheverWayItRenders()
{
    StudioProject project = stills(1, 1.0);
    for (int i = 0; i < 2; ++i) {
        MediaAsset clip = MediaAsset::create(m_clip, QStringLiteral("clip-%1.mp4").arg(i), 2.0, 320, 180, 30, true,
                                             false);
        clip.role = i == 1 ? ClipRole::hook : ClipRole::main;
        clip.clipStart = 0.1 * i;
        clip.clipEnd = 1.0 + 0.1 * i;
        project.assets.append(clip);
    }
    project.settings.includeHooks = true;
    project.settings.stillZoom = true;
    project.settings.stylishLUT = m_lut;
    project.settings.lutStrength = 40;
    project.settings.contrast = 1.1;
    project.settings.setGradeToAll(true);
    project.settings.title = QStringLiteral("Same");
    project.settings.music = test::MediaFixtures(m_media.path()).audioOnly();
    // Encoded: each chunk's encoder runs on the same threads however many run at once, so its
    // pictures are the same.
    project.settings.softwareEncoding = true;

    QTemporaryDir oneByOne;
    QTemporaryDir together;
    RenderReports first;
    Pipeline sequential = first.pipeline();
    sequential.segmentsAtOnce = 1;
    const ExportRecord before = test::explained(
        [&] { return sequential.render(project, oneByOne.path(), false, false, QSize(320, 180)); });
    RenderReports second;
    const ExportRecord after = test::explained(
        [&] { return second.pipeline().render(project, together.path(), false, false, QSize(320, 180)); });

    // The still's segment: the hook and the clip it dissolves into are read straight from their
    // sources by the opening's run.
    QCOMPARE(first.segmentStages(), second.segmentStages());
    QCOMPARE(second.segmentStages().size(), 1);
    const QByteArray hashes = test::decodedHashes(before.path);
    QVERIFY(hashes.count('\n') > 30);
    QCOMPARE(test::decodedHashes(after.path), hashes);
    QCOMPARE(after.duration, before.duration);
}

void tst_ConcurrentSegments::cancelStopsEverySegmentAndAResumeReusesTheCommittedOnes()
{
    QTemporaryDir root;
    // Three seconds: a segment is reused only from a million bytes on.
    const StudioProject project = stills(3, 3.0);

    RenderReports interrupted;
    Pipeline pipeline = interrupted.pipeline();
    {
        // The first segment renders at once; the second and third are still running when the
        // render is cancelled.
        WrappedFFmpeg ffmpeg(slowSegments("1 2"));
        auto running = std::async(std::launch::async,
                                  [&] { return pipeline.render(project, root.path(), false, false, QSize(320, 180)); });
        const auto job = [&] { return onlyJobFolder(root.path()); };
        QVERIFY(waitForFiles({ffmpeg.mark(QStringLiteral("started-1")), ffmpeg.mark(QStringLiteral("started-2"))}));
        QVERIFY(!job().isEmpty());
        QVERIFY(waitForFiles({Pipeline::jobSegmentKeyFile(job(), 0)}));
        QTRY_COMPARE_WITH_TIMEOUT(slowRuns(), 2, 60000);
        pipeline.runner->cancel();
        QVERIFY(running.wait_for(kinoloom::test::patience(60s)) == std::future_status::ready);
        QVERIFY_THROWS_EXCEPTION(CancellationError, running.get());
    }
    QVERIFY(test::ffmpegChildren(QCoreApplication::applicationPid()).isEmpty());
    const QString job = onlyJobFolder(root.path());
    QVERIFY(QFileInfo::exists(Pipeline::jobSegmentFile(job, 0)));
    for (int n = 1; n < 3; ++n) {
        QVERIFY(!QFileInfo::exists(Pipeline::jobSegmentFile(job, n)));
        QVERIFY(!QFileInfo::exists(Pipeline::jobSegmentKeyFile(job, n)));
        QVERIFY(!QFileInfo::exists(Pipeline::jobSegmentPartialFile(job, n)));
        QVERIFY(!QFileInfo::exists(Pipeline::jobChunkFile(job, n)));
        QVERIFY(!QFileInfo::exists(Pipeline::jobChunkKeyFile(job, n)));
        QVERIFY(!QFileInfo::exists(Pipeline::jobChunkPartialFile(job, n)));
    }

    // Without the cache, only the interrupted render's folder holds the first segment and its chunk.
    QVERIFY(QDir(Pipeline::cacheRoot(root.path()) + QStringLiteral("/Segments")).removeRecursively());
    QVERIFY(QDir(Pipeline::cacheRoot(root.path()) + QStringLiteral("/Chunks")).removeRecursively());
    QVERIFY(QFileInfo::exists(Pipeline::jobChunkFile(job, 0)));
    RenderReports resumed;
    Pipeline again = resumed.pipeline();
    again.reuseInterruptedJobCache = true;
    const ExportRecord record = test::explained(
        [&] { return again.render(project, root.path(), false, false, QSize(320, 180)); });
    QVERIFY(QFileInfo::exists(record.path));
    // Its chunk is whole, and all that the film needs of the clip.
    QCOMPARE(resumed.segmentStages(),
             (QStringList{QStringLiteral("Reusing the interrupted render's encoding of clip 1 \u00B7 still-1.png"),
                          clipStage("Rendering", 2, QStringLiteral("still-2.png")),
                          clipStage("Rendering", 3, QStringLiteral("still-3.png"))}));
    QVERIFY(!QFileInfo::exists(job)); // the folder it took from goes with the completed render
}

void tst_ConcurrentSegments::aResumeTakesEveryCommittedChunkAndNoDamagedOne_data()
{
    QTest::addColumn<bool>("damaged");
    QTest::newRow("a committed chunk is taken") << false;
    QTest::newRow("a damaged one is encoded again") << true;
}

void tst_ConcurrentSegments::aResumeTakesEveryCommittedChunkAndNoDamagedOne()
{
    QFETCH(bool, damaged);
    QTemporaryDir root;
    StudioProject project = stills(3, 3.0);
    RenderReports first;
    test::explained([&] { return first.pipeline().render(project, root.path(), false, false, QSize(320, 180)); });

    // In HEVC the cached segments stay as they are, and every chunk is made from them again: the
    // first at once, the second and third still encoding when the render is cancelled.
    project.settings.exportCodec = ExportCodec::hevc;
    RenderReports interrupted;
    Pipeline pipeline = interrupted.pipeline();
    QString job;
    {
        WrappedFFmpeg ffmpeg(slowSegments("c1 c2"));
        auto running = std::async(std::launch::async,
                                  [&] { return pipeline.render(project, root.path(), false, false, QSize(320, 180)); });
        QVERIFY(waitForFiles({ffmpeg.mark(QStringLiteral("started-c1")), ffmpeg.mark(QStringLiteral("started-c2"))}));
        job = onlyJobFolder(root.path());
        QVERIFY(!job.isEmpty());
        QVERIFY(waitForFiles({Pipeline::jobChunkKeyFile(job, 0)}));
        QTRY_COMPARE_WITH_TIMEOUT(slowRuns(), 2, 60000);
        pipeline.runner->cancel();
        QVERIFY(running.wait_for(kinoloom::test::patience(60s)) == std::future_status::ready);
        QVERIFY_THROWS_EXCEPTION(CancellationError, running.get());
    }
    QVERIFY(test::ffmpegChildren(QCoreApplication::applicationPid()).isEmpty());
    QVERIFY(QFileInfo::exists(Pipeline::jobChunkFile(job, 0)));
    for (int c = 1; c < 3; ++c) {
        QVERIFY(!QFileInfo::exists(Pipeline::jobChunkFile(job, c)));
        QVERIFY(!QFileInfo::exists(Pipeline::jobChunkKeyFile(job, c)));
        QVERIFY(!QFileInfo::exists(Pipeline::jobChunkPartialFile(job, c)));
    }

    // Only the interrupted render's folder holds the first chunk now; cut short, it is no chunk.
    QVERIFY(QDir(Pipeline::cacheRoot(root.path()) + QStringLiteral("/Chunks")).removeRecursively());
    if (damaged) {
        QFile chunk(Pipeline::jobChunkFile(job, 0));
        QVERIFY(chunk.resize(chunk.size() / 2));
    }
    RenderReports resumed;
    Pipeline again = resumed.pipeline();
    again.reuseInterruptedJobCache = true;
    const ExportRecord record = test::explained(
        [&] { return again.render(project, root.path(), false, false, QSize(320, 180)); });
    QStringList expected;
    if (damaged) {
        expected << clipStage("Reusing cached", 1, QStringLiteral("still-1.png"))
                 << clipStage("Encoding", 1, QStringLiteral("still-1.png"));
    } else {
        expected << QStringLiteral("Reusing the interrupted render's encoding of clip 1 \u00B7 still-1.png");
    }
    for (int n = 2; n <= 3; ++n) {
        const QString name = QStringLiteral("still-%1.png").arg(n);
        expected << clipStage("Reusing cached", n, name) << clipStage("Encoding", n, name);
    }
    QCOMPARE(resumed.segmentStages(), expected);
    QCOMPARE(test::inspectMedia(record.path).videoFrames, 270);
    QCOMPARE(test::decodingErrors(record.path), QString());
    // The interrupted render's folder goes with the completed render, whether it took from it or not.
    QVERIFY(!QFileInfo::exists(job));
}

void tst_ConcurrentSegments::aFailingSegmentFailsTheRenderAndStopsTheOthers()
{
    QTemporaryDir root;
    const StudioProject project = stills(2, 3.0);

    // The first segment is still running when the second ends without writing anything.
    WrappedFFmpeg ffmpeg(slowSegments("0") + waitForStarted(2) + "  [ \"$n\" = 1 ] && { sleep 0.5; exit 0; }\n");
    RenderReports reports;
    Pipeline pipeline = reports.pipeline();
    try {
        pipeline.render(project, root.path(), false, false, QSize(320, 180));
        QFAIL("the render succeeded");
    } catch (const StudioError &error) {
        QCOMPARE(error.message(), QStringLiteral("Rendered clip produced no output: still-2.png"));
    }
    ffmpeg.unwrap();
    QVERIFY(QFileInfo::exists(ffmpeg.mark(QStringLiteral("started-0"))));
    QVERIFY(test::ffmpegChildren(QCoreApplication::applicationPid()).isEmpty());
    // The job goes on: only the render's own segments were stopped.
    QVERIFY(!pipeline.runner->isCancelled());
    const QString job = onlyJobFolder(root.path());
    for (int n = 0; n < 2; ++n) {
        QVERIFY(!QFileInfo::exists(Pipeline::jobSegmentFile(job, n)));
        QVERIFY(!QFileInfo::exists(Pipeline::jobSegmentPartialFile(job, n)));
    }
    QCOMPARE(reports.segmentStages(),
             (QStringList{clipStage("Rendering", 1, QStringLiteral("still-1.png")),
                          clipStage("Rendering", 2, QStringLiteral("still-2.png"))}));
}

// The time of every picture of `path` as stored, in milliseconds: the decoded hashes give them in
// frames, which hides a millisecond off.
QByteArray packetTimes(const QString &path)
{
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                   QStringLiteral("v"), QStringLiteral("-show_entries"), QStringLiteral("packet=pts"),
                   QStringLiteral("-of"), QStringLiteral("csv=p=0"), path});
    ffprobe.waitForFinished(kinoloom::test::patience(60000));
    return ffprobe.readAllStandardOutput();
}

// Every file of a job folder that a still's pieces leave while they run.
QStringList pieceFiles(const QString &job)
{
    return QDir(job).entryList({QStringLiteral("*piece*")}, QDir::Files);
}

void tst_ConcurrentSegments::runSlotsHoldTheRunsAtTheirCount()
{
    RunSlots pool(3);
    const auto runner = std::make_shared<ProcessRunner>();
    constexpr int count = 12;
    std::atomic<int> running = 0;
    std::atomic<int> left = count;
    std::atomic<int> most = 0;
    std::vector<std::thread> pieces;
    for (int k = 0; k < count; ++k) {
        pieces.emplace_back([&] {
            const RunSlots::Held slot = pool.take(*runner);
            const int now = ++running;
            for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
            }
            // Each holds its slot until the pool is full, however slowly the threads come on a
            // loaded machine, then a moment longer: a pool that let one more in would show it.
            const auto deadline = std::chrono::steady_clock::now() + kinoloom::test::patience(10s);
            while (running < std::min(3, left.load()) && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(1ms);
            std::this_thread::sleep_for(5ms);
            --running;
            --left;
        });
    }
    for (std::thread &piece : pieces)
        piece.join();
    QCOMPARE(most.load(), 3);
    QCOMPARE(pool.free(), 3);
}

void tst_ConcurrentSegments::aWaitForARunSlotEndsWithTheCancellation()
{
    RunSlots pool(1);
    const auto runner = std::make_shared<ProcessRunner>();
    const std::shared_ptr<ProcessRunner> piece = runner->linked();
    std::optional<RunSlots::Held> held;
    held.emplace(pool.take(*runner));
    auto waiting = std::async(std::launch::async, [&] { return pool.take(*piece); });
    QVERIFY(waiting.wait_for(200ms) == std::future_status::timeout);
    runner->cancel();
    QVERIFY(waiting.wait_for(kinoloom::test::patience(10s)) == std::future_status::ready);
    QVERIFY_THROWS_EXCEPTION(CancellationError, waiting.get());
    held.reset();
    QCOMPARE(pool.free(), 1);
}

void tst_ConcurrentSegments::aSegmentInPiecesIsTheSameAsInOneRun_data()
{
    QTest::addColumn<bool>("movie");
    QTest::newRow("a zooming still") << false;
    // From half a second into its source, so that every piece and the sound seek there.
    QTest::newRow("a movie with its sound") << true;
}

void tst_ConcurrentSegments::aSegmentInPiecesIsTheSameAsInOneRun()
{
    QFETCH(bool, movie);
    // Graded, with a look: every frame differs from the one before.
    StudioProject project = stills(1, 2.0);
    if (movie) {
        MediaAsset clip = MediaAsset::create(m_clip, QStringLiteral("clip.mp4"), 2.0, 320, 180, 30, true, false);
        clip.role = ClipRole::main;
        clip.clipStart = 0.5;
        clip.clipEnd = 2.0;
        project.assets = {clip};
    }
    project.settings.stillZoom = true;
    project.settings.stylishLUT = m_lut;
    project.settings.lutStrength = 40;
    project.settings.contrast = 1.1;
    project.settings.setGradeToAll(true);
    const int frames = movie ? 45 : 60;
    const auto segment = [](const QTemporaryDir &root) {
        const QDir segments(Pipeline::cacheRoot(root.path()) + QStringLiteral("/Segments"));
        const QStringList found = segments.entryList({QStringLiteral("*.mkv")});
        return found.size() == 1 ? segments.filePath(found.first()) : QString();
    };

    QTemporaryDir whole;
    RenderReports oneRun;
    Pipeline single = oneRun.pipeline();
    const ExportRecord wholeFilm = test::explained(
        [&] { return single.render(project, whole.path(), false, false, QSize(320, 180)); });
    QTemporaryDir inPieces;
    RenderReports pieces;
    Pipeline split = pieces.pipeline();
    split.piecesAtOnce = 3;
    split.processors = 8;
    WrappedFFmpeg ffmpeg("  printf '%s\\n' \"$@\" > \"$MARKS/arguments-$n\"\n");
    const ExportRecord piecesFilm = test::explained(
        [&] { return split.render(project, inPieces.path(), false, false, QSize(320, 180)); });
    ffmpeg.unwrap();

    for (const char *piece : {"started-0p0", "started-0p1", "started-0p2"})
        QVERIFY2(QFileInfo::exists(ffmpeg.mark(QLatin1String(piece))), piece);
    QVERIFY(!QFileInfo::exists(ffmpeg.mark(QStringLiteral("started-0p3"))));
    // Three pieces on eight processors take half a share more than their even share.
    const QStringList arguments =
        QString::fromUtf8(test::readFile(ffmpeg.mark(QStringLiteral("arguments-0p1")))).split(QLatin1Char('\n'));
    QCOMPARE(arguments.value(arguments.indexOf(QStringLiteral("-threads")) + 1), QStringLiteral("4"));
    // The same frames at the same times, the same sound, and one stage for the user.
    const QByteArray hashes = test::decodedHashes(segment(whole));
    QCOMPARE(hashes.count("\n0,"), frames);
    QCOMPARE(test::decodedHashes(segment(inPieces)), hashes);
    const QByteArray times = packetTimes(segment(whole));
    QCOMPARE(times.count('\n'), frames);
    QCOMPARE(packetTimes(segment(inPieces)), times);
    // Its chunk, made in the segment's run where that is one, is encoded from the joined pieces:
    // the same film.
    QCOMPARE(test::decodedHashes(piecesFilm.path), test::decodedHashes(wholeFilm.path));
    const QString name = movie ? QStringLiteral("clip.mp4") : QStringLiteral("still-1.png");
    QCOMPARE(oneRun.segmentStages(), QStringList{clipStage("Rendering", 1, name)});
    QCOMPARE(pieces.segmentStages(), (QStringList{clipStage("Rendering", 1, name), clipStage("Encoding", 1, name)}));
    QVERIFY(pieces.overallNeverGoesBack());
}

void tst_ConcurrentSegments::cancelWhileAStillsPiecesRenderLeavesNothing()
{
    QTemporaryDir root;
    StudioProject project = stills(1, 3.0);
    project.settings.stillZoom = true;
    RenderReports interrupted;
    Pipeline pipeline = interrupted.pipeline();
    pipeline.piecesAtOnce = 3;
    WrappedFFmpeg ffmpeg(slowSegments("0p0 0p1 0p2"));
    auto running = std::async(std::launch::async,
                              [&] { return pipeline.render(project, root.path(), false, false, QSize(320, 180)); });
    QVERIFY(waitForFiles({ffmpeg.mark(QStringLiteral("started-0p0")), ffmpeg.mark(QStringLiteral("started-0p1")),
                          ffmpeg.mark(QStringLiteral("started-0p2"))}));
    QTRY_COMPARE_WITH_TIMEOUT(slowRuns(), 3, 60000);
    const QString job = onlyJobFolder(root.path());
    QTRY_VERIFY(!pieceFiles(job).isEmpty());
    pipeline.runner->cancel();
    QVERIFY(running.wait_for(kinoloom::test::patience(60s)) == std::future_status::ready);
    QVERIFY_THROWS_EXCEPTION(CancellationError, running.get());

    QVERIFY(test::ffmpegChildren(QCoreApplication::applicationPid()).isEmpty());
    QCOMPARE(pieceFiles(job), QStringList());
    QVERIFY(!QFileInfo::exists(Pipeline::jobSegmentPartialFile(job, 0)));
    QVERIFY(!QFileInfo::exists(Pipeline::jobSegmentFile(job, 0)));
    QVERIFY(!QFileInfo::exists(ffmpeg.mark(QStringLiteral("started-0"))));
}

// A long segment made in pieces, cancelled once two of its three pieces are done: those two stay
// committed, and the resume renders only the third before it joins them into the same segment
// as one that was never interrupted.
void tst_ConcurrentSegments::aResumeTakesUpTheFinishedPiecesOfAnInterruptedSegment()
{
    StudioProject project = stills(1, 3.0);
    project.settings.stillZoom = true; // every frame differs
    QTemporaryDir root;
    RenderReports interrupted;
    Pipeline pipeline = interrupted.pipeline();
    pipeline.piecesAtOnce = 3;
    {
        WrappedFFmpeg ffmpeg(slowSegments("0p2"));
        auto running = std::async(std::launch::async,
                                  [&] { return pipeline.render(project, root.path(), false, false, QSize(320, 180)); });
        QVERIFY(waitForFiles({ffmpeg.mark(QStringLiteral("started-0p2"))}));
        QVERIFY(!onlyJobFolder(root.path()).isEmpty());
        const QString base = QDir(onlyJobFolder(root.path())).filePath(QStringLiteral("segment-0"));
        QVERIFY(waitForFiles({base + QStringLiteral(".piece-0.key"), base + QStringLiteral(".piece-1.key")}));
        pipeline.runner->cancel();
        QVERIFY(running.wait_for(kinoloom::test::patience(60s)) == std::future_status::ready);
        QVERIFY_THROWS_EXCEPTION(CancellationError, running.get());
    }
    const QString job = onlyJobFolder(root.path());
    QCOMPARE(pieceFiles(job),
             (QStringList{QStringLiteral("segment-0.piece-0.key"), QStringLiteral("segment-0.piece-0.mkv"),
                          QStringLiteral("segment-0.piece-1.key"), QStringLiteral("segment-0.piece-1.mkv")}));

    RenderReports resumed;
    Pipeline again = resumed.pipeline();
    again.piecesAtOnce = 3;
    again.reuseInterruptedJobCache = true;
    WrappedFFmpeg ffmpeg("");
    test::explained([&] { return again.render(project, root.path(), false, false, QSize(320, 180)); });
    ffmpeg.unwrap();
    QVERIFY(!QFileInfo::exists(ffmpeg.mark(QStringLiteral("started-0p0"))));
    QVERIFY(!QFileInfo::exists(ffmpeg.mark(QStringLiteral("started-0p1"))));
    QVERIFY(QFileInfo::exists(ffmpeg.mark(QStringLiteral("started-0p2"))));
    QVERIFY(resumed.logged.contains(QStringLiteral("Reusing 2 of 3 pieces that an interrupted render made")));
    QVERIFY(!QFileInfo::exists(job)); // nothing is left of the interrupted render

    // The same segment as a render that was never interrupted.
    QTemporaryDir whole;
    RenderReports oneGo;
    Pipeline single = oneGo.pipeline();
    single.piecesAtOnce = 3;
    const ExportRecord wholeFilm = test::explained(
        [&] { return single.render(project, whole.path(), false, false, QSize(320, 180)); });
    const auto segment = [](const QTemporaryDir &folder) {
        const QDir segments(Pipeline::cacheRoot(folder.path()) + QStringLiteral("/Segments"));
        const QStringList found = segments.entryList({QStringLiteral("*.mkv")});
        return found.size() == 1 ? segments.filePath(found.first()) : QString();
    };
    const QByteArray hashes = test::decodedHashes(segment(whole));
    QCOMPARE(hashes.count("\n0,"), 90);
    QCOMPARE(test::decodedHashes(segment(root)), hashes);
}

QTEST_MAIN(tst_ConcurrentSegments)
#include "tst_ConcurrentSegments.moc"
