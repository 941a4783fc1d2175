/*
 * One half of a side-by-side comparison: a video view filling the panel, with a small badge naming
 * it in the top-left corner. The caption "Original" picks a photo symbol and the original object
 * names; any other caption picks the effect ones. A player is handed in later and passed straight
 * to the view. Each resize stretches the view over the whole panel, while the badge keeps its
 * place.
 */
#include "ui/preview/ComparisonPanel.h"

#include "ui/preview/VideoView.h"
#include "ui/style/StudioStyle.h"
#include "ui/style/Symbol.h"

#include <QPainter>
#include <QPainterPath>

namespace kinoloom {

namespace {

// The caption as a white symbol on translucent black; the caption itself is its name and tip.
class CaptionBadge : public QWidget
{
public:
    CaptionBadge(const QString &caption, QWidget *parent)
        : QWidget(parent)
        , m_symbol(caption == QLatin1String("Original") ? QStringLiteral("photo") : QStringLiteral("wand.and.stars"))
    {
        setObjectName(caption == QLatin1String("Original") ? QStringLiteral("originalBadge")
                                                           : QStringLiteral("effectBadge"));
        setAccessibleName(caption);
        setToolTip(caption);
        // Square: the symbol's extent at body text size plus a compact margin on each side.
        const int side = symbolExtent(StudioStyle::body().pixelSize()) + 2 * StudioStyle::compact;
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), StudioStyle::small, StudioStyle::small);
        // Black at 65% opacity, alpha 166, so the white symbol reads on any frame.
        painter.fillPath(shape, QColor(0, 0, 0, qRound(255 * 0.65)));
        // The symbol fills the square left after the compact insets. It is drawn at the screen's
        // pixel ratio so it stays sharp on high-density displays.
        const QRect symbol = rect().marginsRemoved(StudioStyle::insets(StudioStyle::compact));
        painter.drawPixmap(
            symbol, symbolPixmap(m_symbol, symbol.width(), Qt::white, SymbolWeight::regular, devicePixelRatioF()));
    }

private:
    QString m_symbol;
};

} // namespace

ComparisonPanel::ComparisonPanel(const QString &caption, QWidget *parent)
    : QWidget(parent)
    , m_caption(caption)
    , m_view(new VideoView(nullptr, this))
    , m_badge(new CaptionBadge(caption, this))
{
    setObjectName(caption == QLatin1String("Original") ? QStringLiteral("originalPanel")
                                                       : QStringLiteral("effectPanel"));
    m_view->setCornerRadius(StudioStyle::radius);
    m_badge->move(StudioStyle::compact, StudioStyle::compact);
    // The view was created first as a sibling, so without raise it would cover the badge.
    m_badge->raise();
}

void ComparisonPanel::setPlayer(PreviewPlayer *player)
{
    m_view->setPlayer(player);
}

void ComparisonPanel::resizeEvent(QResizeEvent *)
{
    // Only the view follows the size; the badge was placed once in the constructor.
    m_view->setGeometry(rect());
}

} // namespace kinoloom
