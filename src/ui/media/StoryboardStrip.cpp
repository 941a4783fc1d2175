/*
 * A header with a caption and Earlier and Later buttons sits above a horizontal scrolling row of
 * tiles. Two coalesced refreshes share the model: the row follows project, selection and workspace
 * changes, and the header follows selection, workspace and busy changes. update asks the
 * MediaTileSet for the tiles of storyClips, made by makeSessionTile at a fixed size. It changes
 * the row layout only when that list differs, appending when the old list is a prefix of the new
 * one.
 */
#include "ui/media/StoryboardStrip.h"

#include "session/StudioModel.h"
#include "ui/components/CoalescedRefresh.h"
#include "ui/media/MediaTile.h"
#include "ui/media/MediaTileSet.h"
#include "ui/style/StudioStyle.h"
#include "ui/style/Symbol.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace kinoloom {

namespace {

QPushButton *moveButton(const QString &title, const QString &symbol, const QString &help)
{
    auto *button = new QPushButton(symbolIcon(symbol), title);
    // The lower-cased title names the button, as "earlierButton".
    button->setObjectName(title.toLower() + QStringLiteral("Button"));
    button->setToolTip(help);
    return button;
}

} // namespace

StoryboardStrip::StoryboardStrip(StudioModel *model, RevealFile reveal, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_reveal(std::move(reveal))
    , m_header(new QWidget)
    , m_caption(new QLabel)
    , m_earlier(moveButton(QStringLiteral("Earlier"), QStringLiteral("arrow.left"),
                           QStringLiteral("Move selected clip earlier")))
    , m_later(moveButton(QStringLiteral("Later"), QStringLiteral("arrow.right"),
                         QStringLiteral("Move selected clip later")))
    , m_scroll(new QScrollArea)
    , m_tiles(std::make_unique<MediaTileSet>([this](const MediaAsset &asset) {
        // Every tile is fixed at the strip width and the height that width gives, so all tiles in
        // the row match.
        MediaTile *tile = makeSessionTile(m_model, asset, m_reveal);
        tile->setFixedWidth(tileWidth);
        tile->setFixedHeight(tile->heightForWidth(tileWidth));
        return tile;
    }))
    , m_refresh(new CoalescedRefresh([this] { update(); }, this))
    , m_headerRefresh(new CoalescedRefresh([this] { updateHeader(); }, this))
{
    setObjectName(QStringLiteral("storyboardStrip"));

    m_caption->setObjectName(QStringLiteral("storyboardCaption"));
    QFont overline = StudioStyle::overline();
    overline.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    m_caption->setFont(overline);
    m_caption->setForegroundRole(StudioStyle::secondaryTextRole);
    m_header->setObjectName(QStringLiteral("storyboardHeader"));
    auto *header = new QHBoxLayout(m_header);
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(m_caption);
    header->addStretch(1);
    header->addWidget(m_earlier);
    header->addWidget(m_later);
    // The selection moves by one place: −1 for Earlier, +1 for Later.
    connect(m_earlier, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->moveSelection(-1);
    });
    connect(m_later, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->moveSelection(1);
    });

    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("storyboardRow"));
    row->setAutoFillBackground(false);
    m_row = new QHBoxLayout(row);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(StudioStyle::compact);
    // The row takes the size of its tiles, so the scroll area scrolls over all of them.
    m_row->setSizeConstraint(QLayout::SetMinAndMaxSize);
    m_scroll->setObjectName(QStringLiteral("storyboardScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(row);
    m_scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_scroll->viewport()->setAutoFillBackground(false);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(StudioStyle::small);
    column->addWidget(m_header);
    column->addWidget(m_scroll, 1);

    // A job reports its progress many times a second: only the buttons follow it, not the tiles.
    m_refresh->follow(model, &StudioModel::projectChanged, &StudioModel::selectionChanged,
                      &StudioModel::workspaceChanged);
    m_headerRefresh->follow(model, &StudioModel::selectionChanged, &StudioModel::workspaceChanged,
                            &StudioModel::busyChanged);
    // Both parts are filled at once instead of waiting for the first model signal.
    m_refresh->runNow();
    m_headerRefresh->runNow();
}

StoryboardStrip::~StoryboardStrip() = default;

QList<MediaAsset> StoryboardStrip::storyClips(const StudioProject &project)
{
    // With hooks first the order is hook, intro, main; otherwise it is intro, main, hook. Other
    // roles never appear, and within a role the project order stands. For assets main A, intro B
    // and hook C this gives C, B, A or B, A, C.
    const bool opensWithHooks = project.settings.includeHooks;
    QList<ClipRole> order{ClipRole::intro, ClipRole::main};
    if (opensWithHooks)
        order.prepend(ClipRole::hook);
    else
        order.append(ClipRole::hook);
    QList<MediaAsset> clips;
    for (const ClipRole role : order) {
        for (const MediaAsset &asset : project.assets) {
            if (asset.role == role)
                clips.append(asset);
        }
    }
    return clips;
}

QList<MediaTile *> StoryboardStrip::shownTiles() const
{
    return m_tiles->shown();
}

MediaTile *StoryboardStrip::tile(const QUuid &id) const
{
    return m_tiles->tile(id);
}

void StoryboardStrip::refresh()
{
    m_refresh->runNow();
    m_headerRefresh->runNow();
}

void StoryboardStrip::updateHeader()
{
    if (!m_model)
        return;
    m_caption->setText(m_model->workspace() == Workspace::prepare ? QStringLiteral("SOURCE CLIPS")
                                                                  : QStringLiteral("STORYBOARD"));
    // The move buttons need a selection and an idle model, so the whole header is disabled
    // otherwise.
    m_header->setEnabled(!m_model->busy() && m_model->selection().has_value());
}

void StoryboardStrip::update()
{
    if (!m_model)
        return;

    const QList<MediaTile *> before = m_tiles->shown();
    const QList<MediaTile *> tiles = m_tiles->update(storyClips(m_model->project()), m_model->selection());
    // An unchanged list leaves the layout alone, since MediaTileSet has already updated those
    // tiles in place.
    if (tiles == before)
        return;
    // Clips added at the end, as an import adds them, join the row: the row of hundreds of tiles
    // is not taken apart for each.
    qsizetype kept = 0;
    // The row is appended to when the old tiles are a prefix of the new ones: before a, b and now
    // a, b, c keeps 2 and adds only c. Any other change empties the row and refills it.
    if (tiles.size() > before.size() && std::equal(before.cbegin(), before.cend(), tiles.cbegin()))
        kept = before.size();
    // Deleting a layout item leaves its widget alive; only its place in the row goes.
    while (kept == 0 && m_row->count() > 0)
        delete m_row->takeAt(0);
    for (MediaTile *tile : tiles.mid(kept)) {
        // A widget added to a parent that is already shown stays hidden until shown.
        m_row->addWidget(tile, 0, Qt::AlignTop);
        tile->show();
    }
}

} // namespace kinoloom
