#pragma once

#include "model/ClipGrade.h"

#include <QList>
#include <QPointF>
#include <QString>

#include <optional>

namespace kinoloom {

// The colour stages that a grade adds to a segment's filter chain, in the order they run, with
// the parameters each is given. The render writes the plan as FFmpeg filters; the live preview
// applies the same plan to its frames, so the two read one decision and cannot disagree.
// A stage that would change nothing is absent.
struct GradePlan
{
    // FFmpeg's eq, on the Y'CbCr planes.
    struct Eq
    {
        double brightness = 0;
        double contrast = 1;
        double saturation = 1;
        double gamma = 1;
        bool operator==(const Eq &) const = default;
    };
    // colorlevels: the same input black and white points on red, green and blue.
    struct Levels
    {
        double inputBlack = 0;
        double inputWhite = 1;
        bool operator==(const Levels &) const = default;
    };
    // curves: one master curve through these points (x and y in 0...1), natural cubic spline.
    struct Curve
    {
        QList<QPointF> points;
        bool operator==(const Curve &) const = default;
    };
    // colorchannelmixer's rr, gg and bb: the warmth as a white balance of the whole picture, red,
    // green and blue each multiplied by its gain.
    struct WhiteBalance
    {
        double red = 1;
        double green = 1;
        double blue = 1;
        bool operator==(const WhiteBalance &) const = default;
    };
    // The creative LUT blended over the graded picture, `weight` on the LUT.
    struct Look
    {
        QString path;
        double weight = 1;
        bool operator==(const Look &) const = default;
    };

    std::optional<Eq> eq;
    std::optional<Levels> levels;
    std::optional<Curve> curve;
    std::optional<WhiteBalance> whiteBalance;
    std::optional<Look> look;
    // The matrix the picture goes back to Y'CbCr with after the R'G'B' stages and the look, as
    // FFmpeg's scaler names it ("bt709", "bt2020", ...): the one it left Y'CbCr with. None:
    // the scaler's own choice, BT.601, which is right for a source in BT.601 or without a tag.
    // (On its own, FFmpeg 5.1 goes back with BT.601 whatever the source, shifting its colours.)
    std::optional<QString> returnMatrix;
    // The matrix the picture is tagged with before the grade, as ffprobe names it (empty: none).
    // A look at full strength hands on the picture with it, as its mix would.
    QString colourSpace;
    // The look mixed by blend's expression even where lut2 would do, and at full strength too
    // (SegmentForm::legacy, which only the tests set).
    bool legacy = false;

    bool operator==(const GradePlan &) const = default;

    // The stages of `grade`. `lookPath` is the absolute path of the look copy the render blends;
    // empty when no look is blended.
    static GradePlan of(const ClipGrade &grade, const QString &lookPath = {});

    bool isEmpty() const { return !eq && !levels && !curve && !whiteBalance && !look; }
    // Whether the picture passes through R'G'B' on its way.
    bool leavesYCbCr() const { return levels || curve || whiteBalance || look; }

    // The white balance of a warmth (-0.5 to 0.5): the picture's white taken from daylight of
    // 6500 K to daylight of 6500 + 2400 × warmth K, so that a positive warmth makes it warmer (red
    // up, blue down) and a negative one cooler; no change at 0.
    static WhiteBalance warmth(double temperature);

    // Whether the look's picture goes on as it is, not mixed with the picture before it: at full
    // strength, after nothing but eq, on a picture whose matrix can be tagged again.
    bool lookUnmixed() const;
    // Whether the look is interpolated in floating-point R'G'B': where what takes its picture
    // next works in integers.
    bool lookInFloatingPoint() const;

    // Whether the stages take an 8-bit Y'CbCr picture as it comes and hand on R'G'B': eq works on
    // the picture's own planes, and a look at full strength, interpolated in floating point, is
    // the picture from there on. The R'G'B' stages and a mixed look are made for a deeper one.
    bool takesEightBits() const { return !legacy && !levels && !curve && !whiteBalance && (!look || lookUnmixed()); }
    // For such a plan, its filter pieces (each beginning with a comma) on an 8-bit picture that
    // the scaler reads with `scalerInput` ("in_color_matrix=…:in_range=…"): the picture goes to
    // floating-point R'G'B' only for the look, and is left there.
    QString eightBitChain(const QString &scalerInput) const;

    // The scaler's name of the matrix of a source tagged `colourSpace` (ffprobe's name), when
    // it is one the scaler does not take by itself.
    static std::optional<QString> scalerMatrix(const QString &colourSpace);

    // The plan as filter pieces, each beginning with a comma; empty for an empty plan.
    QString filterChain() const;
};

} // namespace kinoloom
