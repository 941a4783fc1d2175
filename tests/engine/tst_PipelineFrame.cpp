/*
 * Tests the Pipeline pieces that every FFmpeg run and cache folder goes through. These are the
 * fixed argument lists, the default callbacks, and the line handler that turns FFmpeg's
 * `-progress` output into stage updates or log lines. Real and fake FFmpeg runs check the working
 * folder, thread counts and progress from start to end. The file also covers validation of
 * prepared cache files, and the creation and clearing of cache and job folders. A Recorder
 * captures what a Pipeline reports, so each test can compare lists. initTestCase writes the valid,
 * damaged and bogus media files that validPreparedCache's rows name.
 */
#include "engine/pipeline/Pipeline.h"
#include "engine/pipeline/jobs/RenderJobLock.h"
#include "engine/process/ProcessFailure.h"
#include "engine/process/ProcessRunner.h"
#include "model/FileError.h"
#include "support/FakeFFmpegOnPath.h"
#include "support/MediaFixtures.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace kinoloom;

namespace {

// Collects every update, log line and progress fraction a Pipeline reports, in order. The lambdas
// capture `this`, so a Recorder must outlive every Pipeline or line handler made from it.
struct Recorder
{
    // An empty optional is an update without a fraction, as sent when an ffmpeg run starts.
    QList<QPair<QString, std::optional<double>>> updates;
    QStringList logged;
    QList<double> progress;

    // Only update and log are wired; runner and the other members keep their defaults, so tests
    // that start processes set a runner themselves.
    Pipeline pipeline()
    {
        Pipeline result;
        result.update = [this](const QString &stage, std::optional<double> fraction) {
            updates.append({stage, fraction});
        };
        result.log = [this](const QString &line) { logged.append(line); };
        return result;
    }
    std::function<void(double)> progressCallback()
    {
        return [this](double fraction) { progress.append(fraction); };
    }
};

// 36 characters is the length of a hyphenated UUID without braces; comparing with toUpper()
// demands upper-case hex; QUuid::fromString gives a null UUID for text it cannot parse.
bool isUuidFolderName(const QString &name)
{
    return name.size() == 36 && name == name.toUpper() && !QUuid::fromString(name).isNull();
}

} // namespace

// m_media lives for the whole test case, so every validPreparedCache row reads the files made once
// in initTestCase.
class tst_PipelineFrame : public QObject
{
    Q_OBJECT

    QTemporaryDir m_media;

private slots:
    // Builds the fixtures for validPreparedCache. prepared.mkv is a complete FFV1/PCM file made
    // through Pipeline itself. unfinished.mkv is the same stream written to a pipe. truncated.mkv
    // keeps 90 % of the good file, truncated.png keeps half the still, and notes.mkv is text under
    // a movie's extension.
    void initTestCase()
    {
        const QString folder = m_media.path();
        test::MediaFixtures fixtures(folder);
        QVERIFY(!fixtures.clip().isEmpty());
        QVERIFY(!fixtures.still().isEmpty());

        // lavfi's testsrc2 generates one second of 320x180 video at 30 fps, so no input file is
        // needed.
        const QStringList input{QStringLiteral("-f"), QStringLiteral("lavfi"),
                                QStringLiteral("-i"), QStringLiteral("testsrc2=size=320x180:rate=30:duration=1"),
                                QStringLiteral("-t"), QStringLiteral("1.0")};
        const QStringList lossless = Pipeline::losslessVideoArguments() + Pipeline::losslessAudioArguments();
        Pipeline pipeline;
        pipeline.runner = std::make_shared<ProcessRunner>();
        // The last argument is the expected duration in seconds, matching `-t 1.0`; progress
        // fractions are measured against it.
        pipeline.ffmpeg(input + lossless + QStringList{folder + QStringLiteral("/prepared.mkv")}, folder,
                        QStringLiteral("Fixture"), 1.0);

        // What a killed FFmpeg leaves: Matroska whose sizes were never filled in.
        QProcess unfinished;
        // Standard output goes to the file, so FFmpeg sees a pipe and cannot seek back to fill in
        // sizes.
        unfinished.setStandardOutputFile(folder + QStringLiteral("/unfinished.mkv"));
        unfinished.start(QStringLiteral("ffmpeg"),
                         QStringList{QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error")}
                             + input + lossless
                             + QStringList{QStringLiteral("-f"), QStringLiteral("matroska"), QStringLiteral("pipe:1")});
        QVERIFY(unfinished.waitForFinished(kinoloom::test::patience(60000)));
        QCOMPARE(unfinished.exitCode(), 0);

        const QByteArray movie = test::readFile(folder + QStringLiteral("/prepared.mkv"));
        // Integer arithmetic multiplies first: a 1000-byte movie keeps its first 900 bytes.
        QVERIFY(test::writeFile(folder + QStringLiteral("/truncated.mkv"), movie.left(movie.size() * 9 / 10)));
        const QByteArray png = test::readFile(fixtures.still());
        QVERIFY(test::writeFile(folder + QStringLiteral("/truncated.png"), png.left(png.size() / 2)));
        // A movie's extension on text content, so validation cannot go by the name alone.
        QVERIFY(test::writeFile(folder + QStringLiteral("/notes.mkv"), "not a movie"));
    }

    // Pins the exact strings. `-progress pipe:1` is what makes FFmpeg write the key=value lines
    // that ffmpegLineHandler parses.
    void fixedArguments()
    {
        QCOMPARE(Pipeline::commonFFmpegArguments().join(QLatin1Char(' ')),
                 QStringLiteral("-hide_banner -nostdin -y -loglevel error -threads 0 -filter_threads 0 "
                                "-filter_complex_threads 0 -progress pipe:1"));
        QCOMPARE(Pipeline::losslessVideoArguments().join(QLatin1Char(' ')),
                 QStringLiteral("-c:v ffv1 -level 3 -slices 16 -pix_fmt yuv444p16le -threads 0"));
        QCOMPARE(Pipeline::losslessAudioArguments().join(QLatin1Char(' ')), QStringLiteral("-c:a pcm_s24le"));
    }

    // A default Pipeline's callbacks can be called without being set, cache reuse after an
    // interruption is off, and 0 threads leaves the count to FFmpeg.
    void defaultCallbacksAreNoOps()
    {
        const Pipeline pipeline;
        pipeline.update(QStringLiteral("stage"), 0.5);
        pipeline.log(QStringLiteral("line"));
        pipeline.overallUpdate(0.5);
        QVERIFY(!pipeline.reuseInterruptedJobCache);
        QCOMPARE(pipeline.threadsPerRun, 0);
    }

    // The fraction is out_time_us / 1e6 / duration, held between 0 and 0.99. For example, 2000000
    // µs over 4 s gives 0.5, while 9000000 µs would be 2.25 but stays at 0.99. Progress and
    // statistics lines are swallowed without a log entry, and anything else is logged word for
    // word.
    void progressLines_data()
    {
        QTest::addColumn<double>("duration");
        QTest::addColumn<QString>("line");
        QTest::addColumn<double>("fraction"); // -1: no fraction reported
        QTest::addColumn<bool>("logged");
        QTest::newRow("half way") << 4.0 << QStringLiteral("out_time_us=2000000") << 0.5 << false;
        QTest::newRow("start") << 4.0 << QStringLiteral("out_time_us=0") << 0.0 << false;
        QTest::newRow("negative reads as zero") << 4.0 << QStringLiteral("out_time_us=-500000") << 0.0 << false;
        QTest::newRow("past the end stays below one") << 4.0 << QStringLiteral("out_time_us=9000000") << 0.99 << false;
        QTest::newRow("exactly the end stays below one")
            << 4.0 << QStringLiteral("out_time_us=4000000") << 0.99 << false;
        // 500000.5 / 1e6 / 2 = 0.25000025, so the value is read as a floating-point number, not an
        // integer.
        QTest::newRow("fractional microseconds")
            << 2.0 << QStringLiteral("out_time_us=500000.5") << 500000.5 / 1e6 / 2.0 << false;
        // Without a positive duration no fraction can be formed, and no update is sent at all, not
        // even one without a fraction.
        QTest::newRow("zero duration drops it") << 0.0 << QStringLiteral("out_time_us=2000000") << -1.0 << false;
        QTest::newRow("negative duration drops it") << -1.0 << QStringLiteral("out_time_us=2000000") << -1.0 << false;
        QTest::newRow("not a number is dropped") << 4.0 << QStringLiteral("out_time_us=N/A") << -1.0 << false;
        QTest::newRow("trailing text is not a number") << 4.0 << QStringLiteral("out_time_us=12abc") << -1.0 << false;
        QTest::newRow("empty value is dropped") << 4.0 << QStringLiteral("out_time_us=") << -1.0 << false;
        QTest::newRow("frame counter is dropped") << 4.0 << QStringLiteral("frame=12") << -1.0 << false;
        QTest::newRow("progress end is dropped") << 4.0 << QStringLiteral("progress=end") << -1.0 << false;
        QTest::newRow("padded value is dropped") << 4.0 << QStringLiteral("bitrate=  79.7kbits/s") << -1.0 << false;
        QTest::newRow("statistics line is dropped")
            << 4.0 << QStringLiteral("frame=   12 fps=0.0 q=-0.0 size=N/A time=00:00:00.40 bitrate=N/A speed=0.8x")
            << -1.0 << false;
        QTest::newRow("sound statistics line is dropped")
            << 4.0 << QStringLiteral("size=     256kB time=00:00:01.49 bitrate=1404.9kbits/s speed=13.1x") << -1.0
            << false;
        // Error lines are logged, even those holding "=".
        QTest::newRow("error text is logged") << 4.0 << QStringLiteral("Error opening input file") << -1.0 << true;
        // FFmpeg's errors often hold "=": exactly the line that says what went wrong.
        QTest::newRow("error with a filter's arguments is logged")
            << 4.0 << QStringLiteral("[AVFilterGraph @ 0x55] Error initializing filter 'scale' with args 'w=abc:h=-2'")
            << -1.0 << true;
        QTest::newRow("option error is logged")
            << 4.0 << QStringLiteral("Unable to parse option value \"x=1\" as image size") << -1.0 << true;
        // The extra space-separated token keeps this from counting as a report, so it is logged.
        QTest::newRow("two tokens are no report") << 4.0 << QStringLiteral("speed x=2") << -1.0 << true;
        QTest::newRow("key with a dash is no report") << 4.0 << QStringLiteral("-vf=x") << -1.0 << true;
        QTest::newRow("empty line is logged") << 4.0 << QString() << -1.0 << true;
    }

    // A fraction of -1 means nothing may be reported. Otherwise exactly one update carries the
    // handler's stage name, and the progress callback gets the same value. The line is logged
    // whole or not at all.
    void progressLines()
    {
        QFETCH(double, duration);
        QFETCH(QString, line);
        QFETCH(double, fraction);
        QFETCH(bool, logged);
        Recorder recorder;
        const Pipeline pipeline = recorder.pipeline();
        const auto handler = pipeline.ffmpegLineHandler(QStringLiteral("Rendering"), duration,
                                                        recorder.progressCallback());
        handler(line);
        if (fraction < 0) {
            QVERIFY(recorder.updates.isEmpty());
            QVERIFY(recorder.progress.isEmpty());
        } else {
            QCOMPARE(recorder.updates.size(), 1);
            QCOMPARE(recorder.updates.first().first, QStringLiteral("Rendering"));
            QCOMPARE(recorder.updates.first().second, std::optional<double>(fraction));
            QCOMPARE(recorder.progress, QList<double>{fraction});
        }
        QCOMPARE(recorder.logged, logged ? QStringList{line} : QStringList{});
    }

    // 250000 µs over 1 s gives 0.25; an empty progress callback does not stop the stage update.
    void progressLineWithoutProgressCallback()
    {
        Recorder recorder;
        const Pipeline pipeline = recorder.pipeline();
        pipeline.ffmpegLineHandler(QStringLiteral("S"), 1.0, {})(QStringLiteral("out_time_us=250000"));
        QCOMPARE(recorder.updates.size(), 1);
        QCOMPARE(recorder.updates.first().second, std::optional<double>(0.25));
    }

    // Whatever FFmpeg writes of its own accord (a two-pass log, a filter's default file) lands in
    // the job folder, not wherever the program was started.
    void ffmpegRunsInItsJobFolder()
    {
        // The space and percent sign in the folder name check that the path reaches the process
        // intact.
        QTemporaryDir temp;
        const QString job = temp.filePath(QStringLiteral("Job 50%done"));
        QVERIFY(QDir().mkpath(job));
        // The fake prints `pwd -P`, the physical working folder. Its one output line lands in the
        // log, and canonicalPath resolves links the same way for the comparison.
        const test::FakeFFmpegOnPath fake(temp.filePath(QStringLiteral("bin")), "pwd -P\n");
        Recorder recorder;
        Pipeline pipeline = recorder.pipeline();
        pipeline.runner = std::make_shared<ProcessRunner>();
        pipeline.ffmpeg({}, job, QStringLiteral("Testing"), 1.0);
        QCOMPARE(recorder.logged, QStringList{QDir(job).canonicalPath()});
    }

    // Pipeline's three common thread options take threadsPerRun. A caller's own `-threads 0` is
    // replaced by that count too, while an explicit `-threads 4` is left alone. With 2, the
    // encoder that was left to choose gets `-threads 2`.
    void ffmpegRunsWithItsThreadCount_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addColumn<QString>("counts");
        QTest::newRow("FFmpeg's own choice") << 0
                                             << QStringLiteral("-threads 0 -filter_threads 0 "
                                                               "-filter_complex_threads 0 -threads 0 -threads 4");
        QTest::newRow("a share of the machine") << 2
                                                << QStringLiteral("-threads 2 -filter_threads 2 "
                                                                  "-filter_complex_threads 2 -threads 2 -threads 4");
    }
    // The fake's loop stops before the last argument, the output path. The echo joins what it kept
    // into one line, which is the single logged line.
    void ffmpegRunsWithItsThreadCount()
    {
        QFETCH(int, threads);
        QFETCH(QString, counts);
        QTemporaryDir temp;
        // Prints only the thread options and their values, in order.
        const test::FakeFFmpegOnPath fake(temp.filePath(QStringLiteral("bin")),
                                          "out=\nwhile [ $# -gt 1 ]; do case \"$1\" in -threads|-filter_threads|"
                                          "-filter_complex_threads) out=\"$out $1 $2\"; shift;; esac; shift; done\n"
                                          "echo $out\n");
        Recorder recorder;
        Pipeline pipeline = recorder.pipeline();
        pipeline.runner = std::make_shared<ProcessRunner>();
        pipeline.threadsPerRun = threads;
        // An encoder left to choose and one given its own count.
        pipeline.ffmpeg({QStringLiteral("-c:v"), QStringLiteral("ffv1"), QStringLiteral("-threads"),
                         QStringLiteral("0"), QStringLiteral("-c:a"), QStringLiteral("flac"),
                         QStringLiteral("-threads"), QStringLiteral("4"), temp.filePath(QStringLiteral("out.mkv"))},
                        temp.path(), QStringLiteral("Testing"), 1.0);
        QCOMPARE(recorder.logged, QStringList{counts});
    }

    // Checks the returned picture count and the shape of a successful run's updates. At 10 fps for
    // one second the first output gets 10 pictures, although the second stops at 3. Updates begin
    // with the stage and no fraction and end at exactly 1.0, with every update between them in [0,
    // 0.99]. Progress runs from 0.0 to 1.0. With `-loglevel error` and no error, nothing is
    // logged.
    void ffmpegRunEndsAtOne()
    {
        QTemporaryDir temp;
        Recorder recorder;
        Pipeline pipeline = recorder.pipeline();
        pipeline.runner = std::make_shared<ProcessRunner>();
        const QString output = temp.filePath(QStringLiteral("out.mkv"));
        // Two outputs: the count is the first one's.
        const qint64 pictures = pipeline.ffmpeg(
            {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
             QStringLiteral("testsrc2=size=64x36:rate=10:duration=1"), QStringLiteral("-t"), QStringLiteral("1.0"),
             QStringLiteral("-c:v"), QStringLiteral("ffv1"), output, QStringLiteral("-frames:v"), QStringLiteral("3"),
             QStringLiteral("-c:v"), QStringLiteral("ffv1"), temp.filePath(QStringLiteral("three.mkv"))},
            temp.path(), QStringLiteral("Testing"), 1.0, recorder.progressCallback());
        QCOMPARE(pictures, 10);
        QVERIFY(QFileInfo(output).size() > 0);
        QVERIFY(recorder.updates.size() >= 2);
        QCOMPARE(recorder.updates.first(), qMakePair(QStringLiteral("Testing"), std::optional<double>()));
        QCOMPARE(recorder.updates.last(), qMakePair(QStringLiteral("Testing"), std::optional<double>(1.0)));
        QCOMPARE(recorder.progress.first(), 0.0);
        QCOMPARE(recorder.progress.last(), 1.0);
        // Skips the first and last updates, which were checked above.
        for (qsizetype i = 1; i + 1 < recorder.updates.size(); ++i) {
            const std::optional<double> fraction = recorder.updates.at(i).second;
            QVERIFY(fraction && *fraction >= 0 && *fraction <= 0.99);
        }
        QVERIFY2(recorder.logged.isEmpty(), qPrintable(recorder.logged.join(QLatin1Char('\n'))));
    }

    // A failed run throws ProcessFailure. Progress stops at the 0.0 sent at the start, and no
    // update claims 1.0.
    void failedFFmpegRunNeverReachesOne()
    {
        QTemporaryDir temp;
        Recorder recorder;
        Pipeline pipeline = recorder.pipeline();
        pipeline.runner = std::make_shared<ProcessRunner>();
        QVERIFY_THROWS_EXCEPTION(ProcessFailure,
                                 pipeline.ffmpeg({QStringLiteral("-i"), temp.filePath(QStringLiteral("missing.mov")),
                                                  QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")},
                                                 temp.path(), QStringLiteral("Failing"), 2.0,
                                                 recorder.progressCallback()));
        QCOMPARE(recorder.updates.first(), qMakePair(QStringLiteral("Failing"), std::optional<double>()));
        for (const auto &update : recorder.updates)
            QVERIFY(update.second != std::optional<double>(1.0));
        QCOMPARE(recorder.progress, QList<double>{0.0});
        QVERIFY(!recorder.logged.isEmpty()); // FFmpeg's error reaches the log
    }

    // The image flag says which kind is expected: FFV1 Matroska for a movie, PNG for a still. The
    // wrong kind, another codec, damaged or unfinished files, text and a missing file are all
    // rejected.
    void validPreparedCache_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("image");
        QTest::addColumn<bool>("valid");
        QTest::newRow("FFV1 movie") << QStringLiteral("prepared.mkv") << false << true;
        QTest::newRow("FFV1 movie taken for a still") << QStringLiteral("prepared.mkv") << true << false;
        QTest::newRow("PNG still") << QStringLiteral("still.png") << true << true;
        QTest::newRow("PNG taken for a movie") << QStringLiteral("still.png") << false << false;
        QTest::newRow("H.264 movie") << QStringLiteral("clip.mp4") << false << false;
        QTest::newRow("truncated FFV1 movie") << QStringLiteral("truncated.mkv") << false << false;
        QTest::newRow("unfinished FFV1 movie") << QStringLiteral("unfinished.mkv") << false << false;
        QTest::newRow("truncated PNG") << QStringLiteral("truncated.png") << true << false;
        QTest::newRow("text") << QStringLiteral("notes.mkv") << false << false;
        QTest::newRow("missing") << QStringLiteral("missing.mkv") << false << false;
    }

    void validPreparedCache()
    {
        QFETCH(QString, file);
        QFETCH(bool, image);
        QFETCH(bool, valid);
        const QString folder = m_media.path();
        Pipeline pipeline;
        pipeline.runner = std::make_shared<ProcessRunner>();
        // Paths are built from the shared fixture folder, so these rows depend on initTestCase
        // having run.
        QCOMPARE(pipeline.validPreparedCache(folder + QLatin1Char('/') + file, image), valid);
    }

    // cacheRoot creates and returns root/Cache/Render, and calling it again is harmless. Each
    // jobFolder call creates a new, empty folder under Cache/Render/Jobs, named by an upper-case
    // UUID. Once the project root is gone, all three folder functions throw FileError instead of
    // recreating it.
    void cacheAndJobFolders()
    {
        QTemporaryDir temp;
        const QString root = temp.filePath(QStringLiteral("Project"));
        QVERIFY(QDir().mkpath(root));
        const QString cache = Pipeline::cacheRoot(root);
        QCOMPARE(cache, root + QStringLiteral("/Cache/Render"));
        QVERIFY(QFileInfo(cache).isDir());
        QCOMPARE(Pipeline::cacheRoot(root), cache); // an existing folder is no error

        const QString first = Pipeline::jobFolder(root);
        const QString second = Pipeline::jobFolder(root);
        // Two calls in a row must give distinct folders.
        QVERIFY(first != second);
        for (const QString &folder : {first, second}) {
            QVERIFY(QFileInfo(folder).isDir());
            QCOMPARE(QFileInfo(folder).absolutePath(), cache + QStringLiteral("/Jobs"));
            QVERIFY2(isUuidFolderName(QFileInfo(folder).fileName()), qPrintable(folder));
            QVERIFY(QDir(folder).isEmpty());
        }

        // A project folder that went (moved or deleted while a render ran) is not made again.
        QVERIFY(QDir(root).removeRecursively());
        QVERIFY_THROWS_EXCEPTION(FileError, Pipeline::cacheRoot(root));
        QVERIFY_THROWS_EXCEPTION(FileError, Pipeline::jobFolder(root));
        QVERIFY_THROWS_EXCEPTION(FileError, Pipeline::renderJobFolder(root));
        QVERIFY(!QFileInfo::exists(root));
    }

    // Without an output path, render job folders go in the project's .KinoloomRender. With one,
    // they go in a .KinoloomRender beside the output, and the missing Films/New folders are
    // created on the way. The output file itself is not created.
    void renderJobFolders()
    {
        QTemporaryDir temp;
        const QString root = temp.filePath(QStringLiteral("Project"));
        QVERIFY(QDir().mkpath(root));
        const QString inProject = Pipeline::renderJobFolder(root);
        QCOMPARE(QFileInfo(inProject).absolutePath(), root + QStringLiteral("/.KinoloomRender"));
        QVERIFY(isUuidFolderName(QFileInfo(inProject).fileName()));
        QVERIFY(QFileInfo(inProject).isDir());
        // An empty output path is no output path.
        QCOMPARE(QFileInfo(Pipeline::renderJobFolder(root, QString())).absolutePath(),
                 root + QStringLiteral("/.KinoloomRender"));

        const QString film = temp.filePath(QStringLiteral("Films/New/Trip.mp4"));
        const QString beside = Pipeline::renderJobFolder(root, film);
        QCOMPARE(QFileInfo(beside).absolutePath(), temp.filePath(QStringLiteral("Films/New/.KinoloomRender")));
        QVERIFY(QFileInfo(beside).isDir());
        QVERIFY(!QFileInfo::exists(film));
    }

    // A file where the project folder should be makes folder creation fail. The error's path
    // starts with that file's path, so it may name the file or a path below it.
    void folderCreationFailureNamesThePath()
    {
        QTemporaryDir temp;
        const QString blocker = temp.filePath(QStringLiteral("Project"));
        QVERIFY(test::writeFile(blocker, "not a folder"));
        try {
            Pipeline::cacheRoot(blocker);
            QFAIL("expected a FileError");
        } catch (const FileError &error) {
            QVERIFY2(error.path().startsWith(blocker), qPrintable(error.path()));
        }
    }

    // Clear Cache removes what the render cache holds of its own, and nothing else: not the clips'
    // thumbnails or the temporary folder beside it, not a file of the user's inside it.
    void clearCacheRemovesOnlyTheRenderCachesOwnFiles()
    {
        // Clearing a project with no cache neither throws nor creates Cache/Render.
        QTemporaryDir temp;
        const QString root = temp.path();
        Pipeline::clearCache(root); // nothing there: no failure
        QVERIFY(!QFileInfo::exists(root + QStringLiteral("/Cache/Render")));

        // A preparation's and a render's job folders, their processes gone: nobody holds them.
        const QString job = Pipeline::jobFolder(root);
        // The owner text holds the job's kind and the project root on separate lines. The returned
        // lock is not kept, matching the comment above.
        RenderJobLock::own(job, QStringLiteral("preparation\n") + root);
        QVERIFY(test::writeFile(job + QStringLiteral("/partial.mkv"), "x"));
        // A 64-character name is taken as one of the cache's own segments; notes.mkv in the same
        // folder later is not, so clearing picks files by their names, not by folder.
        const QString segment = root + QStringLiteral("/Cache/Render/Segments/") + QString(64, QLatin1Char('a'))
            + QStringLiteral(".mkv");
        QVERIFY(test::writeFile(segment, "x"));
        QVERIFY(test::writeFile(root + QStringLiteral("/Cache/thumb.jpg"), "x"));
        QVERIFY(test::writeFile(root + QStringLiteral("/Cache/Temp/t"), "x"));
        const QString renderJob = Pipeline::renderJobFolder(root);
        RenderJobLock::own(renderJob, QStringLiteral("film\n") + root);
        QVERIFY(test::writeFile(renderJob + QStringLiteral("/segment-0.mkv"), "x"));

        // Cache/Render goes entirely, thumbnails and Cache/Temp stay, and the unheld render job
        // folder is removed. cacheRoot can then make the folder again.
        Pipeline::clearCache(root);
        QVERIFY(!QFileInfo::exists(root + QStringLiteral("/Cache/Render")));
        QVERIFY(QFileInfo::exists(root + QStringLiteral("/Cache/thumb.jpg")));
        QVERIFY(QFileInfo::exists(root + QStringLiteral("/Cache/Temp/t")));
        // A render job folder that nobody holds is generated cache too (see tst_RenderJobFolders).
        QVERIFY(!QFileInfo::exists(renderJob));
        QVERIFY(QFileInfo(Pipeline::cacheRoot(root)).isDir());

        // Second round: only the segment-named file goes, and the user's file keeps its content.
        const QString notes = root + QStringLiteral("/Cache/Render/Segments/notes.mkv");
        QVERIFY(test::writeFile(segment, "x"));
        QVERIFY(test::writeFile(notes, "the user's"));
        Pipeline::clearCache(root);
        QVERIFY(!QFileInfo::exists(segment));
        QCOMPARE(test::readFile(notes), QByteArray("the user's"));
    }
};

QTEST_GUILESS_MAIN(tst_PipelineFrame)
#include "tst_PipelineFrame.moc"
