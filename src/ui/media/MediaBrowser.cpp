/*
 * Builds the Media stage's widgets and keeps them in step with the session. A header grid holds
 * the asset count and two choices backed by the session. Below it, a stack swaps between an import
 * invitation and the tile grid. Two CoalescedRefresh objects split the work. One rebuilds tiles on
 * project or selection changes and search edits; the other re-reads the count and choices on
 * project, busy or copy-imports changes. Tiles come from a MediaTileSet that reuses them across
 * updates, and the search filter is applied after that set is updated. Dropped URLs are collected
 * and handed to the session through onNextTurn.
 */
#include "ui/media/MediaBrowser.h"

#include "session/StudioModel.h"
#include "ui/components/CoalescedRefresh.h"
#include "ui/components/EmptyWorkspace.h"
#include "ui/components/ProminentButton.h"
#include "ui/media/DroppedURLs.h"
#include "ui/media/MediaTile.h"
#include "ui/media/MediaTileSet.h"
#include "ui/media/NextTurn.h"
#include "ui/media/TileGrid.h"
#include "ui/style/StudioStyle.h"
#include "ui/style/Symbol.h"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kinoloom {

namespace {

// Space under the import button before the lower stretch. With equal stretches above and below, it
// lifts the invitation and button by half its size above centre: 24 pixels for 48.
constexpr int importButtonGap = 48;

// Makes a caption-sized check box for the header; it has no parent until a layout places it.
QCheckBox *toggle(const QString &title, const QString &name)
{
    auto *box = new QCheckBox(title);
    box->setObjectName(name);
    box->setFont(StudioStyle::caption());
    return box;
}

// The search's rule: an empty text passes every name, else the name contains it, ignoring case.
bool passes(const QString &name, const QString &search)
{
    return search.isEmpty() || name.contains(search, Qt::CaseInsensitive);
}

} // namespace

// The tile factory captures this and reads m_model and m_reveal when a tile is made. Both members
// precede m_tiles in the declaration order, so they are set before any tile can be made.
MediaBrowser::MediaBrowser(StudioModel *model, RevealFile reveal, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_reveal(std::move(reveal))
    , m_count(new QLabel)
    , m_middleFrame(toggle(QStringLiteral("Middle-frame thumbnails"), QStringLiteral("middleFrameThumbnailsToggle")))
    , m_copyImports(toggle(QStringLiteral("Copy imports into project"), QStringLiteral("copyImportsToggle")))
    , m_header(new QGridLayout)
    , m_body(new QStackedWidget)
    , m_empty(new QWidget)
    , m_grid(new TileGrid)
    , m_tiles(std::make_unique<MediaTileSet>(
          [this](const MediaAsset &asset) { return makeSessionTile(m_model, asset, m_reveal); }))
    , m_tilesRefresh(new CoalescedRefresh([this] { updateTiles(); }, this))
    , m_stateRefresh(new CoalescedRefresh([this] { updateState(); }, this))
{
    setObjectName(QStringLiteral("mediaBrowser"));
    setAcceptDrops(true);
    // The browser fills its own Window background because the grid's viewport and contents do not
    // fill theirs; paintEvent lays the drag tint over it.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    m_count->setObjectName(QStringLiteral("assetCount"));
    m_count->setFont(StudioStyle::caption());
    m_count->setForegroundRole(StudioStyle::secondaryTextRole);
    m_count->setTextFormat(Qt::PlainText);
    m_header->setContentsMargins(StudioStyle::spacious, StudioStyle::regular, StudioStyle::spacious,
                                 StudioStyle::regular);
    m_header->setHorizontalSpacing(StudioStyle::regular);
    m_header->setVerticalSpacing(StudioStyle::small);
    // Column 0 holds the count and column 1 stretches to take the slack, which pushes the choices
    // in columns 2 and 3 to the right edge.
    m_header->addWidget(m_count, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    m_header->setColumnStretch(1, 1);
    // The first placement of the choices. arrangeHeader's indexOf test forces it even when
    // m_headerStacked already matches.
    arrangeHeader();
    // Only the user's click asks the session; a refresh that sets the box asks nothing.
    connect(m_middleFrame, &QCheckBox::clicked, this, [this](bool checked) {
        // With the session gone the click does nothing, and the scheduled refresh then returns
        // early as well.
        if (m_model)
            m_model->setMiddleFrameThumbnails(checked);
        // The state refresh sets the box from the session afterwards, so it ends up showing what
        // the session holds, whether or not the session took the change.
        m_stateRefresh->schedule();
    });
    connect(m_copyImports, &QCheckBox::clicked, this, [this](bool checked) {
        if (m_model)
            m_model->setCopyImports(checked);
        m_stateRefresh->schedule();
    });

    m_empty->setObjectName(QStringLiteral("mediaEmptyState"));
    auto *emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->setContentsMargins(0, 0, 0, 0);
    emptyColumn->setSpacing(0);
    auto *invitation = new EmptyWorkspace(
        QStringLiteral("square.and.arrow.down"), QStringLiteral("Bring in your footage"),
        QStringLiteral("Drop videos or still images here, or import from the file manager. Originals are never "
                       "modified."));
    // The button stays with the text instead of sinking to the bottom of a tall window.
    invitation->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(invitation);
    auto *import = new ProminentButton(QStringLiteral("Import media…"));
    import->setObjectName(QStringLiteral("importMediaButton"));
    import->setIcon(symbolIcon(QStringLiteral("square.and.arrow.down")));
    // A click goes to the session's pickFiles; without a session it does nothing.
    connect(import, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->pickFiles();
    });
    emptyColumn->addWidget(import, 0, Qt::AlignHCenter);
    // Equal stretches on both sides centre the group, and this gap lifts it by half its size.
    emptyColumn->addSpacing(importButtonGap);
    emptyColumn->addStretch(1);

    // The browser's own background (and its drag tint) shows through the grid.
    m_grid->viewport()->setAutoFillBackground(false);
    m_grid->widget()->setAutoFillBackground(false);
    // Page order does not matter here: updateTiles and showsEmptyState pick the page by widget,
    // not by index.
    m_body->addWidget(m_empty);
    m_body->addWidget(m_grid);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(m_header);
    column->addWidget(m_body, 1);

    // Each refresh follows the signals that can change what it reads: tiles follow project and
    // selection, the state follows project, busy and copy-imports.
    m_tilesRefresh->follow(model, &StudioModel::projectChanged, &StudioModel::selectionChanged);
    m_stateRefresh->follow(model, &StudioModel::projectChanged, &StudioModel::busyChanged,
                           &StudioModel::copyImportsChanged);
    // Fills the widget from the session at once, so it already has content when it first shows.
    refresh();
}

MediaBrowser::~MediaBrowser() = default;

void MediaBrowser::refresh()
{
    m_tilesRefresh->runNow();
    m_stateRefresh->runNow();
}

void MediaBrowser::setSearch(const QString &text)
{
    // An unchanged search schedules nothing, so handing in the same text again costs no pass over
    // the tiles.
    if (text == m_search)
        return;
    m_search = text;
    m_tilesRefresh->schedule();
}

QList<MediaAsset> MediaBrowser::filtered(const QList<MediaAsset> &assets, const QString &search)
{
    // An empty search returns the input list as it is, without looping; otherwise the rule is the
    // same passes check updateTiles uses.
    if (search.isEmpty())
        return assets;
    QList<MediaAsset> passing;
    for (const MediaAsset &asset : assets) {
        if (passes(asset.name, search))
            passing.append(asset);
    }
    return passing;
}

QList<MediaTile *> MediaBrowser::shownTiles() const
{
    return m_grid->tiles();
}

MediaTile *MediaBrowser::tile(const QUuid &id) const
{
    return m_tiles->tile(id);
}

bool MediaBrowser::showsEmptyState() const
{
    return m_body->currentWidget() == m_empty;
}

void MediaBrowser::updateTiles()
{
    // With the session gone the grid keeps whatever it showed last.
    if (!m_model)
        return;
    const QList<MediaAsset> &assets = m_model->project().assets;
    // Every asset keeps its tile while a search hides it, so clearing the search reads no
    // thumbnail again.
    // The tiles in the project's order, a record that shares its id with another included.
    QList<MediaTile *> shown = m_tiles->update(assets, m_model->selection());
    // The filter runs after the set is updated, so hidden tiles stay in it. With "Beach.mov" and
    // "Dock.png" and the search "BEA", only the first goes to the grid, but both keep their tiles.
    shown.removeIf([this](const MediaTile *tile) { return !passes(tile->asset().name, m_search); });
    m_grid->setTiles(shown);
    // Chosen by what the project holds, not by what the search leaves.
    m_body->setCurrentWidget(assets.isEmpty() ? m_empty : static_cast<QWidget *>(m_grid));
}

void MediaBrowser::updateState()
{
    if (!m_model)
        return;
    // Counts every asset the project holds, whatever the search: three assets with one passing
    // still reads "3 assets".
    m_count->setText(QString::number(m_model->project().assets.size()) + QStringLiteral(" assets"));
    const bool busy = m_model->busy();
    // The middle-frame choice is read from the project's settings, the copy choice from the
    // session itself; both are disabled while the session is busy.
    m_middleFrame->setChecked(m_model->project().settings.middleFrameThumbnails);
    m_middleFrame->setEnabled(!busy);
    m_copyImports->setChecked(m_model->copyImports());
    m_copyImports->setEnabled(!busy);
}

// The two choices stand on the count's line where they fit, and under each other at its end where
// the stage is narrow (a small window with the inspector open) instead of being cut off there.
void MediaBrowser::arrangeHeader()
{
    // oneLine is the width the header needs with everything on row 0: both margins, the three size
    // hints and three gaps. For example, margins 24 and 24, widths 60, 190 and 180, and a spacing
    // of 12 give 514; any narrower width stacks.
    const QMargins margins = m_header->contentsMargins();
    const int oneLine = margins.left() + m_count->sizeHint().width() + m_middleFrame->sizeHint().width()
        + m_copyImports->sizeHint().width() + 3 * m_header->horizontalSpacing() + margins.right();
    const bool stacked = width() < oneLine;
    // Nothing moves when the arrangement is unchanged and the choices are already placed.
    if (stacked == m_headerStacked && m_header->indexOf(m_middleFrame) >= 0)
        return;
    m_headerStacked = stacked;
    // Both choices are removed and re-added, so neither keeps a cell from the other arrangement.
    m_header->removeWidget(m_middleFrame);
    m_header->removeWidget(m_copyImports);
    m_header->addWidget(m_middleFrame, 0, 2, Qt::AlignLeft | Qt::AlignVCenter);
    // Stacked puts copy-imports under middle-frame in column 2, row 1; side by side it takes
    // column 3 of row 0.
    if (stacked)
        m_header->addWidget(m_copyImports, 1, 2, Qt::AlignLeft | Qt::AlignVCenter);
    else
        m_header->addWidget(m_copyImports, 0, 3, Qt::AlignLeft | Qt::AlignVCenter);
}

// Each resize re-measures; the early return in arrangeHeader skips the relayout unless the width
// crosses oneLine.
void MediaBrowser::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrangeHeader();
}

// Font and style changes alter the size hints that oneLine adds up, so the header is measured
// again.
void MediaBrowser::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        arrangeHeader();
}

// Repaints and notifies the window only on a real change.
void MediaBrowser::setDragTarget(bool value)
{
    if (value == m_dragTarget)
        return;
    m_dragTarget = value;
    update();
    Q_EMIT dragTargetChanged(value);
}

// Outside a drag nothing extra is painted. During one, the WindowText colour at dragTint (4%
// opacity) covers the auto-filled background.
void MediaBrowser::paintEvent(QPaintEvent *)
{
    if (!m_dragTarget)
        return;
    QPainter painter(this);
    QColor tint = palette().color(QPalette::WindowText);
    tint.setAlphaF(float(dragTint));
    painter.fillRect(rect(), tint);
}

void MediaBrowser::dragEnterEvent(QDragEnterEvent *event)
{
    // Only drags that carry URLs are accepted; any other drag leaves the highlight off.
    if (!event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setDragTarget(true);
}

void MediaBrowser::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

// A drop ends a drag without a leave event, so dropEvent clears the tint as well.
void MediaBrowser::dragLeaveEvent(QDragLeaveEvent *)
{
    setDragTarget(false);
}

void MediaBrowser::dropEvent(QDropEvent *event)
{
    setDragTarget(false);
    // The tint is cleared before this test, so a refused drop (session gone or busy, or no URLs)
    // never leaves it showing.
    if (!m_model || m_model->busy() || !event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    DroppedURLs dropped;
    for (const QUrl &url : event->mimeData()->urls())
        dropped.add(url);
    // The import goes to onNextTurn instead of being run inside the drop handler. The lambda holds
    // its own copy of the paths, so it does not depend on the drop event.
    onNextTurn(m_model.data(), [paths = dropped.values()](StudioModel &session) { session.importURLs(paths); });
    event->acceptProposedAction();
}

} // namespace kinoloom
