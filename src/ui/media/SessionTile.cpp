/*
 * Builds the tile of a session clip and its context menu. A click selects the clip, a text drop is
 * handed to reorderDrop with the tile's id, and a right-click builds a fresh menu that deletes
 * itself on close. Model-changing menu items run through onNextTurn and each first selects the
 * asset, since setRole and removeSelection act on the selection.
 */
#include "ui/media/SessionTile.h"

#include "model/ClipRole.h"
#include "ui/components/ObjectName.h"
#include "ui/media/MediaTile.h"
#include "ui/media/NextTurn.h"
#include "ui/media/ReorderDrop.h"
#include "ui/style/Symbol.h"

#include <QMenu>

namespace kinoloom {

namespace {

template <typename Call>
void addItem(QMenu *menu, const QString &title, StudioModel *model, Call call)
{
    QAction *action = menu->addAction(title);
    action->setObjectName(objectNameFor(title, QStringLiteral("Action")));
    // The menu is the connection context, so the connection goes with the menu; the call then runs
    // on a later turn.
    QObject::connect(action, &QAction::triggered, menu, [model, call] { onNextTurn(model, call); });
}

} // namespace

QMenu *makeTileMenu(StudioModel *model, const QUuid &id, const QString &path, const RevealFile &reveal, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("tileMenu"));
    // Preview selects the clip, then opens the edit workspace.
    addItem(menu, QStringLiteral("Preview"), model, [id](StudioModel &session) {
        session.selectAsset(id);
        session.setWorkspace(Workspace::edit);
    });
    // One "Use as" item per role, in allClipRoles order.
    for (const ClipRole role : allClipRoles()) {
        addItem(menu, QStringLiteral("Use as ") + displayName(role), model, [id, role](StudioModel &session) {
            session.selectAsset(id);
            session.setRole(role);
        });
    }
    // Reveal runs at once, not on a later turn, and does nothing when no reveal function was
    // given.
    QAction *revealAction = menu->addAction(QStringLiteral("Reveal in file manager"));
    revealAction->setObjectName(QStringLiteral("revealInFileManagerAction"));
    QObject::connect(revealAction, &QAction::triggered, menu, [reveal, path] {
        if (reveal)
            reveal(path);
    });
    menu->addSeparator();
    addItem(menu, QStringLiteral("Remove from project"), model, [id](StudioModel &session) {
        session.selectAsset(id);
        session.removeSelection();
    });
    // The remove item was added last, so the trash icon goes to it; adding items after it would
    // move the icon.
    menu->actions().last()->setIcon(symbolIcon(QStringLiteral("trash")));
    return menu;
}

MediaTile *makeSessionTile(StudioModel *model, const MediaAsset &asset, const RevealFile &reveal)
{
    auto *tile = new MediaTile(asset);
    // The id is read from the tile at click time, so a tile updated in place selects its current
    // asset.
    QObject::connect(tile, &MediaTile::clicked, model, [model, tile] { model->selectAsset(tile->asset().id); });
    tile->setTextDrop([model, tile](const QString &text) { return reorderDrop(model, text, tile->asset().id); });
    tile->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(tile, &QWidget::customContextMenuRequested, tile, [model, tile, reveal](const QPoint &at) {
        // The menu is built from the tile's asset at request time and parented to the tile.
        QMenu *menu = makeTileMenu(model, tile->asset().id, tile->asset().path, reveal, tile);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(tile->mapToGlobal(at));
    });
    return tile;
}

} // namespace kinoloom
