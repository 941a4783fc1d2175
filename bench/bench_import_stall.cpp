// Main-thread stalls of the application's slow steps, as a user meets them: the application
// (KinoloomApp, its main window shown offscreen, in a temporary home) starts on an empty project,
// imports N one-second clips (320 × 180, H.264 with sound, each its own file) through importURLs,
// as a drop of the files would, and quits; then it starts again, opens the project of those N
// clips at start-up and quits once more. Optionally (--export) the first run also exports the
// film of the clips before it quits. A 5 ms timer on the main thread notes how late each of its
// ticks comes in each phase.
//
//   bench_import_stall [--clips N] [--export] [--instant]
//
// --instant imports each clip after the first without FFmpeg (InstantMedia.h): the import then
// shows the main thread's own work alone, with many clips landing in one event-loop turn, where
// the real import lands each in its own.
//
// Prints, for each phase, the longest stall, the 99th percentile and the stalls over half a
// second, measured in one run; goal: no stall over 200 ms (run it on an idle machine, and say
// its load). A watchdog thread samples the main thread's stack during every stall over 50 ms and
// splits its time into work, waiting for a processor (the machine's load) and sleep
// (StallWatch.h): it prints where the main thread was most often, then the longest stalls.

#include "FilmProject.h"
#include "InstantMedia.h"
#include "StallMeter.h"
#include "fixture/JobWait.h"
#include "ui/AppOptions.h"
#include "ui/shell/KinoloomApp.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <cstdio>
#include <memory>

using namespace kinoloom;

namespace {

// After a start, how long the application is watched doing what it does of itself (the preview,
// the thumbnails, the checks in the background) once the window shows.
constexpr int settleMs = 4000;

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

void runEventLoopFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// The application of `home`, opening `project` at start-up, with the real engine.
std::unique_ptr<KinoloomApp> application(const test::StudioHome &home, const QString &project, bool instant)
{
    KinoloomOptions options = test::optionsIn(home);
    options.project = project;
    options.environment = [&home, instant] {
        StudioEnvironment environment = bench::liveEnvironment(home);
        if (instant)
            environment.makeMediaEngine = bench::InstantMedia::factory();
        return environment;
    };
    return std::make_unique<KinoloomApp>(std::move(options));
}

// What the session shows when a stall ends: the stage it is at, and the file it shows.
QString context(const KinoloomApp *app)
{
    const StudioModel *session = app ? app->model() : nullptr;
    if (!session)
        return QStringLiteral("no session");
    return session->job().stage + QStringLiteral(" | preview ")
        + (session->previewURL() ? session->previewURL()->fileName() : QStringLiteral("none"));
}

// Starts the application and watches it open `project` and settle.
std::unique_ptr<KinoloomApp> measureOpening(bench::StallMeter &meter, KinoloomApp *&shown, const test::StudioHome &home,
                                            const QString &project, bool instant, const char *heading)
{
    meter.start();
    std::unique_ptr<KinoloomApp> app = application(home, project, instant);
    shown = app.get();
    QElapsedTimer launch;
    launch.start();
    // Builds the window, shows it and, as it first shows, reads the project: all before the
    // window's first picture, which is why the phase's first stall begins at 0.00 s.
    app->start();
    const double launchMs = double(launch.nsecsElapsed()) / 1e6;
    runEventLoopFor(settleMs);
    meter.stop();
    meter.print(heading);
    std::printf("  %-44s %10.2f ms\n", "of which the start before the first picture", launchMs);
    return app;
}

// Quits as the Quit command does (the event loop ends, the open project is saved on the way out),
// then lets the application go: its windows close and its session ends.
void measureQuitting(bench::StallMeter &meter, KinoloomApp *&shown, std::unique_ptr<KinoloomApp> &app,
                     const char *heading)
{
    meter.start();
    // Ticks of the meter come before the quit, so the stall measured is the quit's.
    QTimer::singleShot(50, qApp, &QCoreApplication::quit);
    QApplication::exec();
    shown = nullptr;
    app.reset();
    // The meter's next tick tells how long the way out held the main thread.
    runEventLoopFor(50);
    meter.stop();
    meter.print(heading);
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
    const bool exporting = arguments.contains(QStringLiteral("--export"));
    const bool instant = arguments.contains(QStringLiteral("--instant"));
    const qsizetype countAt = arguments.indexOf(QStringLiteral("--clips"));
    const int clipCount = countAt >= 0 && countAt + 1 < arguments.size() ? arguments.at(countAt + 1).toInt() : 300;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);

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

    KinoloomApp *shown = nullptr;
    bench::StallMeter meter([&shown] { return context(shown); }, true);
    std::printf("%d one-second clips%s, the main window shown (offscreen); each phase measured in one run\n\n",
                clipCount, instant ? " (all but the first imported without FFmpeg)" : "");

    std::unique_ptr<KinoloomApp> app = measureOpening(meter, shown, home, folder, instant,
                                                      "Start on the empty project");
    StudioModel &session = *app->model();
    meter.start();
    session.importURLs(clips);
    const bool imported = runJob(session);
    meter.stop();
    if (!imported || !meter.measured())
        return 1;
    meter.print(qPrintable(QStringLiteral("Import of %1 clips").arg(clipCount)));

    if (exporting) {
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
        meter.print(qPrintable(QStringLiteral("Export of the %1 clips' film").arg(clipCount)));
    }

    measureQuitting(meter, shown, app,
                    qPrintable(QStringLiteral("Quit with the project of %1 clips open").arg(clipCount)));

    app = measureOpening(meter, shown, home, folder, instant,
                         qPrintable(QStringLiteral("Start that opens the project of %1 clips").arg(clipCount)));
    if (app->model()->project().assets.size() != clipCount) {
        std::fprintf(stderr, "opened %lld clips\n", qlonglong(app->model()->project().assets.size()));
        return 1;
    }
    measureQuitting(meter, shown, app, qPrintable(QStringLiteral("Quit again, %1 clips").arg(clipCount)));
    return 0;
}
