/*
 * Renders one segment as several FFmpeg runs over consecutive frame ranges, side by side, then
 * joins their piece files into the segment with one more run. The pieces' runs share the group
 * runner that runSideBySide hands them. Each run holds a run slot while it encodes, and all of
 * them report one combined progress, counted in frames done. The piece files and their concat list
 * are removed however the call ends.
 */
#include "engine/pipeline/Pipeline.h"

#include "engine/pipeline/ConcurrentRuns.h"
#include "engine/pipeline/RunSlots.h"
#include "engine/pipeline/SegmentArguments.h"
#include "engine/process/ProcessRunner.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <mutex>
#include <numeric>
#include <vector>

namespace kinoloom {

void Pipeline::renderInPieces(const SegmentArguments::Input &input, const QList<SegmentArguments::Piece> &pieces,
                              const std::function<QString(qint64 firstFrame)> &filter, int fps, double duration,
                              const QString &pixelFormat, const QString &output, const QString &directory,
                              const QString &stage, const std::function<void(double)> &progress) const
{
    update(stage, std::nullopt);
    if (progress)
        progress(0);

    // Piece k of output x.mkv is written as x.piece-k.mkv beside it. For example, seg.mkv with
    // three pieces gives seg.piece-0.mkv to seg.piece-2.mkv.
    QString base = output;
    if (base.endsWith(QStringLiteral(".mkv")))
        base.chop(4);
    QStringList files;
    for (qsizetype k = 0; k < pieces.size(); ++k)
        files.append(base + QStringLiteral(".piece-%1.mkv").arg(k));
    const QString list = concatList(files, directory, QFileInfo(base).fileName() + QStringLiteral(".pieces"));
    auto removePieces = qScopeGuard([&] {
        for (const QString &file : std::as_const(files))
            QFile::remove(file);
        QFile::remove(list);
    });

    // The user sees one stage whose progress is that of all the pieces together.
    std::mutex lock;
    std::vector<double> framesDone(size_t(pieces.size()), 0.0);
    qint64 total = 0;
    for (const SegmentArguments::Piece &piece : pieces)
        total += piece.frames;
    // At least one frame, so pieces totalling zero frames divide by one rather than zero.
    const double frames = double(std::max<qint64>(total, 1));
    // The pieces' own stage updates are silenced, so only the combined progress below reaches the
    // user.
    Pipeline quiet = *this;
    quiet.update = [](const QString &, std::optional<double>) {};
    const auto pieceProgress = [&](qsizetype k) {
        return [&, k](double fraction) {
            const std::lock_guard guard(lock);
            framesDone[size_t(k)] = fraction * double(pieces.at(k).frames);
            // Capped at 0.99 so that only the end of the join reports completion. For example,
            // pieces of 100 and 300 frames, at half and done, give 350/400 = 0.875.
            const double overall = std::min(std::accumulate(framesDone.cbegin(), framesDone.cend(), 0.0) / frames,
                                            0.99);
            update(stage, overall);
            if (progress)
                progress(overall);
        };
    };

    // As many runs at once as there are pieces.
    runSideBySide(*runner, int(pieces.size()), int(pieces.size()), [&](ProcessRunner &group, int k) {
        const SegmentArguments::Piece &piece = pieces.at(k);
        const RunSlots::Held slot = takeRunSlot(group);
        const QStringList arguments = SegmentArguments::pieceArguments(input, fps, filter(piece.firstFrame),
                                                                       piece.frames, files.at(k), pixelFormat);
        group.runFFmpeg(withThreadCount(commonFFmpegArguments() + arguments, threadsPerRun),
                        quiet.ffmpegLineHandler(stage, double(piece.frames) / fps, pieceProgress(k)), directory);
    });

    runner->runFFmpeg(withThreadCount(commonFFmpegArguments()
                                          + SegmentArguments::joinArguments(list, input, fps, total, duration, output),
                                      threadsPerRun),
                      quiet.ffmpegLineHandler(stage, duration, {}), directory);
    update(stage, 1.0);
    if (progress)
        progress(1);
}

RunSlots::Held Pipeline::takeRunSlot(const ProcessRunner &runner) const
{
    // Without shared slots, an empty Held is returned and the run is not held back.
    return runSlots ? runSlots->take(runner) : RunSlots::Held();
}

} // namespace kinoloom
