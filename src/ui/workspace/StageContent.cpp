/*
 * Chooses what the work area shows from the model. Three pages sit in a stacked layout: the
 * welcome slot, the media browser slot, and a stage page with the preview slot above a scroll area
 * of strips. update picks the page and the visible strips from the project root and the workspace;
 * CoalescedRefresh runs it after any of four model signals. fitScroll sizes the scroll area from
 * the widget's width and height on each update and each resize. m_shownStage remembers the stage
 * last shown, so switching stages resets the scroll position.
 */
#include "ui/workspace/StageContent.h"

#include "session/StudioModel.h"
#include "ui/components/CoalescedRefresh.h"
#include "ui/preview/PreviewLayout.h"
#include "ui/shell/PaneSlot.h"
#include "ui/style/StudioStyle.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace kinoloom {

namespace {

// Each slot is named after its part; a value outside the enum gets an empty name.
QString partName(StagePart part)
{
    switch (part) {
    case StagePart::welcome: return QStringLiteral("welcome");
    case StagePart::mediaBrowser: return QStringLiteral("mediaBrowser");
    case StagePart::previewStage: return QStringLiteral("previewStage");
    case StagePart::clipRangeSelector: return QStringLiteral("clipRangeSelector");
    case StagePart::storyboard: return QStringLiteral("storyboard");
    case StagePart::roleSlots: return QStringLiteral("roleSlots");
    case StagePart::exportList: return QStringLiteral("exportList");
    }
    return {};
}

// A strip on the panel colour, `height` high, holding one slot inset by `margins`.
QWidget *panel(const QString &name, PaneSlot *slot, int height, const QMargins &margins)
{
    // The Base background role with auto-fill paints the strip, and its fixed height keeps the
    // strip from stretching inside the scroll area.
    auto *panel = new QWidget;
    panel->setObjectName(name);
    panel->setAutoFillBackground(true);
    panel->setBackgroundRole(QPalette::Base);
    panel->setFixedHeight(height);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(margins);
    layout->addWidget(slot);
    return panel;
}

} // namespace

StageContent::StageContent(StudioModel *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_pages(new QStackedLayout)
    , m_stagePage(new QWidget)
    , m_scroll(new QScrollArea)
    , m_refresh(new CoalescedRefresh([this] { update(); }, this))
{
    setObjectName(QStringLiteral("stageContent"));
    setMinimumWidth(minimumWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Every part gets its slot here, before any slot(part) call below, because slot() returns null
    // for a part missing from the map.
    for (StagePart part :
         {StagePart::welcome, StagePart::mediaBrowser, StagePart::previewStage, StagePart::clipRangeSelector,
          StagePart::storyboard, StagePart::roleSlots, StagePart::exportList})
        m_slots.insert(part, new PaneSlot(partName(part)));

    // The strips under the preview; each stage shows its own of them.
    auto *strips = new QWidget;
    strips->setObjectName(QStringLiteral("stageStrips"));
    auto *column = new QVBoxLayout(strips);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(StudioStyle::compact);
    column->addWidget(slot(StagePart::clipRangeSelector));
    // Storyboard and role slots are wrapped in panels, so update toggles the panel. The clip range
    // selector and the export list go in bare and are toggled through their slots.
    m_storyboardPanel = panel(QStringLiteral("storyboardPanel"), slot(StagePart::storyboard), storyboardHeight,
                              StudioStyle::insets(StudioStyle::padding));
    column->addWidget(m_storyboardPanel);
    m_roleSlotsPanel = panel(QStringLiteral("roleSlotsPanel"), slot(StagePart::roleSlots), roleSlotsHeight,
                             {StudioStyle::padding, StudioStyle::regular, StudioStyle::padding, StudioStyle::regular});
    column->addWidget(m_roleSlotsPanel);
    column->addWidget(slot(StagePart::exportList));
    // The stretch keeps the strips at the top when they are shorter than the viewport.
    column->addStretch(1);

    m_scroll->setObjectName(QStringLiteral("stageScrollArea"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // A resizable widget follows the viewport's width, and with the horizontal bar off the strips
    // never scroll sideways.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(strips);

    m_stagePage->setObjectName(QStringLiteral("stagePage"));
    auto *stage = new QVBoxLayout(m_stagePage);
    stage->setContentsMargins(0, 0, 0, 0);
    stage->setSpacing(0);
    auto *preview = new QWidget;
    preview->setObjectName(QStringLiteral("previewStageFrame"));
    auto *inset = new QVBoxLayout(preview);
    inset->setContentsMargins(StudioStyle::insets(StudioStyle::compact));
    inset->addWidget(slot(StagePart::previewStage));
    // The preview takes every height the scroll area leaves, because fitScroll gives the scroll
    // area a fixed height.
    stage->addWidget(preview, 1);
    stage->addWidget(m_scroll);

    m_pages->setContentsMargins(0, 0, 0, 0);
    m_pages->addWidget(slot(StagePart::welcome));
    m_pages->addWidget(slot(StagePart::mediaBrowser));
    m_pages->addWidget(m_stagePage);
    setLayout(m_pages);

    m_refresh->follow(model, &StudioModel::rootChanged, &StudioModel::workspaceChanged, &StudioModel::selectionChanged,
                      &StudioModel::projectChanged);
    // Choosing the page at once means the widget never shows a page that does not match the
    // session.
    m_refresh->runNow();
}

void StageContent::setPart(StagePart part, QWidget *view)
{
    slot(part)->setContent(view);
}

void StageContent::refresh()
{
    m_refresh->runNow();
}

void StageContent::update()
{
    // The model is held by QPointer; once it is gone, the current page stays as it was.
    if (!m_model)
        return;
    const StudioModel &model = *m_model;
    const Workspace stage = model.workspace();
    // Without a project the welcome page wins, whatever the workspace. Clearing m_shownStage makes
    // the next stage shown start at the top of its strips.
    if (!model.root()) {
        m_pages->setCurrentWidget(slot(StagePart::welcome));
        m_shownStage.reset();
        return;
    }
    if (stage == Workspace::media) {
        m_pages->setCurrentWidget(slot(StagePart::mediaBrowser));
        // Media is remembered too, so coming back from it to Edit resets the scroll.
        m_shownStage = stage;
        return;
    }

    const bool edit = stage == Workspace::edit;
    const bool strips = stage == Workspace::prepare || edit;
    const std::optional<MediaAsset> asset = model.asset();
    // A selected still image hides the range selector, as does no selection at all.
    slot(StagePart::clipRangeSelector)->setVisible(edit && asset && !asset->isImage);
    m_storyboardPanel->setVisible(strips);
    m_roleSlotsPanel->setVisible(stage == Workspace::prepare);
    // The export list shows on every stage page that is not Prepare or Edit.
    slot(StagePart::exportList)->setVisible(!strips);
    // The height cap is set before fitScroll reads it: 300 on Edit, 240 elsewhere.
    m_scrollHeight = edit ? editScrollHeight : scrollHeight;
    fitScroll();
    // Another stage's strips start at their top, not where the last stage was scrolled to.
    if (m_shownStage != stage)
        m_scroll->verticalScrollBar()->setValue(0);
    m_shownStage = stage;
    m_pages->setCurrentWidget(m_stagePage);
}

void StageContent::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitScroll();
}

void StageContent::fitScroll()
{
    // A picture of the usual 16:9 needs no more height than the width lets it fill.
    const int inset = StudioStyle::compact;
    // If the width less both insets is 320, then 320 × 9 / 16 = 180 and the picture needs 180. On
    // wider widths the picture is capped at 200.
    const int picture = std::min(previewPictureMinimum, (width() - 2 * inset) * 9 / 16);
    // The preview stage under its inset: the picture, the gap under it and its information bar.
    const int previewReserve = picture + int(PreviewLayout::barReserve) + 3 * inset;
    // For example, on Edit with a height of 700 and a reserve of 300, 400 is clamped down to the
    // 300 cap. When the remainder falls below 120, the scroll area keeps 120 and the preview gets
    // shorter instead.
    m_scroll->setFixedHeight(std::clamp(height() - previewReserve, scrollMinimum, m_scrollHeight));
}

} // namespace kinoloom
