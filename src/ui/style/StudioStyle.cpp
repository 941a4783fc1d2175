#include "ui/style/StudioStyle.h"

#include "ui/style/Contrast.h"

#include <QApplication>

namespace kinoloom::StudioStyle {

QColor canvas(const QPalette &palette)
{
    return palette.color(QPalette::Active, QPalette::Window);
}

QColor panel(const QPalette &palette)
{
    return palette.color(QPalette::Active, QPalette::Base);
}

QColor rule(const QPalette &palette)
{
    QColor colour = palette.color(QPalette::Active, QPalette::WindowText);
    colour.setAlphaF(0.2f);
    return colour;
}

QColor accent(const QPalette &palette)
{
    return palette.color(QPalette::Active, QPalette::Highlight);
}

QColor destructive(const QPalette &palette)
{
    const QColor face = palette.color(QPalette::Active, QPalette::Button);
    // Where white text would read better than black.
    const bool dark = relativeLuminance(face) < 0.179;
    // Fusion shades a button's face from its colour up to half as light again, which is where
    // light text reads worst; dark text reads worst a little below it.
    const QColor worst = dark ? face.lighter(150) : face.darker(110);
    return readableOn(dark ? QColor(255, 105, 97) : QColor(205, 48, 40), worst, minimumTextContrast);
}

QColor secondaryText(const QPalette &palette)
{
    return palette.color(secondaryTextRole);
}

QFont font(int pixelSize, QFont::Weight weight)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QPainterPath roundedRect(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QFont title()
{
    return font(22, QFont::DemiBold);
}

QFont section()
{
    return font(17, QFont::DemiBold);
}

QFont body()
{
    return font(14);
}

QFont caption()
{
    return font(12);
}

QFont overline()
{
    return font(10, QFont::DemiBold);
}

} // namespace kinoloom::StudioStyle
