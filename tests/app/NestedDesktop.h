#pragma once

#include "support/TestSupport.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QRegularExpression>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

namespace kinoloom::test {

// How long a first start of Kinoloom may take to show its window on two busy processors (a fresh
// home has no GStreamer registry yet).
constexpr int firstWindowPatience = 90000;

// The visible window of process `pid` whose title is exactly `title`, through `xdotool` (its
// arguments to its output), waited for firstWindowPatience: the search ends as soon as the window
// shows. xdotool gives up at once, with nothing found, when a window it is reading goes away
// meanwhile (one of those a starting application makes and closes): it searches again until the
// time is up.
template <typename Xdotool>
QString visibleWindowOf(const Xdotool &xdotool, qint64 pid, const QString &title)
{
    const QDeadlineTimer deadline(kinoloom::test::patience(firstWindowPatience));
    for (;;) {
        const QString found = xdotool({QStringLiteral("search"), QStringLiteral("--sync"),
                                       QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(pid),
                                       QStringLiteral("--name"), QLatin1Char('^') + title + QLatin1Char('$')})
                                  .section(QLatin1Char('\n'), 0, 0);
        if (!found.isEmpty() || deadline.hasExpired())
            return found;
        QThread::msleep(100);
    }
}

// Runs `program` with `environment` and returns its standard output, waiting `limit` ms at most.
inline QString runWith(const QProcessEnvironment &environment, const QString &program, const QStringList &arguments,
                       int limit)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    process.waitForFinished(kinoloom::test::patience(limit));
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

// What a program wrote into the file at `path`, "nothing" for none.
inline QString saidIn(const QString &path)
{
    const QString text = QString::fromLocal8Bit(readFile(path)).trimmed();
    return text.isEmpty() ? QStringLiteral("nothing") : text;
}

// Openbox managing the windows of the X display that `environment` names, as a user's window
// manager would: a title bar above each window, the focus given to the window clicked, and
// Ctrl+Alt with an arrow kept for switching desktops. What it says goes to a file, not to a pipe:
// a test blocked in another process's wait drains no pipe, and a server or manager that filled
// one would stop, and the display with it.
class WindowManager
{
public:
    explicit WindowManager(const QProcessEnvironment &environment, int limit = patience)
    {
        m_environment = environment;
        m_manager.setProcessEnvironment(environment);
        m_manager.setProcessChannelMode(QProcess::MergedChannels);
        m_manager.setStandardOutputFile(m_logs.filePath(QStringLiteral("openbox.log")));
        m_manager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        m_manager.waitForStarted(kinoloom::test::patience(limit));
        // Managing once it has named itself on the root window.
        const QDeadlineTimer deadline(kinoloom::test::patience(limit));
        while (!deadline.hasExpired() && m_manager.state() != QProcess::NotRunning) {
            if (run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")},
                    askLimit)
                    .contains(QStringLiteral("window id"))) {
                m_managed = true;
                return;
            }
            // Waits as a sleep would, but learns of the manager's end: the state of a process
            // that nothing waits for stays "running" until the event loop hears of its exit.
            m_manager.waitForFinished(100);
        }
    }

    ~WindowManager()
    {
        if (m_manager.state() == QProcess::NotRunning)
            return;
        m_manager.terminate();
        if (!m_manager.waitForFinished(kinoloom::test::patience(5000)))
            m_manager.kill();
        m_manager.waitForFinished(kinoloom::test::patience(5000));
    }

    WindowManager(const WindowManager &) = delete;
    WindowManager &operator=(const WindowManager &) = delete;

    bool isValid() const { return m_managed; }

    // Why it is not managing: whether Openbox still runs, and what it said.
    QString failure() const
    {
        return QStringLiteral("Openbox %1; it said: %2")
            .arg(m_manager.state() == QProcess::NotRunning
                     ? QStringLiteral("ended (exit status %1)").arg(m_manager.exitCode())
                     : QStringLiteral("runs but manages nothing"),
                 saidIn(m_logs.filePath(QStringLiteral("openbox.log"))));
    }

    // Runs `program` on this display and returns its standard output, waiting `limit` ms at most.
    QString run(const QString &program, const QStringList &arguments, int limit = patience) const
    {
        return runWith(m_environment, program, arguments, limit);
    }

    static constexpr int patience = 20000;
    // A question to the display (xprop) answers at once on an idle machine.
    static constexpr int askLimit = 2000;

private:
    QTemporaryDir m_logs;
    QProcessEnvironment m_environment;
    QProcess m_manager;
    bool m_managed = false;
};

// A desktop of its own: an Xvfb screen of the given size with Openbox managing its windows, as a
// user's window manager would: a title bar above each window, and Ctrl+Alt with an arrow kept
// for switching desktops. Programs started here find it through DISPLAY.
//
// A desktop that does not come up within its limit is taken down and started again, twice at
// most, and each failed try says why in the test's output: an X server and a window manager are
// programs of the system, and a test should fail for Kinoloom's faults, not for one start of
// theirs that went wrong.
class NestedDesktop
{
public:
    explicit NestedDesktop(QSize screen)
    {
        for (int attempt = 1; attempt <= attempts; ++attempt) {
            if (start(screen))
                return;
            qWarning().noquote() << QStringLiteral("The nested desktop did not come up (try %1 of %2): %3")
                                        .arg(attempt)
                                        .arg(attempts)
                                        .arg(m_failure);
            stop();
        }
    }

    ~NestedDesktop() { stop(); }

    NestedDesktop(const NestedDesktop &) = delete;
    NestedDesktop &operator=(const NestedDesktop &) = delete;

    bool isValid() const { return m_manager && m_manager->isValid(); }

    // Why the last try failed, for the test's message.
    QString failure() const { return QStringLiteral("Xvfb with Openbox (scripts/setup installs them): ") + m_failure; }

    // `base` with this desktop's DISPLAY.
    QProcessEnvironment environment(QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const
    {
        base.insert(QStringLiteral("DISPLAY"), m_display);
        return base;
    }

    // Runs `program` on this desktop and returns its standard output, waiting `limit` ms at most.
    QString run(const QString &program, const QStringList &arguments, int limit = patience) const
    {
        return runWith(environment(), program, arguments, limit);
    }

    // The visible window of process `pid` whose title is exactly `title` (visibleWindowOf).
    QString windowOf(qint64 pid, const QString &title) const
    {
        return visibleWindowOf(
            [this](const QStringList &arguments) {
                return run(QStringLiteral("xdotool"), arguments, firstWindowPatience);
            },
            pid, title);
    }

    // Where the content of `window` lies on the screen, without the window manager's frame.
    QRect contentGeometry(const QString &window) const
    {
        const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
        auto number = [&info](const QString &label) {
            const QRegularExpressionMatch match =
                QRegularExpression(QRegularExpression::escape(label) + QStringLiteral(":\\s*(-?\\d+)")).match(info);
            return match.hasMatch() ? match.captured(1).toInt() : -1;
        };
        return {number(QStringLiteral("Absolute upper-left X")), number(QStringLiteral("Absolute upper-left Y")),
                number(QStringLiteral("Width")), number(QStringLiteral("Height"))};
    }

    // Presses `keys` in xdotool's notation ("alt+Left") in the window that has the focus.
    void press(const QString &keys) const { run(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}); }

    static constexpr int patience = 20000;
    // How long one try may take to come up on an idle machine: well under a second.
    static constexpr int startLimit = 5000;
    static constexpr int attempts = 3;

private:
    bool start(QSize screen)
    {
        const QString serverLog = m_logs.filePath(QStringLiteral("Xvfb.log"));
        QFile::remove(serverLog);
        m_server = std::make_unique<QProcess>();
        m_server->setStandardErrorFile(serverLog);
        // -displayfd: the server picks a free display and writes its number once it listens.
        m_server->start(QStringLiteral("Xvfb"),
                        {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                         QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                         QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height())});
        const QDeadlineTimer deadline(kinoloom::test::patience(startLimit));
        m_server->waitForStarted(kinoloom::test::patience(startLimit));
        while (!m_server->canReadLine() && m_server->state() == QProcess::Running && !deadline.hasExpired())
            m_server->waitForReadyRead(100);
        const QString number = QString::fromLatin1(m_server->readLine()).trimmed();
        if (number.isEmpty()) {
            m_failure = QStringLiteral("Xvfb %1 without naming its display; it said: %2")
                            .arg(m_server->state() == QProcess::NotRunning ? QStringLiteral("ended")
                                                                           : QStringLiteral("ran"),
                                 saidIn(serverLog));
            return false;
        }
        m_display = QLatin1Char(':') + number;
        m_manager = std::make_unique<WindowManager>(environment(), startLimit);
        if (m_manager->isValid())
            return true;
        m_failure =
            QStringLiteral("display %1: %2; Xvfb said: %3").arg(m_display, m_manager->failure(), saidIn(serverLog));
        return false;
    }

    void stop()
    {
        // The manager first, while its display is still there.
        m_manager.reset();
        if (!m_server || m_server->state() == QProcess::NotRunning)
            return;
        m_server->terminate();
        if (!m_server->waitForFinished(kinoloom::test::patience(5000)))
            m_server->kill();
        m_server->waitForFinished(kinoloom::test::patience(5000));
    }

    QTemporaryDir m_logs;
    std::unique_ptr<QProcess> m_server;
    std::unique_ptr<WindowManager> m_manager;
    QString m_display;
    QString m_failure;
};

} // namespace kinoloom::test
