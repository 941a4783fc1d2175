// Film export benchmark: eight 1080p30 clips of 4 s (two of them open the film through a
// crossfade), graded, with a creative LUT at full strength, titles and music.
// Prints, measured in one run: the cold export against the ffmpeg command a skilled user would
// write for the same film (one graph at the 8 bits the film needs), and beside it against the
// command this benchmark used to compare with (the engine's former 16-bit chain); a re-export
// after one clip's grade changed, and an unchanged re-render of the engine, against the cold one.
// Then a 4K film from a 12-megapixel still and three 1080p clips, rendered cold as the engine did
// before (one segment at a time, encoded in one run) and as it does now.
//
//   bench_render           both
//   bench_render --film    the 1080p film only
//   bench_render --engine  the 1080p film's three renders, without the hand-written commands
//   bench_render --4k      the 4K film only
//   bench_render --plan    the 1080p film's plan of segments and chunks, cold, after one clip's grade
//                          changed and unchanged, each printed before it is carried out
// With KINOLOOM_TRACE set, each render prints its stages as they begin and end.

#include "engine/media/FFmpegText.h"
#include "engine/pipeline/PartsPlan.h"
#include "engine/pipeline/Pipeline.h"
#include "engine/process/ProcessRunner.h"
#include "model/StudioProject.h"
#include "support/MediaFixtures.h"
#include "support/OneRunRender.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <mutex>
#include <sys/resource.h>

using namespace kinoloom;

namespace {

constexpr int clipCount = 8;
constexpr int hookCount = 2;

bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed\n", qPrintable(program));
        return false;
    }
    return true;
}

QString makeClip(const QString &folder, int index)
{
    const QString path = QDir(folder).filePath(QStringLiteral("clip-%1.mp4").arg(index));
    const QString picture = QStringLiteral("testsrc2=s=1920x1080:r=30:d=5,hue=h=%1").arg(index * 40);
    const QString sound = QStringLiteral("sine=f=%1:d=5:sample_rate=48000").arg(220 + index * 55);
    run(QStringLiteral("ffmpeg"),
        {QStringLiteral("-v"),
         QStringLiteral("error"),
         QStringLiteral("-y"),
         QStringLiteral("-f"),
         QStringLiteral("lavfi"),
         QStringLiteral("-i"),
         picture,
         QStringLiteral("-f"),
         QStringLiteral("lavfi"),
         QStringLiteral("-i"),
         sound,
         QStringLiteral("-c:v"),
         QStringLiteral("libx264"),
         QStringLiteral("-preset"),
         QStringLiteral("veryfast"),
         QStringLiteral("-crf"),
         QStringLiteral("18"),
         QStringLiteral("-pix_fmt"),
         QStringLiteral("yuv420p"),
         QStringLiteral("-c:a"),
         QStringLiteral("aac"),
         QStringLiteral("-shortest"),
         path});
    return path;
}

QString makeStill(const QString &folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("still-12mp.jpg"));
    run(QStringLiteral("ffmpeg"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
         QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc2=s=4000x3000:r=1:d=1"),
         QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-q:v"), QStringLiteral("2"), path});
    return path;
}

QString makeMusic(const QString &folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("music.m4a"));
    run(QStringLiteral("ffmpeg"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
         QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=f=330:d=40:sample_rate=48000"),
         QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-c:a"), QStringLiteral("aac"), path});
    return path;
}

ClipGrade benchGrade(const QString &lut)
{
    ClipGrade grade;
    grade.contrast = 1.1;
    grade.saturation = 1.15;
    grade.stylishLUT = lut;
    grade.lutStrength = 100;
    return grade;
}

// Processor seconds (user and system) that the finished children of this process have used.
double childProcessorSeconds()
{
    rusage usage = {};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Counter
{
    std::mutex lock;
    int rendered = 0; // segments
    int chunks = 0; // new in the chunk cache
    double processorSeconds = 0; // of its FFmpeg runs
};

// As the engine rendered before: one segment at a time, 16-bit segments for every film, converted
// to R'G'B' by the final graph, the look mixed by blend's expression, the film encoded in one run,
// the thumbnails one after another, FFmpeg's frame buffers in ordinary pages.
Pipeline pipelineAsBefore()
{
    QStringList environment = QProcessEnvironment::systemEnvironment().toStringList();
    environment.removeIf([](const QString &variable) { return variable.startsWith(QLatin1String("GLIBC_TUNABLES=")); });
    environment += QStringLiteral("GLIBC_TUNABLES=glibc.malloc.hugetlb=0");
    Pipeline pipeline{ToolPaths(), std::make_shared<ProcessRunner>(environment)};
    pipeline.segmentsAtOnce = 1;
    pipeline.legacyRendering = true;
    return pipeline;
}

double timedRender(const StudioProject &project, const QString &root, Counter *counter, bool before = false)
{
    Pipeline pipeline = before ? pipelineAsBefore() : Pipeline{ToolPaths(), std::make_shared<ProcessRunner>()};
    QElapsedTimer timer;
    // KINOLOOM_TRACE=1 prints each stage as it begins and ends, with the seconds since the render began.
    const bool trace = qEnvironmentVariableIsSet("KINOLOOM_TRACE");
    pipeline.update = [counter, trace, &timer](const QString &stage, std::optional<double> fraction) {
        if (trace && (!fraction || *fraction >= 1.0))
            std::fprintf(stderr, "  %7.2f s  %s%s\n", timer.nsecsElapsed() / 1e9, fraction ? "done: " : "",
                         qPrintable(stage));
        if (counter && !fraction && stage.startsWith(QStringLiteral("Rendering clip "))) {
            const std::lock_guard guard(counter->lock);
            ++counter->rendered;
        }
    };
    // Every chunk made goes into the cache: the new entries are the chunks this render made.
    const QDir chunkCache(QDir(root).filePath(QStringLiteral("Cache/Render/Chunks")));
    const qsizetype chunksBefore = chunkCache.entryList(QDir::Files).size();
    const double processorBefore = childProcessorSeconds();
    timer.start();
    const ExportRecord record = before ? test::renderInOneRun(pipeline, project, root, false, false)
                                       : pipeline.render(project, root, false, false);
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (counter) {
        counter->chunks = int(chunkCache.entryList(QDir::Files).size() - chunksBefore);
        counter->processorSeconds = childProcessorSeconds() - processorBefore;
    }
    std::fprintf(stderr, "  %s, %.3f s of film\n", qPrintable(record.path), record.duration);
    return seconds;
}

// Where the two hand-written commands differ: how each clip's picture is graded and looked.
using ClipPicture = std::function<QString(const QString &input, const ClipGrade &grade, const QString &lut)>;

// The same film as one ffmpeg command written by hand: every clip trimmed at its input, graded and
// looked in one graph by `picture`, joined, opened by the hooks through the same crossfade, under
// the same titles and music, with the same encoder and preset.
QStringList handWrittenCommand(const StudioProject &project, const QString &titles, const QString &output,
                               const ClipPicture &picture)
{
    const ProcessingSettings &settings = project.settings;
    QStringList arguments = {QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-y"),
                             QStringLiteral("-loglevel"), QStringLiteral("error")};
    QString graph;
    QString body;
    QString opening;
    int input = 0;
    const ClipGrade grade = benchGrade(settings.stylishLUT);
    const QString lut = filterOptionPath(settings.stylishLUT);
    const auto clipChain = [&](const MediaAsset &clip, double start, double duration) {
        arguments += {QStringLiteral("-ss"),  ffmpegNumber(start),  QStringLiteral("-t"),
                      ffmpegNumber(duration), QStringLiteral("-i"), clip.path};
        const QString n = QString::number(input);
        graph += picture(n, grade, lut)
            + QStringLiteral("[v%1];[%1:a]aresample=48000,apad,atrim=duration=%2,asetpts=PTS-STARTPTS[a%1];")
                  .arg(n, ffmpegNumber(duration));
        ++input;
        return QStringLiteral("[v%1][a%1]").arg(n);
    };
    QList<MediaAsset> hooks;
    for (const MediaAsset &clip : project.assets) {
        if (clip.role == ClipRole::hook) {
            hooks.append(clip);
            continue;
        }
        const SecondsRange range = clip.editRange(settings);
        body += clipChain(clip, range.start, range.length());
    }
    const double lengths[hookCount] = {1.5, 3.5};
    for (int j = 0; j < hookCount; ++j)
        opening += clipChain(hooks[j], 5.0 - lengths[j], lengths[j]);
    const int mainCount = clipCount - hookCount;
    const double base = 4.0 * mainCount;
    const double offset = 3.0;
    const double total = base + offset;
    graph += body + QStringLiteral("concat=n=%1:v=1:a=1[film][filmAudio];").arg(mainCount);
    graph += opening + QStringLiteral("concat=n=%1:v=1:a=1[hooks][hooksAudio];").arg(hookCount);
    graph += QStringLiteral("[hooks]settb=AVTB,setpts=PTS-STARTPTS[h0];[film]settb=AVTB,setpts=PTS-STARTPTS[h1];"
                            "[h0][h1]xfade=transition=fadeblack:duration=2.0:offset=3.0[sequence];"
                            "[hooksAudio][filmAudio]acrossfade=d=2.0[sequenceAudio];");
    arguments += {QStringLiteral("-stream_loop"), QStringLiteral("-1"), QStringLiteral("-i"), settings.music};
    const int music = input++;
    arguments += {QStringLiteral("-loop"), QStringLiteral("1"),  QStringLiteral("-framerate"),
                  QStringLiteral("30"),    QStringLiteral("-i"), titles};
    const int title = input++;
    graph += QStringLiteral(
                 "[%1:v]format=rgba,fade=t=in:st=6.0:d=1:alpha=1,fade=t=out:st=12.0:d=1:alpha=1[titles];"
                 "[sequence]scale=1920:1080:flags=lanczos[base];[base][titles]overlay=shortest=1:format=auto[v];"
                 "[%2:a]atrim=duration=%3,asetpts=PTS-STARTPTS,afade=t=in:d=1.5,afade=t=out:st=%4:d=1.5,apad[music];"
                 "[sequenceAudio]atrim=duration=%3,asetpts=PTS-STARTPTS,afade=t=out:st=%4:d=1.5,volume=%5,"
                 "apad[source];[music][source]amix=inputs=2:normalize=0,aresample=48000[a]")
                 .arg(QString::number(title), QString::number(music), ffmpegNumber(total), ffmpegNumber(total - 1.5),
                      ffmpegNumber(settings.audioPercent / 100));
    arguments += {QStringLiteral("-filter_complex"),
                  graph,
                  QStringLiteral("-map"),
                  QStringLiteral("[v]"),
                  QStringLiteral("-map"),
                  QStringLiteral("[a]"),
                  QStringLiteral("-t"),
                  ffmpegNumber(total)};
    arguments += Pipeline::mainVideoCodec(settings).videoArguments;
    arguments += {QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("384k"),
                  output};
    return arguments;
}

// What a skilled user writes: the clips are 1080p30 already and the film is 8-bit, so the graph
// grades them as they come, in 8 bits, and takes the LUT's picture as it is (it is at full
// strength, nothing to mix).
QString honestPicture(const QString &input, const ClipGrade &grade, const QString &lut)
{
    return QStringLiteral("[%1:v]settb=AVTB,setpts=PTS-STARTPTS,eq=contrast=%2:saturation=%3,"
                          "lut3d=file='%4':interp=tetrahedral")
        .arg(input, ffmpegNumber(grade.contrast), ffmpegNumber(grade.saturation), lut);
}

// The command this benchmark compared with before: the engine's former chain, in 16 bits, with
// the look mixed by blend's expression.
QString formerPicture(const QString &input, const ClipGrade &grade, const QString &lut)
{
    const double w = grade.lutStrength / 100;
    return QStringLiteral("[%1:v]scale=1920:1080:force_original_aspect_ratio=increase,crop=1920:1080,setsar=1,"
                          "fps=30,settb=AVTB,setpts=PTS-STARTPTS,format=yuv444p16le,"
                          "eq=brightness=%2:contrast=%3:saturation=%4:gamma=%5,split=2[b%1][l%1];"
                          "[l%1]lut3d=file='%6':interp=tetrahedral[g%1];[b%1][g%1]blend=all_expr='A*%7+B*%8'")
        .arg(input, ffmpegNumber(grade.brightness), ffmpegNumber(grade.contrast), ffmpegNumber(grade.saturation),
             ffmpegNumber(grade.gamma), lut, ffmpegNumber(1 - w), ffmpegNumber(w));
}

// Seconds of wall time, and in `processorSeconds` those of the processors.
double timedCommand(const QStringList &arguments, double *processorSeconds)
{
    const double processorBefore = childProcessorSeconds();
    QElapsedTimer timer;
    timer.start();
    if (!run(QStringLiteral("ffmpeg"), arguments))
        return -1;
    const double seconds = timer.nsecsElapsed() / 1e9;
    *processorSeconds = childProcessorSeconds() - processorBefore;
    return seconds;
}

// The 1080p film: cold, against the two hand-written commands, after one clip's change, unchanged.
bool compareWithHandWritten(StudioProject project, const QString &root, const QString &work, bool commands)
{
    const ProcessingSettings &settings = project.settings;
    std::fprintf(stderr, "Cold export…\n");
    Counter cold;
    const double coldSeconds = timedRender(project, root, &cold);

    const QString titles = QDir(work).filePath(QStringLiteral("titles.png"));
    Pipeline::drawTitles(settings, titles, 1920, 1080, false);
    double honestSeconds = 0;
    double formerSeconds = 0;
    double honestProcessor = 0;
    double formerProcessor = 0;
    if (commands) {
        std::fprintf(stderr, "The command a skilled user writes…\n");
        honestSeconds = timedCommand(
            handWrittenCommand(project, titles, QDir(work).filePath(QStringLiteral("honest.mp4")), honestPicture),
            &honestProcessor);
        std::fprintf(stderr, "The former hand-written command (16-bit chain)…\n");
        formerSeconds = timedCommand(
            handWrittenCommand(project, titles, QDir(work).filePath(QStringLiteral("former.mp4")), formerPicture),
            &formerProcessor);
        if (honestSeconds < 0 || formerSeconds < 0)
            return false;
    }

    std::fprintf(stderr, "Re-export after changing one clip's grade…\n");
    project.assets[2].grade->brightness = 0.05;
    Counter changed;
    const double changedSeconds = timedRender(project, root, &changed);

    std::fprintf(stderr, "Unchanged re-render…\n");
    Counter warm;
    const double warmSeconds = timedRender(project, root, &warm);

    std::printf("cold film export:                       %8.2f s (%d segments, %d chunks made; %.0f processor-s)\n",
                coldSeconds, cold.rendered, cold.chunks, cold.processorSeconds);
    if (commands) {
        std::printf("8-bit one-graph command (honest):       %8.2f s (%.0f processor-s)\n", honestSeconds,
                    honestProcessor);
        std::printf("cold export / honest command:           %8.2f\n", coldSeconds / honestSeconds);
        std::printf("former 16-bit hand-written command:     %8.2f s (%.0f processor-s)\n", formerSeconds,
                    formerProcessor);
        std::printf("cold export / former 16-bit command:    %8.2f\n", coldSeconds / formerSeconds);
    }
    std::printf("after one grade change:                 %8.2f s, %d of %d segments and %d chunks made again (%.0f "
                "processor-s)\n",
                changedSeconds, changed.rendered, clipCount, changed.chunks, changed.processorSeconds);
    std::printf("one changed clip / cold:                %8.2f\n", changedSeconds / coldSeconds);
    std::printf("unchanged re-render:                    %8.2f s (%d segments, %d chunks made; %.0f processor-s)\n",
                warmSeconds, warm.rendered, warm.chunks, warm.processorSeconds);
    std::printf("unchanged re-render / cold:             %8.2f\n", warmSeconds / coldSeconds);
    std::fflush(stdout);
    return true;
}

// Renders the film cold, after one clip's grade changed and unchanged, printing each render's plan.
bool printPlans(StudioProject project, const QString &root)
{
    Pipeline pipeline{ToolPaths(), std::make_shared<ProcessRunner>()};
    pipeline.planned = [](const PartsPlan &plan) {
        std::printf("%s\n", qPrintable(plan.describe()));
        std::fflush(stdout);
    };
    try {
        std::printf("The film, cold:\n");
        pipeline.render(project, root, false, false);
        project.assets[2].grade->brightness = 0.05;
        std::printf("After changing clip 3's grade:\n");
        pipeline.render(project, root, false, false);
        std::printf("Unchanged:\n");
        pipeline.render(project, root, false, false);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    QTemporaryDir work;
    const QString media = QDir(work.path()).filePath(QStringLiteral("Media"));
    QDir().mkpath(media);

    std::fprintf(stderr, "Generating %d clips of 1080p30, 5 s…\n", clipCount);
    StudioProject project;
    for (int i = 0; i < clipCount; ++i) {
        MediaAsset clip = MediaAsset::create(makeClip(media, i), QStringLiteral("clip-%1.mp4").arg(i), 5.0, 1920, 1080,
                                             30, true, false);
        clip.role = i >= clipCount - hookCount ? ClipRole::hook : ClipRole::main;
        clip.grade = benchGrade(test::MediaFixtures(media).lut());
        project.assets.append(clip);
    }
    ProcessingSettings &settings = project.settings;
    settings.music = makeMusic(media);
    settings.stylishLUT = test::MediaFixtures(media).lut();
    settings.title = QStringLiteral("Benchmark");
    settings.subtitle = QStringLiteral("Eight clips");
    settings.audioPercent = 60;
    settings.trim = true;
    settings.trimDuration = 4;
    settings.includeHooks = true;
    settings.softwareEncoding = true;
    settings.exportResolution = ExportResolution::p1080;
    settings.exportCodec = ExportCodec::h264;

    const QString root = QDir(work.path()).filePath(QStringLiteral("Project"));
    QDir().mkpath(root);

    const QStringList arguments = application.arguments();
    if (arguments.contains(QStringLiteral("--plan")))
        return printPlans(project, root) ? 0 : 1;
    const bool only4K = arguments.contains(QStringLiteral("--4k"));
    const bool engineOnly = arguments.contains(QStringLiteral("--engine"));
    if (!only4K && !compareWithHandWritten(project, root, work.path(), !engineOnly))
        return 1;
    if (engineOnly || arguments.contains(QStringLiteral("--film")))
        return 0;

    // A 4K film: the still fills 3840 × 2160, so the segments are rendered at that size.
    std::fprintf(stderr, "Generating a 12-megapixel still…\n");
    StudioProject large;
    MediaAsset still = MediaAsset::create(makeStill(media), QStringLiteral("still-12mp.jpg"), 0, 4000, 3000, 0, false,
                                          true);
    still.role = ClipRole::main;
    still.grade = benchGrade(test::MediaFixtures(media).lut());
    large.assets.append(still);
    for (int i = 0; i < 3; ++i) {
        MediaAsset clip = project.assets[i];
        clip.role = ClipRole::main;
        large.assets.append(clip);
    }
    large.settings = settings;
    large.settings.includeHooks = false;
    large.settings.exportResolution = ExportResolution::p2160;
    const QString beforeRoot = QDir(work.path()).filePath(QStringLiteral("Before"));
    const QString afterRoot = QDir(work.path()).filePath(QStringLiteral("After"));
    QDir().mkpath(beforeRoot);
    QDir().mkpath(afterRoot);
    std::fprintf(stderr, "4K film as before…\n");
    Counter beforeCounter;
    const double beforeSeconds = timedRender(large, beforeRoot, &beforeCounter, true);
    std::fprintf(stderr, "4K film now…\n");
    Counter afterCounter;
    const double afterSeconds = timedRender(large, afterRoot, &afterCounter);
    std::printf("4K film as before:           %8.2f s (%d segments rendered)\n", beforeSeconds, beforeCounter.rendered);
    std::printf("4K film now:                 %8.2f s (%d segments rendered)\n", afterSeconds, afterCounter.rendered);
    std::printf("4K before / now:             %8.2f\n", beforeSeconds / afterSeconds);
    return 0;
}
