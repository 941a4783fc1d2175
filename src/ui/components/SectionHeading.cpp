/*
 * Builds a heading row: an optional tile, then a column with the title and an optional secondary
 * subtitle. The tile paints a symbol over a faint rounded accent square, using SectionHeading's
 * side, radius and opacity constants, and reads the accent from the palette on each paint. The
 * tile and the subtitle are created only for non-empty strings, so m_subtitle stays null when
 * there is no subtitle.
 */
#include "ui/components/SectionHeading.h"
#include "ui/components/ClampedLabel.h"
#include "ui/components/SymbolView.h"
#include "ui/style/StudioStyle.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace kinoloom {

namespace {

// The symbol in the accent on a rounded square of the accent at low opacity.
class SymbolTile : public QWidget
{
public:
    SymbolTile(const QString &symbol, QWidget *parent)
        : QWidget(parent)
        , m_symbol(new SymbolView(symbol, 13, SymbolWeight::semibold, this))
    {
        // The tile is fixed at 28 by 28, and the margin-free layout centres the symbol in it.
        setFixedSize(SectionHeading::tileSide, SectionHeading::tileSide);
        m_symbol->setColourRole(QPalette::Highlight);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_symbol, 0, Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = StudioStyle::accent(palette());
        // The accent at 0.12 alpha. With no pen set, only the rounded fill of radius 7 is drawn.
        fill.setAlphaF(float(SectionHeading::tileOpacity));
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(rect(), SectionHeading::tileRadius, SectionHeading::tileRadius);
    }

private:
    SymbolView *m_symbol;
};

} // namespace

SectionHeading::SectionHeading(const QString &title, const QString &subtitle, const QString &symbol, QWidget *parent)
    : QWidget(parent)
    , m_title(new ClampedLabel(title, this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(StudioStyle::compact);
    if (!symbol.isEmpty())
        row->addWidget(new SymbolTile(symbol, this), 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(StudioStyle::small);
    m_title->setFont(StudioStyle::section());
    column->addWidget(m_title);
    if (!subtitle.isEmpty()) {
        m_subtitle = new ClampedLabel(subtitle, this);
        m_subtitle->setFont(StudioStyle::body());
        m_subtitle->setForegroundRole(StudioStyle::secondaryTextRole);
        column->addWidget(m_subtitle);
    }
    // The column takes all the stretch, so the tile keeps its fixed width.
    row->addLayout(column, 1);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

} // namespace kinoloom
