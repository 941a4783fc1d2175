/*
 * A titled scope panel: a 12 px symbol and a one-line caption above a surface that draws a
 * histogram, colour lines or a waveform. setData hands the channels and waveform points to the
 * surface, which drops its cached waveform image and repaints. Shapes come from AnalysisGeometry
 * and colours from seriesColour, where channels 1 to 3 are red, green and blue.
 */
#include "ui/preview/AnalysisGraph.h"

#include "ui/components/ClampedLabel.h"
#include "ui/components/SymbolView.h"
#include "ui/preview/AnalysisGeometry.h"
#include "ui/style/StudioStyle.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace kinoloom {

// The drawing of one scope. The waveform's many points are drawn into an image when the data
// or the size changes, not at every paint.
class AnalysisSurface : public QWidget
{
public:
    AnalysisSurface(AnalysisGraph::Kind kind, QWidget *parent)
        : QWidget(parent)
        , m_kind(kind)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        setMinimumSize(1, 1);
    }

    void setData(const QList<QList<double>> &channels, const QList<QPointF> &waveform)
    {
        m_channels = channels;
        m_waveform = waveform;
        // The null image has a size that never matches the widget, which is at least 1 × 1, so the
        // next waveform paint rebuilds it.
        m_waveformImage = QImage();
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QSizeF size = this->size();
        QPainterPath outline;
        outline.addRoundedRect(QRectF(rect()), StudioStyle::small, StudioStyle::small);
        // A rounded backdrop of black at 18 %, alpha 46, behind every kind.
        painter.fillPath(outline, QColor(0, 0, 0, qRound(255 * 0.18)));
        // Clipping to the rounded card keeps the grid and data inside its corners.
        painter.setClipPath(outline);

        QColor grid = StudioStyle::secondaryText(palette());
        grid.setAlphaF(0.18);
        painter.setPen(QPen(grid, 1));
        for (const double y : AnalysisGeometry::gridLines(size))
            painter.drawLine(QPointF(0, y), QPointF(size.width(), y));

        switch (m_kind) {
        case AnalysisGraph::Kind::histogram: {
            QColor fill = StudioStyle::accent(palette());
            fill.setAlphaF(0.75);
            // Bars are filled without antialiasing, so their fractional edges snap to whole pixels
            // instead of blending.
            painter.setRenderHint(QPainter::Antialiasing, false);
            for (const QRectF &bar : AnalysisGeometry::histogramBars(m_channels, size))
                painter.fillRect(bar, fill);
            break;
        }
        case AnalysisGraph::Kind::rgb: {
            const QList<QPolygonF> lines = AnalysisGeometry::colourLines(m_channels, size);
            for (qsizetype i = 0; i < lines.size(); ++i) {
                // Line i takes colour i + 1: red, green, blue, then white for any further line.
                QColor colour = AnalysisGraph::seriesColour(int(i) + 1);
                colour.setAlphaF(0.85);
                painter.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                painter.drawPolyline(lines[i]);
            }
            break;
        }
        case AnalysisGraph::Kind::waveform:
            // The image is rebuilt only when its size differs from the widget: after setData
            // cleared it, or after a resize.
            if (m_waveformImage.size() != this->size())
                m_waveformImage = waveformImage();
            painter.drawImage(0, 0, m_waveformImage);
            break;
        }
    }

private:
    // Each square is green at 0.15 over what lies below: n squares on one pixel cover it by
    // 1 − 0.85ⁿ, counted here instead of painted one by one.
    QImage waveformImage() const
    {
        const int width = this->width();
        const int height = this->height();
        // One counter per pixel in row-major order: index y × width + x.
        QList<int> counts(qsizetype(width) * height, 0);
        for (const QRectF &square : AnalysisGeometry::waveformSquares(m_waveform, this->size())) {
            // Each square counts only at the pixel holding its top-left corner, and squares
            // outside the surface are dropped.
            const int x = int(std::floor(square.x()));
            const int y = int(std::floor(square.y()));
            if (x >= 0 && x < width && y >= 0 && y < height)
                ++counts[qsizetype(y) * width + x];
        }
        QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        const QColor green = AnalysisGraph::seriesColour(2);
        for (int y = 0; y < height; ++y) {
            // Each row is written as 32-bit pixels directly, which the premultiplied ARGB32 format
            // allows.
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < width; ++x) {
                const int count = counts[qsizetype(y) * width + x];
                if (count == 0)
                    continue;
                // One square gives 0.15, alpha 38; four give 1 − 0.85⁴ ≈ 0.478, alpha 122.
                // Coverage never reaches full opacity.
                const double alpha = 1 - std::pow(0.85, count);
                // The colour is premultiplied to match the image format.
                line[x] = qPremultiply(qRgba(green.red(), green.green(), green.blue(), qRound(alpha * 255)));
            }
        }
        return image;
    }

    AnalysisGraph::Kind m_kind;
    QList<QList<double>> m_channels;
    QList<QPointF> m_waveform;
    QImage m_waveformImage;
};

AnalysisGraph::AnalysisGraph(const QString &title, const QString &symbol, Kind kind, QWidget *parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_title(title)
    , m_surface(new AnalysisSurface(kind, this))
{
    auto *symbolView = new SymbolView(symbol, 12);
    symbolView->setColourRole(StudioStyle::secondaryTextRole);
    auto *caption = new ClampedLabel(title);
    // The title stays on one line, however narrow the graph.
    caption->setMaxLines(1);
    caption->setFont(StudioStyle::caption());
    caption->setForegroundRole(StudioStyle::secondaryTextRole);
    auto *heading = new QHBoxLayout;
    heading->setContentsMargins(0, 0, 0, 0);
    heading->setSpacing(StudioStyle::small);
    heading->addWidget(symbolView);
    heading->addWidget(caption, 1);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(StudioStyle::small);
    column->addLayout(heading);
    column->addWidget(m_surface, 1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumWidth(1);
    setAccessibleName(title);
}

void AnalysisGraph::setData(const QList<QList<double>> &channels, const QList<QPointF> &waveform)
{
    m_surface->setData(channels, waveform);
}

QColor AnalysisGraph::seriesColour(int channel)
{
    // Channels 1, 2 and 3 map to red, green and blue; any other number gives white.
    switch (channel) {
    case 1: return QColor(255, 59, 48);
    case 2: return QColor(52, 199, 89);
    case 3: return QColor(0, 122, 255);
    default: return QColor(Qt::white);
    }
}

} // namespace kinoloom
