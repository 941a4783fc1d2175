#include "ui/media/TileGrid.h"

#include "ui/media/MediaTile.h"

#include <QResizeEvent>
#include <QScrollBar>
#include <QSet>

#include <algorithm>

namespace kinoloom {

TileGrid::TileGrid(QWidget *parent)
    : QScrollArea(parent)
    , m_content(new QWidget)
{
    setObjectName(QStringLiteral("tileGrid"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setWidgetResizable(false);
    m_content->setObjectName(QStringLiteral("tileGridContent"));
    setWidget(m_content);
    viewport()->setBackgroundRole(QPalette::Window);
    m_content->setBackgroundRole(QPalette::Window);
    verticalScrollBar()->setSingleStep(24);
}

TileGrid::Columns TileGrid::columns(int width)
{
    const int inner = std::max(0, width - 2 * margin);
    const int count = std::max(1, (inner + gap) / (minimumColumn + gap));
    const int columnWidth = std::clamp((inner - gap * (count - 1)) / count, 1, maximumColumn);
    const int rowWidth = count * columnWidth + (count - 1) * gap;
    return {count, columnWidth, margin + std::max(0, inner - rowWidth) / 2};
}

void TileGrid::setTiles(const QList<MediaTile *> &tiles)
{
    // A selection or an edit of one clip keeps the list: nothing moves. Compared with std::equal,
    // since Qt 6.4's QList comparison hands memcmp the null data of two empty lists.
    if (std::equal(tiles.cbegin(), tiles.cend(), m_tiles.cbegin(), m_tiles.cend()))
        return;
    const QSet<MediaTile *> kept(tiles.cbegin(), tiles.cend());
    for (MediaTile *tile : std::as_const(m_tiles)) {
        if (!kept.contains(tile))
            tile->hide();
    }
    m_tiles = tiles;
    for (MediaTile *tile : tiles) {
        if (tile->parentWidget() != m_content)
            tile->setParent(m_content);
    }
    place();
    for (MediaTile *tile : tiles) {
        if (tile->isHidden())
            tile->show();
    }
}

void TileGrid::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    place();
}

void TileGrid::place()
{
    const int width = viewport()->width();
    const Columns grid = columns(width);
    const int rowHeight = m_tiles.isEmpty() ? 0 : m_tiles.first()->heightForWidth(grid.width);
    const int rows = int((m_tiles.size() + grid.count - 1) / grid.count);
    for (qsizetype i = 0; i < m_tiles.size(); ++i) {
        const int row = int(i / grid.count);
        const int column = int(i % grid.count);
        const QRect place(grid.left + column * (grid.width + gap), margin + row * (rowHeight + gap), grid.width,
                          rowHeight);
        // Setting a tile's place, even the one it has, makes the next paint work out again which
        // parts of the grid every one of its tiles covers: with hundreds of tiles, each clip an
        // import adds held the window for that many times over.
        MediaTile *tile = m_tiles.at(i);
        if (tile->geometry() != place) {
            tile->setGeometry(place);
            ++m_placements;
        }
    }
    const int height = rows == 0 ? 0 : 2 * margin + rows * rowHeight + (rows - 1) * gap;
    if (m_content->size() != QSize(width, height))
        m_content->resize(width, height);
}

} // namespace kinoloom
