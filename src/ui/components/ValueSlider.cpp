/*
 * Binds a double to an integer QSlider by splitting the closed range into whole steps, and shows
 * the value with as many decimals as the step needs. When the slider moves, its position becomes a
 * value, which is set through the binding. refresh then reads the value back and repositions the
 * slider and text. m_refreshing stops that repositioning from writing the value again.
 */
#include "ui/components/ValueSlider.h"
#include "ui/components/ClampedLabel.h"
#include "ui/style/StudioStyle.h"

#include <QHBoxLayout>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace kinoloom {

namespace {

// The range in steps, within what an integer slider holds.
int stepsFor(ClosedRange range)
{
    const double span = range.upper - range.lower;
    if (!std::isfinite(span) || span <= 0 || !(range.step > 0))
        return 1;
    // Rounds up, so a partial last step still counts; the 1e-9 stops a quotient a hair over a
    // whole number from adding a step. For example, 0 to 1 by 0.25 gives 4 steps. The result is
    // clamped to 1..1e8.
    return int(std::clamp(std::ceil(span / range.step - 1e-9), 1.0, 1e8));
}

// The fraction digits a value of this step needs: 2 for hundredths, 0 for whole units.
int digitsFor(double step)
{
    if (!(step > 0) || !std::isfinite(step))
        return 2;
    // A step of 0.01 gives 2 digits, 0.5 gives 1, and 5 gives 0 (clamped up from below). The 1e-9
    // keeps an exact power of ten from gaining an extra digit.
    return std::clamp(int(std::ceil(-std::log10(step) - 1e-9)), 0, 6);
}

} // namespace

ValueSlider::ValueSlider(const QString &title, Binding<double> value, ClosedRange range, QWidget *parent)
    : QWidget(parent)
    , m_value(std::move(value))
    , m_range(range)
    , m_steps(stepsFor(range))
    , m_slider(new QSlider(Qt::Horizontal, this))
    , m_shown(new ClampedLabel({}, this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(StudioStyle::small);

    auto *row = new QHBoxLayout;
    row->setSpacing(StudioStyle::compact);
    auto *heading = new ClampedLabel(title, this);
    heading->setFont(StudioStyle::body());
    heading->setMaxLines(2);
    row->addWidget(heading, 1, Qt::AlignTop);
    m_shown->setFont(StudioStyle::font(StudioStyle::caption().pixelSize(), QFont::Medium));
    m_shown->setForegroundRole(StudioStyle::secondaryTextRole);
    m_shown->setMaxLines(1);
    m_shown->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Sits on the title's first baseline.
    const int drop = QFontMetrics(heading->font()).ascent() - QFontMetrics(m_shown->font()).ascent();
    auto *shownBox = new QVBoxLayout;
    shownBox->setContentsMargins(0, std::max(0, drop), 0, 0);
    shownBox->addWidget(m_shown);
    row->addLayout(shownBox);
    column->addLayout(row);

    // Positions run 0 to m_steps. A page is a tenth of that range, but at least one step.
    m_slider->setRange(0, m_steps);
    m_slider->setSingleStep(1);
    m_slider->setPageStep(std::max(1, m_steps / 10));
    m_slider->setAccessibleName(title);
    column->addWidget(m_slider);

    connect(m_slider, &QSlider::valueChanged, this, [this](int position) {
        // Ignored while refresh moves the slider, so showing a value never writes it back.
        if (m_refreshing)
            return;
        if (m_value.set)
            m_value.set(valueAt(position));
        refresh();
    });
    refresh();
}

double ValueSlider::valueAt(int position) const
{
    // The last position gives the upper bound exactly, with no rounding error at the top.
    if (position >= m_steps)
        return m_range.upper;
    return m_range.lower + (m_range.upper - m_range.lower) * position / m_steps;
}

int ValueSlider::positionOf(double value) const
{
    const double span = m_range.upper - m_range.lower;
    if (!std::isfinite(value) || !(span > 0))
        return 0;
    // The value's fraction of the range, clamped to 0..1, is rounded to the nearest step. For
    // example, with a range of 0 to 10 in 20 steps, 2.6 maps to 5.2, which gives position 5.
    return int(std::lround(std::clamp((value - m_range.lower) / span, 0.0, 1.0) * m_steps));
}

void ValueSlider::refresh()
{
    // With no getter, the slider and text show the lower end of the range.
    const double value = m_value.get ? m_value.get() : m_range.lower;
    m_refreshing = true;
    m_slider->setValue(positionOf(value));
    m_refreshing = false;
    m_shown->setText(formatted(value, m_range.step));
}

QString ValueSlider::shownValue() const
{
    return m_shown->text();
}

QString ValueSlider::formatted(double value, double step, const QLocale &locale)
{
    return locale.toString(value, 'f', digitsFor(step));
}

} // namespace kinoloom
