#pragma once

#include <QList>
#include <QSize>
#include <QtGlobal>

#include <functional>

namespace kinoloom {

// How many segments of one render run at once, and how many threads each of their FFmpeg runs
// takes, so that together they fill the machine's processors without oversubscribing them or
// exhausting its memory. Every choice of how many FFmpeg runs of a render go at once, and with how
// many threads, is made here; RunSlots and runConcurrently only keep to it.
struct SegmentConcurrency
{
    // What a render shares among its runs: the processors it may use and the memory.
    struct Machine
    {
        int processors = 1;
        qint64 memory = 0; // what its runs may take together (MemoryBudget::usable); 0: unknown

        // This machine as it is now: the processors this process may run on (or `processorsGiven`,
        // when above 0) and what the render may use of the memory (MemoryBudget::now).
        static Machine now(int processorsGiven = 0);
    };

    // The shares of one render's segments and chunks: how many runs go at once, how many pieces
    // each segment to render is cut into, and the threads each run takes.
    struct Shares
    {
        int runsAtOnce = 1; // FFmpeg runs of segments, their pieces and chunks (RunSlots)
        int segmentsAtOnce = 1; // segments and chunks under way at once
        int processors = 1;
        int threads = 0; // of a run in one piece, or of a chunk's, at least
        int pieceThreads = 0; // of a run that is a piece of a segment
        QList<int> pieces; // of each segment to render, in the order they start
        // What each run was counted at when the runs at once were fitted in the memory: the
        // largest run's peak at the threads it would get (RunMemory); 0 where the memory is unknown.
        qint64 runMemory = 0;
    };

    int segmentsAtOnce = 1;
    int threadsPerRun = 0; // 0: FFmpeg's own choice, for a segment that has the machine to itself
    // How many pieces each segment may be made in (Pipeline::renderInPieces). The conversions and
    // the zoom of a segment's chain keep about one processor busy whatever the threads, so where
    // the segments are fewer than the runs the machine allows, the last of them would otherwise
    // finish alone with most of the machine idle.
    int pieces = 1;
    // How many FFmpeg runs the segments and their pieces may have going at once (RunSlots).
    int runsAtOnce = 1;

    // For `segments` segments, each of whose runs may hold `runMemory` bytes at once (0: unknown),
    // on a machine with `processors` processors whose runs may take `memory` bytes together (0:
    // unknown). Runs at once are at most one a processor and together within the memory
    // (MemoryBudget::runsWithin); segments at once are no more than those, and no more than
    // `atMost` when that is above 0. Where runs are left over, every segment is made in four
    // pieces, which fill the runs as they come free; with `atMost` 1, one run at a time and no
    // pieces; with `piecesAsked` above 0, that many. A lone run keeps FFmpeg's choice of threads;
    // runs side by side share the processors.
    static SegmentConcurrency plan(int segments, qint64 runMemory, int processors, qint64 memory, int atMost = 0,
                                   int piecesAsked = 0);
    // The same for this machine as it is now: the processors this process may run on (or
    // `processorsGiven`, when above 0) and the memory its runs may use.
    static SegmentConcurrency forMachine(int segments, qint64 runMemory, int atMost = 0, int piecesAsked = 0,
                                         int processorsGiven = 0);

    // How many pieces each of the segments of `lengths` seconds is made in, when `runs` runs go at
    // once and the plan gives each `pieces`. Among several, one longer than twice its share of
    // the runs (all the lengths over the runs) is cut into as many pieces as it has shares, up to
    // one a run: the clips' chains keep about one processor busy each, so a long one would
    // otherwise go on alone on its few threads, for minutes, while the other processors wait.
    static QList<int> piecesFor(const QList<double> &lengths, int runs, int pieces);
    // How many pieces a segment of `seconds` at `fps` pictures a second of `frame` is worth at
    // most: each start of FFmpeg costs about as much as making a second of a small picture, so a
    // piece carries at least half a second of HD's pixels.
    static int piecesWorth(double seconds, int fps, QSize frame);
    // Threads for each of `running` runs side by side on `processors`; 0 (FFmpeg's own choice)
    // for a lone run. Rounded up: a run that finishes early leaves its processors to the others.
    static int threadsFor(int processors, int running);
    // The same for runs that are pieces of segments, where they are fewer than the processors:
    // half a share more each. A piece's chain runs on FFmpeg's main thread, which waits for its
    // encoders' threads in turn, so pieces at an even share leave about a third of the processors
    // idle; where the runs fill the processors, more threads only cost more.
    static int threadsForPieces(int processors, int running);
    // The processors this process may run on, or `given` when above 0.
    static int processorsOf(int given);

    // The shares of a render that makes segments of `segmentSeconds` (in the order they start) and
    // `chunkRuns` chunks in runs of their own, at `fps` pictures a second of `frame`, on `machine`;
    // `atMost` and `piecesAsked` as for `plan`. `largestRun` gives the peak of its largest run
    // with a number of threads: as many runs go at once as fit in the memory with the threads
    // each would get then. Where the pieces are left to the render, a segment longer than its
    // share of the runs is cut into more (piecesFor), none into pieces too small to be worth
    // their runs (piecesWorth), and none where `inOneRun` says so.
    static Shares forRender(const QList<double> &segmentSeconds, int chunkRuns, QSize frame, int fps,
                            const Machine &machine, const std::function<qint64(int threads)> &largestRun,
                            int atMost = 0, int piecesAsked = 0, const QList<bool> &inOneRun = {});
    // Threads of the run of a segment in `pieces` pieces.
    static int segmentThreads(const Shares &shares, int pieces);
    // Threads of a chunk's own run, begun while `running` runs (itself included) go: a chunk made
    // from segments comes once they are there, often with the machine half idle, and takes its
    // share of the runs going then. The opening's, made from its sources, is the longest way
    // through the render, and takes half the processors at least.
    static int chunkThreads(const Shares &shares, int running, bool opening);
    // Threads of a run of `planned` threads that begins while `running` runs go or are still to
    // start, itself included: its share of those where that is more. Near the end of a render the
    // runs still going are fewer than the plan counted on, and a run alone has the machine to
    // itself (FFmpeg's own choice, 0) instead of its one thread beside idle processors.
    static int threadsAtStart(const Shares &shares, int planned, int running);
};

} // namespace kinoloom
