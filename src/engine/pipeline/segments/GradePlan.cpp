#include "engine/pipeline/segments/GradePlan.h"

#include "engine/media/ColourCoding.h"
#include "engine/media/FFmpegText.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>

namespace kinoloom {

GradePlan GradePlan::of(const ClipGrade &grade, const QString &lookPath)
{
    GradePlan plan;
    if (!(grade.brightness == 0 && grade.contrast == 1 && grade.saturation == 1 && grade.gamma == 1))
        plan.eq = Eq{grade.brightness, grade.contrast, grade.saturation, grade.gamma};
    if (grade.contrastStretch() > 0) {
        // A stretch of 100 pulls the input black and white points in by 0.08.
        const double t = grade.contrastStretch() / 100 * 0.08;
        plan.levels = Levels{t, 1 - t};
    }
    if (grade.highlightRecovery() > 0) {
        const double h = grade.highlightRecovery() / 100;
        plan.curve = Curve{{QPointF(0, 0), QPointF(0.5, 0.5), QPointF(0.75, 0.75 - 0.08 * h),
                            QPointF(0.9, 0.9 - 0.16 * h), QPointF(1, 1 - 0.22 * h)}};
    }
    if (grade.temperature != 0)
        plan.whiteBalance = warmth(grade.temperature);
    if (!lookPath.isEmpty())
        plan.look = Look{lookPath, grade.lutStrength / 100};
    return plan;
}

namespace {

// The colour of daylight at `kelvin` (the CIE daylight locus, 4000 K to 25000 K) as linear BT.709
// red, green and blue of unit luminance.
std::array<double, 3> daylight(double kelvin)
{
    const double t = std::clamp(kelvin, 4000.0, 25000.0);
    const double x = t <= 7000 ? -4.6070e9 / (t * t * t) + 2.9678e6 / (t * t) + 0.09911e3 / t + 0.244063
                               : -2.0064e9 / (t * t * t) + 1.9018e6 / (t * t) + 0.24748e3 / t + 0.237040;
    const double y = -3 * x * x + 2.870 * x - 0.275;
    const double X = x / y;
    const double Z = (1 - x - y) / y;
    return {3.2404542 * X - 1.5371385 - 0.4985314 * Z, -0.9692660 * X + 1.8760108 + 0.0415560 * Z,
            0.0556434 * X - 0.2040259 + 1.0572252 * Z};
}

} // namespace

GradePlan::WhiteBalance GradePlan::warmth(double temperature)
{
    // The picture is taken to be lit by the target's daylight and shown as if lit by the neutral
    // one: each channel divided by the target's white and multiplied by the neutral's, in linear
    // light. A gain g there is g^0.45 on the values the transfer curve gives (BT.709's exponent),
    // on which the stage works.
    const std::array<double, 3> neutral = daylight(6500);
    const std::array<double, 3> target = daylight(6500 + 2400 * temperature);
    const auto gain = [&](int c) { return std::pow(neutral[c] / target[c], 0.45); };
    return {gain(0), gain(1), gain(2)};
}

std::optional<QString> GradePlan::scalerMatrix(const QString &colourSpace)
{
    const QString matrix = ColourCoding{colourSpace}.scalerMatrix();
    if (matrix == QStringLiteral("bt601"))
        return std::nullopt;
    return matrix;
}

bool GradePlan::lookUnmixed() const
{
    static const QStringList taggable{
        QStringLiteral("bt709"),     QStringLiteral("fcc"),   QStringLiteral("bt470bg"),  QStringLiteral("smpte170m"),
        QStringLiteral("smpte240m"), QStringLiteral("ycgco"), QStringLiteral("bt2020nc"), QStringLiteral("bt2020c")};
    return look && look->weight >= 1 && !legacy && !levels && !curve && !whiteBalance
        && (colourSpace.isEmpty() || taggable.contains(colourSpace));
}

bool GradePlan::lookInFloatingPoint() const
{
    return look && !legacy && (eq || lookUnmixed());
}

namespace {

QString eqFilter(const std::optional<GradePlan::Eq> &eq)
{
    if (!eq)
        return {};
    return QStringLiteral(",eq=brightness=%1:contrast=%2:saturation=%3:gamma=%4")
        .arg(ffmpegNumber(eq->brightness), ffmpegNumber(eq->contrast), ffmpegNumber(eq->saturation),
             ffmpegNumber(eq->gamma));
}

QString lookFilter(const GradePlan::Look &look)
{
    return QStringLiteral("lut3d=file=%1:interp=tetrahedral").arg(filterOptionPath(look.path));
}

} // namespace

QString GradePlan::eightBitChain(const QString &scalerInput) const
{
    QString chain = eqFilter(eq);
    // One conversion, from the picture's own planes, 4:2:0 or not, straight to the look's
    // floating point: no deeper copy before eq, and no way back to Y'CbCr after the look.
    if (look)
        chain += QStringLiteral(",scale=%1,format=gbrpf32le,").arg(scalerInput) + lookFilter(*look);
    return chain;
}

QString GradePlan::filterChain() const
{
    const QString back = returnMatrix ? QStringLiteral(",scale=out_color_matrix=") + *returnMatrix : QString();
    QString chain = eqFilter(eq);
    if (levels) {
        const QString black = ffmpegNumber(levels->inputBlack);
        const QString white = ffmpegNumber(levels->inputWhite);
        chain += QStringLiteral(",colorlevels=rimin=%1:gimin=%1:bimin=%1:rimax=%2:gimax=%2:bimax=%2").arg(black, white);
    }
    if (curve) {
        // Key points read best without a ".0" on whole coordinates ("0/0 ... 1/0.78").
        const auto coordinate = [](double value) {
            return QString::number(value, 'f', QLocale::FloatingPointShortest);
        };
        QStringList points;
        for (const QPointF &point : curve->points)
            points.append(coordinate(point.x()) + QLatin1Char('/') + coordinate(point.y()));
        chain += QStringLiteral(",curves=master='%1'").arg(points.join(QLatin1Char(' ')));
    }
    if (whiteBalance) {
        chain += QStringLiteral(",colorchannelmixer=rr=%1:gg=%2:bb=%3")
                     .arg(ffmpegNumber(whiteBalance->red), ffmpegNumber(whiteBalance->green),
                          ffmpegNumber(whiteBalance->blue));
    }
    if (look) {
        // The look path goes through both escaping levels, so any folder name survives the graph
        // parser. The mix is the expression it has always been; blend's normal mode rounds
        // differently. After eq the R'G'B' stages work at 8 bits, where lut2 evaluates the
        // expression once for each pair of values instead of once a sample: the same pixels at a
        // fraction of the cost. Deeper, such a table would be too large, and blend evaluates it.
        const QString picture = ffmpegNumber(1 - look->weight);
        const QString graded = ffmpegNumber(look->weight);
        // At full strength the mix takes every sample from the LUT's picture as it is, and hands
        // it on in the format and with the matrix tag of the picture before the look: the same
        // frames without splitting the picture and mixing it again. Shown the same by their
        // hashes where the look follows eq or nothing; after the R'G'B' stages the mix's format
        // is the graph's to choose, so the mix stays there.
        const bool unmixed = lookUnmixed();
        const bool byTable = eq && !legacy;
        // FFmpeg interpolates a LUT in planar floating-point R'G'B' with the processor's vector
        // units, in 8 bits one sample at a time: there the look costs less than half as much, and
        // its picture differs from the 8-bit one by the rounding alone. In planar 16 bits it is as
        // fast, but the scaler dithers its way back to 8 bits, and the lossless segment of that
        // noise is several times larger. Not before blend, which takes floating point too: FFmpeg
        // 5.1's scaler hands a floating-point picture on in floating point as black.
        const QString deep = lookInFloatingPoint() ? QStringLiteral("format=gbrpf32le,") : QString();
        const QString lut = deep + lookFilter(*look) + back;
        if (unmixed) {
            chain += QLatin1Char(',') + lut + QStringLiteral(",format=")
                + (eq ? QStringLiteral("yuv444p") : QStringLiteral("yuv444p16le"));
            if (!colourSpace.isEmpty())
                chain += QStringLiteral(",setparams=colorspace=") + colourSpace;
        } else {
            const QString mixer = byTable
                ? QStringLiteral("lut2=c0='%1':c1='%1':c2='%1'").arg(QStringLiteral("x*%1+y*%2").arg(picture, graded))
                : QStringLiteral("blend=all_expr='A*%1+B*%2'").arg(picture, graded);
            chain += QStringLiteral(",split=2[base][look];[look]%1[graded];[base][graded]").arg(lut) + mixer;
        }
    }
    if (leavesYCbCr() && returnMatrix)
        chain += back + QStringLiteral(",format=yuv444p16le");
    return chain;
}

} // namespace kinoloom
