#pragma once

#include "engine/pipeline/segments/RunMemory.h"
#include "engine/pipeline/segments/SegmentConcurrency.h"

#include <QList>
#include <QSize>
#include <QString>

namespace kinoloom {

// What a render does with its segments and chunks, decided before any FFmpeg run starts: which
// are taken as they lie and which are made, in what order, how many runs go at once with how
// many threads each, and what is joined. A pure function of what the output is made of and of
// what the caches hold, so it can be read (`describe`) and tested without FFmpeg; renderParts
// carries it out.
struct PartsPlan
{
    // One lossless segment of the output: the clips', then the opening hooks'; its number is its
    // place there.
    struct Segment
    {
        QString label; // "clip 3 · beach.mov"
        double seconds = 0;
        RunMemory::Source source = {}; // what its run reads, for what the run holds (RunMemory)
    };
    // A stretch of the film encoded on its own and joined to the others as it is.
    struct Chunk
    {
        QString label; // "clip 3 · beach.mov", "clips 3–5", "the hook opening"
        QList<int> segments; // in the order they play
        double seconds = 0;
        bool opening = false;
    };
    // What the plan is made from. The caches are read before, by the one who carries it out:
    // every chunk's file, then the file of each segment that a missing chunk needs
    // (segmentsNeeded).
    struct Input
    {
        QList<Segment> segments;
        bool inChunks = true; // false: the segments are joined and encoded in one run
        // Every segment kept, even where its run could write its chunk alone: a preview's, which
        // the film made next at the same size takes up.
        bool keepsSegments = false;
        QList<Chunk> chunks;
        QList<bool> chunksFound; // one a chunk: taken from the cache or an interrupted render
        QList<bool> segmentsFound; // one a segment
        int fps = 30;
        QSize frame; // that the segments are kept at
        SegmentConcurrency::Machine machine;
        int atMost = 0; // segments at once (Pipeline::segmentsAtOnce)
        int piecesAsked = 0; // Pipeline::piecesAtOnce
    };

    enum class Source {
        made,
        reused,
        unneeded, // every chunk it plays in is taken as it lies
    };

    // One task of the render's runs: a segment to render (with its chunk, where its own run can
    // write it), or a chunk to make from its segments once they are there.
    struct Run
    {
        int segment = -1;
        int chunk = -1;
        bool withChunk = false;
        // False: the run writes only its chunk (SegmentChunk::segmentKept).
        bool segmentKept = true;
        double seconds = 0;
        int pieces = 1;
        // At least; a run in one piece takes more where fewer runs go when it begins (threadsAtStart).
        int threads = 0;
        // Of the hook opening's chunk, which is made straight from the sources of its segments,
        // in one run that keeps none of them.
        bool opening = false;
        // The most memory each of its FFmpeg runs may hold at once (RunMemory), in bytes; for a
        // segment made in pieces whose chunk is made from it afterwards, that run's in `chunkMemory`.
        qint64 memory = 0;
        qint64 chunkMemory = 0;
    };

    bool inChunks = true;
    QList<Segment> segmentsMade; // what `Input::segments` named, for `describe`
    QList<Chunk> chunksMade; // what `Input::chunks` named
    QList<Source> segments;
    QList<Source> chunks;
    // In the order they start: the opening's chunk first, the longest of them, then the segments,
    // the longest first, so that none is left running alone at the end. A chunk made from its
    // segments comes right after the last of them: it starts once they are all there (and first,
    // where they all were).
    QList<Run> runs;
    SegmentConcurrency::Shares shares;
    // What the runs at once may hold together at most: the largest figures of `runs`, as many as
    // go at once. And what the render may use of the memory (0: unknown).
    qint64 memoryTogether = 0;
    qint64 memoryBudget = 0;

    // Whether segment `n` is looked for in the caches at all: one-run encodes need every segment,
    // a film in chunks only those of the chunks that were not found, but for the opening's.
    static QList<bool> segmentsNeeded(const Input &input);
    static PartsPlan make(const Input &input);

    // The tasks under way at once: the segments and chunks, and beside them the film's sound.
    int tasksAtOnce() const { return shares.segmentsAtOnce + (inChunks ? 1 : 0); }
    // The threads `run` takes when it starts while `going` of the render's runs go and `toStart`
    // are still to start after it, a segment's pieces each counted.
    int threadsAtStart(const Run &run, int going, int toStart) const;
    // The plan as a few lines of text for a person to read.
    QString describe() const;
};

} // namespace kinoloom
