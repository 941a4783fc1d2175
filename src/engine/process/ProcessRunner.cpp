/*
 * Runs external tools as child processes and turns how they ended into a result or an exception.
 * runFFmpeg(), runFFprobe() and run() each check cancellation, find the program, and call
 * execute(). execute() launches a ChildProcess under the lock and lists it so cancel() can
 * terminate it. While the child runs, execute() collects its output, keeps that output bounded and
 * can split it into lines for a handler. cancel() marks this runner cancelled, stops its children
 * and cancels every runner made by linked() that is still alive.
 */
#include "engine/process/ProcessRunner.h"

#include "engine/process/ChildProcess.h"
#include "engine/process/FFmpegEnvironment.h"
#include "engine/process/FFmpegOutputFiles.h"
#include "engine/process/ProcessFailure.h"
#include "model/CancellationError.h"
#include "model/FileError.h"
#include "model/MessageValue.h"
#include "model/PathText.h"

#include <QFileInfo>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QStringDecoder>

namespace kinoloom {

namespace {

// run() puts at most the last million characters of output into its ProcessFailure.
constexpr qsizetype failureCharacters = 1'000'000;

// Keeps the tail of a tool's output: a tool may print without end, memory may not grow so.
class BoundedOutput
{
public:
    void append(const QByteArray &bytes)
    {
        m_bytes += bytes;
        // Once more than `outputLimit` bytes are held, only the last `outputKeep` remain, so
        // memory stays bounded however long the tool prints.
        if (m_bytes.size() > ProcessRunner::outputLimit)
            m_bytes = m_bytes.right(ProcessRunner::outputKeep);
    }
    const QByteArray &bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// Cuts a stream into lines at every carriage return or line feed, so a progress display that
// rewrites one line gives one line per update and CR LF gives no empty line. UTF-8 is decoded
// across chunk boundaries. A line that does not end is passed on in pieces of `outputKeep`
// characters, so that it holds no more memory than the kept output.
class LineSplitter
{
public:
    void feed(const QByteArray &bytes, const ProcessRunner::LineHandler &line)
    {
        // What was pending holds no break: only the new text is searched.
        qsizetype i = m_pending.size();
        // The decoder holds an incomplete UTF-8 sequence at the end of one chunk until the next
        // chunk completes it.
        m_pending += QString(m_decoder.decode(bytes));
        qsizetype start = 0;
        for (; i < m_pending.size(); ++i) {
            const QChar c = m_pending.at(i);
            if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
                // Skipping empty pieces turns "a\r\n" into the single line "a".
                if (i > start)
                    line(m_pending.mid(start, i - start));
                start = i + 1;
            } else if (i + 1 - start == ProcessRunner::outputKeep) {
                line(m_pending.mid(start, i + 1 - start));
                start = i + 1;
            }
        }
        // Only the unfinished tail after the last cut stays pending.
        m_pending.remove(0, start);
    }
    void finish(const ProcessRunner::LineHandler &line)
    {
        // A last line with no line break is passed on when the stream ends.
        if (!m_pending.isEmpty())
            line(m_pending);
        m_pending.clear();
    }

private:
    QStringDecoder m_decoder{QStringDecoder::Utf8};
    QString m_pending;
};

QString text(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes);
}

} // namespace

// The FFmpeg environment is built once, from the given list or else from this process's
// environment, while other tools get `m_environment` as given, where no list leaves the child with
// this process's environment.
ProcessRunner::ProcessRunner(std::optional<QStringList> environment)
    : m_environment(std::move(environment))
    , m_ffmpegEnvironment(
          ffmpegEnvironment(m_environment.value_or(QProcessEnvironment::systemEnvironment().toStringList())))
{
}

ProcessRunner::~ProcessRunner() = default;

QString ProcessRunner::runFFmpeg(const QStringList &arguments, const LineHandler &line, const QString &workingDirectory)
{
    const QString failure = QStringLiteral("FFmpeg could not start its processing session.");
    checkCancellation();
    const QString program = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (program.isEmpty())
        throw StudioError(failure);
    // Standard error stays on its own pipe, and a limit of 0 leaves standard output uncollected.
    const Outcome outcome = execute(program, arguments, workingDirectory, false, 0, line, failure, m_ffmpegEnvironment);
    const QString output = text(outcome.output);
    // The output files go with the failure so that a full disk can be matched to one of them.
    if (outcome.status != 0)
        throw ProcessFailure(QStringLiteral("FFmpeg library"), outcome.status, output, ffmpegOutputFiles(arguments));
    return output;
}

QString ProcessRunner::runFFprobe(const QStringList &arguments)
{
    const QString failure = QStringLiteral("ffprobe could not start its inspection session.");
    checkCancellation();
    const QString program = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
    if (program.isEmpty())
        throw StudioError(failure);
    // No line handler here; standard output is collected apart and capped at `probeOutputLimit`.
    const Outcome outcome = execute(program, arguments, {}, false, probeOutputLimit, {}, failure, m_environment);
    if (outcome.standardOutputTooLarge) {
        // The file is named by the last component of the last argument, and by an empty text when
        // there are no arguments.
        const QString file = arguments.isEmpty() ? QString() : messageValue(path::lastComponent(arguments.last()));
        throw StudioError(QStringLiteral("The details of “%1” are too large to read: ffprobe describes it in "
                                         "more than %2 MB.")
                              .arg(file)
                              .arg(probeOutputLimit / (1024 * 1024)));
    }
    if (outcome.status != 0)
        throw ProcessFailure(QStringLiteral("ffprobe library"), outcome.status, text(outcome.output));
    return text(outcome.standardOutput);
}

QString ProcessRunner::run(const QString &executable, const QStringList &arguments, const QString &workingDirectory,
                           const LineHandler &line)
{
    checkCancellation();
    // Checked before launching, so a missing file yields the hint to set its location.
    if (!isExecutableFile(executable))
        throw StudioError(QStringLiteral("Executable not found: ") + executable
                          + QStringLiteral(". Set its location in Settings."));
    // Absolute, so that a working directory does not change which file runs.
    const Outcome outcome = execute(QFileInfo(executable).absoluteFilePath(), arguments, workingDirectory, true, 0,
                                    line, {}, m_environment);
    const QString output = text(outcome.output);
    // Only the last `failureCharacters` characters of the output go into the failure.
    if (outcome.status != 0)
        throw ProcessFailure(executable, outcome.status, output.right(failureCharacters));
    return output;
}

ProcessRunner::Outcome ProcessRunner::execute(const QString &program, const QStringList &arguments,
                                              const QString &workingDirectory, bool mergeError,
                                              qsizetype standardOutputLimit, const LineHandler &line,
                                              const QString &startFailure,
                                              const std::optional<QStringList> &environment)
{
    // Shared between this frame and `m_running`, so cancel() can terminate the child while wait()
    // runs here.
    std::shared_ptr<ChildProcess> child;
    {
        // Launching under the lock: a concurrent cancel() either comes first and nothing starts,
        // or finds the child and stops it.
        std::lock_guard guard(m_lock);
        if (m_cancelled)
            throw CancellationError();
        try {
            child = std::make_shared<ChildProcess>(
                ChildProcess::Launch{program, arguments, workingDirectory, mergeError, environment});
        } catch (const FileError &) {
            // With no start message given, the FileError naming the program or folder reaches the
            // caller.
            if (startFailure.isEmpty())
                throw;
            throw StudioError(startFailure);
        }
        m_running.push_back(child);
    }
    // The child leaves `m_running` on every way out, including an exception thrown from wait() or
    // from the line handler.
    const auto forget = qScopeGuard([this, &child] {
        std::lock_guard guard(m_lock);
        std::erase(m_running, child);
    });

    BoundedOutput output;
    // One splitter per stream, so a partial line on one stream is never joined to text from the
    // other.
    LineSplitter splitters[2];
    Outcome outcome;
    outcome.status = child->wait([&](ChildProcess::Stream stream, const QByteArray &bytes) {
        output.append(bytes);
        // With 8 bytes collected, a 4-byte chunk under a limit of 10 gives 12 > 10: the collected
        // output is cleared, the child is told to stop, and later chunks are skipped.
        if (standardOutputLimit > 0 && stream == ChildProcess::Stream::output && !outcome.standardOutputTooLarge) {
            if (outcome.standardOutput.size() + bytes.size() > standardOutputLimit) {
                outcome.standardOutputTooLarge = true;
                outcome.standardOutput.clear();
                child->terminate();
            } else {
                outcome.standardOutput += bytes;
            }
        }
        if (line)
            splitters[int(stream)].feed(bytes, line);
    });
    // After the child has ended, each stream's unfinished line is flushed.
    if (line) {
        for (LineSplitter &splitter : splitters)
            splitter.finish(line);
    }
    // A cancel during the run turns any outcome into a CancellationError, even a status of 0.
    if (isCancelled())
        throw CancellationError();
    outcome.output = output.bytes();
    return outcome;
}

void ProcessRunner::cancel()
{
    // The linked runners are copied under the lock and cancelled after it, since each takes its
    // own lock.
    std::vector<std::weak_ptr<ProcessRunner>> linked;
    {
        std::lock_guard guard(m_lock);
        // Set before the children are stopped, so an execute() that comes later refuses to launch.
        m_cancelled = true;
        for (const std::shared_ptr<ChildProcess> &child : m_running)
            child->terminate();
        linked = m_linked;
    }
    // Outside the lock: a linked runner takes its own.
    for (const std::weak_ptr<ProcessRunner> &runner : linked) {
        if (const std::shared_ptr<ProcessRunner> alive = runner.lock())
            alive->cancel();
    }
}

std::shared_ptr<ProcessRunner> ProcessRunner::linked()
{
    // The new runner gets the same environment and is made before this runner's lock is taken.
    auto runner = std::make_shared<ProcessRunner>(m_environment);
    std::lock_guard guard(m_lock);
    // Runners that no longer exist are dropped, so the list does not keep growing with dead
    // entries.
    std::erase_if(m_linked, [](const std::weak_ptr<ProcessRunner> &gone) { return gone.expired(); });
    m_linked.push_back(runner);
    // Set under this runner's lock: a cancel() either comes first and is copied, or finds the
    // new runner in the list.
    runner->m_cancelled = m_cancelled;
    return runner;
}

bool ProcessRunner::isCancelled() const
{
    std::lock_guard guard(m_lock);
    return m_cancelled;
}

bool ProcessRunner::isExecutableFile(const QString &path)
{
    const QFileInfo info(path);
    // A directory or a file without execute permission does not count.
    return info.isFile() && info.isExecutable();
}

void ProcessRunner::checkCancellation() const
{
    if (isCancelled())
        throw CancellationError();
}

} // namespace kinoloom
