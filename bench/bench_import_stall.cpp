// Main-thread stalls of a large import and of the export of what it brought in: 300 one-second
// clips (320 × 180, H.264 with sound, each its own file) are imported into a session through
// importURLs, as a drop of the 300 files would, while a 5 ms timer on the main thread notes how
// late each of its ticks comes; then the film of those clips is exported the same way. The
// session shows each clip in its real preview player, as in the application.
//
//   bench_import_stall [--window] [--clips N] [--no-export]
//
// --window shows the main window offscreen on the Media stage, so that the views redraw as the
// clips come in, as a user sees them. Prints the longest stall, the 99th percentile and the
// stalls over half a second of each phase, measured in one run; goal: longest under 100 ms,
// 99th percentile under 20 ms. A watchdog thread samples the main thread's stack during every
// stall over 50 ms and splits its time into work, waiting for a processor (the machine's load)
// and sleep (StallWatch.h): it prints where the main thread was most often, then the longest
// stalls one by one.

#include "FilmProject.h"
#include "StallMeter.h"
#include "fixture/JobWait.h"
#include "session/preview/PreviewPlayer.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/StudioCommands.h"

#include <QApplication>
#include <QProcess>

#include <cstdio>
#include <memory>

using namespace kinoloom;

namespace {

// One second of 320 × 180 H.264 with sound.
bool writeClip(const QString &path)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                  QStringLiteral("-i"), QStringLiteral("testsrc2=size=320x180:rate=30:duration=1"),
                  QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("sine=frequency=440:duration=1"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
                  QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                  QStringLiteral("-shortest"), path});
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitCode() == 0;
}

// Runs the event loop until the session's job has ended; false when it did not complete.
bool runJob(StudioModel &session)
{
    test::waitForJob(session);
    if (session.job().phase == JobPhase::completed)
        return true;
    std::fprintf(stderr, "%s\n%s\n", qPrintable(session.job().stage), qPrintable(session.error().value_or(QString())));
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    const QStringList arguments = [&] {
        QStringList list;
        for (int i = 1; i < argc; ++i)
            list.append(QString::fromLocal8Bit(argv[i]));
        return list;
    }();
    const bool window = arguments.contains(QStringLiteral("--window"));
    const bool exporting = !arguments.contains(QStringLiteral("--no-export"));
    const qsizetype countAt = arguments.indexOf(QStringLiteral("--clips"));
    const int clipCount = countAt >= 0 && countAt + 1 < arguments.size() ? arguments.at(countAt + 1).toInt() : 300;
    if (window && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    test::StudioHome home;
    const QString first = home.path(QStringLiteral("Clips/clip-000.mp4"));
    QDir().mkpath(QFileInfo(first).absolutePath());
    if (!writeClip(first))
        return 1;
    QStringList clips{first};
    for (int i = 1; i < clipCount; ++i) {
        clips.append(home.path(QStringLiteral("Clips/clip-%1.mp4").arg(i, 3, 10, QLatin1Char('0'))));
        QFile::copy(first, clips.last());
    }
    const QString folder = bench::makeFilmProject(
        home, {0, 0, 0, 0}, [](const QString &, int) { return true; }, QStringLiteral("Import"),
        ExportResolution::source);
    StudioModel session(bench::liveEnvironment(home));
    session.activate(ProjectStore::open(folder), folder);
    // As the application does at start-up, before its window shows.
    PreviewPlayer::loadMediaBackend();

    std::unique_ptr<StudioCommands> commands;
    std::unique_ptr<MainWindow> shown;
    if (window) {
        commands = std::make_unique<StudioCommands>(&session);
        shown = std::make_unique<MainWindow>(&session, commands.get());
        shown->resize(MainWindow::defaultSize);
        shown->show();
        QCoreApplication::processEvents();
    }

    // What the session shows when a stall ends: the stage it is at, and the clip it shows.
    bench::StallMeter meter(
        [&session] {
            return session.job().stage + QStringLiteral(" | preview ")
                + (session.previewURL() ? session.previewURL()->fileName() : QStringLiteral("none"));
        },
        true);
    meter.start();
    session.importURLs(clips);
    const bool imported = runJob(session);
    meter.stop();
    if (!imported || !meter.measured())
        return 1;
    std::printf("Import of %d one-second clips%s, measured in one run\n", clipCount,
                window ? " with the main window shown" : "");
    meter.print("");
    if (!exporting)
        return 0;

    meter.start();
    session.process(false, false, false, false);
    if (!session.busy()) {
        std::fprintf(stderr, "export: %s\n", qPrintable(session.error().value_or(session.job().stage)));
        return 1;
    }
    const bool exported = runJob(session);
    meter.stop();
    if (!exported)
        return 1;
    std::printf("Export of the %d clips' film%s, measured in one run\n", clipCount,
                window ? " with the main window shown" : "");
    meter.print("");
    return 0;
}
