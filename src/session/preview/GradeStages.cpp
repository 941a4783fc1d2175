/*
 * Reproduces, on integer code values, the tables and per-pixel arithmetic of the render's eq,
 * colorlevels, curves and colorchannelmixer filters. eq builds 256-entry luma and chroma tables
 * through one of three paths: identity, a fixed-point linear form or a gamma form. Levels
 * precomputes a black point and a float gain. curveTable solves a natural cubic spline through the
 * curve's points and samples it at every code. whiteBalance scales three codes in place, and
 * callers combine these stages per pixel.
 */
#include "session/preview/GradeStages.h"

#include <algorithm>
#include <cmath>

namespace kinoloom::gradeStages {

namespace {

// eq's fixed-point path: its cheap form whenever no gamma applies.
std::array<int, 256> eqLinear(double contrast, double brightness)
{
    // Contrast in units of 1/4096, so contrast 1 gives 4096 and (code * 4096) >> 12 is the code
    // itself; with brightness 0 the offset would be 255 - 128 - 128 = -1, but eqPlane returns the
    // identity for that case, so this table is not built for it.
    const int fixedContrast = int(contrast * 256 * 16);
    const int offset = (int(100.0 * brightness + 100.0) * 511) / 200 - 128 - fixedContrast / 32;
    std::array<int, 256> table{};
    for (int code = 0; code < 256; ++code)
        table[code] = std::clamp(((code * fixedContrast) >> 12) + offset, 0, 255);
    return table;
}

// eq's lookup-table path, taken when a gamma applies.
std::array<int, 256> eqWithGamma(double contrast, double brightness, double gamma)
{
    std::array<int, 256> table{};
    for (int code = 0; code < 256; ++code) {
        // The code is scaled to 0...1, contrast is applied about mid-grey 0.5, then brightness is
        // added; non-positive values go to 0 before pow, which has no real result for negative
        // bases with a fractional exponent.
        double v = contrast * (code / 255.0 - 0.5) + 0.5 + brightness;
        if (v <= 0) {
            table[code] = 0;
            continue;
        }
        v = std::pow(v, 1.0 / gamma);
        // Values at or above 1 hold at 255; below that 256 * v truncates, so v = 0.5 gives 128.
        table[code] = v >= 1 ? 255 : int(256.0 * v);
    }
    return table;
}

std::array<int, 256> identity()
{
    std::array<int, 256> table{};
    for (int code = 0; code < 256; ++code)
        table[code] = code;
    return table;
}

std::array<int, 256> eqPlane(double contrast, double brightness, double gamma)
{
    // Exact comparisons on the float-rounded parameters, so only values exactly at neutral take
    // the identity.
    if (contrast == 1 && brightness == 0 && gamma == 1)
        return identity();
    // The fixed-point form serves only when there is no gamma and |contrast| is under 7.9; larger
    // contrasts go through the floating form.
    if (gamma == 1 && std::abs(contrast) < 7.9)
        return eqLinear(contrast, brightness);
    return eqWithGamma(contrast, brightness, gamma);
}

// eq keeps its parameters in single precision.
double asEqHoldsIt(double value)
{
    // Rounding through float gives, for example, the float nearest 0.1 for a brightness of 0.1, so
    // the tables see the parameter at single precision.
    return double(float(value));
}

int maximum(int depth)
{
    return (1 << depth) - 1;
}

int clipped(double value, int depth)
{
    // The filters turn their results into codes by dropping the fraction.
    const long whole = long(value);
    // Truncation toward zero comes before the clamp, so -0.7 becomes 0 and anything past the top
    // holds at maximum(depth).
    return int(std::clamp<long>(whole, 0, maximum(depth)));
}

} // namespace

std::array<int, 256> eqLuma(const GradePlan::Eq &eq)
{
    return eqPlane(asEqHoldsIt(eq.contrast), asEqHoldsIt(eq.brightness), asEqHoldsIt(eq.gamma));
}

std::array<int, 256> eqChroma(const GradePlan::Eq &eq)
{
    // Saturation is eq's contrast of the chroma planes.
    return eqPlane(asEqHoldsIt(eq.saturation), 0, 1);
}

Levels::Levels(const GradePlan::Levels &levels, int depth)
{
    const int top = maximum(depth);
    // Black and white points are fractions of the full range rounded to codes: at depth 8,
    // inputBlack 0.1 gives lrint(25.5) = 26.
    m_black = int(std::lrint(levels.inputBlack * top));
    const int white = int(std::lrint(levels.inputWhite * top));
    m_top = top;
    // Equal points would divide by zero, so the gain falls back to 1; otherwise it stretches white
    // minus black onto 0...top, e.g. black 26 and white 229 at depth 8 give 255 / 203.
    m_coefficient = white == m_black ? 1.f : float(double(top) / double(white - m_black));
}

int Levels::operator()(int code) const
{
    // Computed in float and truncated, then clamped, so codes below black become 0 and codes above
    // white reach top.
    return std::clamp(int(float(code - m_black) * m_coefficient), 0, m_top);
}

QList<int> curveTable(const GradePlan::Curve &curve, int depth)
{
    const int size = 1 << depth;
    const int scale = size - 1;
    QList<int> table(size);
    const QList<QPointF> &points = curve.points;
    const qsizetype n = points.size();
    // Without points the table is the identity; a single point makes a flat table at that point's
    // level.
    if (n == 0) {
        for (int i = 0; i < size; ++i)
            table[i] = i;
        return table;
    }
    if (n == 1) {
        table.fill(clipped(points[0].y() * scale, depth));
        return table;
    }

    // A natural cubic spline: second derivatives r, zero at both ends, from the tridiagonal
    // system of the inner points.
    QList<double> h(n - 1);
    // h holds the x gap from each point to the next, with points taken in their stored order.
    for (qsizetype i = 0; i + 1 < n; ++i)
        h[i] = points[i + 1].x() - points[i].x();
    QList<double> r(n, 0.0);
    for (qsizetype i = 1; i + 1 < n; ++i) {
        r[i] = 6 * ((points[i + 1].y() - points[i].y()) / h[i] - (points[i].y() - points[i - 1].y()) / h[i - 1]);
    }
    // Each row holds the sub-, main and super-diagonal; the end rows have only 1 on the diagonal
    // against a right-hand 0, which fixes both end second derivatives at zero.
    QList<std::array<double, 3>> matrix(n, {0, 0, 0});
    matrix[0][1] = matrix[n - 1][1] = 1;
    for (qsizetype i = 1; i + 1 < n; ++i)
        matrix[i] = {h[i - 1], 2 * (h[i - 1] + h[i]), h[i]};
    // Forward elimination of the tridiagonal (Thomas) solve, normalising each row; a zero pivot
    // uses 1 in place of its reciprocal.
    for (qsizetype i = 1; i < n; ++i) {
        const double den = matrix[i][1] - matrix[i][0] * matrix[i - 1][2];
        const double k = den != 0 ? 1. / den : 1.;
        matrix[i][2] *= k;
        r[i] = (r[i] - matrix[i][0] * r[i - 1]) * k;
    }
    // Back substitution leaves r as the second derivative at each point.
    for (qsizetype i = n - 2; i >= 0; --i)
        r[i] = r[i] - matrix[i][2] * r[i + 1];

    // Codes before the first point's x hold its y.
    for (int i = 0; i < int(points[0].x() * scale); ++i)
        table[i] = clipped(points[0].y() * scale, depth);
    for (qsizetype i = 0; i + 1 < n; ++i) {
        const double yc = points[i].y();
        const double yn = points[i + 1].y();
        const double a = yc;
        // Cubic coefficients of segment i in the distance from point i, in the curve's own x
        // units.
        const double b = (yn - yc) / h[i] - h[i] * r[i] / 2. - h[i] * (r[i + 1] - r[i]) / 6.;
        const double c = r[i] / 2.;
        const double d = (r[i + 1] - r[i]) / (6. * h[i]);
        const int start = int(points[i].x() * scale);
        const int end = int(points[i + 1].x() * scale);
        for (int x = std::max(start, 0); x <= std::min(end, scale); ++x) {
            // xx is the distance from the segment's start code, measured in the 0...1 x scale of
            // the points.
            const double xx = (x - start) * 1. / scale;
            table[x] = clipped((a + b * xx + c * xx * xx + d * xx * xx * xx) * scale, depth);
        }
    }
    // Codes from the last point's x to the top hold its y, and this overwrites whatever the last
    // segment wrote at that code.
    for (int i = std::max(int(points[n - 1].x() * scale), 0); i < size; ++i)
        table[i] = clipped(points[n - 1].y() * scale, depth);
    return table;
}

void whiteBalance(const GradePlan::WhiteBalance &balance, int depth, int &red, int &green, int &blue)
{
    // The filter's table of each gain: the code times the gain, rounded to the nearest.
    const auto mixed = [depth](int code, double gain) {
        return int(std::clamp<long>(std::lrint(double(code) * gain), 0, maximum(depth)));
    };
    // The codes change in place; a gain above 1 can push a code to the top, e.g. 200 × 1.5 = 300
    // holds at 255 at depth 8.
    red = mixed(red, balance.red);
    green = mixed(green, balance.green);
    blue = mixed(blue, balance.blue);
}

} // namespace kinoloom::gradeStages
