#include "engine/pipeline/segments/RunMemory.h"

#include <algorithm>

namespace kinoloom {

namespace {

constexpr qint64 mebibyte = 1024LL * 1024;
constexpr double uhdPixels = 3840.0 * 2160.0;

// Measured with bench_render_memory (the kernel's high-water mark of each FFmpeg run's resident
// memory, VmHWM) on FFmpeg 5.1: films of two 2 s clips of 30 fps, graded, with the title card, as
// cameras record them (4K H.264 High 4:2:0 8-bit, 4K HEVC Main10, 4K ProRes 422 HQ 10-bit,
// 1080p H.264), rendered with 1 thread a run (2 processors), 4 threads (8 processors, no pieces)
// and 3 threads (8 processors, in pieces). The figures are the largest run of each kind at
// 3840 × 2160, in MiB, a little above it: the same run differs by up to 10 % between renders, as
// the frames queued between its filters and its two encoders follow which of them is ahead.
//
//   run at 4K                  source         1 thread   3 threads   4 threads
//   segment + chunk            H.264 8-bit        3987                    4188
//   segment + chunk            HEVC 10-bit
//   segment + chunk            ProRes 10-bit
//   segment                    H.264 8-bit
//   segment                    HEVC 10-bit                    1871
//   segment                    ProRes 10-bit
//   chunk from its segments    any               (2 threads 2195)         2483
//
// A run holds FFmpeg itself, which does not grow with the picture, and frames: those its
// decoder keeps (its references, and one a thread), those queued through its filters, and those
// of its encoders (the lossless one's slices; the film's x264, whose threads are fixed, with its
// look-ahead). All but FFmpeg itself grow with the pixels.
struct Figure
{
    double fixed; // MiB at 4K
    double perThread; // MiB at 4K
};

constexpr qint64 ffmpegItself = 64 * mebibyte;
constexpr Figure segmentEightBit{1556, 65};
constexpr Figure segmentDeep{1671, 65};
constexpr Figure filmEncoder{2420, 0};
constexpr Figure chunkFromSegments{2106, 150};

int threadsOf(int threads, int processors)
{
    // FFmpeg's own choice is a thread a processor, and one more for its decoders' frame threads.
    return threads > 0 ? threads : std::max(processors, 1) + 1;
}

qint64 figure(const Figure &figure, QSize frame, int threads)
{
    const double pixels = double(std::max(frame.width(), 1)) * std::max(frame.height(), 1);
    return qint64((figure.fixed + figure.perThread * threads) * pixels / uhdPixels * mebibyte);
}

} // namespace

qint64 RunMemory::segment(const Source &source, QSize frame, int threads, int processors, bool withChunk)
{
    const int count = threadsOf(threads, processors);
    // The chain works at the segment's size; the decoder's frames are the source's, which may be
    // larger (a 4K clip in a 1080p film) or smaller.
    const QSize larger(std::max(frame.width(), source.frame.width()), std::max(frame.height(), source.frame.height()));
    qint64 bytes = ffmpegItself + figure(source.deep ? segmentDeep : segmentEightBit, larger, count);
    if (withChunk)
        bytes += figure(filmEncoder, frame, count);
    return bytes;
}

qint64 RunMemory::chunk(QSize frame, int threads, int processors)
{
    return ffmpegItself + figure(chunkFromSegments, frame, threadsOf(threads, processors));
}

} // namespace kinoloom
