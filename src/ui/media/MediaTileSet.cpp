#include "ui/media/MediaTileSet.h"

#include "ui/media/MediaTile.h"

namespace kinoloom {

MediaTileSet::MediaTileSet(std::function<MediaTile *(const MediaAsset &)> make)
    : m_make(std::move(make))
{
}

MediaTile *MediaTileSet::tile(const QUuid &id) const
{
    const QList<MediaTile *> tiles = m_tiles.value(id);
    return tiles.isEmpty() ? nullptr : tiles.first();
}

bool MediaTileSet::showsInOrder(const QList<MediaAsset> &assets) const
{
    if (assets.size() < m_shown.size())
        return false;
    for (qsizetype i = 0; i < m_shown.size(); ++i) {
        if (m_shown.at(i)->asset().id != assets.at(i).id)
            return false;
    }
    return true;
}

QList<MediaTile *> MediaTileSet::update(const QList<MediaAsset> &assets, const std::optional<QUuid> &selection)
{
    // The same clips in the same order, as after a selection, an edit of one clip or any other
    // change the view follows, and maybe new clips after them, as an import adds them: each tile
    // takes its asset in place and only the new clips get tiles. Rebuilding the table of hundreds
    // of tiles at every such change, many times per clip of a large import, held the window.
    if (showsInOrder(assets)) {
        for (qsizetype i = 0; i < m_shown.size(); ++i) {
            m_shown.at(i)->setAsset(assets.at(i));
            m_shown.at(i)->setSelected(selection == assets.at(i).id);
        }
        for (qsizetype i = m_shown.size(); i < assets.size(); ++i) {
            const MediaAsset &asset = assets.at(i);
            MediaTile *tile = m_make(asset);
            tile->setAsset(asset);
            tile->setSelected(selection == asset.id);
            m_tiles[asset.id].append(tile);
            m_shown.append(tile);
        }
        return m_shown;
    }
    QHash<QUuid, QList<MediaTile *>> kept;
    QList<MediaTile *> shown;
    shown.reserve(assets.size());
    for (const MediaAsset &asset : assets) {
        QList<MediaTile *> &old = m_tiles[asset.id];
        MediaTile *tile = old.isEmpty() ? m_make(asset) : old.takeFirst();
        tile->setAsset(asset);
        tile->setSelected(selection == asset.id);
        kept[asset.id].append(tile);
        shown.append(tile);
    }
    for (const QList<MediaTile *> &left : std::as_const(m_tiles)) {
        for (MediaTile *tile : left)
            tile->retire();
    }
    m_tiles = std::move(kept);
    m_shown = shown;
    return shown;
}

} // namespace kinoloom
