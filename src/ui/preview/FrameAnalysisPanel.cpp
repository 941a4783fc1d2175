/*
 * Shows a luma histogram, RGB levels and a luma waveform of the player's current frame, measured
 * on a timer while the panel is visible. Each tick hands the frame to a one-thread pool, and the
 * result comes back through a future watcher to store. store keeps the result only if the serial
 * it was started with is still current. stop bumps the serial, so hiding the panel or changing the
 * clip drops any analysis in flight. Unless exactly four channels are held, the graphs give way to
 * an "unavailable" label.
 */
#include "ui/preview/FrameAnalysisPanel.h"

#include "engine/media/FrameAnalysisData.h"
#include "model/OneLine.h"
#include "session/StudioModel.h"
#include "session/preview/PreviewPlayer.h"
#include "ui/preview/AnalysisGraph.h"
#include "ui/style/StudioStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QtConcurrent/QtConcurrentRun>

namespace kinoloom {

namespace {

// A frame larger than largestFrame on either side is scaled to fit inside it, keeping its aspect,
// before analysis. A frame that already fits is analysed at its own size.
FrameAnalysisData analysed(const QImage &frame)
{
    const QSize box = FrameAnalysisPanel::largestFrame;
    if (frame.width() <= box.width() && frame.height() <= box.height())
        return FrameAnalysisData(frame);
    return FrameAnalysisData(frame.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

} // namespace

FrameAnalysisPanel::FrameAnalysisPanel(StudioModel *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_watcher(new QFutureWatcher<FrameAnalysisData>(this))
    , m_unavailable(new QLabel(QStringLiteral("Frame analysis unavailable"), this))
{
    setObjectName(QStringLiteral("frameAnalysisPanel"));
    // A single thread, so analyses run one at a time and never overlap.
    m_worker.setMaxThreadCount(1);
    m_timer.setInterval(interval);
    connect(&m_timer, &QTimer::timeout, this, &FrameAnalysisPanel::measureFrame);

    m_graphs = {
        new AnalysisGraph(QStringLiteral("Effect · Luma 0–255"), QStringLiteral("chart.bar.xaxis"),
                          AnalysisGraph::Kind::histogram, this),
        new AnalysisGraph(QStringLiteral("Effect · RGB 0–255"), QStringLiteral("waveform.path.ecg"),
                          AnalysisGraph::Kind::rgb, this),
        new AnalysisGraph(QStringLiteral("Luma waveform · 0–100%"), QStringLiteral("chart.xyaxis.line"),
                          AnalysisGraph::Kind::waveform, this),
    };
    m_unavailable->setObjectName(QStringLiteral("frameAnalysisUnavailable"));
    m_unavailable->setFont(StudioStyle::caption());
    m_unavailable->setForegroundRole(StudioStyle::secondaryTextRole);
    m_unavailable->setAlignment(Qt::AlignCenter);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(StudioStyle::insets(StudioStyle::compact));
    row->setSpacing(StudioStyle::compact);
    for (AnalysisGraph *graph : std::as_const(m_graphs))
        row->addWidget(graph, 1);
    row->addWidget(m_unavailable, 1);
    setMinimumSize(0, 0);
    // No channels are held yet, so the panel starts with the unavailable label.
    showValues();
}

FrameAnalysisPanel::~FrameAnalysisPanel()
{
    // Cut the finished connection first, so a late result cannot reach store on a panel being
    // destroyed; then block until the running analysis ends.
    m_watcher->disconnect(this);
    m_worker.waitForDone();
}

// The accessible name is updated every time. Measuring restarts only when the asset's id changes,
// and only while the panel is visible; showEvent restarts it otherwise.
void FrameAnalysisPanel::setAsset(const std::optional<MediaAsset> &asset)
{
    setAccessibleName(asset ? QStringLiteral("Frame analysis for ") + oneLine(asset->name) : QString());
    const std::optional<QUuid> id = asset ? std::optional(asset->id) : std::nullopt;
    if (id == m_assetID)
        return;
    m_assetID = id;
    if (isVisible())
        restart();
}

bool FrameAnalysisPanel::showsGraphs() const
{
    // The graphs are shown only with exactly four channels; any other count, empty included,
    // counts as unavailable.
    return m_channels.size() == 4;
}

void FrameAnalysisPanel::measureFrame()
{
    // The tick before has not finished: this one is passed over.
    if (m_measuring != 0)
        return;
    // With no player or no frame, there is nothing to analyse. The graphs are cleared and
    // `measured` is still emitted, so anything waiting on a tick still hears of it.
    PreviewPlayer *player = m_model ? m_model->player() : nullptr;
    if (!player || player->frame().isNull()) {
        m_channels.clear();
        showValues();
        Q_EMIT measured();
        return;
    }
    // Marks a measurement as running, under the serial it belongs to.
    m_measuring = m_serial;
    const quint64 serial = m_serial;
    // Drops the last tick's connection, so only this tick's lambda, holding this serial, runs on
    // finish.
    m_watcher->disconnect(this);
    connect(m_watcher, &QFutureWatcherBase::finished, this, [this, serial] { store(serial); });
    m_watcher->setFuture(QtConcurrent::run(&m_worker, analysed, player->frame()));
}

void FrameAnalysisPanel::store(quint64 serial)
{
    // Cleared before the serial check, so a dropped result still frees the next tick.
    m_measuring = 0;
    // Begun for another clip, or before the panel left the screen.
    if (serial != m_serial)
        return;
    const QFuture<FrameAnalysisData> future = m_watcher->future();
    // A future that ended without a result clears the graphs instead of showing stale ones.
    if (future.resultCount() == 0) {
        m_channels.clear();
        m_waveform.clear();
    } else {
        const FrameAnalysisData data = future.result();
        m_channels = data.channels();
        m_waveform = data.waveform();
    }
    showValues();
    Q_EMIT measured();
}

void FrameAnalysisPanel::showValues()
{
    const bool graphs = showsGraphs();
    for (AnalysisGraph *graph : std::as_const(m_graphs)) {
        graph->setVisible(graphs);
        if (graphs)
            graph->setData(m_channels, m_waveform);
    }
    m_unavailable->setVisible(!graphs);
}

void FrameAnalysisPanel::restart()
{
    // stop invalidates any analysis in flight before the timer starts again; measuring at once
    // saves waiting a whole interval for the first values.
    stop();
    m_timer.start();
    measureFrame();
}

void FrameAnalysisPanel::stop()
{
    // A new serial makes store ignore results begun before now. Clearing m_measuring lets the next
    // tick start without waiting for the dropped one.
    ++m_serial;
    m_measuring = 0;
    m_timer.stop();
}

void FrameAnalysisPanel::showEvent(QShowEvent *)
{
    restart();
}

void FrameAnalysisPanel::hideEvent(QHideEvent *)
{
    stop();
}

void FrameAnalysisPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()), StudioStyle::radius, StudioStyle::radius);
    painter.fillPath(outline, StudioStyle::panel(palette()));
}

} // namespace kinoloom
