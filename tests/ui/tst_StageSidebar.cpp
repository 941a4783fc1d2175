/*
 * Tests the stage sidebar: the footer text for an open project or for none, the two-line clamp of
 * a long project name, and the stage list following the model's workspace in both directions. It
 * also tests the reveal link, which hands the project root to the desktop. Each test builds a
 * Sidebar, which owns a fixture, a RecordingDesktop that logs its calls and a shown StageSidebar
 * of 220 by 700. Widgets are found by object name, model changes are settled before checks, and
 * clicks go through the list's viewport as a user's would.
 */
#include "RecordingDesktop.h"
#include "fixture/StudioFixture.h"
#include "ui/components/ClampedLabel.h"
#include "ui/components/LinkLabel.h"
#include "ui/components/SymbolView.h"
#include "ui/workspace/StageSidebar.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace kinoloom;

namespace {

// Members are built in declaration order, so the fixture and the desktop exist before the view
// that takes the model and the desktop.
struct Sidebar
{
    test::StudioFixture fixture;
    std::shared_ptr<test::RecordingDesktop> desktop = std::make_shared<test::RecordingDesktop>();
    StageSidebar view{fixture.model.get(), desktop};

    Sidebar()
    {
        // The fixed size gives the footer name label a width for the two-line clamp to measure
        // against. Showing the view makes the isVisible checks meaningful.
        view.resize(220, 700);
        view.show();
        test::StudioFixture::settle();
    }

    // Each of these lookups assumes that a child with that object name and type exists.
    QString label(const QString &name) const { return view.findChild<QLabel *>(name)->text(); }
    bool shown(const QString &name) const { return view.findChild<QWidget *>(name)->isVisible(); }
    QString projectName() const { return view.findChild<ClampedLabel *>(QStringLiteral("footerProjectName"))->text(); }
    // The rows whose icon is white, by stage number.
    QList<int> whiteIcons() const
    {
        // Row indices become stage numbers by adding one, so a white icon on the first row reports
        // 1. The tests expect exactly the current row's icon to be white.
        QList<int> white;
        for (int row = 0; row < view.stageList()->count(); ++row) {
            if (view.stageIcon(row)->colour() == QColor(Qt::white))
                white.append(row + 1);
        }
        return white;
    }
    void click(const QPoint &where, Qt::KeyboardModifiers modifiers = {})
    {
        // Clicks go to the viewport, where list items are hit-tested, with the point in viewport
        // coordinates.
        QTest::mouseClick(view.stageList()->viewport(), Qt::LeftButton, modifiers, where);
        test::StudioFixture::settle();
    }
    QPoint rowCentre(int row) const
    {
        QListWidget *list = view.stageList();
        // visualItemRect is in viewport coordinates, which matches the widget that click sends
        // events to.
        return list->visualItemRect(list->item(row)).center();
    }
};

} // namespace

class tst_StageSidebar : public QObject
{
    Q_OBJECT

private slots:
    void footerTellsOfTheOpenProject_data()
    {
        QTest::addColumn<bool>("open");
        QTest::addColumn<int>("assets");
        QTest::addColumn<QStringList>("exportKinds");
        // With no project the count line is hidden, so its expected text stays empty and is never
        // compared.
        QTest::addColumn<QString>("counts"); // empty: no count line

        QTest::newRow("no project") << false << 0 << QStringList{} << QString();
        QTest::newRow("new project") << true << 0 << QStringList{} << QStringLiteral("0 assets · 0 exports");
        // Of three kinds only Preview is left out, giving 2 exports next to 3 assets.
        QTest::newRow("a preview is not an export")
            << true << 3 << QStringList{QStringLiteral("Film"), QStringLiteral("Preview"), QStringLiteral("Short")}
            << QStringLiteral("3 assets · 2 exports");
        // A lowercase preview and a Preview with a trailing space both count as exports, giving 2.
        // The label keeps the plural "assets" even for 1.
        QTest::newRow("only the exact kind is a preview")
            << true << 1 << QStringList{QStringLiteral("preview"), QStringLiteral("Preview ")}
            << QStringLiteral("1 assets · 2 exports");
    }
    void footerTellsOfTheOpenProject()
    {
        QFETCH(bool, open);
        QFETCH(int, assets);
        QFETCH(QStringList, exportKinds);
        QFETCH(QString, counts);

        Sidebar sidebar;
        if (open)
            sidebar.fixture.openProject();
        for (int index = 0; index < assets; ++index)
            sidebar.fixture.addAsset(ClipRole::main);
        for (const QString &kind : exportKinds)
            sidebar.fixture.selectExport(kind);
        test::StudioFixture::settle();

        QCOMPARE(sidebar.label(QStringLiteral("footerHeading")),
                 open ? QStringLiteral("CURRENT PROJECT") : QStringLiteral("NO PROJECT OPEN"));
        // With no project the name line shows an invitation instead of a project name.
        QCOMPARE(sidebar.projectName(), open ? QStringLiteral("Film") : QStringLiteral("Start with your footage"));
        QCOMPARE(sidebar.shown(QStringLiteral("projectCounts")), open);
        QCOMPARE(sidebar.shown(QStringLiteral("revealProjectButton")), open);
        // The count text is compared only when a project is open, since the line is hidden
        // otherwise.
        if (open)
            QCOMPARE(sidebar.label(QStringLiteral("projectCounts")), counts);
    }

    // Six repeats of a 20-character phrase make a 120-character name, far wider than the 220 px
    // sidebar. lines() at the label's own width must therefore stop at two lines, with the second
    // ending in an ellipsis.
    void aLongProjectNameTakesTwoLines()
    {
        Sidebar sidebar;
        sidebar.fixture.openProject();
        sidebar.fixture.model->editProject(
            [](StudioProject &project) { project.name = QStringLiteral("A summer by the sea ").repeated(6); });
        test::StudioFixture::settle();
        const auto *name = sidebar.view.findChild<ClampedLabel *>(QStringLiteral("footerProjectName"));
        const QStringList lines = name->lines(name->width());
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.last().endsWith(QStringLiteral("…")));
    }

    // Setting the workspace from outside must move three things together: the current row, the
    // single selected item and the one white icon. The loop starts from row 0 with icon 1.
    void selectionFollowsTheStageSetElsewhere()
    {
        Sidebar sidebar;
        StudioModel &model = *sidebar.fixture.model;
        QCOMPARE(sidebar.view.stageList()->currentRow(), 0);
        QCOMPARE(sidebar.whiteIcons(), QList<int>{1});
        for (const Workspace stage : {Workspace::edit, Workspace::publish, Workspace::media}) {
            model.setWorkspace(stage);
            test::StudioFixture::settle();
            // allWorkspaces gives the row order, so the expected row is the stage's index there
            // and its icon number is one more.
            const int row = int(allWorkspaces().indexOf(stage));
            QCOMPARE(sidebar.view.stageList()->currentRow(), row);
            QCOMPARE(sidebar.view.stageList()->selectedItems(),
                     QList<QListWidgetItem *>{sidebar.view.stageList()->item(row)});
            QCOMPARE(sidebar.whiteIcons(), QList<int>{row + 1});
        }
    }

    void aClickOnARowSetsTheStageAndNothingElseChangesIt()
    {
        Sidebar sidebar;
        StudioModel &model = *sidebar.fixture.model;
        // Row 3 is the Export stage, so a click there sets the model to export_ and whitens icon
        // 4.
        sidebar.click(sidebar.rowCentre(3));
        QCOMPARE(model.workspace(), Workspace::export_);
        QCOMPARE(sidebar.whiteIcons(), QList<int>{4});

        // The current row again, the empty space below the rows, a deselecting click.
        sidebar.click(sidebar.rowCentre(3));
        QCOMPARE(model.workspace(), Workspace::export_);
        QListWidget *list = sidebar.view.stageList();
        // A point 4 px above the viewport's bottom edge, checked to hit no item, is the empty area
        // below the last row. Clicking there must not change the stage.
        const QPoint below(list->viewport()->width() / 2, list->viewport()->height() - 4);
        QVERIFY(!list->itemAt(below));
        sidebar.click(below);
        QCOMPARE(model.workspace(), Workspace::export_);
        // A Ctrl click on the current row must still leave exactly one selected item, row 3
        // current and the stage at Export.
        sidebar.click(sidebar.rowCentre(3), Qt::ControlModifier);
        QCOMPARE(model.workspace(), Workspace::export_);
        QCOMPARE(list->selectedItems().size(), 1);
        QCOMPARE(list->currentRow(), 3);

        // The keyboard moves between stages as the mouse does.
        list->setFocus();
        // Up from row 3 lands on row 2, Edit, which shows that keyboard moves reach the model just
        // as clicks do.
        QTest::keyClick(list, Qt::Key_Up);
        test::StudioFixture::settle();
        QCOMPARE(model.workspace(), Workspace::edit);
    }

    void revealOpensTheProjectFolder()
    {
        Sidebar sidebar;
        sidebar.fixture.openProject();
        test::StudioFixture::settle();
        // The link is found by the object name shared with the footer test, and its text is
        // checked before the click.
        auto *reveal = sidebar.view.findChild<LinkLabel *>(QStringLiteral("revealProjectButton"));
        QCOMPARE(reveal->text(), QStringLiteral("Reveal project in file manager"));
        QTest::mouseClick(reveal, Qt::LeftButton);
        // The RecordingDesktop logs one call, openFolder followed by the model's root. The root is
        // dereferenced because openProject has set it.
        QCOMPARE(sidebar.desktop->calls, QStringList{QStringLiteral("openFolder ") + *sidebar.fixture.model->root()});
    }
};

QTEST_MAIN(tst_StageSidebar)
#include "tst_StageSidebar.moc"
