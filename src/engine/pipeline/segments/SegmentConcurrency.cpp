/*
 * Decides how many FFmpeg runs render segments side by side, how many pieces each segment is split
 * into and how many threads each run gets, from the processors this process may use, the machine's
 * memory and a run's memory peak. forRender first finds the run memory that fits at the thread
 * count the runs would share. It then plans the runs with plan, spreads pieces over long segments
 * with piecesFor, caps the pieces with piecesWorth and ends with the thread counts.
 * segmentThreads, chunkThreads and threadsAtStart pick a run's threads from those shares, with 0
 * wherever one run has the machine to itself.
 */
#include "engine/pipeline/segments/SegmentConcurrency.h"

#include "engine/pipeline/segments/MemoryBudget.h"

#include <algorithm>
#include <cmath>

#include <sched.h>

namespace kinoloom {

namespace {

int processors()
{
    // Counts the processors this thread may run on, which can be fewer than the machine has; at
    // least 1, and 1 when the call fails.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(CPU_COUNT(&set), 1);
    return 1;
}

} // namespace

SegmentConcurrency SegmentConcurrency::plan(int segments, qint64 runMemory, int processors, qint64 memory, int atMost,
                                            int piecesAsked)
{
    constexpr int mostPieces = 4;
    processors = std::max(processors, 1);
    // An atMost of 1 forces a single run without consulting MemoryBudget.
    const int runs = atMost == 1 ? 1 : MemoryBudget::runsWithin(runMemory, memory, processors);
    int atOnce = std::min(std::max(segments, 1), runs);
    if (atMost > 0)
        atOnce = std::min(atOnce, atMost);
    // Pieces are added only when more runs fit than segments go at once: with 8 runs and 2
    // segments at once, each segment is cut in 4 unless a count is asked.
    const int pieces = runs == 1 ? 1 : piecesAsked > 0 ? piecesAsked : runs > atOnce ? mostPieces : 1;
    // For 2 segments in 4 pieces with 8 runs, 8 are running, and 16 processors give each 2
    // threads; a single run gets 0 threads.
    const int running = std::min(runs, atOnce * pieces);
    if (running == 1)
        return {1, 0, pieces, runs};
    return {atOnce, threadsFor(processors, running), pieces, runs};
}

int SegmentConcurrency::piecesWorth(double seconds, int fps, QSize frame)
{
    // The pixels of 15 frames of 1920×1080; a piece must hold at least that many.
    constexpr double leastPiecePixels = 1920.0 * 1080 * 15;
    const double pixels = std::max(seconds, 0.0) * std::max(fps, 1) * std::max(frame.width(), 1)
        * std::max(frame.height(), 1);
    // 10 s at 30 fps of 1920×1080 is 300 such frames, 20 pieces' worth; an empty or negative
    // length still gives 1.
    return int(std::clamp(std::floor(pixels / leastPiecePixels), 1.0, 1e6));
}

int SegmentConcurrency::threadsFor(int processors, int running)
{
    if (running <= 1)
        return 0;
    // Rounded up: 16 processors shared by 3 runs give 6 threads each.
    return (std::max(processors, 1) + running - 1) / running;
}

int SegmentConcurrency::threadsForPieces(int processors, int running)
{
    const int cores = std::max(processors, 1);
    // With fewer runs than cores, half as many threads again are handed out: 8 cores and 4 runs
    // give 12 / 4 = 3 each; from as many runs as cores on, it equals threadsFor.
    return threadsFor(running < cores ? cores + cores / 2 : cores, running);
}

int SegmentConcurrency::processorsOf(int given)
{
    return given > 0 ? given : processors();
}

QList<int> SegmentConcurrency::piecesFor(const QList<double> &lengths, int runs, int pieces)
{
    QList<int> result(lengths.size(), std::max(pieces, 1));
    if (lengths.size() < 2 || runs < 2)
        return result;
    double total = 0;
    for (double length : lengths)
        total += std::max(length, 0.0);
    const double share = total / runs;
    // The negated test also catches a NaN total.
    if (!(share > 0))
        return result;
    for (qsizetype i = 0; i < lengths.size(); ++i) {
        // Up to twice its share a segment ends soon enough after the others; pieces would only
        // add their own start-up and seeking.
        if (lengths.at(i) <= 2 * share)
            continue;
        // The epsilon keeps an exact multiple from rounding up. With lengths {60, 10, 10, 0} and 4
        // runs the share is 20; only 60 exceeds 40, and it gets 3 pieces, not 4.
        const double shares = std::ceil(lengths.at(i) / share - 1e-9);
        if (shares > result.at(i))
            result[i] = int(std::min<double>(shares, runs));
    }
    return result;
}

SegmentConcurrency SegmentConcurrency::forMachine(int segments, qint64 runMemory, int atMost, int piecesAsked,
                                                  int processorsGiven)
{
    const Machine machine = Machine::now(processorsGiven);
    return plan(segments, runMemory, machine.processors, machine.memory, atMost, piecesAsked);
}

SegmentConcurrency::Machine SegmentConcurrency::Machine::now(int processorsGiven)
{
    return {processorsOf(processorsGiven), MemoryBudget::now()};
}

SegmentConcurrency::Shares SegmentConcurrency::forRender(const QList<double> &segmentSeconds, int chunkRuns,
                                                         QSize frame, int fps, const Machine &machine,
                                                         const std::function<qint64(int threads)> &largestRun,
                                                         int atMost, int piecesAsked, const QList<bool> &inOneRun)
{
    // A run's peak grows with its threads, and runs side by side get fewer each: the most runs
    // that fit are counted at the threads they would have, pieces' share (the larger) included.
    const int processors = std::max(machine.processors, 1);
    // Fewer runs than the machine could take get more threads each, and need more memory for them.
    int runsThereAre = chunkRuns;
    for (qsizetype n = 0; n < segmentSeconds.size(); ++n)
        runsThereAre += inOneRun.value(n) ? 1 : piecesAsked > 0 ? piecesAsked : processors;
    qint64 runMemory = 0;
    // Tries the most runs first and drops one at a time until that many fit in memory at their
    // threads. If none fits, the value for one run remains; with no memory figure or no
    // largestRun, it stays 0.
    for (int running = processors; running >= 1 && machine.memory > 0 && largestRun; --running) {
        const int sharing = std::min(running, std::max(runsThereAre, 1));
        // A lone run is measured at 0 threads, as plan gives it.
        runMemory = largestRun(sharing == 1 ? 0 : threadsForPieces(processors, sharing));
        if (running * runMemory <= machine.memory)
            break;
    }
    // The machine is shared among the runs that really go: after a change to one clip, that one
    // segment gets every processor.
    const SegmentConcurrency concurrency = plan(int(segmentSeconds.size()) + chunkRuns, runMemory, processors,
                                                machine.memory, atMost, piecesAsked);
    Shares shares;
    shares.runMemory = runMemory;
    shares.runsAtOnce = concurrency.runsAtOnce;
    shares.segmentsAtOnce = concurrency.segmentsAtOnce;
    shares.processors = std::max(machine.processors, 1);
    // An asked count applies unchanged to every segment; otherwise piecesFor gives long segments
    // more.
    shares.pieces = piecesAsked > 0 ? QList<int>(segmentSeconds.size(), concurrency.pieces)
                                    : piecesFor(segmentSeconds, concurrency.runsAtOnce, concurrency.pieces);
    // No piece is too small to be worth its run.
    for (qsizetype n = 0; n < segmentSeconds.size() && piecesAsked == 0; ++n) {
        // Applied only when no count is asked: capped by what the segment's pixels are worth, and
        // a segment made in one run keeps a single piece.
        shares.pieces[n] = std::min(shares.pieces.at(n), piecesWorth(segmentSeconds.at(n), fps, frame));
        if (inOneRun.value(n))
            shares.pieces[n] = 1;
    }
    int runs = chunkRuns;
    for (int count : std::as_const(shares.pieces))
        runs += count;
    // Threads are shared by the runs that can go at once, each piece and chunk run counting as
    // one.
    const int running = std::min(runs, concurrency.runsAtOnce);
    shares.threads = threadsFor(shares.processors, running);
    shares.pieceThreads = threadsForPieces(shares.processors, running);
    return shares;
}

int SegmentConcurrency::segmentThreads(const Shares &shares, int pieces)
{
    // A segment in pieces takes the larger, oversubscribed count.
    return pieces > 1 ? shares.pieceThreads : shares.threads;
}

int SegmentConcurrency::chunkThreads(const Shares &shares, int running, bool opening)
{
    const int threads = threadsAtStart(shares, std::max(shares.threads, 1), running);
    // The opening's chunk gets at least half the processors, wherever it gets any threads at all.
    if (opening && shares.processors > 1 && threads > 0)
        return std::max(threads, shares.processors / 2);
    return threads;
}

int SegmentConcurrency::threadsAtStart(const Shares &shares, int planned, int running)
{
    if (planned <= 0 || running <= 1)
        return 0;
    // When fewer runs go than were planned, each takes the larger share: 16 processors, 2 planned
    // threads and 3 running give 6.
    return std::max(planned, threadsFor(shares.processors, running));
}

} // namespace kinoloom
