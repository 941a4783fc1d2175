/*
 * Plans which segments and chunks a render makes, reuses or leaves out, and how the made ones run:
 * pieces, threads, memory and start order. make marks each segment and chunk and builds one run
 * for each made segment, longest first. It adds one run for each made chunk that no segment run
 * writes, then asks SegmentConcurrency::forRender for the shares that set each run's pieces,
 * threads and memory. describe turns the plan into text, and threadsAtStart fits a one-piece run's
 * threads to how many runs go when it starts.
 */
#include "engine/pipeline/PartsPlan.h"

#include <QStringList>

#include <algorithm>
#include <functional>

namespace kinoloom {

namespace {

// The chunk each segment plays in (the last, where it plays in more), or -1.
QList<int> chunkOfSegments(const PartsPlan::Input &input)
{
    // Later chunks overwrite earlier ones, so a segment in chunks 0 and 2 maps to 2.
    QList<int> chunkOf(input.segments.size(), -1);
    for (qsizetype c = 0; c < input.chunks.size(); ++c) {
        for (int n : input.chunks.at(c).segments)
            chunkOf[n] = int(c);
    }
    return chunkOf;
}

bool found(const QList<bool> &list, qsizetype n)
{
    // An index beyond the list counts as not found.
    return n < list.size() && list.at(n);
}

QString seconds(double value)
{
    return QString::number(value, 'f', 2) + QStringLiteral(" s");
}

// A run in one piece takes more where fewer runs go when it starts (threadsAtStart).
QString threadsText(const PartsPlan::Run &run)
{
    if (run.threads == 0)
        return QStringLiteral("FFmpeg's own threads");
    const QString threads = run.threads == 1 ? QStringLiteral("1 thread")
                                             : QStringLiteral("%1 threads").arg(run.threads);
    return run.pieces > 1 ? threads : threads + QStringLiteral(" or more");
}

QString mebibytes(qint64 bytes)
{
    // Rounds to the nearest mebibyte: 1.5 MiB shows as 2 MiB and 1.4 MiB as 1 MiB.
    return QStringLiteral("%1 MiB").arg((bytes + 512 * 1024) / (1024 * 1024));
}

QString numbers(const QString &what, const QList<int> &list)
{
    QStringList text;
    for (int n : list)
        text.append(QString::number(n + 1));
    // Numbers are shown one-based: {0, 2} gives "segments 1, 3" and {4} gives "segment 5".
    return what + (list.size() == 1 ? QStringLiteral(" ") : QStringLiteral("s ")) + text.join(QStringLiteral(", "));
}

} // namespace

QList<bool> PartsPlan::segmentsNeeded(const Input &input)
{
    // Without chunks, every segment is needed. With chunks, a segment is needed only when a chunk
    // still to be made reads it; opening chunks are passed over because they read the sources, and
    // a segment in no chunk stays unneeded. Example: chunk 0 {0, 1} found and chunk 1 {2} not
    // found give false, false, true.
    QList<bool> needed(input.segments.size(), !input.inChunks);
    for (qsizetype c = 0; c < input.chunks.size() && input.inChunks; ++c) {
        if (input.chunks.at(c).opening)
            continue;
        for (int n : input.chunks.at(c).segments)
            needed[n] = needed.at(n) || !found(input.chunksFound, c);
    }
    return needed;
}

PartsPlan PartsPlan::make(const Input &input)
{
    PartsPlan plan;
    plan.inChunks = input.inChunks;
    plan.segmentsMade = input.segments;
    if (input.inChunks)
        plan.chunksMade = input.chunks;
    const QList<int> chunkOf = input.inChunks ? chunkOfSegments(input) : QList<int>(input.segments.size(), -1);
    const QList<bool> needed = segmentsNeeded(input);

    // chunksMade is empty without chunks, so then no chunk gets a source.
    for (qsizetype c = 0; c < plan.chunksMade.size(); ++c)
        plan.chunks.append(found(input.chunksFound, c) ? Source::reused : Source::made);
    for (qsizetype n = 0; n < input.segments.size(); ++n) {
        if (!needed.at(n)) {
            plan.segments.append(Source::unneeded);
            continue;
        }
        if (found(input.segmentsFound, n)) {
            plan.segments.append(Source::reused);
            continue;
        }
        plan.segments.append(Source::made);
        Run run;
        run.segment = int(n);
        run.seconds = input.segments.at(n).seconds;
        const int c = chunkOf.at(n);
        // A made segment writes its chunk in its own run only when that chunk is made now and
        // holds this segment alone.
        run.withChunk = c >= 0 && plan.chunks.at(c) == Source::made
            && plan.chunksMade.at(c).segments == QList<int>{int(n)};
        run.chunk = run.withChunk ? c : -1;
        plan.runs.append(run);
    }
    // Longest first; stable_sort keeps segment order among runs of equal length.
    std::stable_sort(plan.runs.begin(), plan.runs.end(),
                     [](const Run &a, const Run &b) { return a.seconds > b.seconds; });
    const qsizetype segmentRuns = plan.runs.size();
    QList<Run> chunkRuns;
    for (qsizetype c = 0; c < plan.chunksMade.size(); ++c) {
        const bool inItsSegmentsRun = std::any_of(plan.runs.cbegin(), plan.runs.cend(),
                                                  [c](const Run &run) { return run.chunk == c; });
        // Reused chunks get no run, and neither do chunks written by their segment's run; every
        // other made chunk, openings included, gets one.
        if (plan.chunks.at(c) != Source::made || inItsSegmentsRun)
            continue;
        Run run;
        run.chunk = int(c);
        run.seconds = plan.chunksMade.at(c).seconds;
        run.opening = plan.chunksMade.at(c).opening;
        chunkRuns.append(run);
    }
    // A segment whose own run writes its chunk goes in one run and keeps only the chunk, where
    // the pieces are left to the render: the chunk is what a later render of the output reuses,
    // and pieces would keep the lossless segment only to encode the chunk from it afterwards, alone.
    QList<double> lengths;
    QList<bool> inOneRun;
    for (Run &run : plan.runs) {
        lengths.append(run.seconds);
        // A run that keeps only its chunk is flagged in inOneRun, which goes to forRender beside
        // the lengths.
        run.segmentKept = !(run.withChunk && input.piecesAsked == 0 && !input.keepsSegments);
        inOneRun.append(!run.segmentKept);
    }
    // A processor count of zero or below is taken as one.
    const int processors = std::max(input.machine.processors, 1);
    // A run that writes its chunk but keeps no segment is costed as the chunk alone; otherwise it
    // is costed as a segment, with or without its chunk in the same run.
    const auto segmentMemory = [&](const Run &run, int threads, bool withChunk) {
        const RunMemory::Source &source = input.segments.at(run.segment).source;
        if (withChunk && !run.segmentKept)
            return RunMemory::chunkAlone(source, input.frame, threads, processors);
        return RunMemory::segment(source, input.frame, threads, processors, withChunk);
    };
    // A chunk begun while fewer runs go takes more threads than its share (chunkThreads): half
    // the processors at most, where another run goes beside it.
    const auto chunkMemory = [&](int threads, const Run *run = nullptr) {
        threads = std::max(threads, SegmentConcurrency::threadsFor(processors, 2));
        // An opening chunk reads its segments' sources, so its memory is worked out from them.
        if (!run || !run->opening)
            return RunMemory::chunk(input.frame, threads, processors);
        QList<RunMemory::Source> sources;
        for (int n : plan.chunksMade.at(run->chunk).segments)
            sources.append(input.segments.at(n).source);
        return RunMemory::opening(sources, input.frame, threads, processors);
    };
    // Gives forRender the most memory any single run would take at a given thread count, counting
    // each chunk-writing segment both with its chunk in the run and with the chunk made apart.
    const auto largestRun = [&](int threads) {
        qint64 largest = 0;
        for (const Run &run : std::as_const(plan.runs)) {
            largest = std::max(largest, segmentMemory(run, threads, run.withChunk));
            if (run.withChunk)
                largest = std::max(largest, chunkMemory(threads));
        }
        for (const Run &run : std::as_const(chunkRuns))
            largest = std::max(largest, chunkMemory(threads, &run));
        return largest;
    };
    plan.shares = SegmentConcurrency::forRender(lengths, int(chunkRuns.size()), input.frame, input.fps, input.machine,
                                                largestRun, input.atMost, input.piecesAsked, inOneRun);
    plan.memoryBudget = input.machine.memory;
    // plan.runs holds only the segment runs here, in the order whose lengths went to forRender, so
    // shares.pieces lines up by index.
    for (qsizetype t = 0; t < segmentRuns; ++t) {
        Run &run = plan.runs[t];
        run.pieces = plan.shares.pieces.at(t);
        run.threads = SegmentConcurrency::segmentThreads(plan.shares, run.pieces);
        // A segment in one piece writes its chunk in that run; with several pieces the chunk is
        // encoded afterwards, and its memory is kept apart in chunkMemory.
        run.memory = segmentMemory(run, run.threads, run.withChunk && run.pieces == 1);
        if (run.withChunk && run.pieces > 1)
            run.chunkMemory = chunkMemory(run.threads);
    }
    for (Run &run : chunkRuns) {
        run.threads = SegmentConcurrency::chunkThreads(plan.shares, plan.shares.runsAtOnce, run.opening);
        run.memory = chunkMemory(run.threads, &run);
    }
    // A chunk made from its segments starts as soon as the last of them to be made is there, not
    // after every segment has started: it would otherwise begin once the others were nearly done
    // and end the render alone. One whose segments are all there already starts first, and so
    // does the opening's, which reads its sources.
    QList<Run> ordered;
    // last is the member whose run starts last in the sorted order, or -1 when none of its
    // segments is made now, and chunksAfter(-1) puts those chunks first. Example: runs for
    // segments 3, 0 and 1 and a chunk of {0, 3} place the chunk right after segment 0's run.
    const auto chunksAfter = [&](int segment) {
        for (const Run &chunkRun : std::as_const(chunkRuns)) {
            const QList<int> &members = plan.chunksMade.at(chunkRun.chunk).segments;
            int last = -1;
            for (qsizetype t = 0; t < segmentRuns; ++t) {
                if (members.contains(plan.runs.at(t).segment))
                    last = plan.runs.at(t).segment;
            }
            if (last == segment)
                ordered.append(chunkRun);
        }
    };
    chunksAfter(-1);
    for (qsizetype t = 0; t < segmentRuns; ++t) {
        ordered.append(plan.runs.at(t));
        chunksAfter(plan.runs.at(t).segment);
    }
    plan.runs = ordered;
    // Any of them may go beside any other, a segment's pieces beside each other.
    QList<qint64> figures;
    // Each piece and each chunk encoded after its pieces is one figure, and the largest runsAtOnce
    // of them are summed: figures of 900, 600 and 300 MiB with 2 runs at once give 1500 MiB.
    for (const Run &run : std::as_const(plan.runs)) {
        for (int piece = 0; piece < run.pieces; ++piece)
            figures.append(run.memory);
        if (run.chunkMemory > 0)
            figures.append(run.chunkMemory);
    }
    std::sort(figures.begin(), figures.end(), std::greater<>());
    for (qsizetype n = 0; n < figures.size() && n < plan.shares.runsAtOnce; ++n)
        plan.memoryTogether += figures.at(n);
    return plan;
}

int PartsPlan::threadsAtStart(const Run &run, int going, int toStart) const
{
    // A segment's pieces share the slots as they come free: their threads stay as planned.
    if (run.pieces > 1)
        return run.threads;
    // Counts this run, the ones going and the ones about to start, kept between 1 and runsAtOnce,
    // with a negative toStart read as 0. With 4 runs at once, nothing going and none to start, the
    // count is 1.
    const int running = std::clamp(going + 1 + std::max(toStart, 0), 1, std::max(shares.runsAtOnce, 1));
    return SegmentConcurrency::threadsAtStart(shares, run.threads, running);
}

QString PartsPlan::describe() const
{
    QStringList lines;
    lines.append(
        QStringLiteral("%1 segments, %2; %3 processors, %4 runs at once, %5 tasks under way at once")
            .arg(segments.size())
            .arg(inChunks ? QStringLiteral("%1 chunks").arg(chunks.size()) : QStringLiteral("encoded in one run"))
            .arg(shares.processors)
            .arg(shares.runsAtOnce)
            .arg(tasksAtOnce()));
    lines.append(QStringLiteral("memory: up to %1 for the runs at once, %2")
                     .arg(mebibytes(memoryTogether),
                          memoryBudget > 0 ? QStringLiteral("of %1 the render may use").arg(mebibytes(memoryBudget))
                                           : QStringLiteral("of memory not known")));
    QList<int> reusedSegments;
    QList<int> unneededSegments;
    for (qsizetype n = 0; n < segments.size(); ++n) {
        if (segments.at(n) == Source::reused)
            reusedSegments.append(int(n));
        else if (segments.at(n) == Source::unneeded)
            unneededSegments.append(int(n));
    }
    QList<int> reusedChunks;
    for (qsizetype c = 0; c < chunks.size(); ++c) {
        if (chunks.at(c) == Source::reused)
            reusedChunks.append(int(c));
    }
    if (!reusedChunks.isEmpty())
        lines.append(QStringLiteral("reused: ") + numbers(QStringLiteral("chunk"), reusedChunks));
    if (!reusedSegments.isEmpty())
        lines.append(QStringLiteral("reused: ") + numbers(QStringLiteral("segment"), reusedSegments));
    if (!unneededSegments.isEmpty())
        lines.append(QStringLiteral("not needed: ") + numbers(QStringLiteral("segment"), unneededSegments));
    lines.append(runs.isEmpty() ? QStringLiteral("nothing to make") : QStringLiteral("made, in the order they start:"));
    for (qsizetype t = 0; t < runs.size(); ++t) {
        const Run &run = runs.at(t);
        QString line = QStringLiteral("  %1. ").arg(t + 1);
        if (run.segment >= 0) {
            line += QStringLiteral("segment %1 (%2), %3")
                        .arg(run.segment + 1)
                        .arg(segmentsMade.at(run.segment).label, seconds(run.seconds));
            line += run.pieces == 1 ? QStringLiteral(", in one run") : QStringLiteral(", in %1 pieces").arg(run.pieces);
            line += QStringLiteral(", ") + threadsText(run) + QStringLiteral(", up to ") + mebibytes(run.memory)
                + (run.pieces > 1 ? QStringLiteral(" a piece") : QString());
            // A chunk encoded in pieces would be other bytes than the chunk encoded whole.
            if (run.withChunk && run.pieces > 1)
                line += QStringLiteral(", then chunk %1 from it, up to %2")
                            .arg(run.chunk + 1)
                            .arg(mebibytes(run.chunkMemory));
            else if (run.withChunk && !run.segmentKept)
                line += QStringLiteral(", writing only chunk %1 (the segment is not kept)").arg(run.chunk + 1);
            else if (run.withChunk)
                line += QStringLiteral(", writing chunk %1 in the same run").arg(run.chunk + 1);
        } else {
            line += QStringLiteral("chunk %1 (%2), %3, from ")
                        .arg(run.chunk + 1)
                        .arg(chunksMade.at(run.chunk).label, seconds(run.seconds));
            const QString members = numbers(QStringLiteral("segment"), chunksMade.at(run.chunk).segments);
            line += run.opening ? QStringLiteral("the sources of ") + members + QStringLiteral(" in one run, ")
                                : members + QStringLiteral(" once they are there, ");
            line += threadsText(run) + QStringLiteral(", up to ") + mebibytes(run.memory);
        }
        if (run.opening)
            line += QStringLiteral(", opening");
        lines.append(line);
    }
    if (inChunks) {
        lines.append(QStringLiteral("beside them: the film's sound, mixed once, 1 thread"));
        lines.append(QStringLiteral("joined: chunks 1\u2013%1 in order, with the sound, without encoding again")
                         .arg(chunks.size()));
    } else {
        lines.append(QStringLiteral("joined: segments 1\u2013%1, then encoded in one run").arg(segments.size()));
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace kinoloom
