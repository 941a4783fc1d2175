// Film export benchmark: eight 1080p30 clips of 4 s (two of them open the film through a
// crossfade), graded, with a creative LUT at full strength, titles and music.
// Prints, measured in one run: the cold export against the anchor, the ffmpeg command a skilled
// user would write for the same film (one graph at the 8 bits the film needs, the titles laid
// over only while they show), once the PSNR of the anchor's film against the engine's shows that
// they are the same film (else why not), with how many processors each kept busy and what a
// processor-second costs once all of them are; beside it, named, the commands this benchmark compared
// with before (the 8-bit one with FFmpeg's own matrix and the card over every frame, and the
// engine's former 16-bit chain); a re-export after one clip's grade changed, and an unchanged
// re-render of the engine (the median of three), against the cold one.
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

#include "GeneratedClip.h"

#include "engine/media/FFmpegText.h"
#include "engine/pipeline/PartsPlan.h"
#include "engine/pipeline/Pipeline.h"
#include "engine/pipeline/segments/SegmentConcurrency.h"
#include "engine/process/ProcessRunner.h"
#include "model/StudioProject.h"
#include "support/MediaFixtures.h"
#include "support/OneRunRender.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <sys/resource.h>
#include <utility>
#include <vector>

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
        bench::generatedClipInputs(picture, sound)
            + QStringList{QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                          QStringLiteral("veryfast"), QStringLiteral("-crf"), QStringLiteral("18"),
                          QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"),
                          QStringLiteral("aac"), QStringLiteral("-shortest"), path});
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
    QString film; // the film it made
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
    pipeline.piecesAtOnce = 1;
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
    const ExportRecord record = before
        ? test::renderInOneRun(pipeline, project, root, false, false, std::nullopt, test::OneRun::asBefore)
        : pipeline.render(project, root, false, false);
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (counter) {
        counter->chunks = int(chunkCache.entryList(QDir::Files).size() - chunksBefore);
        counter->processorSeconds = childProcessorSeconds() - processorBefore;
        counter->film = record.path;
    }
    std::fprintf(stderr, "  %s, %.3f s of film\n", qPrintable(record.path), record.duration);
    return seconds;
}

// Where the hand-written commands differ: how each clip's picture is graded and looked, whether
// the titles are laid over only while they show, and how the film's picture is coded.
using ClipPicture = std::function<QString(const QString &input, const ClipGrade &grade, const QString &lut)>;
struct HandWritten
{
    ClipPicture picture;
    // Overlay the card only from its fade-in to the end of its fade-out (6 s to 13 s), as a user
    // who knows the film's timeline would; elsewhere it is wholly transparent, and the frames
    // come out the same.
    bool titlesWhileShown = false;
    // The graph's last filters, which take the picture to the encoder's 4:2:0, and the output's
    // tags; empty for FFmpeg's own choice (BT.601, untagged).
    QString tail;
    QStringList tags;
    // FFmpeg 5.1's xfade lays the second input's frame k over the first's at its offset plus k + 1
    // frames, one frame late, and every frame after the dissolve stays late. At the dissolve's
    // first frame the second input does not show yet: without its first frame, the second input
    // comes on at its own times, as in the engine's film, whose opening and body meet by frames.
    bool dissolveOnTime = false;
};

// The same film as one ffmpeg command written by hand: every clip trimmed at its input, graded and
// looked in one graph by `picture`, joined, opened by the hooks through the same crossfade, under
// the same titles and music, with the same encoder and preset.
QStringList handWrittenCommand(const StudioProject &project, const QString &titles, const QString &output,
                               const HandWritten &command)
{
    const ClipPicture &picture = command.picture;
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
    graph += QStringLiteral("[hooks]settb=AVTB,setpts=PTS-STARTPTS[h0];[film]%1settb=AVTB,setpts=PTS-STARTPTS[h1];"
                            "[h0][h1]xfade=transition=fadeblack:duration=2.0:offset=3.0[sequence];"
                            "[hooksAudio][filmAudio]acrossfade=d=2.0[sequenceAudio];")
                 .arg(command.dissolveOnTime ? QStringLiteral("trim=start_frame=1,") : QString());
    arguments += {QStringLiteral("-stream_loop"), QStringLiteral("-1"), QStringLiteral("-i"), settings.music};
    const int music = input++;
    arguments += {QStringLiteral("-loop"), QStringLiteral("1"),  QStringLiteral("-framerate"),
                  QStringLiteral("30"),    QStringLiteral("-i"), titles};
    const int title = input++;
    const QString overlay = command.titlesWhileShown ? QStringLiteral("overlay=shortest=1:format=auto:"
                                                                      "enable='between(t,6.0,13.0)'")
                                                     : QStringLiteral("overlay=shortest=1:format=auto");
    const QString tail = command.tail.isEmpty() ? QString() : QLatin1Char(',') + command.tail;
    graph += QStringLiteral(
                 "[%1:v]format=rgba,fade=t=in:st=6.0:d=1:alpha=1,fade=t=out:st=12.0:d=1:alpha=1[titles];"
                 "[sequence]scale=1920:1080:flags=lanczos[base];[base][titles]%6%7[v];"
                 "[%2:a]atrim=duration=%3,asetpts=PTS-STARTPTS,afade=t=in:d=1.5,afade=t=out:st=%4:d=1.5,apad[music];"
                 "[sequenceAudio]atrim=duration=%3,asetpts=PTS-STARTPTS,afade=t=out:st=%4:d=1.5,volume=%5,"
                 "apad[source];[music][source]amix=inputs=2:normalize=0,aresample=48000[a]")
                 .arg(QString::number(title), QString::number(music), ffmpegNumber(total), ffmpegNumber(total - 1.5),
                      ffmpegNumber(settings.audioPercent / 100), overlay, tail);
    arguments += {QStringLiteral("-filter_complex"),
                  graph,
                  QStringLiteral("-map"),
                  QStringLiteral("[v]"),
                  QStringLiteral("-map"),
                  QStringLiteral("[a]"),
                  QStringLiteral("-t"),
                  ffmpegNumber(total)};
    arguments += Pipeline::mainVideoCodec(settings).videoArguments;
    arguments += command.tags;
    arguments += {QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("384k"),
                  output};
    return arguments;
}

// The anchor: the engine's film, made as a skilled user would make it. The clips are 1080p30
// already and the film is 8-bit, so the graph grades them as they come, at 8 bits, and takes the
// LUT's picture as it is (at full strength there is nothing to mix). The clips name no matrix,
// so a player, and the engine, read them as HD pictures are read, in BT.709; so does this graph,
// on the way into R'G'B' and back, and it tags the film so. Left to itself, FFmpeg converts with
// BT.601 both ways, which puts the LUT on other colours than the player shows.
QString anchorPicture(const QString &input, const ClipGrade &grade, const QString &lut)
{
    return QStringLiteral("[%1:v]settb=AVTB,setpts=PTS-STARTPTS,eq=contrast=%2:saturation=%3,"
                          "scale=in_color_matrix=bt709:in_range=tv,format=gbrpf32le,"
                          "lut3d=file='%4':interp=tetrahedral,format=gbrp")
        .arg(input, ffmpegNumber(grade.contrast), ffmpegNumber(grade.saturation), lut);
}

const HandWritten anchor{anchorPicture,
                         true,
                         QStringLiteral("scale=out_color_matrix=bt709:out_range=tv,format=yuv420p"),
                         {QStringLiteral("-colorspace"), QStringLiteral("bt709"), QStringLiteral("-color_primaries"),
                          QStringLiteral("bt709"), QStringLiteral("-color_trc"), QStringLiteral("bt709"),
                          QStringLiteral("-color_range"), QStringLiteral("tv")},
                         true};

// The command this benchmark compared with before the anchor: one graph at 8 bits too, but with
// FFmpeg's own matrix (BT.601) and the card laid over every frame.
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

const HandWritten honest{honestPicture, false, {}, {}, false};
const HandWritten former{formerPicture, false, {}, {}, false};

// Runs `arguments`' ffmpeg with its log on stderr kept; empty when it fails.
QString logOf(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("ffmpeg"), arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardError());
}

// The PSNR (all planes, dB) of `film`'s picture against `reference`'s, frame by frame, with
// `skip` frames of `film` left out first (negative: of `reference`); NaN when it cannot be had.
double psnr(const QString &reference, const QString &film, int skip = 0)
{
    const QString first = QStringLiteral("trim=start_frame=%1,setpts=PTS-STARTPTS").arg(std::max(0, -skip));
    const QString second = QStringLiteral("trim=start_frame=%1,setpts=PTS-STARTPTS").arg(std::max(0, skip));
    const QString log = logOf({QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-i"),
                               reference, QStringLiteral("-i"), film, QStringLiteral("-lavfi"),
                               QStringLiteral("[0:v]%1[a];[1:v]%2[b];[a][b]psnr").arg(first, second),
                               QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("average:([0-9.]+|inf)")).match(log);
    if (!match.hasMatch())
        return std::nan("");
    return match.captured(1) == QStringLiteral("inf") ? INFINITY : match.captured(1).toDouble();
}

// How many frames the first video stream of `path` holds, counted by decoding it.
int frameCount(const QString &path)
{
    QProcess process;
    process.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                   QStringLiteral("v:0"), QStringLiteral("-count_frames"), QStringLiteral("-show_entries"),
                   QStringLiteral("stream=nb_read_frames"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), path});
    process.waitForFinished(-1);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed().toInt();
}

// Whether the anchor is the engine's film: same frames at the same times and the same colours,
// within what two encodes of one picture differ by. Prints the PSNR, or why it is not.
bool sameFilm(const QString &engine, const QString &anchorFilm)
{
    constexpr double least = 40;
    const double db = psnr(engine, anchorFilm);
    const int engineFrames = frameCount(engine);
    const int anchorFrames = frameCount(anchorFilm);
    std::printf("anchor's film against the engine's:     %8.2f dB PSNR (%d and %d frames)\n", db, anchorFrames,
                engineFrames);
    if (db >= least && engineFrames == anchorFrames)
        return true;
    std::printf("no ratio against the anchor: it is not the engine's film (below %.0f dB or not as many frames)\n",
                least);
    // A frame early or late on one side shows as a much higher PSNR once realigned.
    std::printf("  realigned by a frame: %.2f dB (anchor a frame late), %.2f dB (anchor a frame early)\n",
                psnr(engine, anchorFilm, 1), psnr(engine, anchorFilm, -1));
    return false;
}

// What a processor-second is worth on this machine when it is full: the processor-seconds of one
// single-threaded decode of `clip` alone, and on average when every processor runs one at once.
// Processors that share their caches, memory and clock with each other (or with other machines
// on the host) do the same work in more processor-seconds once they are all busy, so a render
// that keeps every processor busy is charged more for its work than one that keeps half of them.
std::pair<double, double> decodeCost(const QString &clip)
{
    const QStringList decode{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-threads"),
                             QStringLiteral("1"),  QStringLiteral("-i"),    clip,
                             QStringLiteral("-f"), QStringLiteral("null"),  QStringLiteral("-")};
    const auto cost = [&decode](int atOnce) {
        const double before = childProcessorSeconds();
        std::vector<std::unique_ptr<QProcess>> decodes;
        for (int n = 0; n < atOnce; ++n) {
            decodes.push_back(std::make_unique<QProcess>());
            decodes.back()->start(QStringLiteral("ffmpeg"), decode);
        }
        for (const std::unique_ptr<QProcess> &process : decodes)
            process->waitForFinished(-1);
        return (childProcessorSeconds() - before) / atOnce;
    };
    const int processors = SegmentConcurrency::processorsOf(0);
    return {std::min(cost(1), cost(1)), cost(processors)};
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
    double anchorSeconds = 0;
    double honestSeconds = 0;
    double formerSeconds = 0;
    double anchorProcessor = 0;
    double honestProcessor = 0;
    double formerProcessor = 0;
    const QString anchorFilm = QDir(work).filePath(QStringLiteral("anchor.mp4"));
    if (commands) {
        std::fprintf(stderr, "The anchor: the same film as a skilled user writes it…\n");
        anchorSeconds = timedCommand(handWrittenCommand(project, titles, anchorFilm, anchor), &anchorProcessor);
        std::fprintf(stderr, "The former 8-bit command (BT.601, titles over every frame)…\n");
        honestSeconds = timedCommand(
            handWrittenCommand(project, titles, QDir(work).filePath(QStringLiteral("honest.mp4")), honest),
            &honestProcessor);
        std::fprintf(stderr, "The former hand-written command (16-bit chain)…\n");
        formerSeconds = timedCommand(
            handWrittenCommand(project, titles, QDir(work).filePath(QStringLiteral("former.mp4")), former),
            &formerProcessor);
        if (anchorSeconds < 0 || honestSeconds < 0 || formerSeconds < 0)
            return false;
    }

    std::fprintf(stderr, "Re-export after changing one clip's grade…\n");
    project.assets[2].grade->brightness = 0.05;
    Counter changed;
    const double changedSeconds = timedRender(project, root, &changed);

    // Under a second, where one process's start more or less shows: the median of three.
    std::fprintf(stderr, "Unchanged re-render, three times…\n");
    std::array<Counter, 3> counters;
    std::array<double, 3> seconds{};
    std::array<int, 3> order{0, 1, 2};
    for (int n = 0; n < 3; ++n)
        seconds[n] = timedRender(project, root, &counters[n]);
    std::sort(order.begin(), order.end(), [&seconds](int a, int b) { return seconds[a] < seconds[b]; });
    const double warmSeconds = seconds[order[1]];
    const Counter &warm = counters[order[1]];

    std::printf("cold film export:                       %8.2f s (%d segments, %d chunks made; %.0f processor-s)\n",
                coldSeconds, cold.rendered, cold.chunks, cold.processorSeconds);
    if (commands) {
        std::printf("anchor (the same film, one graph):      %8.2f s (%.0f processor-s)\n", anchorSeconds,
                    anchorProcessor);
        if (sameFilm(cold.film, anchorFilm)) {
            std::printf("cold export / anchor:                   %8.2f\n", coldSeconds / anchorSeconds);
            std::printf("cold export / anchor, processor-s:      %8.2f\n", cold.processorSeconds / anchorProcessor);
        }
        std::printf("processors busy on average:             %8.1f for the cold export, %.1f for the anchor\n",
                    cold.processorSeconds / coldSeconds, anchorProcessor / anchorSeconds);
        const auto [alone, full] = decodeCost(project.assets.constFirst().path);
        std::printf("one decode on one processor:            %8.2f processor-s alone, %.2f with every processor "
                    "decoding (%.2f)\n",
                    alone, full, full / alone);
        std::printf("former 8-bit command (BT.601, titles on every frame): %8.2f s (%.0f processor-s)\n", honestSeconds,
                    honestProcessor);
        std::printf("cold export / former 8-bit command:     %8.2f\n", coldSeconds / honestSeconds);
        std::printf("former 16-bit hand-written command:     %8.2f s (%.0f processor-s)\n", formerSeconds,
                    formerProcessor);
        std::printf("cold export / former 16-bit command:    %8.2f\n", coldSeconds / formerSeconds);
    }
    std::printf("after one grade change:                 %8.2f s, %d of %d segments and %d chunks made again (%.0f "
                "processor-s)\n",
                changedSeconds, changed.rendered, clipCount, changed.chunks, changed.processorSeconds);
    std::printf("one changed clip / cold:                %8.2f\n", changedSeconds / coldSeconds);
    std::printf("unchanged re-render, median of three:   %8.2f s (%d segments, %d chunks made; %.1f processor-s)\n",
                warmSeconds, warm.rendered, warm.chunks, warm.processorSeconds);
    std::printf("unchanged re-render / cold:             %8.3f\n", warmSeconds / coldSeconds);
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
