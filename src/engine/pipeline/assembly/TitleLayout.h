#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>

#include <optional>

class QPaintDevice;

namespace kinoloom {

struct ProcessingSettings;

// Where the title card's panel, fade and text go on a frame of a given size. Rectangles are in
// image coordinates (origin at the top left, y growing downwards). All lengths scale with the
// frame, so 3840 × 2160 uses the base values.
struct TitleLayout
{
    struct Line
    {
        QString text;
        QFont font;
        double pointSize = 0;
        QColor colour;
        QRectF rect;
        double ascent = 0; // from the rectangle's top to the line's baseline
    };

    double scale = 0;
    double widestText = 0;
    double panelWidth = 0;
    double solidWidth = 0;
    QRectF solidPanel;
    QList<QRectF> fadeStrips;
    QList<double> fadeAlphas;
    // The title first, then the subtitle; an empty text is left out.
    QList<Line> lines;

    // Measures the texts as `device` would draw them; the device must be at 72 dpi so that one
    // point is one pixel.
    static TitleLayout make(const ProcessingSettings &settings, int width, int height, const QPaintDevice *device);

    // The named title font when it is installed, else the system face, at `pointSize`, unhinted.
    static QFont font(double pointSize);
    // The family of the face that stands for the system font: DejaVu Sans, loaded from its file
    // (fonts-dejavu-core), so that every process draws the card with the same face. None when
    // the file cannot be loaded; the platform's own font then stands in.
    static std::optional<QString> systemFace();
};

} // namespace kinoloom
