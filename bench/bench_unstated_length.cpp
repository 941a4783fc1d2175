// The import of a long recording whose file states no length, as a browser's recorder writes a
// WebM to a stream: the length is measured from the packets of its picture, which for a file
// without an index means reading the file to its end. The same recording remuxed to a file that
// states its length (and has an index) is imported beside it, each once; the benchmark prints both
// times (wall and the processor time of the tools it ran) and their ratios, measured in one run,
// with the file's size, the processors and the load: on a busy machine the wall time is mostly
// waiting for a processor.
//
//   bench_unstated_length [minutes | recording.webm]   (60 minutes of 320 × 180 VP9 by default)

#include "engine/media/MediaService.h"
#include "engine/process/ProcessRunner.h"
#include "model/MediaAsset.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

#include <sys/resource.h>

using namespace kinoloom;

namespace {

// Runs ffmpeg to its end (without a limit: an hour of VP9 takes minutes); false when it fails.
bool ffmpeg(const QStringList &arguments, const QString &standardOutput = {})
{
    QProcess process;
    if (!standardOutput.isEmpty())
        process.setStandardOutputFile(standardOutput);
    process.start(
        QStringLiteral("ffmpeg"),
        QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"), QStringLiteral("-y")}
            + arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Processor seconds of the children that ended so far.
double childSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval &time) { return double(time.tv_sec) + double(time.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Cost
{
    double wall = 0;
    double processor = 0;
    double length = 0;
};

Cost importCost(const QString &path, const QString &root)
{
    const MediaService media{ToolPaths(), std::make_shared<ProcessRunner>()};
    const double before = childSeconds();
    QElapsedTimer timer;
    timer.start();
    const MediaAsset asset = media.importAsset(path, root, false);
    return {double(timer.nsecsElapsed()) / 1e9, childSeconds() - before, asset.duration};
}

QString load()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readLine()).section(QLatin1Char(' '), 0, 2)
                                          : QStringLiteral("unknown");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QTemporaryDir folder;
    if (!folder.isValid() || !QDir(folder.path()).mkpath(QStringLiteral("Cache")))
        return 1;
    const QString argument = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    QString recording = argument;
    if (!QFileInfo(argument).isFile()) {
        const int minutes = argument.isEmpty() ? 60 : argument.toInt();
        recording = folder.filePath(QStringLiteral("recording.webm"));
        std::printf("making %d minutes of 320 × 180 VP9 and Opus, written to a pipe...\n", minutes);
        std::fflush(stdout);
        const QString seconds = QString::number(minutes * 60);
        if (!ffmpeg({QStringLiteral("-f"),        QStringLiteral("lavfi"),
                     QStringLiteral("-i"),        QStringLiteral("testsrc2=s=320x180:r=30:d=") + seconds,
                     QStringLiteral("-f"),        QStringLiteral("lavfi"),
                     QStringLiteral("-i"),        QStringLiteral("sine=d=") + seconds,
                     QStringLiteral("-c:v"),      QStringLiteral("libvpx-vp9"),
                     QStringLiteral("-deadline"), QStringLiteral("realtime"),
                     QStringLiteral("-cpu-used"), QStringLiteral("8"),
                     QStringLiteral("-b:v"),      QStringLiteral("300k"),
                     QStringLiteral("-c:a"),      QStringLiteral("libopus"),
                     QStringLiteral("-b:a"),      QStringLiteral("48k"),
                     QStringLiteral("-f"),        QStringLiteral("webm"),
                     QStringLiteral("-")},
                    recording))
            return 1;
    }
    const QString stated = folder.filePath(QStringLiteral("stated.webm"));
    if (!ffmpeg({QStringLiteral("-i"), recording, QStringLiteral("-c"), QStringLiteral("copy"), stated}))
        return 1;
    // Read once before either is timed, so that both come from the page cache.
    for (const QString &file : {recording, stated}) {
        QFile bytes(file);
        if (bytes.open(QIODevice::ReadOnly))
            while (!bytes.read(1 << 20).isEmpty()) {
            }
    }

    const Cost unstated = importCost(recording, folder.path());
    const Cost withLength = importCost(stated, folder.path());
    std::printf("recording: %.1f MB, %.3f s long (measured) / %.3f s (stated)\n",
                double(QFileInfo(recording).size()) / 1e6, unstated.length, withLength.length);
    std::printf("processors: %d, load: %s\n", QThread::idealThreadCount(), qPrintable(load()));
    std::printf("import without a stated length: %.2f s wall, %.2f processor-seconds; with one: %.2f s wall, %.2f "
                "processor-seconds; ratios %.2f (wall), %.2f (processor)\n",
                unstated.wall, unstated.processor, withLength.wall, withLength.processor,
                unstated.wall / withLength.wall, unstated.processor / withLength.processor);
    return 0;
}
