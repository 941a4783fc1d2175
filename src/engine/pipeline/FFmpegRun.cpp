/*
 * Runs FFmpeg for the pipeline and turns what it prints into stage progress, a picture count and
 * log lines. ffmpeg() puts the shared leading arguments before the caller's and sets each "0"
 * thread count to the run's own where one is given. It hands the runner a line handler that reads
 * the -progress tokens and passes every other line outside the report to the log.
 * requireReadableLUT remembers a successful LUT read per program and LUT contents for the process,
 * and turns a failed read into a message for the user.
 */
#include "engine/pipeline/Pipeline.h"

#include "engine/media/LUTFile.h"
#include "engine/media/ProbeMemo.h"
#include "engine/process/ProcessFailure.h"
#include "engine/process/ProcessRunner.h"
#include "model/FileError.h"
#include "model/Fingerprint.h"
#include "model/MessageValue.h"
#include "model/StudioError.h"

#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

namespace kinoloom {

namespace {

// FFmpeg's progress report, which is no log line: one key=value token ("frame=12", "speed= 1.5x",
// an unreadable "out_time_us=N/A") or the statistics line ("frame=  12 fps=0.0 q=-0.0 size=…").
// Error lines often hold "=" too ("… with args 'w=abc:h=-2'") and are exactly what the log needs.
bool isProgressReport(const QString &line)
{
    // The statistics line starts with one of these and is a report as a whole, spaces and all.
    if (line.startsWith(QLatin1String("frame=")) || line.startsWith(QLatin1String("size=")))
        return true;
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    // With no "=", or one at the very start, there is no key, so the line is logged.
    if (equals <= 0)
        return false;
    for (qsizetype i = 0; i < equals; ++i) {
        const QChar c = line.at(i);
        // The key must be ASCII letters, digits or underscores: in "… with args 'w=abc:h=-2'" the
        // text before the first "=" has spaces and fails here.
        if (c.unicode() > 127 || !(c.isLetterOrNumber() || c == QLatin1Char('_')))
            return false;
    }
    // FFmpeg pads some values: "bitrate=  79.7kbits/s", "speed= 127x".
    for (const QChar c : QStringView(line).mid(equals + 1).trimmed()) {
        // The value is trimmed first, so "speed= 127x" passes; a value with an inner space is
        // text, not a token.
        if (c.isSpace())
            return false;
    }
    return true;
}

} // namespace

QStringList Pipeline::commonFFmpegArguments()
{
    // -progress pipe:1 writes the key=value report to standard output for the line handler,
    // -loglevel error keeps the rest to errors, and each "0" lets FFmpeg choose its threads until
    // withThreadCount sets a count.
    return {QStringLiteral("-hide_banner"),
            QStringLiteral("-nostdin"),
            QStringLiteral("-y"),
            QStringLiteral("-loglevel"),
            QStringLiteral("error"),
            QStringLiteral("-threads"),
            QStringLiteral("0"),
            QStringLiteral("-filter_threads"),
            QStringLiteral("0"),
            QStringLiteral("-filter_complex_threads"),
            QStringLiteral("0"),
            QStringLiteral("-progress"),
            QStringLiteral("pipe:1")};
}

QStringList Pipeline::losslessVideoArguments(const QString &pixelFormat)
{
    return {QStringLiteral("-c:v"),     QStringLiteral("ffv1"), QStringLiteral("-level"),   QStringLiteral("3"),
            QStringLiteral("-slices"),  QStringLiteral("16"),   QStringLiteral("-pix_fmt"), pixelFormat,
            QStringLiteral("-threads"), QStringLiteral("0")};
}

QStringList Pipeline::losslessAudioArguments()
{
    return {QStringLiteral("-c:a"), QStringLiteral("pcm_s24le")};
}

QStringList Pipeline::withThreadCount(QStringList arguments, int threads)
{
    if (threads <= 0)
        return arguments;
    static const QStringList options{QStringLiteral("-threads"), QStringLiteral("-filter_threads"),
                                     QStringLiteral("-filter_complex_threads")};
    // Only values that are exactly "0" are replaced, so counts set elsewhere stay, and the index
    // skips the value it rewrites. With 4 threads, "-threads 0" becomes "-threads 4", also among
    // an output's own options.
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
        if (options.contains(arguments.at(i)) && arguments.at(i + 1) == QLatin1String("0"))
            arguments[++i] = QString::number(threads);
    }
    return arguments;
}

qint64 Pipeline::ffmpeg(const QStringList &args, const QString &directory, const QString &stage, double duration,
                        const std::function<void(double)> &progress) const
{
    return ffmpeg(args, directory, stage, duration, progress, threadsPerRun);
}

RunChoices Pipeline::ownChoices() const
{
    RunChoices choices;
    choices.threads = threadsPerRun;
    choices.pieces = piecesAtOnce;
    return choices;
}

qint64 Pipeline::ffmpeg(const QStringList &args, const QString &directory, const QString &stage, double duration,
                        const std::function<void(double)> &progress, int threads) const
{
    return ffmpeg(args, directory, stage, duration, progress, threads, own());
}

qint64 Pipeline::ffmpeg(const QStringList &args, const QString &directory, const QString &stage, double duration,
                        const std::function<void(double)> &progress, int threads, const RunContext &run) const
{
    run.update(stage, std::nullopt);
    if (progress)
        progress(0);
    // The count stays -1 when no frame token arrives, which tells no count apart from a count of
    // zero.
    const auto pictures = std::make_shared<std::atomic<qint64>>(-1);
    // If runFFmpeg throws, the exception passes through and the stage is never set to 1.0.
    run.runner->runFFmpeg(withThreadCount(commonFFmpegArguments() + args, threads),
                          ffmpegLineHandler(stage, duration, progress, pictures, run), directory);
    run.update(stage, 1.0);
    if (progress)
        progress(1);
    return pictures->load();
}

std::function<void(const QString &)>
Pipeline::ffmpegLineHandler(const QString &stage, double duration, const std::function<void(double)> &progress,
                            const std::shared_ptr<std::atomic<qint64>> &pictures) const
{
    return ffmpegLineHandler(stage, duration, progress, pictures, own());
}

std::function<void(const QString &)> Pipeline::ffmpegLineHandler(const QString &stage, double duration,
                                                                 const std::function<void(double)> &progress,
                                                                 const std::shared_ptr<std::atomic<qint64>> &pictures,
                                                                 const RunContext &run)
{
    // Copies, not references: the runner may call this from its own threads.
    return [stage, duration, progress, pictures, update = run.update, log = run.log](const QString &line) {
        static const QString frameKey = QStringLiteral("frame=");
        if (pictures && line.startsWith(frameKey)) {
            // Only the report's own token: the statistics line ("frame=  12 fps=…") is no count.
            bool isNumber = false;
            const qint64 count = QStringView(line).mid(frameKey.size()).toLongLong(&isNumber);
            if (isNumber && count >= 0)
                pictures->store(count);
        }
        static const QString progressKey = QStringLiteral("out_time_us=");
        if (line.startsWith(progressKey)) {
            bool isNumber = false;
            const double microseconds = QStringView(line).mid(progressKey.size()).toDouble(&isNumber);
            if (isNumber && duration > 0) {
                // out_time_us is in microseconds: 5,000,000 in a 10-second run gives 0.5. Capped
                // at 0.99, so only the update after the run reports the stage done.
                double fraction = microseconds / 1'000'000.0 / duration;
                if (!(fraction >= 0))
                    fraction = 0; // negative or NaN
                fraction = std::min(fraction, 0.99);
                update(stage, fraction);
                if (progress)
                    progress(fraction);
                // A value that was read is not logged. "out_time_us=N/A", or any value when the
                // duration is not positive, falls through to the filter below and is dropped as a
                // report token.
                return;
            }
        }
        if (!isProgressReport(line))
            log(line);
    };
}

void Pipeline::requireReadableLUT(const QString &lut, const QString &original, const QString &clipName,
                                  const QString &work) const
{
    requireReadableLUT(lut, original, clipName, work, own());
}

void Pipeline::requireReadableLUT(const QString &lut, const QString &original, const QString &clipName,
                                  const QString &work, const RunContext &run)
{
    // A LUT this FFmpeg has read is read again the same way: the next render of the same looks
    // starts without a run of FFmpeg for each.
    static std::mutex lock;
    static QSet<QByteArray> readable;
    // The key ties the result to the ffmpeg found on the path and to the LUT's contents, so
    // another program or a changed file is read again.
    const QByteArray program = ProbeMemo::identity(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")));
    QByteArray read;
    try {
        // With no program found or an unreadable LUT, read stays empty and nothing is remembered,
        // but FFmpeg still reads the file.
        if (!program.isEmpty())
            read = program + Fingerprint::contents(lut).toUtf8();
    } catch (const FileError &) {
        // FFmpeg says what is wrong with it.
    }
    if (!read.isEmpty()) {
        // The lock is held only to look up and insert, not while FFmpeg runs: two calls for the
        // same LUT may both read it, and the set keeps one key.
        const std::lock_guard guard(lock);
        if (readable.contains(read))
            return;
    }
    try {
        run.runner->runFFmpeg(LUTFile::readArguments(lut), run.log);
        if (!read.isEmpty()) {
            const std::lock_guard guard(lock);
            readable.insert(read);
        }
    } catch (const ProcessFailure &failure) {
        // The copy is read as FFmpeg reads it, to say what is wrong with the user's file.
        const std::optional<QString> problem = LUTFile::problem(lut);
        // LUTFile's own finding is preferred, with FFmpeg's output as the reason only where it
        // finds nothing.
        throw StudioError(
            LUTFile::refusal(original, problem.value_or(LUTFile::ffmpegProblem(failure.output())),
                             QStringLiteral("so “%1” could not be %2").arg(messageValue(clipName), work)));
    }
}

} // namespace kinoloom
