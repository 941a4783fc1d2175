/*
 * Shows a PreviewPlayer's current frame and hosts a PlayerControlBar over it. setPlayer connects
 * the player's frame signal to a repaint and its position, duration and playing signals to
 * showState. showState pushes those values into the controls and decides whether they are visible.
 * The connections are kept so detach can drop them when another player arrives. The control bar's
 * play/pause and seek requests go to whichever player is current and do nothing without one.
 * Painting fills the rounded shape black, then draws the frame through a scaled brush clipped to
 * that shape.
 */
#include "ui/preview/VideoView.h"

#include "session/preview/PreviewPlayer.h"
#include "ui/preview/PlayerControlBar.h"
#include "ui/style/StudioStyle.h"

#include <QPainter>
#include <QPainterPath>

namespace kinoloom {

VideoView::VideoView(PreviewPlayer *player, QWidget *parent)
    : QWidget(parent)
    , m_controls(new PlayerControlBar(this))
{
    setObjectName(QStringLiteral("videoView"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    connect(m_controls, &PlayerControlBar::playPauseRequested, this, [this] {
        // m_player is a QPointer, so a deleted player reads as null here.
        if (!m_player)
            return;
        if (m_player->playing())
            m_player->pause();
        else
            m_player->play();
    });
    connect(m_controls, &PlayerControlBar::seekRequested, this, [this](double seconds) {
        if (m_player)
            m_player->seek(seconds);
    });
    setPlayer(player);
}

void VideoView::setPlayer(PreviewPlayer *player)
{
    // The same player again returns early. A null player passed again still goes on when
    // connections remain, for example after a deleted player, so they get dropped.
    if (player == m_player && (player || m_connections.isEmpty()))
        return;
    detach();
    m_player = player;
    if (player) {
        auto refresh = [this] { showState(); };
        m_connections = {
            connect(player, &PreviewPlayer::frameChanged, this, qOverload<>(&QWidget::update)),
            connect(player, &PreviewPlayer::positionChanged, this, refresh),
            connect(player, &PreviewPlayer::durationChanged, this, refresh),
            connect(player, &PreviewPlayer::playingChanged, this, refresh),
            // A player deleted by its owner: nothing left to show.
            connect(player, &QObject::destroyed, this, [this] { setPlayer(nullptr); }),
        };
    }
    // Without a player this still hides the controls and repaints the view black.
    showState();
    update();
}

void VideoView::detach()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
}

void VideoView::showState()
{
    if (m_player)
        m_controls->showState(m_player->position(), m_player->duration(), m_player->playing());
    // The controls show only with a player, and then while the pointer is over the view or
    // playback is paused.
    m_controls->setVisible(m_player && (m_hovered || !m_player->playing()));
}

QRect VideoView::pictureRect(const QSize &frame, const QRect &bounds)
{
    // An empty frame or empty bounds give an empty rectangle, which paintEvent takes as nothing to
    // draw.
    if (frame.isEmpty() || bounds.isEmpty())
        return {};
    // For example, a 1920×1080 frame in 800×600 bounds fits to 800×450, offset 75 px down.
    const QSize fitted = frame.scaled(bounds.size(), Qt::KeepAspectRatio);
    return QRect(bounds.x() + (bounds.width() - fitted.width()) / 2,
                 bounds.y() + (bounds.height() - fitted.height()) / 2, fitted.width(), fitted.height());
}

QSize VideoView::sizeHint() const
{
    return {480, 270};
}

QSize VideoView::minimumSizeHint() const
{
    return {0, 0};
}

void VideoView::setCornerRadius(qreal radius)
{
    m_cornerRadius = radius;
    update();
}

void VideoView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
    painter.fillPath(shape, Qt::black);
    // With no player or no frame yet, only the black rounded shape is drawn.
    if (!m_player || m_player->frame().isNull())
        return;
    const QImage &frame = m_player->frame();
    const QRect picture = pictureArea(frame.size());
    if (picture.isEmpty())
        return;
    // Filled through a brush so that the rounded corners cut the picture smoothly.
    QBrush brush(frame);
    // The brush transform maps frame pixels onto the picture rectangle. For example, 1920 px wide
    // into 800 scales by 800/1920 ≈ 0.417.
    brush.setTransform(QTransform::fromTranslate(picture.x(), picture.y())
                           .scale(double(picture.width()) / frame.width(), double(picture.height()) / frame.height()));
    QPainterPath area;
    area.addRect(QRectF(picture));
    // Intersecting with the rounded shape trims the picture's corners wherever it reaches the
    // view's edge.
    painter.fillPath(shape.intersected(area), brush);
}

void VideoView::resizeEvent(QResizeEvent *)
{
    placeControls();
}

QRect VideoView::pictureArea(const QSize &frame) const
{
    // Square and landscape frames use the whole view; only frames taller than wide are fitted
    // above the controls.
    if (frame.height() <= frame.width())
        return pictureRect(frame, rect());
    const int band = PlayerControlBar::barHeight + 2 * controlsMargin();
    // The band is the bar plus its margin above and below, capped at the view's height so the
    // bounds never go negative.
    return pictureRect(frame, rect().adjusted(0, 0, 0, -std::min(band, height())));
}

int VideoView::controlsMargin() const
{
    // The margin is StudioStyle::compact, but at most a sixteenth of the width, so narrow views
    // keep most of their width for the bar.
    return std::min(StudioStyle::compact, width() / 16);
}

void VideoView::placeControls()
{
    const int margin = controlsMargin();
    // The bar is inset by the margin from the left, right and bottom edges.
    m_controls->setGeometry(margin, height() - margin - PlayerControlBar::barHeight, width() - 2 * margin,
                            PlayerControlBar::barHeight);
}

void VideoView::enterEvent(QEnterEvent *)
{
    // Hovering shows the controls even during playback.
    m_hovered = true;
    showState();
}

void VideoView::leaveEvent(QEvent *)
{
    m_hovered = false;
    showState();
}

} // namespace kinoloom
