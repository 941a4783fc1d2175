/*
 * Builds the screen shown while no project is open. The left column holds the mark, headline,
 * sentence, Create and Open buttons, two promise labels and the recent projects list. The right
 * column is a fixed-width panel of four workflow steps. Both are centred inside a scroll area that
 * never scrolls sideways. Create and Open call the model's chooseProject with true and false.
 * update, run after recentProjectsChanged, rebuilds the recent rows only when the model's list
 * differs from the entries already shown. The rows in the layout are the only record of what is
 * shown.
 */
#include "ui/workspace/WelcomeScreen.h"

#include "session/StudioModel.h"
#include "ui/components/ClampedLabel.h"
#include "ui/components/CoalescedRefresh.h"
#include "ui/components/ProminentButton.h"
#include "ui/components/StatusLabel.h"
#include "ui/components/StudioPanel.h"
#include "ui/components/SymbolView.h"
#include "ui/shell/DesktopServices.h"
#include "ui/style/StudioStyle.h"
#include "ui/style/Symbol.h"
#include "ui/workspace/RecentProjectRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kinoloom {

namespace {

constexpr int markSize = 44;
constexpr int headlineSize = 36;
constexpr int sentenceSize = 16;
constexpr int stepSymbolSize = 15;
constexpr int stepSymbolWidth = 20;
constexpr qreal headingTracking = 1;

// Section headings share the overline font, opened up by one unit of letter spacing, in the
// secondary colour.
QLabel *heading(const QString &text, const QString &name)
{
    auto *label = new QLabel(text);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    QFont font = StudioStyle::overline();
    font.setLetterSpacing(QFont::AbsoluteSpacing, headingTracking);
    label->setFont(font);
    label->setForegroundRole(StudioStyle::secondaryTextRole);
    return label;
}

ClampedLabel *wrapping(const QString &text, const QFont &font, int width)
{
    auto *label = new ClampedLabel(text);
    label->setFont(font);
    // The preferred line width sets where the label wraps, so the text breaks at its column's
    // width.
    label->setPreferredLineWidth(width);
    return label;
}

// One step of the workflow: a symbol beside a title and its detail. Text only.
QWidget *workflowStep(const QString &symbol, const QString &title, const QString &detail)
{
    auto *step = new QWidget;
    step->setObjectName(QStringLiteral("workflowStep"));
    auto *row = new QHBoxLayout(step);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(StudioStyle::regular);
    // A fixed width for the symbol keeps every step's title at the same indent, whatever each
    // symbol's own width.
    auto *image = new SymbolView(symbol, stepSymbolSize, SymbolWeight::medium);
    image->setColourRole(StudioStyle::secondaryTextRole);
    image->setFixedWidth(stepSymbolWidth);
    image->setContentsMargins(0, 2, 0, 0);
    // Top alignment, with the 2-unit top margin, keeps the symbol beside the title's first line
    // when the detail wraps over several lines.
    row->addWidget(image, 0, Qt::AlignTop);
    auto *text = new QVBoxLayout;
    text->setSpacing(StudioStyle::small);
    text->addWidget(wrapping(title, StudioStyle::font(StudioStyle::body().pixelSize(), QFont::Medium),
                             WelcomeScreen::workflowWidth));
    ClampedLabel *said = wrapping(detail, StudioStyle::caption(), WelcomeScreen::workflowWidth);
    said->setForegroundRole(StudioStyle::secondaryTextRole);
    text->addWidget(said);
    row->addLayout(text, 1);
    return step;
}

} // namespace

WelcomeScreen::WelcomeScreen(StudioModel *model, std::shared_ptr<DesktopServices> desktop, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_desktop(std::move(desktop))
    , m_recent(new QWidget)
    , m_recentRows(new QVBoxLayout)
    , m_refresh(new CoalescedRefresh([this] { update(); }, this))
{
    setObjectName(QStringLiteral("welcomeScreen"));

    auto *intro = new QWidget;
    intro->setObjectName(QStringLiteral("welcomeIntro"));
    intro->setMaximumWidth(introWidth);
    auto *left = new QVBoxLayout(intro);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(StudioStyle::compact);
    auto *mark = new SymbolView(QStringLiteral("movieclapper.fill"), markSize, SymbolWeight::light);
    mark->setColourRole(QPalette::Highlight);
    left->addWidget(mark, 0, Qt::AlignLeft);
    auto *words = new QVBoxLayout;
    words->setSpacing(StudioStyle::regular);
    // The explicit line break fixes where the headline splits; wrapping at introWidth applies only
    // if a half is still too long.
    ClampedLabel *headline = wrapping(QStringLiteral("From footage\nto finished film."),
                                      StudioStyle::font(headlineSize, QFont::DemiBold), introWidth);
    headline->setObjectName(QStringLiteral("welcomeHeadline"));
    words->addWidget(headline);
    ClampedLabel *sentence = wrapping(
        QStringLiteral("Prepare your clips, shape the story, and publish from one native workspace."),
        StudioStyle::font(sentenceSize), introWidth);
    sentence->setForegroundRole(StudioStyle::secondaryTextRole);
    words->addWidget(sentence);
    left->addLayout(words);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(StudioStyle::regular);
    auto *create = new ProminentButton(QStringLiteral("Create project…"));
    create->setObjectName(QStringLiteral("createProjectButton"));
    create->setIcon(symbolIcon(QStringLiteral("plus")));
    auto *open = new QPushButton(QStringLiteral("Open project…"));
    open->setObjectName(QStringLiteral("openProjectButton"));
    open->setIcon(symbolIcon(QStringLiteral("folder")));
    // The cast lets the ProminentButton and the plain QPushButton share one initializer list. Each
    // button gets a minimum height of its own hint plus the compact spacing.
    for (QPushButton *button : {static_cast<QPushButton *>(create), open}) {
        button->setMinimumHeight(button->sizeHint().height() + StudioStyle::compact);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    // true asks for a new project and false for an existing one. Both lambdas check the QPointer
    // first, so a click after the model is gone does nothing.
    connect(create, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->chooseProject(true);
    });
    connect(open, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->chooseProject(false);
    });
    left->addSpacing(StudioStyle::small);
    left->addLayout(buttons);

    auto *promises = new QHBoxLayout;
    promises->setSpacing(StudioStyle::regular);
    promises->addWidget(new StatusLabel(QStringLiteral("Local processing"), QStringLiteral("desktopcomputer")));
    promises->addWidget(
        new StatusLabel(QStringLiteral("Your originals stay intact"), QStringLiteral("checkmark.shield")));
    promises->addStretch(1);
    left->addLayout(promises);

    // update hides this whole block, heading included, while there are no recent entries.
    m_recent->setObjectName(QStringLiteral("recentProjects"));
    auto *recent = new QVBoxLayout(m_recent);
    recent->setContentsMargins(0, StudioStyle::regular, 0, 0);
    recent->setSpacing(StudioStyle::small);
    recent->addWidget(heading(QStringLiteral("RECENT PROJECTS"), QStringLiteral("recentProjectsHeading")));
    m_recentRows->setContentsMargins(0, 0, 0, 0);
    m_recentRows->setSpacing(0);
    recent->addLayout(m_recentRows);
    left->addWidget(m_recent);

    // A fixed width matches the width passed to each step's labels. The vertical Maximum policy
    // keeps the panel no taller than its contents.
    auto *workflow = new StudioPanel;
    workflow->setObjectName(QStringLiteral("workflowPanel"));
    workflow->setFixedWidth(workflowWidth);
    workflow->addWidget(heading(QStringLiteral("YOUR WORKFLOW"), QStringLiteral("workflowHeading")));
    workflow->addWidget(workflowStep(QStringLiteral("square.grid.2x2"), QStringLiteral("Media"),
                                     QStringLiteral("Import and organise your footage.")));
    workflow->addWidget(workflowStep(QStringLiteral("slider.horizontal.3"), QStringLiteral("Prepare"),
                                     QStringLiteral("Choose corrections when you need them.")));
    workflow->addWidget(workflowStep(QStringLiteral("film.stack"), QStringLiteral("Edit and export"),
                                     QStringLiteral("Shape the sequence, then render your film.")));
    workflow->addWidget(workflowStep(QStringLiteral("play.rectangle"), QStringLiteral("Publish"),
                                     QStringLiteral("Review details before uploading.")));
    workflow->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Maximum);

    auto *columns = new QWidget;
    columns->setObjectName(QStringLiteral("welcomeColumns"));
    // The maximum width, together with the horizontal centring below, keeps both columns in the
    // middle of a wide window rather than spread across it.
    columns->setMaximumWidth(maximumWidth);
    auto *row = new QHBoxLayout(columns);
    row->setContentsMargins(StudioStyle::insets(StudioStyle::spacious));
    row->setSpacing(StudioStyle::spacious);
    // The intro takes any spare width; the workflow panel keeps its fixed width.
    row->addWidget(intro, 1, Qt::AlignVCenter);
    row->addWidget(workflow, 0, Qt::AlignVCenter);

    // A long recent list on a small window scrolls instead of being cut off.
    auto *page = new QWidget;
    auto *centred = new QHBoxLayout(page);
    centred->setContentsMargins(0, 0, 0, 0);
    centred->addWidget(columns, 0, Qt::AlignHCenter);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("welcomeScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Auto-fill is off on both the viewport and the page, so the screen's own background shows
    // through the scroll area.
    scroll->viewport()->setAutoFillBackground(false);
    page->setAutoFillBackground(false);
    scroll->setWidget(page);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    m_refresh->follow(model, &StudioModel::recentProjectsChanged);
    // Running at once builds the recent rows before the screen is first shown.
    m_refresh->runNow();
}

QList<RecentProjectRow *> WelcomeScreen::recentRows() const
{
    QList<RecentProjectRow *> rows;
    for (int index = 0; index < m_recentRows->count(); ++index) {
        // itemAt gives a layout item; only items holding a RecentProjectRow are returned, in
        // layout order.
        if (auto *row = qobject_cast<RecentProjectRow *>(m_recentRows->itemAt(index)->widget()))
            rows.append(row);
    }
    return rows;
}

void WelcomeScreen::refresh()
{
    m_refresh->runNow();
}

void WelcomeScreen::update()
{
    if (!m_model)
        return;
    const QList<RecentProject> &entries = m_model->recentProjects();
    m_recent->setVisible(!entries.isEmpty());
    const QList<RecentProjectRow *> rows = recentRows();
    QList<RecentProject> shown;
    for (const RecentProjectRow *row : rows)
        shown.append(row->entry());
    // Same entries in the same order leave the existing rows alone, keeping their hover and focus.
    // A reorder alone is enough to rebuild every row.
    if (shown == entries)
        return;
    for (RecentProjectRow *row : rows) {
        // Removing the row from the layout first stops recentRows from listing it again.
        // deleteLater frees it on a later turn of the event loop, not at once.
        m_recentRows->removeWidget(row);
        row->deleteLater();
    }
    for (const RecentProject &entry : entries) {
        auto *row = new RecentProjectRow(entry);
        // The entry is captured by value, so a click opens the project the row was built for.
        connect(row, &QAbstractButton::clicked, this, [this, entry] {
            if (m_model)
                m_model->openRecent(entry);
        });
        connect(row, &RecentProjectRow::revealRequested, this, [this](const QString &path) {
            // The desktop service is optional; without it, Reveal does nothing.
            if (m_desktop)
                m_desktop->revealFile(path);
        });
        // Rows are appended in the model's order, which is the order the next comparison in update
        // expects.
        m_recentRows->addWidget(row);
    }
}

} // namespace kinoloom
