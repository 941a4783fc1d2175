/*
 * Grades a preview frame the way the render does. The frame is converted to float RGBX and sampled
 * through the crop zoom's kept area. When the plan has eq, eq runs on limited-range Y'CbCr codes;
 * then come per-channel levels-and-curve tables and white balance at 8 or 16 bits, and the result
 * is written as 8-bit RGB32. Every table is built once per call before the pixel loop, which
 * inRowBands hands out by row range.
 */
#include "session/preview/LiveGrade.h"

#include "engine/pipeline/segments/SegmentArguments.h"
#include "session/preview/GradeStages.h"
#include "session/preview/RowBands.h"

#include <QRectF>

#include <algorithm>
#include <array>
#include <cmath>

namespace kinoloom {

namespace {

// The area of the frame the render's framing keeps (scale to cover the enlarged size with the
// aspect ratio kept, then a centred crop back to the frame's size), in frame coordinates.
QRectF framedArea(QSize size, double cropScale)
{
    const int width = size.width();
    const int height = size.height();
    // The negated test also catches NaN, which keeps the whole frame just as any scale at or below
    // 1 does.
    if (!(cropScale > 1))
        return QRectF(0, 0, width, height);
    const QSize cover = SegmentArguments::coverSize(SegmentArguments::zoomedDimension(cropScale, width),
                                                    SegmentArguments::zoomedDimension(cropScale, height), size);
    // The enlarged size is held no smaller than the frame, so the crop offsets below cannot go
    // negative.
    const qint64 scaledWidth = std::max(cover.width(), width);
    const qint64 scaledHeight = std::max(cover.height(), height);
    const double horizontal = double(width) / double(scaledWidth);
    const double vertical = double(height) / double(scaledHeight);
    // The offset is halved in integers as a centred crop does, then mapped back to frame units,
    // e.g. width 1920 scaled to 2113 gives (193 / 2) = 96, times 1920 / 2113.
    return QRectF(double((scaledWidth - width) / 2) * horizontal, double((scaledHeight - height) / 2) * vertical,
                  width * horizontal, height * vertical);
}

struct RGBFloat
{
    float red = 0;
    float green = 0;
    float blue = 0;
};

// Reads the floating-point frame, through the framing when it zooms (bilinear).
class Sampler
{
public:
    Sampler(const QImage &image, const QRectF &area)
        : m_bits(image.constBits())
        , m_stride(image.bytesPerLine())
        , m_width(image.width())
        , m_height(image.height())
        , m_area(area)
        , m_zooms(area != QRectF(0, 0, image.width(), image.height()))
    {
    }

    RGBFloat at(int x, int y) const
    {
        if (!m_zooms)
            return pixel(x, y);
        // Each output pixel centre is mapped into the kept area and shifted half a pixel to source
        // indices; the four neighbours are clamped to the frame edges.
        const double u = m_area.left() + (x + 0.5) * m_area.width() / m_width - 0.5;
        const double v = m_area.top() + (y + 0.5) * m_area.height() / m_height - 0.5;
        const int left = std::clamp(int(std::floor(u)), 0, m_width - 1);
        const int top = std::clamp(int(std::floor(v)), 0, m_height - 1);
        const int right = std::min(left + 1, m_width - 1);
        const int bottom = std::min(top + 1, m_height - 1);
        // The weights are clamped because left and top may have been clamped away from u and v at
        // the borders.
        const float across = float(std::clamp(u - left, 0.0, 1.0));
        const float down = float(std::clamp(v - top, 0.0, 1.0));
        const auto mix = [](const RGBFloat &a, const RGBFloat &b, float t) {
            return RGBFloat{a.red + (b.red - a.red) * t, a.green + (b.green - a.green) * t,
                            a.blue + (b.blue - a.blue) * t};
        };
        return mix(mix(pixel(left, top), pixel(right, top), across),
                   mix(pixel(left, bottom), pixel(right, bottom), across), down);
    }

private:
    RGBFloat pixel(int x, int y) const
    {
        // Each pixel is four floats (RGBX), and the fourth is ignored.
        const float *at = reinterpret_cast<const float *>(m_bits + y * m_stride) + 4 * x;
        return {at[0], at[1], at[2]};
    }

    const uchar *m_bits;
    qsizetype m_stride;
    int m_width;
    int m_height;
    QRectF m_area;
    bool m_zooms;
};

// The nearest code of a value in 0...1 at `top` (values outside are held at the ends).
int code(double value, int top)
{
    // Adding 0.5 before truncation rounds to nearest: at top 255, 0.5 gives 128.
    return int(std::clamp(value * top + 0.5, 0.0, double(top)));
}

int nearestCode(double value)
{
    // The same rounding for Y'CbCr samples already in 8-bit units, held to 0...255 so they can
    // index the eq tables.
    return int(std::clamp(value + 0.5, 0.0, 255.0));
}

// Levels then the curve, one table per input code at `depth` bits.
QList<int> channelTable(const GradePlan &plan, int depth)
{
    QList<int> table(1 << depth);
    // Levels and the curve are each built once; every entry applies levels first, then looks that
    // code up in the curve table, which has one entry per code at this depth.
    const std::optional<gradeStages::Levels> levels = plan.levels
        ? std::optional(gradeStages::Levels(*plan.levels, depth))
        : std::nullopt;
    const QList<int> curve = plan.curve ? gradeStages::curveTable(*plan.curve, depth) : QList<int>();
    for (int value = 0; value < table.size(); ++value) {
        int graded = levels ? (*levels)(value) : value;
        if (plan.curve)
            graded = curve[graded];
        table[value] = graded;
    }
    return table;
}

} // namespace

LiveGrade LiveGrade::forClip(const MediaAsset &clip, const ProcessingSettings &settings)
{
    LiveGrade live;
    live.cropScale = clip.cropScale();
    // Without an effective grade the plan stays empty, which leaves only the crop zoom.
    if (const std::optional<ClipGrade> grade = SegmentArguments::effectiveGrade(clip, settings))
        live.plan = GradePlan::of(grade->clampedToRanges());
    return live;
}

QImage LiveGrade::apply(const QImage &frame, YCbCrMatrix matrix) const
{
    if (frame.isNull())
        return {};
    // Converted once so the sampler can read any format as float RGBX; a frame already in that
    // format is used as it is.
    const QImage source = frame.format() == QImage::Format_RGBX32FPx4
        ? frame
        : frame.convertToFormat(QImage::Format_RGBX32FPx4);
    const Sampler sampler(source, framedArea(source.size(), cropScale));

    // eq hands the render's later stages 8-bit R'G'B'; without it they run on 16 bits.
    const int depth = plan.eq ? 8 : 16;
    const int top = (1 << depth) - 1;
    // The channel table is built only when levels, a curve or white balance is present, and is
    // read only under rgbStages.
    const bool rgbStages = plan.levels || plan.curve || plan.whiteBalance;
    const QList<int> channel = rgbStages ? channelTable(plan, depth) : QList<int>();
    // Without eq these two tables stay zero-filled and are never read.
    const std::array<int, 256> luma = plan.eq ? gradeStages::eqLuma(*plan.eq) : std::array<int, 256>{};
    const std::array<int, 256> chroma = plan.eq ? gradeStages::eqChroma(*plan.eq) : std::array<int, 256>{};
    // eq sees the render's intermediate: limited-range Y'CbCr, whatever the range of the source.
    const YCbCrConversion conversion(YCbCrCoding{matrix, false});

    QImage graded(source.size(), QImage::Format_RGB32);
    // A failed allocation gives a null image, and nothing is written.
    if (graded.isNull())
        return {};
    uchar *const bits = graded.bits();
    const qsizetype stride = graded.bytesPerLine();
    const int width = graded.width();
    // Each band writes only its own rows of graded, and it only reads the captured tables and
    // sampler.
    inRowBands(graded.height(), [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            auto *line = reinterpret_cast<QRgb *>(bits + y * stride);
            for (int x = 0; x < width; ++x) {
                const RGBFloat pixel = sampler.at(x, y);
                RGBSample rgb{pixel.red, pixel.green, pixel.blue};
                if (plan.eq) {
                    // eq goes through Y'CbCr: each component is rounded to a code, looked up in
                    // its table and converted back to RGB.
                    const YCbCrSample sample = conversion.toYCbCr(rgb);
                    rgb = conversion.toRGB({double(luma[nearestCode(sample.y)]), double(chroma[nearestCode(sample.cb)]),
                                            double(chroma[nearestCode(sample.cr)])});
                }
                int red = code(rgb.red, top);
                int green = code(rgb.green, top);
                int blue = code(rgb.blue, top);
                if (rgbStages) {
                    red = channel[red];
                    green = channel[green];
                    blue = channel[blue];
                    // White balance works on the codes that levels and the curve have already
                    // produced.
                    if (plan.whiteBalance)
                        gradeStages::whiteBalance(*plan.whiteBalance, depth, red, green, blue);
                }
                if (depth == 16) {
                    // 16-bit codes go to 8 bits by dividing by 257 with rounding: 65535 gives 255,
                    // and 32896 gives 128.
                    red = (red + 128) / 257;
                    green = (green + 128) / 257;
                    blue = (blue + 128) / 257;
                }
                line[x] = qRgb(red, green, blue);
            }
        }
    });
    return graded;
}

} // namespace kinoloom
