/*
 * Shows a fixed-height, horizontally scrolling row of ThumbnailTiles, one per picture path.
 * setPaths rebuilds the tiles from a new list, each tile's click emits chosen with that tile's
 * path, and setChosen marks the tile whose path matches.
 */
#include "ui/publish/ThumbnailStrip.h"

#include "ui/publish/ThumbnailTile.h"
#include "ui/style/StudioStyle.h"

#include <QHBoxLayout>

namespace kinoloom {

ThumbnailStrip::ThumbnailStrip(QWidget *parent)
    : QScrollArea(parent)
    , m_row(new QWidget)
    , m_layout(new QHBoxLayout(m_row))
{
    setObjectName(QStringLiteral("thumbnailStrip"));
    setFixedHeight(stripHeight);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(true);
    setBackgroundRole(QPalette::NoRole);
    viewport()->setAutoFillBackground(false);
    m_row->setAutoFillBackground(false);
    m_layout->setContentsMargins({});
    m_layout->setSpacing(StudioStyle::compact);
    m_layout->addStretch(1);
    setWidget(m_row);
}

void ThumbnailStrip::setPaths(const QStringList &paths)
{
    // An unchanged list keeps the current tiles and their picture reads; the size check still
    // forces a rebuild if the tiles and the stored list disagree.
    if (paths == m_paths && m_tiles.size() == paths.size())
        return;
    m_paths = paths;
    // Deleting a tile also takes it out of m_layout, so only the closing stretch is left.
    qDeleteAll(m_tiles);
    m_tiles.clear();
    for (const QString &path : paths) {
        auto *tile = new ThumbnailTile(path, m_row);
        // The path is captured by value, so each tile emits its own path.
        connect(tile, &ThumbnailTile::clicked, this, [this, path] { Q_EMIT chosen(path); });
        // Before the closing stretch: the tiles stand at the leading edge.
        m_layout->insertWidget(m_layout->count() - 1, tile, 0, Qt::AlignTop);
        m_tiles.append(tile);
    }
}

void ThumbnailStrip::setChosen(const QString &thumbnail)
{
    // A string that matches no tile clears every mark.
    for (ThumbnailTile *tile : std::as_const(m_tiles))
        tile->setMarked(tile->path() == thumbnail);
}

} // namespace kinoloom
