/*
 * Loads black line drawings from the resources, reweights their strokes and tints them into cached
 * pixmaps. symbolPixmap is the one drawing path: drawing reads the SVG, strokeWidth gives the
 * replacement stroke text, QSvgRenderer rasterises the result, and tint recolours it. The finished
 * pixmap is kept in QPixmapCache under name, device size, colour and weight. Every entry point
 * calls ensureResources first.
 */
#include "ui/style/Symbol.h"
#include "ui/style/SymbolIconEngine.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

#include <cmath>

// Q_INIT_RESOURCE has to be called outside any namespace, hence this free function.
static void registerSymbolResources()
{
    Q_INIT_RESOURCE(symbols);
}

namespace kinoloom {

namespace {

const QString folder = QStringLiteral(":/symbols/");
const QString suffix = QStringLiteral(".svg");

void ensureResources()
{
    // A function-local static runs its initializer once, so the resource is registered on the
    // first call only.
    static const bool registered = (registerSymbolResources(), true);
    Q_UNUSED(registered)
}

// The drawings are made with this stroke width; the weights replace it.
const QByteArray drawnWidth = QByteArrayLiteral("stroke-width=\"1.75\"");

QByteArray strokeWidth(SymbolWeight weight)
{
    switch (weight) {
    case SymbolWeight::light: return QByteArrayLiteral("stroke-width=\"1.25\"");
    case SymbolWeight::regular: return QByteArrayLiteral("stroke-width=\"1.5\"");
    // Medium is the width drawn in the files, so for it the replace in symbolPixmap changes
    // nothing.
    case SymbolWeight::medium: return drawnWidth;
    case SymbolWeight::semibold: return QByteArrayLiteral("stroke-width=\"2\"");
    case SymbolWeight::bold: return QByteArrayLiteral("stroke-width=\"2.3\"");
    }
    return drawnWidth;
}

QByteArray drawing(const QString &name)
{
    ensureResources();
    QFile file(folder + name + suffix);
    // A missing file gives an empty array, which symbolPixmap treats as nothing to draw.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Black covers with the tint, white cuts out, grey and antialiased edges lie between.
void tint(QImage &image, const QColor &colour)
{
    const QRgb tintRgb = colour.rgba();
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = qUnpremultiply(line[x]);
            const int alpha = qAlpha(pixel);
            if (alpha == 0)
                continue;
            const int darkness = 255 - qGray(pixel);
            // The integer steps run left to right. An opaque grey-128 pixel has darkness 127 and,
            // with an opaque tint, coverage 127; black gives 255 and white gives 0.
            const int coverage = alpha * darkness / 255 * qAlpha(tintRgb) / 255;
            line[x] = qPremultiply(qRgba(qRed(tintRgb), qGreen(tintRgb), qBlue(tintRgb), coverage));
        }
    }
}

} // namespace

bool hasSymbol(const QString &name)
{
    ensureResources();
    // An empty name is refused before the file test, which would otherwise look for a file named
    // only by the suffix.
    return !name.isEmpty() && QFile::exists(folder + name + suffix);
}

QStringList symbolNames()
{
    ensureResources();
    QStringList names;
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name);
    for (const QString &file : files)
        names.append(file.chopped(suffix.size()));
    return names;
}

// Text of 14 px gives 16.1, which rounds to 16; the result is never below 1.
int symbolExtent(qreal pixelSize)
{
    // A symbol set beside text is a little larger than the text's em, as a glyph with its
    // side bearings would be.
    return std::max(1, int(std::lround(pixelSize * 1.15)));
}

QPixmap symbolPixmap(const QString &name, int extent, const QColor &colour, SymbolWeight weight, qreal devicePixelRatio)
{
    // The square in device pixels: extent 16 at ratio 1.5 gives 24.
    const int side = std::max(1, int(std::ceil(extent * devicePixelRatio)));
    // The key holds the device side but not the ratio, so equal device sizes share one entry; the
    // ratio is set on the returned pixmap after the lookup.
    const QString key = QStringLiteral("kinoloom-symbol:%1:%2:%3:%4")
                            .arg(name)
                            .arg(side)
                            .arg(colour.rgba(), 8, 16, QLatin1Char('0'))
                            .arg(int(weight));
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QByteArray svg = drawing(name);
        if (!svg.isEmpty()) {
            svg.replace(drawnWidth, strokeWidth(weight));
            QSvgRenderer renderer(svg);
            QPainter painter(&image);
            renderer.render(&painter, QRectF(0, 0, side, side));
            // The painter must end before tint reads and writes the pixels directly.
            painter.end();
            tint(image, colour);
        }
        pixmap = QPixmap::fromImage(image);
        // Unknown names are cached too, as the transparent image.
        QPixmapCache::insert(key, pixmap);
    }
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

QIcon symbolIcon(const QString &name, SymbolWeight weight)
{
    return QIcon(new SymbolIconEngine(name, weight));
}

} // namespace kinoloom
