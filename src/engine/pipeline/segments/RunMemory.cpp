#include "engine/pipeline/segments/RunMemory.h"

#include <algorithm>

namespace kinoloom {

namespace {

constexpr qint64 mebibyte = 1024LL * 1024;
constexpr double uhdPixels = 3840.0 * 2160.0;

// Measured with bench_render_memory (the kernel's high-water mark of each FFmpeg run's resident
// memory, VmHWM) on FFmpeg 5.1: films of two 2 s clips of 30 fps, graded, under the title card,
// as cameras record them (4K H.264 High 4:2:0 8-bit, 4K HEVC Main10, 4K ProRes 422 HQ 10-bit,
// 1080p H.264), each rendered cold with 1 thread a run (2 processors), 4 threads (8 processors,
// each segment in one run) and 1 to 3 threads (the whole machine, segments in pieces). Peaks in
// MiB, the least and the largest of the runs of a kind:
//
//   run                      source          1 thread      3 threads     4 threads
//   segment + its chunk      4K H.264        3602-3987                   3797-4188
//                            4K HEVC 10-bit  3889-4108                   4014-4244
//                            4K ProRes HQ    3764-4036                   3876-4156
//                            1080p H.264     1099-1191                   1157-1249
//   segment (a piece)        4K H.264                      1630-1762
//                            4K HEVC 10-bit                1799-1871
//                            4K ProRes HQ    1622-1681
//                            1080p H.264      441-460
//   chunk from segments      4K (1-4 threads) 2036-2688; 1080p (1-2 threads) 702-860
//
// A clip's chunk made straight from its source, keeping no segment (MiB):
//
//   run                      source          1 thread      3 threads     FFmpeg's own (7)
//   chunk alone              4K HEVC 10-bit                2554          2961
//                            4K ProRes HQ                  2420-2693
//                            1080p H.264      779           817           949-951
//
// Without the lossless encoder and its frames, the run is smaller than a segment's with its chunk
// by more than half the segment's figure, and grows more with its threads: its own figure below.
//
// The same run differs by up to 10 % from one render to the next: the run whose chunk carries
// the title card holds its frames too, and frames queue between a run's filters and its two
// encoders as one or the other is ahead. The figures below are fitted a few per cent above the
// largest of each kind, 4K and 1080p alike: a run holds FFmpeg itself, the x264 of the film
// (whose threads are fixed, so its own state does not grow with the picture, its look-ahead and
// references do), and frames that grow with the pixels (the decoder's, those queued through the
// filters, the lossless encoder's slices), a little more with each thread. HEVC and ProRes
// differ from each other less than either from the same run on another render; both are decoded
// and kept at 16 bits a sample, which costs about a tenth more than 8 bits.
struct Figure
{
    double fixed = 0; // MiB whatever the picture
    double atUHD = 0; // MiB at 3840 × 2160, in proportion to the pixels
    double perThread = 0; // MiB at 3840 × 2160
    double perThreadFixed = 0; // MiB whatever the picture
};

constexpr qint64 ffmpegItself = 64 * mebibyte;
// The thumbnail candidates inside a chunk are decoded from it as soon as its run has ended, beside
// the runs that follow: counted with the run that writes the chunk, as many at once as those runs
// at most. A decoder of the film's picture held 124 MiB at 1080p, 281 at 4K (two at once 197 and
// 522); no more than a few of them go at once, however many chunks do.
constexpr qint64 candidates = 160 * mebibyte;
constexpr Figure segmentEightBit{0, 1556, 65};
constexpr Figure segmentDeep{0, 1668, 65};
constexpr Figure filmEncoder{204, 2216, 0};
// The source decoded, filtered and encoded into the film's chunk, all of it.
constexpr Figure chunkFromSource{130, 2330, 85, 12};
// Reading the lossless segments back, and the title card laid over them.
constexpr Figure segmentsRead{0, 300, 0};
// The hook opening made from its sources (bench_render_memory --opening: a hook and a clip of each
// camera above, on the whole machine and on 2 processors) peaked 3261 to 3730 MiB at 4K and 1096
// to 1180 MiB at 1080p: through the dissolve both sides are decoded and filtered at once, taken to
// 16-bit 4:4:4 and queued between the filters. (Made with its sound, it held a gigabyte more at 4K:
// the sound's crossfade read each source ahead of its picture.) Those peaks included 90 to 150 MiB
// of thumbnail candidates that the run took as well, which `candidates` counts for every chunk.
// From 1 thread to 4, the opening grew by 150 to 190 MiB at 4K and 80 at 1080p, where the figure of a chunk made straight from its source,
// which the opening's starts from, grows by 290 and 100: the dissolve takes part of that back,
// never more than its own figure.
constexpr Figure dissolve{0, 840, -40};
// A source beyond the dissolve's two: its decoder keeps its frames to the end of the run.
constexpr Figure furtherSource{0, 400, 40};

int threadsOf(int threads, int processors)
{
    // FFmpeg's own choice is a thread a processor, and one more for its decoders' frame threads.
    return threads > 0 ? threads : std::max(processors, 1) + 1;
}

qint64 figure(const Figure &figure, QSize frame, int threads)
{
    const double pixels = double(std::max(frame.width(), 1)) * std::max(frame.height(), 1);
    return qint64((figure.fixed + figure.perThreadFixed * threads
                   + (figure.atUHD + figure.perThread * threads) * pixels / uhdPixels)
                  * mebibyte);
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
        bytes += figure(filmEncoder, frame, count) + candidates;
    return bytes;
}

qint64 RunMemory::chunkAlone(const Source &source, QSize frame, int threads, int processors)
{
    const int count = threadsOf(threads, processors);
    const QSize larger(std::max(frame.width(), source.frame.width()), std::max(frame.height(), source.frame.height()));
    // Measured where source and film are one size. A larger source's frames are counted as if the
    // whole run worked at its size, but never above the run that writes the segment as well.
    return std::min(ffmpegItself + figure(chunkFromSource, larger, count) + candidates,
                    segment(source, frame, threads, processors, true));
}

qint64 RunMemory::chunk(QSize frame, int threads, int processors)
{
    const int count = threadsOf(threads, processors);
    return ffmpegItself + figure(segmentsRead, frame, count) + figure(filmEncoder, frame, count) + candidates;
}

qint64 RunMemory::opening(const QList<Source> &sources, QSize frame, int threads, int processors)
{
    if (sources.isEmpty())
        return chunk(frame, threads, processors);
    const int count = threadsOf(threads, processors);
    const auto larger = [&frame](const Source &source) {
        return QSize(std::max(frame.width(), source.frame.width()), std::max(frame.height(), source.frame.height()));
    };
    // The largest source counts as a chunk made straight from it, with the dissolve at its size;
    // each source beyond two adds its decoder's frames, deeper ones a tenth more.
    qsizetype largest = 0;
    for (qsizetype n = 1; n < sources.size(); ++n) {
        const QSize size = larger(sources.at(n));
        const QSize most = larger(sources.at(largest));
        if (qint64(size.width()) * size.height() > qint64(most.width()) * most.height())
            largest = n;
    }
    const QSize most = larger(sources.at(largest));
    qint64 bytes = ffmpegItself + figure(chunkFromSource, most, count) + candidates;
    if (sources.size() > 1)
        bytes += std::max<qint64>(figure(dissolve, most, count), 0) * (sources.at(largest).deep ? 11 : 10) / 10;
    QList<qint64> others;
    for (qsizetype n = 0; n < sources.size(); ++n) {
        if (n != largest)
            others.append(figure(furtherSource, larger(sources.at(n)), count) * (sources.at(n).deep ? 11 : 10) / 10);
    }
    // The dissolve's other side is counted in it.
    std::sort(others.begin(), others.end());
    for (qsizetype n = 0; n + 1 < others.size(); ++n)
        bytes += others.at(n);
    return bytes;
}

} // namespace kinoloom
