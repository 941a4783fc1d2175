/*
 * Checks the job drawer widget and the free helpers it reads: shownFraction, percentage,
 * elapsedText and stepsText. The pure-function rows feed bare JobProgress values and compare
 * numbers and texts. The widget tests build a Drawer, which owns a test home, a session model and
 * a shown JobDrawer. They push a JobProgress into the model and call settle() before reading the
 * drawer's labels, buttons, icon and log. DrawerModel adds a job that always throws, so the failed
 * state and its Resume and Start Again callbacks can be driven end to end.
 */
#include "fixture/StudioFixture.h"
#include "model/StudioError.h"
#include "ui/components/ClampedLabel.h"
#include "ui/components/SymbolView.h"
#include "ui/style/StudioStyle.h"
#include "ui/workspace/JobDrawer.h"
#include "ui/workspace/JobProgressText.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>

#include <cmath>
#include <limits>

using namespace kinoloom;

// Lets QTest::addColumn and QFETCH hold the enum in data rows; without it the data-driven phase
// tests do not compile.
Q_DECLARE_METATYPE(JobPhase)

namespace {

// Fractions that are not finite; the rows expect them to count as indeterminate, or as 0 where a
// whole percentage is asked for.
const double notANumber = std::numeric_limits<double>::quiet_NaN();
const double infinity = std::numeric_limits<double>::infinity();

// A session whose jobs the test starts itself, with Resume and Start Again actions it counts.
class DrawerModel : public StudioModel
{
public:
    using StudioModel::StudioModel;

    // Starts a job whose body throws a StudioError at once, so the session sees it fail; with
    // withActions the two callbacks count how often Resume and Start Again are invoked.
    void startFailing(bool withActions)
    {
        // Stays an empty std::function when withActions is false, so the session is handed nothing
        // to call back.
        std::function<void()> retry;
        std::function<void()> restart;
        if (withActions) {
            retry = [this] { ++retried; };
            restart = [this] { ++restarted; };
        }
        // The co_return after the throw is what makes the lambda a coroutine, so the exception
        // surfaces through the returned task and not synchronously from the call.
        start(QStringLiteral("Render main film"), retry, restart, false, {}, [](Job) -> QCoro::Task<> {
            throw StudioError(QStringLiteral("The clip is missing."));
            co_return;
        });
    }

    // Bumped only by the callbacks built in startFailing; the tests read them right after each
    // click.
    int retried = 0;
    int restarted = 0;
};

// Members are built in declaration order: the home first, then the model from its environment,
// then the view over the model. Reordering them would build the model from a home not yet
// constructed.
struct Drawer
{
    test::StudioHome home;
    DrawerModel model{home.environment()};
    JobDrawer view{&model};

    // The widget is shown and given a size so that isVisible() checks on its children mean
    // something; settle() lets the first layout run before any test reads it.
    Drawer()
    {
        view.resize(800, 300);
        view.show();
        test::StudioFixture::settle();
    }

    // Builds a job with only a phase, a stage text and the two fractions. The stage is
    // "Cancelling…" in the cancelling phase and "Rendering" otherwise, and the tests compare the
    // jobStage label with it.
    void setJob(JobPhase phase, std::optional<double> overall = std::nullopt,
                std::optional<double> fraction = std::nullopt)
    {
        JobProgress job;
        job.phase = phase;
        job.stage = phase == JobPhase::cancelling ? QStringLiteral("Cancelling…") : QStringLiteral("Rendering");
        job.overallFraction = overall;
        job.fraction = fraction;
        // The model is changed first and events settled after, so the drawer has refreshed before
        // the caller reads it.
        model.setJob(job);
        test::StudioFixture::settle();
    }

    // The header's buttons a user sees; a disabled one in parentheses.
    QStringList buttons() const
    {
        // Walks a fixed order of Cancel, Resume, Start Again and Details, so expected lists must
        // follow that order. Hidden buttons are skipped and a visible disabled one reads as
        // "(Cancel)". Every title must name a button, because the pointer is used without a check.
        QStringList shown;
        for (const QString &title : {QStringLiteral("Cancel"), QStringLiteral("Resume"), QStringLiteral("Start Again"),
                                     QStringLiteral("Details")}) {
            const QPushButton *button = view.button(title);
            if (button->isVisible())
                shown.append(button->isEnabled() ? title : QStringLiteral("(%1)").arg(title));
        }
        return shown;
    }
    // Both helpers find the label by its object name "progressPercent".
    QString percent() const { return view.findChild<QLabel *>(QStringLiteral("progressPercent"))->text(); }
    bool percentShown() const { return view.findChild<QLabel *>(QStringLiteral("progressPercent"))->isVisible(); }
};

} // namespace

class tst_JobDrawer : public QObject
{
    Q_OBJECT

private slots:
    // When both fractions are set, the overall one wins (0.3 over 0.9). A NaN overall gives no
    // value even with a stage fraction of 0.5, so it is not replaced by the stage's. Out-of-range
    // values clamp: -0.2 gives 0.0 and 1.5 gives 1.0.
    void shownFractionPrefersTheOverallAndStaysInRange_data()
    {
        QTest::addColumn<std::optional<double>>("overall");
        QTest::addColumn<std::optional<double>>("fraction");
        QTest::addColumn<std::optional<double>>("shown");
        const std::optional<double> none;
        QTest::newRow("both: the overall") << std::optional(0.3) << std::optional(0.9) << std::optional(0.3);
        QTest::newRow("the stage's only") << none << std::optional(0.9) << std::optional(0.9);
        QTest::newRow("neither: indeterminate") << none << none << none;
        QTest::newRow("overall NaN: indeterminate") << std::optional<double>(notANumber) << std::optional(0.5) << none;
        QTest::newRow("stage infinite: indeterminate") << none << std::optional(infinity) << none;
        QTest::newRow("below zero") << std::optional(-0.2) << none << std::optional(0.0);
        QTest::newRow("above one") << none << std::optional(1.5) << std::optional(1.0);
    }
    // Calls shownFraction on a job with every other field left at its default, so only the two
    // fractions decide the result.
    void shownFractionPrefersTheOverallAndStaysInRange()
    {
        QFETCH(std::optional<double>, overall);
        QFETCH(std::optional<double>, fraction);
        QFETCH(std::optional<double>, shown);
        JobProgress job;
        job.overallFraction = overall;
        job.fraction = fraction;
        QCOMPARE(shownFraction(job), shown);
    }

    // The percentage is truncated, not rounded: 0.426 gives 42, and 0.999 gives 99 so 100 only
    // appears at 1.0. A plain integer cast of 0.57 × 100 would give 56 and of 0.29 × 100 would
    // give 28. Values above one cap at 100, and NaN gives 0.
    void percentageIsTruncated_data()
    {
        QTest::addColumn<double>("fraction");
        QTest::addColumn<int>("percent");
        QTest::newRow("0.426") << 0.426 << 42;
        QTest::newRow("0.999 is not done") << 0.999 << 99;
        QTest::newRow("1.0") << 1.0 << 100;
        QTest::newRow("0") << 0.0 << 0;
        // 0.57 × 100 and 0.29 × 100 fall just short of a whole number in binary.
        QTest::newRow("0.57") << 0.57 << 57;
        QTest::newRow("0.29") << 0.29 << 29;
        QTest::newRow("1.5 clamped") << 1.5 << 100;
        QTest::newRow("NaN") << notANumber << 0;
    }
    void percentageIsTruncated()
    {
        QFETCH(double, fraction);
        QFETCH(int, percent);
        QCOMPARE(percentage(fraction), percent);
    }

    // Shows m:ss below an hour and h:mm:ss from an hour on; 37925 s is 10 h, 32 min and 5 s,
    // giving "10:32:05". Negative input reads as "0:00".
    void elapsedTimeText_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("start") << qint64(0) << QStringLiteral("0:00");
        QTest::newRow("a minute") << qint64(65) << QStringLiteral("1:05");
        QTest::newRow("last before an hour") << qint64(3599) << QStringLiteral("59:59");
        QTest::newRow("an hour") << qint64(3600) << QStringLiteral("1:00:00");
        QTest::newRow("hours") << qint64(37925) << QStringLiteral("10:32:05");
        QTest::newRow("a clock set back") << qint64(-5) << QStringLiteral("0:00");
    }
    void elapsedTimeText()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(elapsedText(seconds), text);
    }

    // The accessible name is built from up to four parts: which fraction drives the bar, the
    // percentage or "in progress", the step when there are steps, and "total elapsed time" once
    // started. A NaN overall still names "Overall process progress" but reads "in progress".
    void progressRowReadsAloud_data()
    {
        QTest::addColumn<std::optional<double>>("overall");
        QTest::addColumn<std::optional<double>>("fraction");
        QTest::addColumn<int>("steps");
        QTest::addColumn<bool>("started");
        QTest::addColumn<QString>("name");
        const std::optional<double> none;
        QTest::newRow("everything") << std::optional(0.426) << std::optional(0.9) << 3 << true
                                    << QStringLiteral("Overall process progress, 42 percent, step 2 of 3, "
                                                      "total elapsed time");
        QTest::newRow("the stage's only")
            << none << std::optional(0.5) << 0 << false << QStringLiteral("Current stage progress, 50 percent");
        QTest::newRow("neither") << none << none << 0 << true
                                 << QStringLiteral("Current stage progress, in progress, total elapsed time");
        QTest::newRow("overall not a number") << std::optional<double>(notANumber) << none << 2 << false
                                              << QStringLiteral("Overall process progress, in progress, step 2 of 2");
    }
    void progressRowReadsAloud()
    {
        QFETCH(std::optional<double>, overall);
        QFETCH(std::optional<double>, fraction);
        QFETCH(int, steps);
        QFETCH(bool, started);
        QFETCH(QString, name);
        Drawer drawer;
        JobProgress job;
        job.phase = JobPhase::running;
        job.overallFraction = overall;
        job.fraction = fraction;
        // completedSteps is 1 in every row, so with N steps the step shown is "Step 2 of N"; with
        // two steps that is "Step 2 of 2".
        for (int step = 0; step < steps; ++step)
            job.steps.append(QStringLiteral("Step %1").arg(step + 1));
        job.completedSteps = 1;
        // Only a set start time shows the elapsed widget and adds "total elapsed time" to the
        // name.
        if (started)
            job.started = QDateTime::currentDateTimeUtc();
        drawer.model.setJob(job);
        test::StudioFixture::settle();

        QCOMPARE(drawer.view.progressRow()->accessibleName(), name);
        const QLabel *stepText = drawer.view.findChild<QLabel *>(QStringLiteral("progressSteps"));
        QCOMPARE(stepText->isVisible(), steps > 0);
        if (steps > 0)
            QCOMPARE(stepText->text(), QStringLiteral("Step 2 of %1").arg(steps));
        QCOMPARE(drawer.view.findChild<QWidget *>(QStringLiteral("elapsed"))->isVisible(), started);
        // The expected percent and bar mode come from the same helpers rather than fixed values. A
        // QProgressBar whose maximum is 0 shows Qt's busy, indeterminate indicator.
        const std::optional<double> shown = shownFraction(job);
        QCOMPARE(drawer.percentShown(), shown.has_value());
        QCOMPARE(drawer.view.progressBar()->maximum() == 0, !shown.has_value());
        if (shown)
            QCOMPARE(drawer.percent(), QStringLiteral("%1%").arg(percentage(*shown)));
    }

    // The step count and the stage text tell one story: while the clips are prepared ("Preparing
    // 1 of 7 · beach.mov") the job is at its first step, not at none.
    void stepsTellTheStepUnderWay_data()
    {
        // A job that is queued, running or cancelling with a step left shows the step under way:
        // completed + 1 of n, so 1 done of 3 gives "Step 2 of 3". Once all steps are done, or in
        // the failed and completed phases, it shows "completed/n steps": 3 of 3 gives "3/3 steps".
        // No steps gives an empty string.
        QTest::addColumn<JobPhase>("phase");
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("completed");
        QTest::addColumn<QString>("text");
        QTest::newRow("preparing, the only step") << JobPhase::running << 1 << 0 << QStringLiteral("Step 1 of 1");
        QTest::newRow("the film after the clips") << JobPhase::running << 3 << 1 << QStringLiteral("Step 2 of 3");
        QTest::newRow("queued") << JobPhase::queued << 2 << 0 << QStringLiteral("Step 1 of 2");
        QTest::newRow("cancelling in the Short") << JobPhase::cancelling << 3 << 2 << QStringLiteral("Step 3 of 3");
        QTest::newRow("every step done, ending") << JobPhase::running << 3 << 3 << QStringLiteral("3/3 steps");
        QTest::newRow("interrupted after the clips") << JobPhase::failed << 3 << 1 << QStringLiteral("1/3 steps");
        QTest::newRow("completed") << JobPhase::completed << 2 << 2 << QStringLiteral("2/2 steps");
        QTest::newRow("no steps") << JobPhase::running << 0 << 0 << QString();
    }
    void stepsTellTheStepUnderWay()
    {
        QFETCH(JobPhase, phase);
        QFETCH(int, steps);
        QFETCH(int, completed);
        QFETCH(QString, text);
        JobProgress job;
        job.phase = phase;
        for (int step = 0; step < steps; ++step)
            job.steps.append(QStringLiteral("Step %1").arg(step + 1));
        job.completedSteps = completed;
        QCOMPARE(stepsText(job), text);
    }

    // Started 3725 s ago, which is 1 h, 2 min and 5 s. Checking only the prefix "1:02:0" leaves
    // room for a few seconds to pass before the read, up to 1:02:09.
    void elapsedTimeCountsFromTheStart()
    {
        Drawer drawer;
        JobProgress job;
        job.phase = JobPhase::running;
        job.started = QDateTime::currentDateTimeUtc().addSecs(-3725);
        drawer.model.setJob(job);
        test::StudioFixture::settle();
        const QLabel *elapsed = drawer.view.findChild<QLabel *>(QStringLiteral("elapsedTime"));
        QVERIFY2(elapsed->text().startsWith(QStringLiteral("1:02:0")), qPrintable(elapsed->text()));
        QCOMPARE(drawer.view.findChild<QWidget *>(QStringLiteral("elapsed"))->toolTip(),
                 QStringLiteral("Total elapsed time"));
        // The drawer's own timer moves it on, with no change in the session.
        const QString first = elapsed->text();
        QTRY_VERIFY_WITH_TIMEOUT(elapsed->text() != first, 3000);
    }

    // Each phase fixes a symbol, a colour, the visible buttons, whether the progress row shows and
    // whether the drawer is open. Idle and finished jobs without callbacks show only Details and
    // stay closed. While cancelling, Cancel stays visible but disabled.
    void situations_data()
    {
        QTest::addColumn<JobPhase>("phase");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QColor>("colour"); // invalid: the secondary text colour
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<bool>("progress");
        QTest::addColumn<bool>("open");

        // A default-constructed QColor is invalid, which the test uses to mean the palette's
        // secondary text colour.
        const QColor secondary;
        const QStringList details{QStringLiteral("Details")};
        QTest::newRow("idle") << JobPhase::idle << QStringLiteral("circle") << secondary << details << false << false;
        QTest::newRow("queued") << JobPhase::queued << QStringLiteral("hourglass") << secondary
                                << QStringList{QStringLiteral("Cancel"), QStringLiteral("Details")} << true << true;
        QTest::newRow("running") << JobPhase::running << QStringLiteral("gearshape.2") << secondary
                                 << QStringList{QStringLiteral("Cancel"), QStringLiteral("Details")} << true << true;
        QTest::newRow("cancelling") << JobPhase::cancelling << QStringLiteral("gearshape.2") << QColor(0xff, 0x95, 0x00)
                                    << QStringList{QStringLiteral("(Cancel)"), QStringLiteral("Details")} << true
                                    << true;
        QTest::newRow("failed, nothing to resume") << JobPhase::failed << QStringLiteral("exclamationmark.octagon")
                                                   << QColor(0xff, 0x3b, 0x30) << details << false << false;
        QTest::newRow("cancelled, nothing to resume") << JobPhase::cancelled << QStringLiteral("stop.circle")
                                                      << QColor(0xff, 0x95, 0x00) << details << false << false;
        QTest::newRow("completed") << JobPhase::completed << QStringLiteral("checkmark.circle")
                                   << QColor(0x34, 0xc7, 0x59) << details << false << false;
    }
    // Each phase is set with an overall fraction of 0.5. Being open switches the minimum height
    // between openHeight and closedHeight and the top margin between 16 and 8.
    void situations()
    {
        QFETCH(JobPhase, phase);
        QFETCH(QString, symbol);
        QFETCH(QColor, colour);
        QFETCH(QStringList, buttons);
        QFETCH(bool, progress);
        QFETCH(bool, open);

        Drawer drawer;
        drawer.setJob(phase, 0.5);
        QCOMPARE(drawer.view.statusIcon()->symbol(), symbol);
        QCOMPARE(drawer.view.statusIcon()->colour(),
                 colour.isValid() ? colour : StudioStyle::secondaryText(drawer.view.statusIcon()->palette()));
        QCOMPARE(drawer.view.findChild<ClampedLabel *>(QStringLiteral("jobStage"))->text(), drawer.model.job().stage);
        QCOMPARE(drawer.buttons(), buttons);
        QCOMPARE(drawer.view.progressRow()->isVisible(), progress);
        QVERIFY(!drawer.view.log()->isVisible());
        QCOMPARE(drawer.view.isOpen(), open);
        QCOMPARE(drawer.view.minimumHeight(), open ? JobDrawer::openHeight : JobDrawer::closedHeight);
        QCOMPARE(drawer.view.layout()->contentsMargins().top(), open ? 16 : 8);

        // The log opens every drawer.
        drawer.model.setShowLog(true);
        test::StudioFixture::settle();
        QVERIFY(drawer.view.log()->isVisible());
        QVERIFY(drawer.view.isOpen());
        QCOMPARE(drawer.view.minimumHeight(), JobDrawer::openHeight);
    }

    // The failing job is given callbacks, so once it has failed the drawer offers Resume and Start
    // Again, each with its tooltip, and stays open.
    void aFailedJobOffersResumeAndStartAgainUntilTheNextStarts()
    {
        Drawer drawer;
        drawer.model.startFailing(true);
        QTRY_COMPARE(drawer.model.job().phase, JobPhase::failed);
        drawer.model.setError(std::nullopt);
        test::StudioFixture::settle();
        QCOMPARE(drawer.buttons(),
                 (QStringList{QStringLiteral("Resume"), QStringLiteral("Start Again"), QStringLiteral("Details")}));
        QVERIFY(drawer.view.isOpen());
        QCOMPARE(drawer.view.minimumHeight(), JobDrawer::openHeight);
        QCOMPARE(drawer.view.statusIcon()->symbol(), QStringLiteral("exclamationmark.octagon"));
        QCOMPARE(drawer.view.button(QStringLiteral("Resume"))->toolTip(),
                 QStringLiteral("Continue from the failed stage using valid cached work"));
        QCOMPARE(drawer.view.button(QStringLiteral("Start Again"))->toolTip(),
                 QStringLiteral("Clear generated cache and start from the beginning"));

        // Each click runs the callback given to startFailing exactly once.
        QTest::mouseClick(drawer.view.button(QStringLiteral("Resume")), Qt::LeftButton);
        QCOMPARE(drawer.model.retried, 1);
        QTest::mouseClick(drawer.view.button(QStringLiteral("Start Again")), Qt::LeftButton);
        QCOMPARE(drawer.model.restarted, 1);

        // A new job takes them away; Cancel stops it while it waits.
        drawer.model.startFailing(true);
        // Read before the queued job gets its turn.
        drawer.view.refresh();
        // The job just started is still queued, so only Cancel and Details show. Cancelling it
        // leaves a cancelled job that again carries callbacks, so Resume and Start Again return.
        QCOMPARE(drawer.buttons(), (QStringList{QStringLiteral("Cancel"), QStringLiteral("Details")}));
        QTest::mouseClick(drawer.view.button(QStringLiteral("Cancel")), Qt::LeftButton);
        QTRY_COMPARE(drawer.model.job().phase, JobPhase::cancelled);
        test::StudioFixture::settle();
        QCOMPARE(drawer.view.statusIcon()->symbol(), QStringLiteral("stop.circle"));
        QCOMPARE(drawer.buttons(),
                 (QStringList{QStringLiteral("Resume"), QStringLiteral("Start Again"), QStringLiteral("Details")}));
    }

    // The drawer starts closed with the chevron up. The loop clicks the same button twice,
    // checking the open state (log shown, chevron down) and then the closed state again.
    void detailsFlipsTheChevronAndTheLog()
    {
        Drawer drawer;
        QPushButton *details = drawer.view.button(QStringLiteral("Details"));
        QCOMPARE(details->toolTip(), QStringLiteral("Show processing details"));
        QCOMPARE(details->icon().name(), QStringLiteral("chevron.up"));
        // Placeholders of the log: the empty log says so; nothing is in the text to copy.
        QCOMPARE(drawer.view.log()->placeholderText(), QStringLiteral("No processing messages yet."));
        QVERIFY(drawer.view.log()->toPlainText().isEmpty());
        for (const bool shown : {true, false}) {
            QTest::mouseClick(details, Qt::LeftButton);
            QCOMPARE(drawer.model.showLog(), shown);
            test::StudioFixture::settle();
            QCOMPARE(drawer.view.log()->isVisible(), shown);
            QCOMPARE(drawer.view.isOpen(), shown);
            QCOMPARE(details->icon().name(), shown ? QStringLiteral("chevron.down") : QStringLiteral("chevron.up"));
        }
    }

    // 300 lines make the log taller than its fixed logHeight. The log must be read-only but
    // selectable, at 11 px monospace, and it follows its end unless the user has scrolled away.
    void aLongLogOpensAtItsEndAndStaysWhereTheUserScrolled()
    {
        Drawer drawer;
        for (int line = 0; line < 300; ++line)
            drawer.model.appendLog(
                QStringLiteral("frame=%1 fps=25 q=28.0 size=1024kB time=00:00:%2").arg(line).arg(line % 60));
        test::StudioFixture::settle();
        // Details opened on a log that is there already.
        drawer.model.setShowLog(true);
        test::StudioFixture::settle();
        QPlainTextEdit *log = drawer.view.log();
        QCOMPARE(log->height(), JobDrawer::logHeight);
        QVERIFY(log->isReadOnly());
        QVERIFY(log->textInteractionFlags() & Qt::TextSelectableByMouse);
        QCOMPARE(log->font().pixelSize(), 11);
        // Monospaced as the user sees it: QFontInfo::fixedPitch() says no for Noto Sans Mono, the
        // "monospace" of many desktops, although each of its glyphs has the same advance.
        const QFontMetricsF metrics(log->font());
        // In a font where every glyph has the same advance, a narrow 'i' and a wide 'W' measure
        // the same.
        QCOMPARE(metrics.horizontalAdvance(QLatin1Char('i')), metrics.horizontalAdvance(QLatin1Char('W')));
        QScrollBar *bar = log->verticalScrollBar();
        // It opens at its last line, where the latest work is, and stays there as lines arrive.
        QVERIFY(bar->maximum() > 100);
        QCOMPARE(bar->value(), bar->maximum());
        drawer.model.appendLog(QStringLiteral("Joining the segments"));
        test::StudioFixture::settle();
        QCOMPARE(bar->value(), bar->maximum());
        // Closed and opened again, at its last line again.
        bar->setValue(0);
        drawer.model.setShowLog(false);
        test::StudioFixture::settle();
        drawer.model.setShowLog(true);
        test::StudioFixture::settle();
        QCOMPARE(bar->value(), bar->maximum());

        // Scrolled back, it stays where the user reads.
        bar->setValue(bar->maximum() / 2);
        // Half-way down counts as scrolled back; the appended line must leave this value unchanged
        // while still reaching the text.
        const int place = bar->value();

        drawer.model.appendLog(QStringLiteral("Encoding the film"));
        test::StudioFixture::settle();
        QCOMPARE(bar->value(), place);
        QVERIFY(log->toPlainText().endsWith(QStringLiteral("Encoding the film\n")));

        // A log cut at its start (the session keeps its end) is shown again, still in place.
        JobProgress job = drawer.model.job();
        // mid(200) drops the first 200 characters, not lines, so the log can now start part-way
        // through a line; the scroll value must still hold.
        job.log = job.log.mid(200);
        drawer.model.setJob(job);
        test::StudioFixture::settle();
        QCOMPARE(bar->value(), place);
        QCOMPARE(log->toPlainText(), job.log);
    }

    // Markup in the stage and the log is shown as literal characters. The label text and the log
    // equal the raw strings.
    void stageAndLogAreShownAsTheyStand()
    {
        Drawer drawer;
        JobProgress job;
        job.phase = JobPhase::failed;
        job.stage = QStringLiteral("Failed at Preparing <b>Take <img src=x.png>");
        job.log = QStringLiteral("<i>Take</i> & <b>more</b>\n");
        drawer.model.setJob(job);
        drawer.model.setShowLog(true);
        test::StudioFixture::settle();
        const auto *stage = drawer.view.findChild<ClampedLabel *>(QStringLiteral("jobStage"));
        QCOMPARE(stage->text(), job.stage);
        // The tooltip is parsed as HTML. Its plain text equalling the raw stage means the tags
        // were escaped and not rendered.
        QTextDocument tip;
        tip.setHtml(stage->toolTip());
        QCOMPARE(tip.toPlainText(), job.stage);
        QCOMPARE(drawer.view.log()->toPlainText(), job.log);
        // A stage without markup is its own tooltip.
        job.stage = QStringLiteral("Rendering clip 1 of 2");
        drawer.model.setJob(job);
        test::StudioFixture::settle();
        QCOMPARE(stage->toolTip(), job.stage);
    }
};

// Creates the application the widget tests need and runs every private slot; the moc include
// supplies the Q_OBJECT code for a class declared in a .cpp file.
QTEST_MAIN(tst_JobDrawer)
#include "tst_JobDrawer.moc"
