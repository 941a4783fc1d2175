/*
 * Drives the welcome screen through its model in a shown window and checks what it lists and what
 * it does. The Welcome helper builds a fixture, a recording desktop and the screen, which takes
 * the model and the desktop when it is made. remember() stores real project folders as the recent
 * list and settles events so the rows rebuild. Each test then reads rows back through recentRows()
 * and named child labels, or clicks rows and buttons. It checks the result in the model's root and
 * error, in the desktop's recorded calls or in the fixture's recorded panels.
 */
#include "RecordingDesktop.h"
#include "fixture/StudioFixture.h"
#include "ui/components/ClampedLabel.h"
#include "ui/workspace/RecentProjectRow.h"
#include "ui/workspace/WelcomeScreen.h"

#include <QAction>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>

using namespace kinoloom;

namespace {

// Test harness holding one fixture, desktop and screen. Members are built in declaration order, so
// the fixture and the desktop exist before view is made from them.
struct Welcome
{
    test::StudioFixture fixture;
    std::shared_ptr<test::RecordingDesktop> desktop = std::make_shared<test::RecordingDesktop>();
    WelcomeScreen view{fixture.model.get(), desktop};

    Welcome()
    {
        // The screen is sized and shown before settling so rows have real geometry; the isVisible
        // checks in the tests depend on show() here.
        view.resize(1000, 800);
        view.show();
        test::StudioFixture::settle();
    }

    // `count` real projects, "Project 1" the newest, as the recent list.
    QList<RecentProject> remember(int count)
    {
        QList<RecentProject> entries;
        // Index counts from 1 and the day is 10 minus the index, so each later project is one day
        // older and Project 1 is the newest. Keep count at most 9 so the day stays in the month.
        for (int index = 1; index <= count; ++index) {
            const QString name = QStringLiteral("Project %1").arg(index);
            entries.append(
                {fixture.home.createProject(name), name, QDateTime(QDate(2026, 1, 10 - index), QTime(9, 0))});
        }
        // Settling after the set lets queued updates reach the view before the caller inspects
        // rows.
        fixture.model->setRecentProjects(entries);
        test::StudioFixture::settle();
        return entries;
    }

    bool headingShown() const
    {
        // findChild returns null when no child has that name, so this relies on the screen naming
        // its heading recentProjectsHeading.
        return view.findChild<QWidget *>(QStringLiteral("recentProjectsHeading"))->isVisible();
    }
};

QString labelText(const QWidget *row, const QString &name)
{
    // Looks up one of a row's ClampedLabel children by object name and returns its text() for
    // comparison with the entry's stored strings.
    return row->findChild<ClampedLabel *>(name)->text();
}

} // namespace

class tst_WelcomeScreen : public QObject
{
    Q_OBJECT

private slots:
    // An empty list hides the heading and makes no rows. Eight entries make eight visible rows in
    // stored order, each with name and path labels. Clearing the list hides the heading again.
    void recentProjectsAreListedNewestFirst()
    {
        Welcome welcome;
        QVERIFY(!welcome.headingShown());
        QVERIFY(welcome.view.recentRows().isEmpty());

        const QList<RecentProject> entries = welcome.remember(8);
        QVERIFY(welcome.headingShown());
        const QList<RecentProjectRow *> rows = welcome.view.recentRows();
        QCOMPARE(rows.size(), 8);
        for (int index = 0; index < 8; ++index) {
            QCOMPARE(rows[index]->entry(), entries[index]);
            QCOMPARE(labelText(rows[index], QStringLiteral("recentName")), entries[index].name);
            QCOMPARE(labelText(rows[index], QStringLiteral("recentPath")), entries[index].path);
            QVERIFY(rows[index]->isVisible());
        }
        // Only the first row's date is checked, formatted in the current locale's short form, so
        // the expectation holds under any locale.
        QCOMPARE(rows[0]->findChild<QLabel *>(QStringLiteral("recentDate"))->text(),
                 QLocale().toString(QDate(2026, 1, 9), QLocale::ShortFormat));

        welcome.fixture.model->setRecentProjects({});
        test::StudioFixture::settle();
        QVERIFY(!welcome.headingShown());
    }

    void aLongPathIsShortenedInTheMiddle()
    {
        Welcome welcome;
        // Twelve repeats of the folder make the path far wider than the 1000-pixel window, forcing
        // the label to shorten it.
        const QString path = QStringLiteral("/home/someone/Films/") + QStringLiteral("very long folder/").repeated(12)
            + QStringLiteral("Summer");
        welcome.fixture.model->setRecentProjects({{path, QStringLiteral("Summer"), QDateTime::currentDateTime()}});
        test::StudioFixture::settle();
        const auto *shown = welcome.view.recentRows().constFirst()->findChild<ClampedLabel *>(
            QStringLiteral("recentPath"));
        // lines(width) gives the text as laid out at the label's own width. One line that keeps
        // the start and the end with an ellipsis between shows the middle was cut.
        const QStringList lines = shown->lines(shown->width());
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.first().startsWith(QStringLiteral("/home/someone")));
        QVERIFY(lines.first().endsWith(QStringLiteral("Summer")));
        QVERIFY(lines.first().contains(QStringLiteral("…")));
    }

    void aRowOpensItsProjectUnlessBusy()
    {
        Welcome welcome;
        const QList<RecentProject> entries = welcome.remember(3);
        StudioModel &model = *welcome.fixture.model;

        // While busy, a click on the second row opens nothing and reports no error; once idle, the
        // same click makes that row's path the model's root.
        welcome.fixture.setBusy(true);
        QTest::mouseClick(welcome.view.recentRows()[1], Qt::LeftButton);
        QVERIFY(!model.root());
        QVERIFY(!model.error());

        welcome.fixture.setBusy(false);
        QTest::mouseClick(welcome.view.recentRows()[1], Qt::LeftButton);
        QCOMPARE(model.root(), entries[1].path);
        QVERIFY(!model.error());
    }

    void aRowRevealsItsFolder()
    {
        Welcome welcome;
        const QList<RecentProject> entries = welcome.remember(2);
        // The test takes ownership of the returned menu through unique_ptr; its single action is
        // expected to be the reveal item.
        std::unique_ptr<QMenu> menu(welcome.view.recentRows()[1]->makeMenu());
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("Reveal in file manager"));
        menu->actions().first()->trigger();
        // The recording desktop logs each call as a string. Exactly one reveal of the second
        // entry's path is expected, and no project opens.
        QCOMPARE(welcome.desktop->calls, QStringList{QStringLiteral("revealFile ") + entries[1].path});
        QVERIFY(!welcome.fixture.model->root());
    }

    void createAndOpenAskForAFolder_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("canCreate");
        QTest::newRow("create") << QStringLiteral("createProjectButton") << QStringLiteral("Create project here")
                                << QStringLiteral("Choose a new project folder. Source media will remain untouched.")
                                << true;
        QTest::newRow("open") << QStringLiteral("openProjectButton") << QStringLiteral("Open project")
                              << QStringLiteral("Choose the folder containing Project.kinoloom.json.") << false;
    }
    void createAndOpenAskForAFolder()
    {
        QFETCH(QString, button);
        QFETCH(QString, prompt);
        QFETCH(QString, message);
        QFETCH(bool, canCreate);
        Welcome welcome;
        // The user cancels the panel: nothing opens and nothing is said.
        QTest::mouseClick(welcome.view.findChild<QPushButton *>(button), Qt::LeftButton);
        // The fixture's panel recorder keeps each request: one directory request with the expected
        // prompt and message, with folder creation allowed only for the create button.
        const QList<OpenPanel> &asked = welcome.fixture.home.panels->opened;
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().prompt, prompt);
        QCOMPARE(asked.first().message, message);
        QVERIFY(asked.first().directories);
        QCOMPARE(asked.first().canCreateDirectories, canCreate);
        QVERIFY(!welcome.fixture.model->root());
        QVERIFY(!welcome.fixture.model->error());
    }

    void namesAndPathsAreShownAsTheyStand()
    {
        Welcome welcome;
        // Markup-like name and path. The label and the accessible name must keep the tags as
        // literal text. Parsing the tooltip as HTML must give back the raw path, so the tooltip
        // must carry it escaped.
        const QString name = QStringLiteral("<b>Take <img src=x.png>");
        welcome.fixture.model->setRecentProjects(
            {{QStringLiteral("/films/<i>Summer</i>"), name, QDateTime::currentDateTime()}});
        test::StudioFixture::settle();
        RecentProjectRow *row = welcome.view.recentRows().constFirst();
        QCOMPARE(labelText(row, QStringLiteral("recentName")), name);
        QCOMPARE(row->accessibleName(), name);
        QTextDocument tip;
        tip.setHtml(row->toolTip());
        QCOMPARE(tip.toPlainText(), QStringLiteral("/films/<i>Summer</i>"));
    }
};

QTEST_MAIN(tst_WelcomeScreen)
#include "tst_WelcomeScreen.moc"
