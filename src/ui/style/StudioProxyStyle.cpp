/*
 * Adjusts Fusion through a proxy: push buttons grow wider and taller, check boxes get a visible
 * frame, progress tracks become translucent, and destructive buttons get red text. A button is
 * marked by a dynamic property set in markDestructive. drawControl reads that property back
 * through isDestructive each time it paints.
 */
#include "ui/style/StudioProxyStyle.h"
#include "ui/style/StudioStyle.h"

#include <QAbstractButton>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

namespace kinoloom {

namespace {

// The dynamic property name is the only link between markDestructive and drawControl.
const char *const destructiveProperty = "kinoloomDestructive";

} // namespace

// QProxyStyle takes ownership of the Fusion style it is given.
StudioProxyStyle::StudioProxyStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
}

void StudioProxyStyle::markDestructive(QAbstractButton *button)
{
    button->setProperty(destructiveProperty, true);
    // Repaints at once, so the label turns red without waiting for some other reason to draw.
    button->update();
}

bool StudioProxyStyle::isDestructive(const QWidget *widget)
{
    return widget && widget->property(destructiveProperty).toBool();
}

QSize StudioProxyStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &contents,
                                         const QWidget *widget) const
{
    QSize size = QProxyStyle::sizeFromContents(type, option, contents, widget);
    if (type == CT_PushButton) {
        const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
        // Non-flat buttons, and any option that is not a button option, gain 8 px on each side and
        // at least 28 px of height: a 60 × 24 size becomes 76 × 28.
        if (!button || !(button->features & QStyleOptionButton::Flat))
            size = QSize(size.width() + 2 * buttonPadding, std::max(size.height(), buttonHeight));
    }
    return size;
}

void StudioProxyStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                     const QWidget *widget) const
{
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    if (element != PE_IndicatorCheckBox)
        return;
    // Fusion outlines the box in a darker window colour, which vanishes on a dark field.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(StudioStyle::rule(option->palette), 1));
    painter->setBrush(Qt::NoBrush);
    // The half-pixel inset puts the 1 px pen on pixel centres inside the rect, so the antialiased
    // line is not clipped at the edges.
    painter->drawRoundedRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    painter->restore();
}

void StudioProxyStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                                   const QWidget *widget) const
{
    if (element == CE_ProgressBarGroove) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QColor track = option->palette.color(QPalette::Active, QPalette::WindowText);
        // The track is the text colour at 12% opacity, so it shows on light and dark panels alike;
        // Fusion's own groove is not drawn at all.
        track.setAlphaF(0.12f);
        painter->setPen(Qt::NoPen);
        painter->setBrush(track);
        painter->drawRoundedRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        painter->restore();
        return;
    }
    if (element == CE_PushButtonLabel && (option->state & State_Enabled) && isDestructive(widget)) {
        if (const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option)) {
            // A copy of the option with only ButtonText changed, so Fusion draws the label as
            // usual but in red. Disabled buttons never reach this and keep their dimmed text.
            QStyleOptionButton red = *button;
            red.palette.setColor(QPalette::ButtonText, StudioStyle::destructive(option->palette));
            QProxyStyle::drawControl(element, &red, painter, widget);
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

} // namespace kinoloom
