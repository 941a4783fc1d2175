#pragma once

#include <QList>
#include <QSize>
#include <QtGlobal>

namespace kinoloom {

// The most memory one FFmpeg run of a render holds at once, as measured (RunMemory.cpp says how):
// what decides how many of them a render lets go side by side (SegmentConcurrency).
namespace RunMemory {

// What a segment's run reads.
struct Source
{
    QSize frame; // as the file stores it
    // More than 8 bits a sample: decoded, and the segment kept, at 16 bits a sample.
    bool deep = false;
};

// A run that makes a segment of `frame` pixels from `source` with `threads` threads (0: FFmpeg's
// own choice, as many as `processors`); with `withChunk`, it also encodes the segment's chunk of
// the film.
qint64 segment(const Source &source, QSize frame, int threads, int processors, bool withChunk);
// A run that makes a clip's chunk of the film of `frame` pixels straight from `source`, keeping
// no segment, with `threads` threads.
qint64 chunkAlone(const Source &source, QSize frame, int threads, int processors);
// A run that makes a chunk of the film of `frame` pixels from its segments with `threads` threads.
qint64 chunk(QSize frame, int threads, int processors);
// A run that makes the hook opening's chunk of `frame` pixels straight from the `sources` of its
// segments, one after another (two at once through the dissolve), with `threads` threads.
qint64 opening(const QList<Source> &sources, QSize frame, int threads, int processors);

} // namespace RunMemory

} // namespace kinoloom
