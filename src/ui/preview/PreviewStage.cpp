/*
 * Builds and lays out the preview viewer: either one PreviewPicture or the Original and Effect
 * comparison panels side by side, then an info bar or a spacer, then the frame analysis. A
 * CoalescedRefresh reruns refresh on the model's workspace, selection, export selection, project,
 * player, preview URL and loading signals. refresh decides which pieces show, and relayout places
 * them from a PreviewLayout. The Original's player is rebuilt on each show and otherwise only when
 * the recorded Moment differs from the current one. m_moment stays empty until the first
 * showEvent, so refresh makes no Original player before the stage has been shown.
 */
#include "ui/preview/PreviewStage.h"

#include "model/OneLine.h"
#include "session/StudioModel.h"
#include "session/preview/PreviewPlayer.h"
#include "ui/components/CoalescedRefresh.h"
#include "ui/components/TimeLabel.h"
#include "ui/preview/ComparisonPanel.h"
#include "ui/preview/FrameAnalysisPanel.h"
#include "ui/preview/PreviewInfoBar.h"
#include "ui/preview/PreviewPicture.h"
#include "ui/style/StudioStyle.h"

#include <QFileInfo>

#include <cmath>

namespace kinoloom {

namespace {

// std::lround rounds halves away from zero, so 12.5 gives 13 and -12.5 gives -13, before narrowing
// to int.
int rounded(double value)
{
    return int(std::lround(value));
}

} // namespace

PreviewStage::PreviewStage(StudioModel *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_originalPanel(new ComparisonPanel(QStringLiteral("Original"), this))
    , m_effectPanel(new ComparisonPanel(QStringLiteral("Effect"), this))
    , m_picture(new PreviewPicture(this))
    , m_infoBar(new PreviewInfoBar(this))
    , m_prepareSpacer(new QWidget(this))
    , m_analysis(new FrameAnalysisPanel(model, this))
    , m_refresh(new CoalescedRefresh([this] { refresh(); }, this))
{
    setObjectName(QStringLiteral("previewStage"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumSize(0, 0);
    m_prepareSpacer->setObjectName(QStringLiteral("previewBarSpacer"));
    m_prepareSpacer->setAccessibleName(QString());
    m_prepareSpacer->setFocusPolicy(Qt::NoFocus);
    // Without a model nothing is followed. Every model read below checks m_model, which as a
    // QPointer also reads null once the model is deleted.
    if (model)
        m_refresh->follow(model, &StudioModel::workspaceChanged, &StudioModel::selectionChanged,
                          &StudioModel::exportSelectionChanged, &StudioModel::projectChanged,
                          &StudioModel::playerChanged, &StudioModel::previewURLChanged,
                          &StudioModel::previewLoadingChanged);
    // The first refresh runs at once rather than coalesced, so the children have their visibility
    // and geometry from construction on.
    m_refresh->runNow();
}

bool PreviewStage::showsComparison() const
{
    return m_comparison;
}

bool PreviewStage::showsAnalysis() const
{
    return m_analysisShown;
}

PreviewStage::Moment PreviewStage::moment() const
{
    // With no model this is the default Moment: no selection, no preview path, the media
    // workspace.
    Moment now;
    if (!m_model)
        return now;
    now.selection = m_model->selection();
    // With no preview URL, previewPath stays unset, which compares unequal to a set but empty
    // path.
    if (m_model->previewURL())
        now.previewPath = m_model->previewURL()->toLocalFile();
    now.workspace = m_model->workspace();
    return now;
}

bool PreviewStage::comparisonPossible() const
{
    // Comparison is only possible on the Edit stage, for an asset that is not an image and whose
    // own file is what the preview shows, as previewShowsSource judges it.
    if (!m_model || m_model->workspace() != Workspace::edit)
        return false;
    const std::optional<MediaAsset> asset = m_model->asset();
    return asset && !asset->isImage && previewShowsSource(asset, m_model->previewURL());
}

void PreviewStage::updateOriginalPlayer()
{
    // The old player is paused first because deleteLater waits for the event loop. Clearing the
    // QPointer now keeps refresh from pairing the dying player with the preview.
    if (m_original) {
        m_original->pause();
        m_original->deleteLater();
        m_original.clear();
    }
    if (!comparisonPossible())
        return;
    // comparisonPossible has just confirmed the model and its asset, so both are dereferenced
    // here. The stage is the new player's parent.
    auto *original = new PreviewPlayer(QUrl::fromLocalFile(m_model->asset()->path), PreviewPlayer::Sound::silent, this);
    if (PreviewPlayer *preview = m_model->player()) {
        const double position = preview->position();
        // Only a finite position is copied; a NaN or infinite one leaves the new player where it
        // starts.
        if (std::isfinite(position))
            original->seek(position);
    }
    m_original = original;
}

void PreviewStage::showEvent(QShowEvent *)
{
    // Every show rebuilds the Original at the preview's current position and records the moment,
    // which also arms the change check in refresh.
    m_moment = moment();
    updateOriginalPlayer();
    m_refresh->runNow();
}

void PreviewStage::refresh()
{
    // A new selection, preview file or workspace replaces the Original player. Other signals, such
    // as a new preview player or a loading change, keep it.
    if (m_moment && *m_moment != moment()) {
        m_moment = moment();
        updateOriginalPlayer();
    }
    const std::optional<MediaAsset> asset = m_model ? m_model->asset() : std::nullopt;
    const std::optional<QUrl> url = m_model ? m_model->previewURL() : std::nullopt;
    PreviewPlayer *player = m_model ? m_model->player() : nullptr;
    const bool sourceShown = previewShowsSource(asset, url);
    const bool edit = m_model && m_model->workspace() == Workspace::edit;

    // This needs both players, and the conditions must still hold, because m_original can outlive
    // a change the moment does not track.
    m_comparison = m_original && player && comparisonPossible();
    m_originalPanel->setVisible(m_comparison);
    m_effectPanel->setVisible(m_comparison);
    m_picture->setVisible(!m_comparison);
    if (m_comparison) {
        m_originalPanel->setPlayer(m_original);
        m_effectPanel->setPlayer(player);
        // While hidden, the single picture is still reset to its empty content with no player.
        m_picture->showContent(nullptr, false, QString());
    } else {
        m_originalPanel->setPlayer(nullptr);
        m_effectPanel->setPlayer(nullptr);
        const bool loading = m_model && m_model->previewLoading();
        // The picture gets the player, the loading flag, the preview file as a possible still and
        // the export's file problem, and picks among them itself.
        m_picture->showContent(player, loading, url ? url->toLocalFile() : QString(), unavailableExport());
    }

    // The Prepare stage gets a blank spacer in the info bar's place.
    const bool prepare = m_model && m_model->workspace() == Workspace::prepare;
    m_prepareSpacer->setVisible(prepare);
    m_infoBar->setVisible(!prepare);
    // With no URL, or a file name that comes out empty, the bar reads "Viewer".
    const QString name = url ? oneLine(QFileInfo(url->toLocalFile()).fileName()) : QString();
    const QString detail = sourceShown
        ? QStringLiteral("%1 × %2 · %3").arg(asset->width).arg(asset->height).arg(timeLabel(asset->duration))
        : QString();
    m_infoBar->setText(name.isEmpty() ? QStringLiteral("Viewer") : name, detail);

    // The analysis gets the asset under the comparison's conditions, without needing the Original
    // player; whether it is shown also depends on room, which relayout decides.
    m_analysis->setAsset(edit && asset && !asset->isImage && sourceShown ? asset : std::nullopt);
    relayout();
}

QString PreviewStage::unavailableExport() const
{
    // This is empty outside Export and Publish, with no selected export, or when the record
    // reports no file problem.
    if (!m_model || (m_model->workspace() != Workspace::export_ && m_model->workspace() != Workspace::publish))
        return {};
    const std::optional<ExportRecord> record = m_model->selectedExport();
    return record ? record->fileProblem().value_or(QString()) : QString();
}

void PreviewStage::resizeEvent(QResizeEvent *)
{
    relayout();
}

void PreviewStage::relayout()
{
    const std::optional<MediaAsset> asset = m_model ? m_model->asset() : std::nullopt;
    const std::optional<QUrl> url = m_model ? m_model->previewURL() : std::nullopt;
    const double aspect = previewAspectRatio(asset, url, previewShowsSource(asset, url));
    // The layout comes from the widget's size, the preview's aspect ratio and whether two panels
    // share the width.
    m_layout = PreviewLayout::of(width(), height(), aspect, m_comparison);

    // This centres the stage. For example, width 1000 and stageWidth 640.4 give lround(179.8) =
    // 180.
    const int left = rounded((width() - m_layout.stageWidth) / 2);
    const int stageWidth = rounded(m_layout.stageWidth);
    const int pictureHeight = rounded(m_layout.pictureHeight);
    if (m_comparison) {
        const int panelWidth = rounded(m_layout.panelWidth);
        m_originalPanel->setGeometry(left, 0, panelWidth, pictureHeight);
        // The Effect panel is aligned to the stage's right edge, so the gap is stageWidth minus
        // twice panelWidth. For example, 900 and 440 put it at left + 460 with a 20 px gap.
        m_effectPanel->setGeometry(left + stageWidth - panelWidth, 0, panelWidth, pictureHeight);
    } else {
        m_picture->setGeometry(left, 0, stageWidth, pictureHeight);
    }

    int top = pictureHeight + StudioStyle::compact;
    // isVisibleTo(this) rather than isVisible, so the choice made in refresh holds even while the
    // stage itself is hidden.
    if (m_prepareSpacer->isVisibleTo(this)) {
        m_prepareSpacer->setGeometry(left, top, stageWidth, int(PreviewLayout::barReserve));
        top += int(PreviewLayout::barReserve);
    } else {
        // The bar takes its hinted height capped at barReserve, while the spacer always takes all
        // of barReserve.
        const int barHeight = std::min(m_infoBar->sizeHint().height(), int(PreviewLayout::barReserve));
        m_infoBar->setGeometry(left, top, stageWidth, barHeight);
        top += barHeight;
    }

    const bool edit = m_model && m_model->workspace() == Workspace::edit;
    // This is recomputed on every relayout, so a resize alone can show or hide the analysis as the
    // layout gains or loses room.
    m_analysisShown = edit && m_layout.hasRoomForAnalysis() && asset && !asset->isImage
        && previewShowsSource(asset, url);
    m_analysis->setVisible(m_analysisShown);
    if (m_analysisShown)
        m_analysis->setGeometry(left, top + StudioStyle::compact, stageWidth, rounded(m_layout.analysisHeight()));
}

} // namespace kinoloom
