// How long the real window keeps a user waiting while it works, as the window manager sees it: the
// application (the installed-to-be `kinoloom`, on the processors given, two by default) runs on a
// desktop of its own (Xvfb and Openbox) in a temporary home, and is driven by keys through the X
// server as a user would drive it: it opens a project of six clips (two of them hooks), imports a
// seventh through Import Media…, exports the film with its Short (each clip prepared through a
// conversion LUT first, so the preparation writes lossless copies), opens a second project of
// seven clips handed over by a second start (`kinoloom --project`), and quits. Meanwhile another
// process keeps the same disk writing, and the GUI thread is pinged every 100 ms with
// _NET_WM_PING; an idle control window on the same processors is pinged beside it.
//
//   bench_window_ping [--cores 0,1] [--clips-seconds 4] [--no-disk-load] [--trace FILE]
//                     [--profile FILE] [--kinoloom PATH]
//
// --kinoloom runs another build of the application (an earlier one, to compare).
// --trace writes into FILE every system call of the GUI thread (and only it) that took over 50 ms,
// with its stack (perf trace): the syncs, children, locks and file operations it waited for, to tell
// what a stall was. (strace -k slows the thread it follows so much that it stops answering.)
// --profile records, from the hand-over on, where the GUI thread spends its processor time and
// where it goes to sleep (perf record of cpu-clock at 99 a second and sched_switch, with stacks)
// into FILE, for `perf report -i FILE` and `perf script -i FILE`.
// Prints, for each phase, the longest wait for an answer and the 99th percentile, the
// application's beside the control's, and the load average; then how long the quit took until the
// window was gone and until the process had ended. Goals on two processors: the longest wait
// within 200 ms, and within 200 ms while a project opens; the quit within 500 ms.

#include "DiskLoad.h"
#include "LoadAverage.h"
#include "WindowPing.h"
#include "support/Patience.h"
#include "support/TestSupport.h"
// After the two above, which they use.
#include "app/KinoloomProcess.h"
#include "app/NestedDesktop.h"
#include "model/ProjectStore.h"
#include "model/settings/SoftwareSettingsStore.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <signal.h>
#include <unistd.h>

using namespace kinoloom;

namespace {

constexpr int clipCount = 7;
const QString controlTitle = QStringLiteral("Ping control");

// The control: an idle Qt window that answers pings as any Qt program does.
int runControl(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QLabel window(QStringLiteral("Idle"));
    window.setWindowTitle(controlTitle);
    window.resize(240, 120);
    window.show();
    return QApplication::exec();
}

// A clip of the camera: `seconds` of 1280 × 720 H.264 at 30 fps with AAC sound.
bool writeClip(const QString &path, int index, double seconds)
{
    QProcess ffmpeg;
    const QString length = QString::number(seconds);
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"),
                  QStringLiteral("error"),
                  QStringLiteral("-y"),
                  QStringLiteral("-f"),
                  QStringLiteral("lavfi"),
                  QStringLiteral("-i"),
                  QStringLiteral("testsrc2=size=1280x720:rate=30:duration=") + length,
                  QStringLiteral("-f"),
                  QStringLiteral("lavfi"),
                  QStringLiteral("-i"),
                  QStringLiteral("sine=frequency=%1:duration=%2").arg(220 + 55 * index).arg(length),
                  QStringLiteral("-c:v"),
                  QStringLiteral("libx264"),
                  QStringLiteral("-preset"),
                  QStringLiteral("veryfast"),
                  QStringLiteral("-pix_fmt"),
                  QStringLiteral("yuv420p"),
                  QStringLiteral("-c:a"),
                  QStringLiteral("aac"),
                  QStringLiteral("-shortest"),
                  path});
    return ffmpeg.waitForFinished(300000) && ffmpeg.exitCode() == 0;
}

// An identity 3D LUT: every clip is prepared through it (one lossless copy each), and looks as it
// did.
bool writeLUT(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray text = "LUT_3D_SIZE 2\n";
    for (int b = 0; b < 2; ++b) {
        for (int g = 0; g < 2; ++g) {
            for (int r = 0; r < 2; ++r)
                text += QByteArray::number(r) + ' ' + QByteArray::number(g) + ' ' + QByteArray::number(b) + '\n';
        }
    }
    return file.write(text) == text.size();
}

// A project of `clips` in `folder`, the first `hooks` of them hooks, with `settings` (its title,
// subtitle and output are its own).
bool writeProject(const QString &folder, const QString &name, const QStringList &clips, int hooks, double seconds,
                  const ProcessingSettings &settings)
{
    try {
        StudioProject project = ProjectStore::create(folder, name);
        project.settings = settings;
        for (int i = 0; i < clips.size(); ++i) {
            MediaAsset clip = MediaAsset::create(clips.at(i), QFileInfo(clips.at(i)).fileName(), seconds, 1280, 720, 30,
                                                 true, false);
            if (i < hooks)
                clip.role = ClipRole::hook;
            project.assets.append(clip);
        }
        ProjectStore::save(project, folder);
        return true;
    } catch (const std::exception &failure) {
        std::fprintf(stderr, "project: %s\n", failure.what());
        return false;
    }
}

// The project file's state as the benchmark waits for a step to end.
std::optional<StudioProject> readProject(const QString &folder)
{
    try {
        return ProjectStore::open(folder);
    } catch (const std::exception &) {
        return std::nullopt; // being replaced: read again
    }
}

// Waits (polling, without an event loop of its own) until `done` or `limit` ms.
bool waitFor(const std::function<bool()> &done, int limit)
{
    const QDeadlineTimer deadline(limit);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(200);
    }
    return true;
}

// The figures of one phase: the waits of the application and of the control.
void printPhase(const bench::WindowPing &ping, const char *phase, uint32_t app, uint32_t control, double from,
                double to)
{
    auto figures = [&](uint32_t window) {
        std::vector<double> delays = ping.delays(window, from, to);
        std::sort(delays.begin(), delays.end());
        struct Figures
        {
            size_t count = 0;
            double longest = 0;
            double p99 = 0;
            long over = 0;
        } f;
        f.count = delays.size();
        if (!delays.empty()) {
            f.longest = delays.back();
            f.p99 = delays[std::min(delays.size() - 1, size_t(double(delays.size()) * 0.99))];
            f.over = std::count_if(delays.cbegin(), delays.cend(), [](double d) { return d > 200; });
        }
        return f;
    };
    const auto a = figures(app);
    const auto c = figures(control);
    std::printf("%s (%.1f s, load %s)\n", phase, to - from, bench::loadAverage().c_str());
    std::printf("  %-12s %6zu pings, longest %8.1f ms, 99th percentile %8.1f ms, %4ld over 200 ms\n", "Kinoloom",
                a.count, a.longest, a.p99, a.over);
    std::printf("  %-12s %6zu pings, longest %8.1f ms, 99th percentile %8.1f ms, %4ld over 200 ms\n", "control",
                c.count, c.longest, c.p99, c.over);
    // How the application's longest waits split: its GUI thread at work, runnable but waiting for a
    // processor (the machine's load, its own children's included), or asleep (blocked).
    std::vector<bench::WindowPing::Ping> stalls = ping.stalls(app, from, to, 200);
    std::sort(stalls.begin(), stalls.end(), [](const auto &a, const auto &b) { return *a.answer > *b.answer; });
    for (size_t i = 0; i < std::min<size_t>(stalls.size(), 5); ++i) {
        const auto &stall = stalls[i];
        const double run = double(stall.atAnswer.run - stall.atSend.run) / 1e6;
        const double wait = double(stall.atAnswer.wait - stall.atSend.wait) / 1e6;
        std::printf("    %7.1f ms at %6.1f s: GUI thread at work %6.1f ms, waiting for a processor %6.1f ms, "
                    "asleep %6.1f ms\n",
                    *stall.answer, stall.sent, run, wait, std::max(0.0, *stall.answer - run - wait));
    }
    std::fflush(stdout);
}

// Stopped early (Ctrl+C), the benchmark takes its desktop, the applications and the disk load
// with it: they are in its process group.
void stopEverything(int)
{
    std::signal(SIGTERM, SIG_IGN);
    ::kill(0, SIGTERM);
    ::_exit(2);
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    if (arguments.value(0) == QStringLiteral("--control"))
        return runControl(argc, argv);
    if (arguments.value(0) == QStringLiteral("--write-disk"))
        bench::keepWriting(arguments.value(1));

    const qsizetype coresAt = arguments.indexOf(QStringLiteral("--cores"));
    const QString cores = coresAt >= 0 ? arguments.value(coresAt + 1) : QStringLiteral("0,1");
    const qsizetype secondsAt = arguments.indexOf(QStringLiteral("--clips-seconds"));
    const double seconds = secondsAt >= 0 ? arguments.value(secondsAt + 1).toDouble() : 4.0;
    const bool diskLoad = !arguments.contains(QStringLiteral("--no-disk-load"));
    const qsizetype traceAt = arguments.indexOf(QStringLiteral("--trace"));
    const QString traceFile = traceAt >= 0 ? arguments.value(traceAt + 1) : QString();
    const qsizetype profileAt = arguments.indexOf(QStringLiteral("--profile"));
    const QString profileFile = profileAt >= 0 ? arguments.value(profileAt + 1) : QString();
    const qsizetype kinoloomAt = arguments.indexOf(QStringLiteral("--kinoloom"));
    const QString kinoloom = kinoloomAt >= 0 ? arguments.value(kinoloomAt + 1) : QStringLiteral(KINOLOOM_EXECUTABLE);
    QCoreApplication qt(argc, argv);
    std::signal(SIGINT, stopEverything);
    std::signal(SIGTERM, stopEverything);
    const QString self = QCoreApplication::applicationFilePath();

    // The user's home, footage and projects.
    test::KinoloomHome home;
    const QString footage = home.path(QStringLiteral("home/Footage"));
    QDir().mkpath(footage);
    QStringList clips;
    for (int i = 0; i < clipCount; ++i) {
        clips.append(QDir(footage).filePath(QStringLiteral("clip-%1.mp4").arg(i + 1)));
        if (!writeClip(clips.last(), i, seconds)) {
            std::fprintf(stderr, "could not make %s\n", qPrintable(clips.last()));
            return 1;
        }
    }
    const QString lut = QDir(footage).filePath(QStringLiteral("camera.cube"));
    SoftwareSettings software;
    software.processing.conversionLUT = lut;
    software.processing.title = QStringLiteral("Benchmark");
    software.processing.subtitle = QStringLiteral("Pinged");
    software.processing.finalOutputPath = home.path(QStringLiteral("home/Out/Film.mp4"));
    software.processing.softwareEncoding = true;
    software.processing.exportResolution = ExportResolution::p720;
    software.processing.makeShort = true;
    const QString first = home.path(QStringLiteral("home/Films/Summer"));
    const QString second = home.path(QStringLiteral("home/Films/Winter"));
    if (!writeLUT(lut)
        || !writeProject(first, QStringLiteral("Summer"), clips.mid(0, clipCount - 1), 2, seconds, software.processing)
        || !writeProject(second, QStringLiteral("Winter"), clips, 2, seconds, software.processing)) {
        return 1;
    }
    try {
        SoftwareSettingsStore::save(software, home.path(QStringLiteral("data/Kinoloom")));
    } catch (const std::exception &failure) {
        std::fprintf(stderr, "settings: %s\n", failure.what());
        return 1;
    }

    test::NestedDesktop desktop(QSize(1366, 768));
    if (!desktop.isValid()) {
        std::fprintf(stderr, "%s\n", qPrintable(desktop.failure()));
        return 1;
    }
    const QProcessEnvironment environment = desktop.environment(home.environment(QStringLiteral("xcb")));
    auto pinned = [&](const QString &program, const QStringList &rest) {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment);
        process->setWorkingDirectory(home.path(QStringLiteral("home")));
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QStringLiteral("taskset"), QStringList{QStringLiteral("-c"), cores, program} + rest);
        return process;
    };

    std::unique_ptr<QProcess> writer;
    if (diskLoad) {
        writer = std::make_unique<QProcess>();
        writer->start(self, {QStringLiteral("--write-disk"), home.path(QStringLiteral("load"))});
    }
    std::unique_ptr<QProcess> control = pinned(self, {QStringLiteral("--control")});
    const QString controlWindow = desktop.windowOf(control->processId(), controlTitle);

    std::printf("Kinoloom on processors %s beside an idle control window on the same ones, %s; pinged every "
                "100 ms; one run\n\n",
                qPrintable(cores), diskLoad ? "another process writing to the same disk" : "no other disk load");
    bench::WindowPing ping(environment.value(QStringLiteral("DISPLAY")));
    if (!ping.isValid() || controlWindow.isEmpty()) {
        std::fprintf(stderr, "no ping connection or no control window\n");
        return 1;
    }
    const uint32_t controlId = controlWindow.toUInt();
    ping.watch(QStringLiteral("control"), controlId);

    // Start on the first project.
    double from = ping.now();
    std::unique_ptr<QProcess> app = pinned(kinoloom, {QStringLiteral("--project"), first});
    const QString appWindow = desktop.windowOf(app->processId(), QStringLiteral("Kinoloom"));
    if (appWindow.isEmpty()) {
        std::fprintf(stderr, "Kinoloom showed no window\n");
        return 1;
    }
    const uint32_t appId = appWindow.toUInt();
    ping.watch(QStringLiteral("Kinoloom"), appId, app->processId());
    // The GUI thread's own waits: its thread id is the process's.
    std::unique_ptr<QProcess> profiler;
    // From a phase on: where the GUI thread spends its processor time, and where it goes to sleep.
    auto startProfile = [&] {
        if (profileFile.isEmpty())
            return;
        profiler = std::make_unique<QProcess>();
        profiler->start(QStringLiteral("perf"),
                        {QStringLiteral("record"), QStringLiteral("-F"), QStringLiteral("99"), QStringLiteral("-e"),
                         QStringLiteral("cpu-clock"), QStringLiteral("-e"), QStringLiteral("sched:sched_switch"),
                         QStringLiteral("--call-graph"), QStringLiteral("dwarf,16384"), QStringLiteral("-o"),
                         profileFile, QStringLiteral("-t"), QString::number(app->processId())});
        profiler->waitForStarted();
        QThread::sleep(2);
    };
    std::unique_ptr<QProcess> tracer;
    if (!traceFile.isEmpty()) {
        tracer = std::make_unique<QProcess>();
        tracer->start(QStringLiteral("perf"),
                      {QStringLiteral("trace"), QStringLiteral("--duration"), QStringLiteral("50"),
                       QStringLiteral("--call-graph"), QStringLiteral("dwarf"), QStringLiteral("-o"), traceFile,
                       QStringLiteral("-t"), QString::number(app->processId())});
    }
    auto press = [&](const QString &keys) {
        desktop.run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), appWindow});
        desktop.run(QStringLiteral("xdotool"), {QStringLiteral("key"), keys});
    };
    QThread::sleep(5);
    printPhase(ping, "Start on a project of 6 clips, then 5 s of rest", appId, controlId, from, ping.now());

    // Import the seventh clip through the panel.
    from = ping.now();
    press(QStringLiteral("ctrl+i"));
    QThread::sleep(2);
    desktop.run(QStringLiteral("xdotool"),
                {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"),
                 QLatin1Char('"') + clips.last() + QLatin1Char('"')});
    desktop.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
    const bool imported = waitFor(
        [&] {
            const std::optional<StudioProject> project = readProject(first);
            return project && project->assets.size() == clipCount;
        },
        120000);
    QThread::sleep(3);
    printPhase(ping, "Import of the seventh clip through Import Media…", appId, controlId, from, ping.now());
    if (!imported) {
        std::fprintf(stderr, "the clip was not imported\n");
        return 1;
    }

    // Export the film and its Short: each clip is prepared first.
    from = ping.now();
    QElapsedTimer exportTime;
    exportTime.start();
    press(QStringLiteral("ctrl+e"));
    const bool exported = waitFor(
        [&] {
            const std::optional<StudioProject> project = readProject(first);
            return project && project->exports.size() >= 2 && !project->resumeState;
        },
        3600000);
    printPhase(ping,
               qPrintable(QStringLiteral("Export with its Short, preparation included (%1 s)")
                              .arg(double(exportTime.elapsed()) / 1000, 0, 'f', 1)),
               appId, controlId, from, ping.now());
    if (!exported) {
        std::fprintf(stderr, "the film was not exported\n");
        return 1;
    }
    QThread::sleep(3);

    // A second start hands the other project over.
    startProfile();
    from = ping.now();
    {
        QProcess handOver;
        handOver.setProcessEnvironment(environment);
        handOver.start(kinoloom, {QStringLiteral("--project"), second});
        handOver.waitForFinished(60000);
    }
    const bool opened = waitFor(
        [&] {
            const QString recent = QString::fromLocal8Bit(
                test::readFile(home.path(QStringLiteral("config/Kinoloom/Kinoloom.conf"))));
            return recent.contains(QStringLiteral("LastProjectPath=") + second);
        },
        60000);
    QThread::sleep(3);
    printPhase(ping, "Opening a project of 7 clips handed over by a second start", appId, controlId, from, ping.now());
    if (!opened)
        std::fprintf(stderr, "the handed-over project was not opened\n");

    // Quit.
    from = ping.now();
    QElapsedTimer quitting;
    quitting.start();
    press(QStringLiteral("ctrl+q"));
    // Asked of the X server as often as it answers: the window is gone once it is no longer mapped.
    double gone = -1;
    const QDeadlineTimer quitLimit(30000);
    while (!quitLimit.hasExpired()) {
        const QString state = desktop.run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), appWindow}, 2000);
        if (!state.contains(QStringLiteral("IsViewable"))) {
            gone = double(quitting.elapsed());
            break;
        }
        QThread::msleep(10);
    }
    app->waitForFinished(30000);
    const double ended = double(quitting.elapsed());
    ping.forget(appId);
    printPhase(ping, "Quit", appId, controlId, from, ping.now());
    std::printf("  window gone after %.0f ms, process ended after %.0f ms (exit status %d)\n", gone, ended,
                app->exitCode());

    ping.stop();
    for (QProcess *follower : {tracer.get(), profiler.get()}) {
        if (!follower)
            continue;
        // perf ends on an interrupt, writing what it gathered.
        ::kill(pid_t(follower->processId()), SIGINT);
        follower->waitForFinished(60000);
    }
    test::stop(*control);
    if (writer)
        test::stop(*writer);
    return 0;
}
