/*
 * Makes a canvas-filled panel with compact vertical insets and a section heading as its first
 * widget. Callers add their rows below the heading and place the card themselves.
 */
#include "ui/inspector/InspectorCard.h"

#include "ui/components/SectionHeading.h"
#include "ui/components/StudioPanel.h"
#include "ui/style/StudioStyle.h"

namespace kinoloom {

StudioPanel *inspectorCard(const QString &title, const QString &symbol, QWidget *parent)
{
    auto *card = new StudioPanel({}, parent);
    card->setInsets({StudioStyle::regular, StudioStyle::compact, StudioStyle::regular, StudioStyle::compact},
                    StudioStyle::small);
    card->setFill(&StudioStyle::canvas);
    card->addWidget(new SectionHeading(title, {}, symbol, card));
    return card;
}

} // namespace kinoloom
