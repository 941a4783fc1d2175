/*
 * Builds the "Components" sample window as one scrolling column: a title, a section heading, a row
 * of three buttons, a panel with the sample slider, two status lines and a progress bar, an
 * empty-workspace placeholder and a music picker. Every widget is created once in the constructor
 * and parented to the content widget, and the scroll area then takes that widget over. The only
 * live state is m_value, bound to the sample slider. The picker's two callbacks are empty lambdas,
 * so its buttons change nothing.
 */
#include "ui/help/PrimitiveShowcase.h"
#include "ui/components/EmptyWorkspace.h"
#include "ui/components/ProminentButton.h"
#include "ui/components/ResourcePicker.h"
#include "ui/components/SectionHeading.h"
#include "ui/components/StatusLabel.h"
#include "ui/components/StudioPanel.h"
#include "ui/components/ValueSlider.h"
#include "ui/style/StudioStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kinoloom {

namespace {

// A zero-margin row holding a prominent button, a plain button and a disabled one, all vertically
// centred. The trailing stretch packs them to the left instead of spreading them across the width.
QWidget *buttonRow(QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ProminentButton(QStringLiteral("Primary action"), row), 0, Qt::AlignVCenter);
    layout->addWidget(new QPushButton(QStringLiteral("Secondary action"), row), 0, Qt::AlignVCenter);
    auto *unavailable = new QPushButton(QStringLiteral("Unavailable"), row);
    unavailable->setEnabled(false);
    layout->addWidget(unavailable, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    return row;
}

} // namespace

PrimitiveShowcase::PrimitiveShowcase(QWidget *parent)
    : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Components"));
    setMinimumSize(600, 600);
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);

    // Created without a parent. setWidget further down makes the scroll area its owner.
    auto *content = new QWidget;
    content->setBackgroundRole(QPalette::Window);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(StudioStyle::insets(StudioStyle::spacious));
    column->setSpacing(StudioStyle::spacious);

    auto *heading = new QLabel(QStringLiteral("Kinoloom / Components"), content);
    heading->setFont(StudioStyle::title());
    column->addWidget(heading);
    column->addWidget(new SectionHeading(QStringLiteral("Native controls"),
                                         QStringLiteral("Semantic surfaces, system focus, and restrained hierarchy."),
                                         {}, content));
    column->addWidget(buttonRow(content));

    // m_slider is kept so slider() can hand it out. The range {0, 2} places the initial value of
    // 1.0 at the middle of the track.
    m_slider = new ValueSlider(QStringLiteral("Saturation"), Binding<double>::to(m_value), {0, 2}, content);
    auto *progress = new QProgressBar(content);
    // A range of 0 to 1000 at value 400 draws the bar 40% full. The text is hidden, so the
    // accessible name is the only thing that describes the bar.
    progress->setRange(0, 1000);
    progress->setValue(400);
    progress->setTextVisible(false);
    progress->setAccessibleName(QStringLiteral("Example measured progress"));
    column->addWidget(new StudioPanel(
        {m_slider, new StatusLabel(QStringLiteral("Ready"), QStringLiteral("checkmark.circle"), content),
         new StatusLabel(QStringLiteral("Source missing — relink this clip"),
                         QStringLiteral("exclamationmark.triangle"), content),
         progress},
        content));

    auto *empty = new EmptyWorkspace(QStringLiteral("film.stack"), QStringLiteral("Your next film starts here"),
                                     QStringLiteral("Create a project and import footage to begin."), content);
    // The fixed 180-pixel height stops the placeholder from taking the column's spare height.
    empty->setFixedHeight(180);
    column->addWidget(empty);
    // An empty value plus two do-nothing lambdas: the picker shows its unset state, and its
    // actions have no effect.
    column->addWidget(new ResourcePicker(
        QStringLiteral("Music"), {}, [] {}, [] {}, content));
    // When the window is taller than the content, this final stretch takes the extra height so the
    // samples stay at the top.
    column->addStretch(1);

    auto *scroll = new QScrollArea(this);
    scroll->setWidget(content);
    // setWidgetResizable makes the content follow the viewport's width, so the column reflows
    // instead of scrolling sideways; only vertical scrolling is needed.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setBackgroundRole(QPalette::Window);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The scroll area fills the window edge to edge. The spacing around the samples comes from the
    // content's own margins.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
}

} // namespace kinoloom
