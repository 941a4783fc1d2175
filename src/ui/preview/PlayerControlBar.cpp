/*
 * Builds the play button, the slider and the time label. It turns seconds into slider milliseconds
 * and back, and turns slider drags, clicks and keys into seekRequested. showState sets the symbol,
 * the slider's range and position, and the two time strings. fitTime then picks the longest time
 * text that fits beside the button and hides the slider when less than sliderMinimum is left.
 * Every resize runs the fit again.
 */
#include "ui/preview/PlayerControlBar.h"

#include "ui/components/SymbolButton.h"
#include "ui/components/TimeLabel.h"
#include "ui/style/StudioPalette.h"
#include "ui/style/StudioStyle.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace kinoloom {

namespace {

// Seconds to slider milliseconds. Infinite, NaN, zero or negative give 0, and values are capped at
// 1e6 s so the product fits in an int: 2.3456 gives 2346.
int milliseconds(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0)
        return 0;
    return int(std::lround(std::min(seconds, 1e6) * 1000));
}

} // namespace

PlayerControlBar::PlayerControlBar(QWidget *parent)
    : QWidget(parent)
    , m_play(new SymbolButton(QStringLiteral("play.fill"), 14, QStringLiteral("Play"), this))
    , m_slider(new QSlider(Qt::Horizontal, this))
    , m_time(new QLabel(this))
{
    setObjectName(QStringLiteral("playerControls"));
    // The bar always lies on a dark picture, in light appearance too.
    QPalette dark = StudioPalette::dark();
    dark.setColor(QPalette::WindowText, Qt::white);
    setPalette(dark);
    setFixedHeight(barHeight);

    m_play->setObjectName(QStringLiteral("playPauseButton"));
    m_play->setColourRole(QPalette::WindowText);
    m_slider->setObjectName(QStringLiteral("positionSlider"));
    m_slider->setAccessibleName(QStringLiteral("Position"));
    m_slider->setFocusPolicy(Qt::TabFocus);
    // An empty range until the first showState gives a duration.
    m_slider->setRange(0, 0);
    m_time->setObjectName(QStringLiteral("playerTime"));
    m_time->setTextFormat(Qt::PlainText);
    m_time->setFont(StudioStyle::caption());
    m_time->setForegroundRole(QPalette::WindowText);
    m_time->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_slider->setMinimumWidth(0);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(StudioStyle::small, 0, StudioStyle::compact, 0);
    row->setSpacing(StudioStyle::compact);
    row->addWidget(m_play);
    row->addWidget(m_slider, 1);
    row->addWidget(m_time);

    connect(m_play, &SymbolButton::clicked, this, &PlayerControlBar::playPauseRequested);
    // During a drag the value is in milliseconds: 12500 asks for 12.5 s.
    connect(m_slider, &QSlider::sliderMoved, this, [this](int value) { Q_EMIT seekRequested(value / 1000.0); });
    // A click on the groove or a key moves the slider without a drag.
    connect(m_slider, &QSlider::actionTriggered, this, [this](int action) {
        // SliderMove is left out because a drag is already reported through sliderMoved; handling
        // it here would ask to seek twice.
        if (action != QAbstractSlider::SliderMove)
            Q_EMIT seekRequested(m_slider->sliderPosition() / 1000.0);
    });
    showState(0, 0, false);
}

void PlayerControlBar::showState(double position, double duration, bool playing)
{
    m_play->setSymbol(playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"),
                      playing ? QStringLiteral("Pause") : QStringLiteral("Play"));
    m_slider->setMaximum(milliseconds(duration));
    // Arrow keys move one second, page keys five, in the slider's millisecond units.
    m_slider->setSingleStep(1000);
    m_slider->setPageStep(5000);
    if (!m_slider->isSliderDown())
        m_slider->setValue(milliseconds(position));
    m_position = timeLabel(position);
    m_duration = timeLabel(duration);
    fitTime();
}

void PlayerControlBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitTime();
}

// The room is the width left after the margins, the button and one spacing. The full "position /
// duration" is tried first, then the position alone; if neither fits, the label is hidden.
void PlayerControlBar::fitTime()
{
    const QString whole = m_position + QStringLiteral(" / ") + m_duration;
    const QMargins margins = layout()->contentsMargins();
    const int spacing = layout()->spacing();
    const int room = width() - margins.left() - margins.right() - m_play->sizeHint().width() - spacing;
    const QFontMetrics metrics(m_time->font());
    QString shown;
    for (const QString &candidate : {whole, m_position}) {
        // For example, with 150 pixels of room and a 110-pixel full text, the whole text is shown.
        // The slider then keeps 150 − 110 − spacing, and it is shown only if that is at least
        // sliderMinimum.
        if (metrics.horizontalAdvance(candidate) <= room) {
            shown = candidate;
            break;
        }
    }
    const int textWidth = shown.isEmpty() ? 0 : metrics.horizontalAdvance(shown);
    m_time->setText(shown);
    m_time->setVisible(!shown.isEmpty());
    // The layout never gives the label less than this: the slider shrinks instead.
    m_time->setMinimumWidth(textWidth);
    m_slider->setVisible(room - textWidth - spacing >= sliderMinimum);
}

QString PlayerControlBar::timeText() const
{
    return m_time->text();
}

void PlayerControlBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Translucent black, alpha 150 of 255, so the picture shows through.
    painter.setBrush(QColor(0, 0, 0, 150));
    painter.drawRoundedRect(QRectF(rect()), StudioStyle::radius, StudioStyle::radius);
}

} // namespace kinoloom
