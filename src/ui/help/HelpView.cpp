/*
 * Builds the help window: a sidebar with a search field, a list of topic titles and a count
 * footer, beside a scrolling page that shows one topic. Typing runs `refresh`. Picking a row
 * stores its title in `m_selection` and then runs `refresh`. `refresh` re-filters every topic
 * through `HelpSearch`, lets `HelpSearch::current` choose the shown topic, and brings the list,
 * footer and title in line with that choice. The page itself is rebuilt only when the shown topic
 * changes. `m_selection` survives queries that hide it, so the user's pick returns once the search
 * is widened or cleared.
 */
#include "ui/help/HelpView.h"
#include "ui/components/Divider.h"
#include "ui/components/EmptyWorkspace.h"
#include "ui/components/SymbolView.h"
#include "ui/help/HelpSearch.h"
#include "ui/style/StudioStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace kinoloom {

namespace {

// The sidebar starts at its ideal width of 230 within the 900-pixel first size, which leaves 670
// for the page. The two minimums, 210 + 400 plus the 1-pixel handle, fit within the 720-pixel
// window minimum.
const int sidebarMinimum = 210;
const int sidebarIdeal = 230;
const int sidebarMaximum = 270;
const int detailMinimum = 400;
const int textWidth = 640;
const int windowMinimumWidth = 720;
const int windowMinimumHeight = 500;

// Rows of the topic list with a little air above and below the title.
class TopicRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Keeps the style's width and adds `StudioStyle::small` above and below the text, so each row
    // grows by twice that amount.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QSize size = QStyledItemDelegate::sizeHint(option, index);
        return {size.width(), size.height() + 2 * StudioStyle::small};
    }
};

// The text can be selected with the mouse so that users can copy help text. Wrapping lets long
// headings follow the page width.
QLabel *textLabel(const QString &text, const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(font);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// A section body in body type with four pixels more between its lines.
QLabel *bodyLabel(const QString &text, QWidget *parent)
{
    // The text is escaped before newlines become `<br>`, so characters such as `<` and `&` in a
    // body show literally while the inserted breaks still act as markup. "Ctrl+N: new
    // project\nCtrl+O: open project" therefore shows as two lines.
    const QString html = QStringLiteral("<p style=\"margin:0; line-height:4px; -qt-line-height-type:line-distance\">")
        + text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")) + QStringLiteral("</p>");
    auto *label = textLabel(html, StudioStyle::body(), parent);
    label->setTextFormat(Qt::RichText);
    return label;
}

// The sidebar's edge: a hairline in the rule colour that can be dragged.
class RuleSplitter : public QSplitter
{
public:
    using QSplitter::QSplitter;

protected:
    // Each handle fills its whole rectangle with the rule colour. With the width of 1 set on the
    // splitter below, this draws a one-pixel line that still works as a drag handle.
    QSplitterHandle *createHandle() override
    {
        class Handle : public QSplitterHandle
        {
        public:
            using QSplitterHandle::QSplitterHandle;

        protected:
            void paintEvent(QPaintEvent *) override
            {
                QPainter painter(this);
                painter.fillRect(rect(), StudioStyle::rule(palette()));
            }
        };
        return new Handle(orientation(), this);
    }
};

} // namespace

// `m_selection` starts at the first topic's title, which needs `HelpTopic::all()` to be non-empty.
// The child widgets are created without parents and are taken over by the layouts and the splitter
// below.
HelpView::HelpView(QWidget *parent)
    : QWidget(parent)
    , m_selection(HelpTopic::all().first().id)
    , m_search(new QLineEdit)
    , m_list(new QListWidget)
    , m_footer(new QLabel)
    , m_detail(new QScrollArea)
{
    setMinimumSize(windowMinimumWidth, windowMinimumHeight);
    resize(900, 700);

    auto *sidebar = new QWidget;
    sidebar->setMinimumWidth(sidebarMinimum);
    sidebar->setMaximumWidth(sidebarMaximum);
    auto *column = new QVBoxLayout(sidebar);
    column->setContentsMargins(StudioStyle::insets(StudioStyle::padding));
    column->setSpacing(StudioStyle::regular);
    auto *heading = new QLabel(QStringLiteral("Search help"));
    heading->setFont(StudioStyle::section());
    column->addWidget(heading);
    m_search->setPlaceholderText(QStringLiteral("Try quality, hooks, or upload"));
    m_search->setAccessibleName(QStringLiteral("Search help"));
    column->addWidget(m_search);
    // The delegate is parented to the list, so it is deleted together with the list.
    m_list->setItemDelegate(new TopicRowDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    // Both the list and its viewport take the window colour, so the sidebar reads as one surface
    // without a framed box.
    m_list->setBackgroundRole(QPalette::Window);
    m_list->viewport()->setBackgroundRole(QPalette::Window);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setFont(StudioStyle::body());
    column->addWidget(m_list, 1);
    m_footer->setFont(StudioStyle::caption());
    m_footer->setForegroundRole(StudioStyle::secondaryTextRole);
    column->addWidget(m_footer);

    m_detail->setWidgetResizable(true);
    m_detail->setFrameShape(QFrame::NoFrame);
    m_detail->setBackgroundRole(QPalette::Window);
    m_detail->setMinimumWidth(detailMinimum);
    m_detail->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto *split = new RuleSplitter(Qt::Horizontal, this);
    split->setHandleWidth(1);
    split->addWidget(sidebar);
    split->addWidget(m_detail);
    // Neither pane can be dragged shut, so the search and the page always stay reachable.
    split->setCollapsible(0, false);
    split->setCollapsible(1, false);
    // Only the page takes width gained by resizing the window, so the sidebar keeps the width the
    // user dragged it to.
    split->setStretchFactor(1, 1);
    split->setSizes({sidebarIdeal, 900 - sidebarIdeal});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split);

    // Every keystroke runs a full refresh. A change of query never touches `m_selection`.
    connect(m_search, &QLineEdit::textChanged, this, &HelpView::refresh);
    // A null item means the list lost its current row. It is ignored so that the stored selection
    // is kept.
    connect(m_list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *item) {
        if (!item)
            return;
        // Row text is the topic's title, and that title is the id `HelpSearch::current` looks up.
        m_selection = item->text();
        refresh();
    });
    // The first refresh fills the list, footer and title and builds the first page, which is the
    // first topic, since the query starts empty.
    refresh();
}

QString HelpView::query() const
{
    return m_search->text();
}

void HelpView::setQuery(const QString &query)
{
    m_search->setText(query);
}

// Only titles now listed can be found. A topic hidden by the query leaves both the selection and
// the page unchanged. A successful match emits `currentItemChanged`, which stores the title and
// refreshes through the connection above.
void HelpView::select(const QString &topicId)
{
    const QList<QListWidgetItem *> rows = m_list->findItems(topicId, Qt::MatchExactly);
    if (!rows.isEmpty())
        m_list->setCurrentItem(rows.first());
}

// Derived on each call from the last filtered results and the stored pick, so it is current only
// as of the latest `refresh`.
std::optional<HelpTopic> HelpView::current() const
{
    return HelpSearch::current(m_results, m_selection);
}

QString HelpView::footerText() const
{
    return m_footer->text();
}

void HelpView::refresh()
{
    m_results = HelpSearch::matching(HelpTopic::all(), m_search->text());
    const std::optional<HelpTopic> shown = current();
    {
        // Showing the current topic in the list is not the user picking it. The rows are
        // replaced only when the results change: a pick arrives from inside the list, which
        // must not lose the row it is handling.
        const QSignalBlocker blocker(m_list);
        QStringList ids;
        for (const HelpTopic &topic : m_results)
            ids.append(topic.id);
        QStringList listed;
        for (int row = 0; row < m_list->count(); ++row)
            listed.append(m_list->item(row)->text());
        // Keeping the rows when the titles match means a pick made in the list does not clear the
        // item that raised the signal.
        if (ids != listed) {
            m_list->clear();
            m_list->addItems(ids);
        }
        // The shown topic always comes from `ids`, so its index is found. When nothing matches, -1
        // leaves no row current.
        m_list->setCurrentRow(shown ? int(ids.indexOf(shown->id)) : -1);
    }
    m_footer->setText(HelpSearch::footer(m_results.size()));
    setWindowTitle(HelpSearch::windowTitle(shown));

    const std::optional<QString> id = shown ? std::optional(shown->id) : std::nullopt;
    // Skipping the rebuild keeps the scroll position while further typing leaves the same topic
    // shown. `m_detailBuilt` makes the first call build a page whatever `m_shown` holds.
    if (m_detailBuilt && id == m_shown)
        return;
    // A new page starts scrolled to the top.
    m_detail->setWidget(shown ? topicPage(*shown) : noMatchPage());
    m_shown = id;
    m_detailBuilt = true;
}

QWidget *HelpView::topicPage(const HelpTopic &topic)
{
    auto *page = new QWidget;
    page->setBackgroundRole(QPalette::Window);
    auto *outer = new QHBoxLayout(page);
    outer->setContentsMargins(StudioStyle::insets(StudioStyle::spacious));
    auto *text = new QWidget(page);
    text->setMaximumWidth(textWidth);
    // The text column takes width up to 640 pixels, and the stretch after it takes the rest. On
    // wide windows the text stays at a readable width on the left.
    outer->addWidget(text, 1, Qt::AlignTop);
    outer->addStretch(0);
    auto *column = new QVBoxLayout(text);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(StudioStyle::spacious);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(StudioStyle::compact);
    // The symbol is sized to the title font's pixel size so that it lines up with the title text.
    titleRow->addWidget(new SymbolView(topic.symbol, StudioStyle::title().pixelSize(), SymbolWeight::medium, text));
    titleRow->addWidget(textLabel(topic.id, StudioStyle::title(), text), 1);
    column->addLayout(titleRow);
    auto *summary = textLabel(topic.summary, StudioStyle::section(), text);
    summary->setForegroundRole(StudioStyle::secondaryTextRole);
    column->addWidget(summary);
    column->addWidget(new Divider(text));

    for (const HelpTopic::Section &section : topic.sections) {
        auto *block = new QVBoxLayout;
        block->setSpacing(StudioStyle::compact);
        block->addWidget(textLabel(section.heading, StudioStyle::section(), text));
        block->addWidget(bodyLabel(section.body, text));
        column->addLayout(block);
    }
    column->addWidget(new Divider(text));

    auto *settingsRow = new QHBoxLayout;
    settingsRow->setSpacing(StudioStyle::small + 2);
    auto *gear = new SymbolView(QStringLiteral("gearshape"), StudioStyle::body().pixelSize(), SymbolWeight::regular,
                                text);
    gear->setColourRole(QPalette::Link);
    settingsRow->addWidget(gear);
    auto *settings = new QLabel(QStringLiteral("<a href=\"settings\">Open Settings…</a>"), text);
    settings->setFont(StudioStyle::body());
    settings->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    settings->setAccessibleName(QStringLiteral("Open Settings…"));
    // Activating the link only emits `openSettingsRequested`. Opening the settings is left to
    // whoever connects to that signal.
    connect(settings, &QLabel::linkActivated, this, &HelpView::openSettingsRequested);
    settingsRow->addWidget(settings);
    settingsRow->addStretch(1);
    column->addLayout(settingsRow);
    // The final stretch pushes the sections to the top when the page is shorter than the scroll
    // area.
    column->addStretch(1);
    return page;
}

// The equal stretches above and below centre the empty-state message and its button vertically.
QWidget *HelpView::noMatchPage()
{
    auto *page = new QWidget;
    page->setBackgroundRole(QPalette::Window);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(StudioStyle::insets(StudioStyle::spacious));
    column->setSpacing(StudioStyle::padding);
    column->addStretch(1);
    auto *empty = new EmptyWorkspace(QStringLiteral("magnifyingglass"), QStringLiteral("No matching topics"),
                                     QStringLiteral("Try a shorter search, such as export, audio, or account."), page);
    // A maximum vertical policy stops the message from swallowing the spare height, which the two
    // stretches share instead.
    empty->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    column->addWidget(empty);
    auto *clear = new QPushButton(QStringLiteral("Clear search"), page);
    // Clearing the field emits `textChanged`, so `refresh` runs with a blank query. All topics
    // return, along with the topic the user last picked.
    connect(clear, &QPushButton::clicked, m_search, &QLineEdit::clear);
    column->addWidget(clear, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

} // namespace kinoloom
