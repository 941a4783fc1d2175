#pragma once

#include <QProxyStyle>

class QAbstractButton;

namespace kinoloom {

// Fusion with the few changes our views need to sit well on a Linux desktop: push buttons get
// room around their text, and progress tracks are drawn in the rule colour so they show on
// panels in either appearance, as is the frame of a check box. The text of an enabled button
// marked destructive is drawn in StudioStyle::destructive of the palette it is painted with, so it
// follows a change of appearance. The shell installs it with QApplication::setStyle.
class StudioProxyStyle : public QProxyStyle
{
    Q_OBJECT

public:
    StudioProxyStyle();

    // The button's action removes something.
    static void markDestructive(QAbstractButton *button);
    static bool isDestructive(const QWidget *widget);

    static constexpr int buttonPadding = 8;
    static constexpr int buttonHeight = 28;

    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &contents,
                           const QWidget *widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override;
};

} // namespace kinoloom
