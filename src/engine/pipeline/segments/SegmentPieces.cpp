#include "engine/pipeline/Pipeline.h"
#include "engine/pipeline/assembly/FrameRate.h"

#include "engine/pipeline/jobs/CommittedFile.h"
#include "engine/pipeline/jobs/RenderJobLock.h"
#include "engine/pipeline/segments/ConcurrentRuns.h"
#include "engine/pipeline/segments/RunSlots.h"
#include "engine/pipeline/segments/SegmentArguments.h"
#include "engine/process/ProcessRunner.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <mutex>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

namespace kinoloom {

namespace {

// A piece is the frames it starts at and holds of the segment of `segmentKey`: a piece of another
// split of the same segment is another piece.
QString pieceKey(const QString &segmentKey, const SegmentArguments::Piece &piece)
{
    return segmentKey + QStringLiteral(":%1+%2").arg(piece.firstFrame).arg(piece.frames);
}

// The piece `file` of `key` taken from an interrupted render's folder, linked into this render's
// own folder and committed there, so that it stays this render's whatever becomes of the other
// folder. False when there is none, or it could not be taken.
bool takeInterruptedPiece(const QString &file, const QString &key, const QString &root,
                          const std::optional<QString> &destination)
{
    const std::optional<QString> found = Pipeline::interruptedJobFile(QFileInfo(file).fileName(), root, destination,
                                                                      key, 0);
    if (!found)
        return false;
    // Held while it is linked: no other render removes the folder meanwhile.
    const std::optional<RenderJobLock> held = RenderJobLock::share(QFileInfo(*found).absolutePath());
    if (!held || !committedFile::holds(*found, key, 0))
        return false;
    const QString partial = committedFile::partialOf(file);
    try {
        QFile::remove(partial);
        Pipeline::linkOrCopy(*found, partial);
        committedFile::commit(file, key);
        return true;
    } catch (...) {
        QFile::remove(partial);
        return false;
    }
}

} // namespace

QStringList Pipeline::renderInPieces(const SegmentArguments::Input &input, const QList<SegmentArguments::Piece> &pieces,
                                     const std::function<QString(qint64 firstFrame)> &filter, int fps, double duration,
                                     const QString &pixelFormat, const QString &segment, const QString &key,
                                     const QString &root, const std::optional<QString> &destination,
                                     const QString &stage, const std::function<void(double)> &progress,
                                     qint64 &pictures, const RunChoices &choices, const RunContext &run) const
{
    run.update(stage, std::nullopt);
    if (progress)
        progress(0);

    const QString directory = QFileInfo(segment).absolutePath();
    const QString base = segment.endsWith(QStringLiteral(".mkv")) ? segment.chopped(4) : segment;
    const auto count = qsizetype(pieces.size());
    QStringList files;
    QStringList keys;
    for (qsizetype k = 0; k < count; ++k) {
        files.append(base + QStringLiteral(".piece-%1.mkv").arg(k));
        keys.append(pieceKey(key, pieces.at(k)));
    }
    const QString list = concatList(files, directory, QFileInfo(base).fileName() + QStringLiteral(".pieces"));
    // What a run cut short leaves is never taken up; committed pieces stay for a resume until the
    // segment they make is committed.
    auto removePartials = qScopeGuard([&] {
        for (const QString &file : std::as_const(files))
            QFile::remove(committedFile::partialOf(file));
        QFile::remove(list);
    });

    std::vector<int> missing;
    int taken = 0;
    for (qsizetype k = 0; k < count; ++k) {
        if (reuseInterruptedJobCache && takeInterruptedPiece(files.at(k), keys.at(k), root, destination))
            ++taken;
        else
            missing.push_back(int(k));
    }
    if (taken > 0)
        run.log(QStringLiteral("Reusing %1 of %2 pieces that an interrupted render made").arg(taken).arg(count));

    // The user sees one stage whose progress is that of all the pieces together.
    std::mutex lock;
    std::vector<double> framesDone(size_t(count), 0.0);
    qint64 total = 0;
    for (qsizetype k = 0; k < count; ++k) {
        total += pieces.at(k).frames;
        if (std::find(missing.cbegin(), missing.cend(), int(k)) == missing.cend())
            framesDone[size_t(k)] = double(pieces.at(k).frames);
    }
    const double frames = double(std::max<qint64>(total, 1));
    // The pieces' own runs report through the stage's progress alone.
    const RunContext quiet = run.unheard();
    const auto pieceProgress = [&](qsizetype k) {
        return [&, k](double fraction) {
            const std::lock_guard guard(lock);
            framesDone[size_t(k)] = fraction * double(pieces.at(k).frames);
            const double overall = std::min(std::accumulate(framesDone.cbegin(), framesDone.cend(), 0.0) / frames,
                                            0.99);
            run.update(stage, overall);
            if (progress)
                progress(overall);
        };
    };

    const int runs = int(missing.size());
    runSideBySide(*run.runner, runs, runs, [&](const std::shared_ptr<ProcessRunner> &group, int n) {
        const int k = missing[size_t(n)];
        const SegmentArguments::Piece &piece = pieces.at(k);
        const RunSlots::Held slot = choices.takeSlot(*group);
        const QStringList arguments = SegmentArguments::pieceArguments(
            input, fps, filter(piece.firstFrame), piece.frames, committedFile::partialOf(files.at(k)), pixelFormat);
        group->runFFmpeg(withThreadCount(commonFFmpegArguments() + arguments, choices.threads),
                         ffmpegLineHandler(stage, FrameRate(fps).secondsOf(piece.frames), pieceProgress(k), {}, quiet),
                         directory);
        committedFile::commit(files.at(k), keys.at(k));
    });

    pictures = ffmpeg(
        SegmentArguments::joinArguments(list, input, fps, total, duration, committedFile::partialOf(segment)),
        directory, stage, duration, {}, choices.threads, quiet);
    run.update(stage, 1.0);
    if (progress)
        progress(1);
    return files;
}

} // namespace kinoloom
