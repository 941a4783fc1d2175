/*
 * Measures how far two colours read apart, and moves a text colour toward white or black until it
 * reaches a wanted contrast. linear decodes each channel and relativeLuminance weights the
 * results. contrastRatio compares two luminances. readableOn tries ever stronger blends from mixed
 * until contrastRatio passes.
 */
#include "ui/style/Contrast.h"

#include <algorithm>
#include <cmath>

namespace kinoloom {

namespace {

double linear(double channel)
{
    // Undoes the sRGB transfer curve for a channel in 0..1: a straight segment near black, a power
    // curve above it.
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

QColor mixed(const QColor &from, const QColor &to, double amount)
{
    // Each blended channel is rounded: halfway from 0 to 255 is 127.5, which becomes 128.
    const auto channel = [amount](int a, int b) { return int(std::lround(a + (b - a) * amount)); };
    return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()), channel(from.blue(), to.blue()));
}

} // namespace

double relativeLuminance(const QColor &colour)
{
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

double contrastRatio(const QColor &first, const QColor &second)
{
    const double a = relativeLuminance(first);
    const double b = relativeLuminance(second);
    // Adding 0.05 to both keeps the ratio finite for black. White on black gives 1.05 / 0.05 = 21,
    // and equal colours give 1.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor readableOn(const QColor &colour, const QColor &background, double ratio)
{
    // Further the way it already lies: lighter text on a darker background grows lighter.
    const QColor extreme = relativeLuminance(colour) >= relativeLuminance(background) ? QColor(Qt::white)
                                                                                      : QColor(Qt::black);
    // Step 0 is the colour itself and the last step tried is 63/64, so the pure extreme is
    // returned only after the loop.
    constexpr int steps = 64;
    for (int step = 0; step < steps; ++step) {
        const QColor candidate = mixed(colour.toRgb(), extreme, double(step) / steps);
        if (contrastRatio(candidate, background) >= ratio)
            return candidate;
    }
    return extreme;
}

} // namespace kinoloom
