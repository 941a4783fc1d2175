// Render memory benchmark: films of two clips as cameras record them (4K H.264 High 4:2:0 8-bit,
// 4K HEVC Main10, 4K ProRes 422 HQ 10-bit, 1080p H.264), each rendered cold with the real engine
// on a few shares of the machine. Prints the peak resident memory of each FFmpeg run of its
// segments and chunks next to the figure the render's plan gave that run, with their ratio, and
// the peak of the runs' memory together against the plan's sum for the runs it lets go at once.
//
//   bench_render_memory           every film
//   bench_render_memory --4k      the 4K HEVC and ProRes films only, on the whole machine
//   bench_render_memory --1080p   the 1080p film only, on the shares of every film
//   bench_render_memory --opening every camera's film opened by a hook of the same camera, on the
//                                 whole machine and on two processors: its opening is made from
//                                 the sources of the hook and the first clip in one run
//
// The machine's load average is printed before and after: a loaded machine changes the times,
// not the memory, but it shows under which conditions the figures were taken.

#include "ChildMemory.h"
#include "GeneratedClip.h"

#include "engine/pipeline/PartsPlan.h"
#include "engine/pipeline/Pipeline.h"
#include "engine/process/ProcessRunner.h"
#include "model/StudioProject.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sys/resource.h>

using namespace kinoloom;
using kinoloom::bench::ChildMemory;

namespace {

constexpr double mebibyte = 1024.0 * 1024.0;

struct Camera
{
    QString name; // of the fixture's file, which the runs' arguments name
    QSize frame;
    QStringList video; // encoder arguments
    QString extension;
    QStringList audio;
};

const QList<Camera> cameras = {
    {QStringLiteral("h264-4k"),
     {3840, 2160},
     {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("veryfast"),
      QStringLiteral("-crf"), QStringLiteral("18"), QStringLiteral("-profile:v"), QStringLiteral("high"),
      QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-g"), QStringLiteral("30")},
     QStringLiteral("mp4"),
     {QStringLiteral("-c:a"), QStringLiteral("aac")}},
    {QStringLiteral("hevc10-4k"),
     {3840, 2160},
     {QStringLiteral("-c:v"), QStringLiteral("libx265"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
      QStringLiteral("-profile:v"), QStringLiteral("main10"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p10le"),
      QStringLiteral("-tag:v"), QStringLiteral("hvc1"), QStringLiteral("-x265-params"),
      QStringLiteral("log-level=error:keyint=30")},
     QStringLiteral("mp4"),
     {QStringLiteral("-c:a"), QStringLiteral("aac")}},
    {QStringLiteral("prores-4k"),
     {3840, 2160},
     {QStringLiteral("-c:v"), QStringLiteral("prores_ks"), QStringLiteral("-profile:v"), QStringLiteral("3"),
      QStringLiteral("-pix_fmt"), QStringLiteral("yuv422p10le")},
     QStringLiteral("mov"),
     {QStringLiteral("-c:a"), QStringLiteral("pcm_s16le")}},
    {QStringLiteral("h264-1080"),
     {1920, 1080},
     {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("veryfast"),
      QStringLiteral("-crf"), QStringLiteral("18"), QStringLiteral("-profile:v"), QStringLiteral("high"),
      QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-g"), QStringLiteral("30")},
     QStringLiteral("mp4"),
     {QStringLiteral("-c:a"), QStringLiteral("aac")}},
};

constexpr double clipSeconds = 2;

// A clip of `camera`: moving test pictures under grain, so that the encoders and decoders work
// as hard as on a camera's pictures, with 48 kHz stereo sound.
QString makeClip(const QString &folder, const Camera &camera, int index)
{
    const QString path = QDir(folder).filePath(
        QStringLiteral("%1-%2.%3").arg(camera.name).arg(index).arg(camera.extension));
    const QString picture = QStringLiteral("testsrc2=s=%1x%2:r=30:d=%3,hue=h=%4,noise=alls=12:allf=t")
                                .arg(camera.frame.width())
                                .arg(camera.frame.height())
                                .arg(clipSeconds)
                                .arg(index * 90);
    if (QFileInfo::exists(path))
        return path;
    QStringList arguments = bench::generatedClipInputs(
        picture, QStringLiteral("sine=f=440:d=%1:sample_rate=48000").arg(clipSeconds));
    arguments += {QStringLiteral("-ac"), QStringLiteral("2")};
    arguments += camera.video + camera.audio;
    arguments += {QStringLiteral("-shortest"), path};
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral("ffmpeg"), arguments);
    // A film without its clip would measure nothing: the benchmark stops here instead.
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        QFile::remove(path);
        std::fprintf(stderr, "could not make %s\n", qPrintable(path));
        std::exit(1);
    }
    return path;
}

QString loadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string one;
    std::string five;
    file >> one >> five;
    return QString::fromStdString(one + " (1 min), " + five + " (5 min)");
}

// What a run of the render did, read from its arguments.
QString kindOf(const QStringList &arguments, const Camera &camera)
{
    const bool fromSource = arguments.join(QLatin1Char(' ')).contains(camera.name);
    const bool lossless = arguments.contains(QStringLiteral("ffv1"));
    const bool encodes = arguments.contains(QStringLiteral("libx264"));
    if (fromSource && encodes && arguments.join(QLatin1Char(' ')).contains(QStringLiteral("xfade")))
        return QStringLiteral("opening from sources");
    if (fromSource && lossless)
        return encodes ? QStringLiteral("segment + chunk") : QStringLiteral("segment");
    if (fromSource && encodes)
        return QStringLiteral("chunk alone");
    if (encodes)
        return QStringLiteral("chunk from segments");
    return {};
}

QString threadsOf(const QStringList &arguments)
{
    const qsizetype at = arguments.indexOf(QStringLiteral("-threads"));
    return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1) : QStringLiteral("?");
}

// The plan's figure for runs of `kind`: the largest it gave such a run.
qint64 planFigure(const PartsPlan &plan, const QString &kind)
{
    qint64 figure = 0;
    for (const PartsPlan::Run &run : plan.runs) {
        if (kind == QStringLiteral("opening from sources") && run.segment < 0 && run.opening)
            figure = std::max(figure, run.memory);
        else if (kind == QStringLiteral("chunk from segments") && !run.opening)
            figure = std::max(figure, run.segment < 0 ? run.memory : run.chunkMemory);
        else if (kind == QStringLiteral("chunk alone") && run.withChunk && !run.segmentKept)
            figure = std::max(figure, run.memory);
        else if (run.segment >= 0 && run.segmentKept && run.withChunk == (kind == QStringLiteral("segment + chunk"))
                 && run.pieces == 1)
            figure = std::max(figure, run.memory);
        else if (run.segment >= 0 && kind == QStringLiteral("segment") && run.pieces > 1)
            figure = std::max(figure, run.memory);
    }
    return figure;
}

struct Share
{
    int processors = 0; // 0: the machine's
    int pieces = 0; // Pipeline::piecesAtOnce
};

// Renders a film of two clips of `camera` (opened by a third as its hook, with `opening`) cold on
// `share` of the machine and prints each run.
void measure(const Camera &camera, const Share &share, const QString &work, bool opening = false)
{
    QTemporaryDir root(QDir(work).filePath(QStringLiteral("Project-XXXXXX")));
    StudioProject project;
    for (int i = 0; i < (opening ? 3 : 2); ++i) {
        MediaAsset clip = MediaAsset::create(makeClip(work, camera, i), QStringLiteral("%1-%2").arg(camera.name).arg(i),
                                             clipSeconds, camera.frame.width(), camera.frame.height(), 30, true, false);
        clip.role = i < 2 ? ClipRole::main : ClipRole::hook;
        ClipGrade grade;
        grade.contrast = 1.1;
        grade.saturation = 1.15;
        clip.grade = grade;
        project.assets.append(clip);
    }
    ProcessingSettings &settings = project.settings;
    settings.softwareEncoding = true;
    settings.includeHooks = opening;
    settings.exportCodec = ExportCodec::h264;
    settings.exportResolution = camera.frame.width() > 1920 ? ExportResolution::p2160 : ExportResolution::p1080;

    Pipeline pipeline{ToolPaths(), std::make_shared<ProcessRunner>()};
    pipeline.processors = share.processors;
    pipeline.piecesAtOnce = share.pieces;
    std::optional<PartsPlan> planned;
    pipeline.planned = [&planned](const PartsPlan &plan) { planned = plan; };
    ChildMemory memory;
    try {
        pipeline.render(project, root.path(), false, false);
    } catch (const std::exception &error) {
        std::printf("%s: the render failed: %s\n", qPrintable(camera.name), error.what());
        return;
    }
    rusage usage = {};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    if (!planned)
        return;
    std::printf("\n%s, %s, pieces %s:\n%s", qPrintable(camera.name),
                share.processors > 0 ? qPrintable(QStringLiteral("%1 processors").arg(share.processors))
                                     : "the machine's processors",
                share.pieces > 0 ? qPrintable(QString::number(share.pieces)) : "the plan's",
                qPrintable(planned->describe()));
    // Each kind of run: how many, their threads, the least and the largest peak, the plan's figure.
    struct Kind
    {
        int runs = 0;
        QStringList threads;
        qint64 least = 0;
        qint64 largest = 0;
    };
    std::map<QString, Kind> kinds;
    // A kind a line for each count of threads: a run that starts alone takes more than planned.
    for (const auto &[id, run] : memory.runs()) {
        const QString kind = kindOf(run.arguments, camera);
        if (kind.isEmpty()) {
            if (run.peak > 512 * mebibyte)
                std::printf("  a run of %.0f MiB not told apart: %s\n", run.peak / mebibyte,
                            qPrintable(run.arguments.join(QLatin1Char(' ')).left(300)));
            continue;
        }
        Kind &seen = kinds[kind + QLatin1Char('\t') + threadsOf(run.arguments)];
        seen.least = seen.runs == 0 ? run.peak : std::min(seen.least, run.peak);
        seen.largest = std::max(seen.largest, run.peak);
        ++seen.runs;
        if (!seen.threads.contains(threadsOf(run.arguments)))
            seen.threads.append(threadsOf(run.arguments));
    }
    std::printf("  %-20s %5s %8s %19s %9s %12s\n", "run", "runs", "threads", "peak MiB", "plan MiB", "plan / peak");
    for (const auto &[key, seen] : kinds) {
        const QString kind = key.section(QLatin1Char('\t'), 0, 0);
        const qint64 plan = planFigure(*planned, kind);
        std::printf("  %-20s %5d %8s %8.0f to %6.0f %9.0f %12.2f\n", qPrintable(kind), seen.runs,
                    qPrintable(seen.threads.join(QLatin1Char(','))), seen.least / mebibyte, seen.largest / mebibyte,
                    plan / mebibyte, double(plan) / double(std::max<qint64>(seen.largest, 1)));
    }
    const qint64 together = planned->memoryTogether;
    std::printf("  largest run so far (the kernel's count of every child): %.0f MiB\n",
                double(usage.ru_maxrss) / 1024.0);
    std::printf("  together: peak %.0f MiB (%d runs at once) against the plan's %.0f MiB for %d runs; plan / peak "
                "%.2f\n",
                memory.peakTogether() / mebibyte, memory.mostAtOnce(), together / mebibyte, planned->shares.runsAtOnce,
                double(together) / double(std::max<qint64>(memory.peakTogether(), 1)));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    QTemporaryDir work;
    std::printf("load average before: %s\n", qPrintable(loadAverage()));
    if (application.arguments().contains(QStringLiteral("--4k"))) {
        measure(cameras.at(1), {}, work.path());
        measure(cameras.at(2), {}, work.path());
    } else if (application.arguments().contains(QStringLiteral("--opening"))) {
        for (const Camera &camera : cameras) {
            for (const Share &share : {Share{}, Share{2, 0}})
                measure(camera, share, work.path(), true);
        }
    } else if (application.arguments().contains(QStringLiteral("--1080p"))) {
        for (const Share &share : {Share{2, 0}, Share{8, 1}, Share{}})
            measure(cameras.at(3), share, work.path());
    } else {
        for (const Camera &camera : cameras) {
            for (const Share &share : {Share{2, 0}, Share{8, 1}, Share{}})
                measure(camera, share, work.path());
        }
    }
    std::printf("load average after: %s\n", qPrintable(loadAverage()));
    return 0;
}
