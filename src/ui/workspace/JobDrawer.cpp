/*
 * Shows the current job of a StudioModel: a status symbol and stage line, buttons to cancel,
 * resume, start again or show details, a progress row, and the processing log. The constructor
 * builds the widgets and hands update to a CoalescedRefresh that follows the model's job and
 * log-visibility signals. update reads the whole model state and sets every widget from it. A
 * one-second timer keeps the elapsed time current while a started job is busy. showLog, guided by
 * m_followsEnd and m_writingLog, decides where the log view stays as text arrives.
 */
#include "ui/workspace/JobDrawer.h"

#include "model/OneLine.h"
#include "session/StudioModel.h"
#include "ui/components/ClampedLabel.h"
#include "ui/components/CoalescedRefresh.h"
#include "ui/components/ObjectName.h"
#include "ui/components/PlainToolTip.h"
#include "ui/components/SymbolView.h"
#include "ui/style/StudioStyle.h"
#include "ui/style/Symbol.h"
#include "ui/workspace/JobProgressText.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace kinoloom {

namespace {

// Minimum width of the percentage label, so the bar beside it keeps its width as the figure gains
// digits.
constexpr int percentWidth = 36;
constexpr int logFontSize = 11;
// Bar resolution: a fraction of 0.4567 shows as 457 of 1000, finer than the whole percent beside
// it.
constexpr int barSteps = 1000;

// Fixed status colours, the same in light and dark.
const QColor orange(0xff, 0x95, 0x00);
const QColor red(0xff, 0x3b, 0x30);
const QColor green(0x34, 0xc7, 0x59);

QLabel *captionLabel(const QString &name)
{
    auto *label = new QLabel;
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setFont(StudioStyle::caption());
    return label;
}

} // namespace

JobDrawer::JobDrawer(StudioModel *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_status(new SymbolView(QStringLiteral("circle"), StudioStyle::body().pixelSize()))
    , m_stage(new ClampedLabel)
    , m_progressRow(new QWidget)
    , m_bar(new QProgressBar)
    , m_percent(captionLabel(QStringLiteral("progressPercent")))
    , m_steps(captionLabel(QStringLiteral("progressSteps")))
    , m_elapsed(new QWidget)
    , m_elapsedText(captionLabel(QStringLiteral("elapsedTime")))
    , m_log(new QPlainTextEdit)
    , m_clock(new QTimer(this))
    , m_refresh(new CoalescedRefresh([this] { update(); }, this))
{
    setObjectName(QStringLiteral("jobDrawer"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    auto *column = new QVBoxLayout(this);
    column->setSpacing(StudioStyle::compact);
    column->setAlignment(Qt::AlignTop);

    auto *header = new QHBoxLayout;
    header->setSpacing(StudioStyle::regular);
    m_status->setObjectName(QStringLiteral("jobStatus"));
    header->addWidget(m_status);
    m_stage->setObjectName(QStringLiteral("jobStage"));
    m_stage->setFont(StudioStyle::body());
    m_stage->setMaxLines(1);
    header->addWidget(m_stage, 1);
    // Titles double as keys: button finds buttons by their text, so the strings used in update
    // must match these exactly.
    header->addWidget(addButton(QStringLiteral("Cancel"), {}));
    header->addWidget(addButton(QStringLiteral("Resume"),
                                QStringLiteral("Continue from the failed stage using valid "
                                               "cached work")));
    header->addWidget(
        addButton(QStringLiteral("Start Again"), QStringLiteral("Clear generated cache and start from the beginning")));
    header->addWidget(addButton(QStringLiteral("Details"), QStringLiteral("Show processing details")));
    connect(button(QStringLiteral("Cancel")), &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->cancel();
    });
    connect(button(QStringLiteral("Resume")), &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->retry();
    });
    connect(button(QStringLiteral("Start Again")), &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->restart();
    });
    // Details only flips the model's flag; the drawer follows through showLogChanged and update.
    connect(button(QStringLiteral("Details")), &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->setShowLog(!m_model->showLog());
    });
    column->addLayout(header);

    m_progressRow->setObjectName(QStringLiteral("progressRow"));
    auto *progress = new QHBoxLayout(m_progressRow);
    progress->setContentsMargins(0, 0, 0, 0);
    progress->setSpacing(StudioStyle::compact);
    m_bar->setObjectName(QStringLiteral("progressBar"));
    m_bar->setTextVisible(false);
    progress->addWidget(m_bar, 1);
    m_percent->setMinimumWidth(percentWidth);
    m_percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    progress->addWidget(m_percent);
    m_steps->setForegroundRole(StudioStyle::secondaryTextRole);
    progress->addWidget(m_steps);
    m_elapsed->setObjectName(QStringLiteral("elapsed"));
    m_elapsed->setToolTip(QStringLiteral("Total elapsed time"));
    auto *elapsed = new QHBoxLayout(m_elapsed);
    elapsed->setContentsMargins(0, 0, 0, 0);
    elapsed->setSpacing(StudioStyle::small);
    auto *clock = new SymbolView(QStringLiteral("clock"), StudioStyle::caption().pixelSize());
    clock->setColourRole(StudioStyle::secondaryTextRole);
    elapsed->addWidget(clock);
    m_elapsedText->setForegroundRole(StudioStyle::secondaryTextRole);
    elapsed->addWidget(m_elapsedText);
    progress->addWidget(m_elapsed);
    column->addWidget(m_progressRow);

    m_log->setObjectName(QStringLiteral("jobLog"));
    m_log->setReadOnly(true);
    m_log->setPlaceholderText(QStringLiteral("No processing messages yet."));
    m_log->setFixedHeight(logHeight);
    m_log->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // An ever-present scroll bar keeps the text width, and so its wrapping, from changing when the
    // log outgrows its height.
    m_log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(logFontSize);
    m_log->setFont(mono);
    column->addWidget(m_log);
    // While the log stands at its last line it stays there as lines arrive and as it is laid
    // out; a user who scrolled up reads on where they are.
    QScrollBar *bar = m_log->verticalScrollBar();
    // When the range grows, a view that follows the end is moved to the new last line.
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar] {
        if (m_followsEnd)
            bar->setValue(bar->maximum());
    });
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
        // Only the user's scrolling decides whether the view follows; changes made inside showLog
        // are ignored here.
        if (!m_writingLog)
            m_followsEnd = value >= bar->maximum();
    });

    m_clock->setInterval(1000);
    connect(m_clock, &QTimer::timeout, this, &JobDrawer::updateElapsed);

    // Model changes reach update through m_refresh. runNow fills the drawer at once instead of
    // waiting for the first signal.
    m_refresh->follow(model, &StudioModel::jobChanged, &StudioModel::showLogChanged);
    m_refresh->runNow();
}

QPushButton *JobDrawer::addButton(const QString &title, const QString &help)
{
    auto *added = new QPushButton(title);
    added->setObjectName(objectNameFor(title, QStringLiteral("Button")));
    added->setToolTip(help);
    m_buttons.append(added);
    return added;
}

QPushButton *JobDrawer::button(const QString &title) const
{
    for (QPushButton *candidate : m_buttons) {
        if (candidate->text() == title)
            return candidate;
    }
    // An unknown title gives null.
    return nullptr;
}

void JobDrawer::refresh()
{
    m_refresh->runNow();
}

void JobDrawer::update()
{
    // Without a model, the widgets keep what they already show.
    if (!m_model)
        return;
    const StudioModel &model = *m_model;
    const JobProgress &job = model.job();
    const bool busy = model.busy();
    const bool retry = model.canRetry();
    const bool restart = model.canRestart();
    const bool log = model.showLog();

    m_status->setSymbol(statusSymbol(job.phase));
    switch (job.phase) {
    case JobPhase::cancelling:
    case JobPhase::cancelled: m_status->setColour(orange); break;
    case JobPhase::failed: m_status->setColour(red); break;
    case JobPhase::completed: m_status->setColour(green); break;
    // Other phases take the secondary text role, which is resolved from the palette at paint time.
    default: m_status->setColourRole(StudioStyle::secondaryTextRole); break;
    }
    // A stage names files, whose names may hold line breaks.
    m_stage->setText(oneLine(job.stage));
    m_stage->setToolTip(plainToolTip(oneLine(job.stage)));

    button(QStringLiteral("Cancel"))->setVisible(busy);
    // Cancel stays visible while cancelling but is disabled, so a second cancel cannot be sent.
    button(QStringLiteral("Cancel"))->setEnabled(job.phase != JobPhase::cancelling);
    button(QStringLiteral("Resume"))->setVisible(retry);
    button(QStringLiteral("Start Again"))->setVisible(restart);
    button(QStringLiteral("Details"))
        ->setIcon(symbolIcon(log ? QStringLiteral("chevron.down") : QStringLiteral("chevron.up")));

    m_progressRow->setVisible(busy);
    const std::optional<double> fraction = shownFraction(job);
    if (fraction) {
        m_bar->setRange(0, barSteps);
        m_bar->setValue(int(std::lround(*fraction * barSteps)));
        m_percent->setText(QStringLiteral("%1%").arg(percentage(*fraction)));
    } else {
        // A range of nothing is Qt's moving bar.
        m_bar->setRange(0, 0);
    }
    m_percent->setVisible(fraction.has_value());
    m_steps->setText(stepsText(job));
    m_steps->setVisible(!job.steps.isEmpty());
    m_elapsed->setVisible(job.started.has_value());
    m_progressRow->setAccessibleName(progressAccessibleName(job));
    if (busy && job.started) {
        // The text is set now, not after the first tick. The timer starts only when stopped, so
        // each refresh does not push the next tick back.
        updateElapsed();
        if (!m_clock->isActive())
            m_clock->start();
    } else {
        m_clock->stop();
    }

    // Read before setVisible: the log is opening only if it was hidden within the drawer and is
    // now wanted.
    const bool opening = log && !m_log->isVisibleTo(this);
    m_log->setVisible(log);
    // Text is written even while the log is hidden, so it is current when opened.
    showLog(job.log);
    // The log opens at its last line, where the latest work and any failure are.
    if (opening) {
        m_followsEnd = true;
        m_log->verticalScrollBar()->setValue(m_log->verticalScrollBar()->maximum());
    }

    // The drawer counts as open when anything beyond the header has to show or act. It then takes
    // 16 px of top and bottom padding instead of 8, and the taller minimum height.
    m_open = log || busy || retry || restart;
    const int padding = m_open ? StudioStyle::padding : StudioStyle::compact;
    layout()->setContentsMargins(StudioStyle::padding, padding, StudioStyle::padding, padding);
    setMinimumHeight(m_open ? openHeight : closedHeight);
}

void JobDrawer::updateElapsed()
{
    if (!m_model || !m_model->job().started)
        return;
    // Whole seconds from the start to now, both in UTC.
    m_elapsedText->setText(elapsedText(m_model->job().started->secsTo(QDateTime::currentDateTimeUtc())));
}

void JobDrawer::showLog(const QString &text)
{
    // Unchanged text costs nothing, so refreshes caused by other changes leave the log alone.
    if (text == m_logText)
        return;
    // m_logText takes the new text, while shown keeps what the widget currently holds.
    const QString shown = std::exchange(m_logText, text);
    // The user reads where they scrolled to while lines arrive; new lines are added at the end
    // without moving the view, and only a log that lost its start is set again.
    QScrollBar *bar = m_log->verticalScrollBar();
    const int position = bar->value();
    m_writingLog = true;
    // When the text only grows, the new part is appended: "a\n" becoming "a\nb\n" inserts just
    // "b\n" at the end. Anything else, including the first text, replaces the whole document.
    if (!shown.isEmpty() && text.startsWith(shown)) {
        QTextCursor end(m_log->document());
        end.movePosition(QTextCursor::End);
        end.insertText(text.mid(shown.size()));
    } else {
        m_log->setPlainText(text);
    }
    // Returns to the saved place, or to the new end when following. m_writingLog stays set until
    // this is done, so the valueChanged handler does not clear following.
    bar->setValue(m_followsEnd ? bar->maximum() : position);
    m_writingLog = false;
}

} // namespace kinoloom
