/*
 * Checks that the stage content area shows the parts that match the project, the workspace stage
 * and the kind of selected asset. It also checks that the area scrolls back to the top only when
 * the stage changes, and that a real widget takes the place of each part's placeholder. Each test
 * builds a test::StudioFixture and drives its StudioModel, then calls settle before it reads any
 * widget state. shownParts turns per-slot visibility into an ordered list of names, so one
 * comparison covers every part at once.
 */
#include "RecordingDesktop.h"
#include "fixture/StudioFixture.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/PaneSlot.h"
#include "ui/shell/StudioCommands.h"
#include "ui/shell/WorkspaceView.h"
#include "ui/workspace/StageContent.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace kinoloom;

namespace {

// Pairs each StagePart with the name used in the expected rows. The same name, with Placeholder
// appended, is the object name of that part's placeholder widget. The order of this list fixes the
// order in which shownParts reports parts.
const QList<std::pair<StagePart, QString>> parts = {
    {StagePart::welcome, QStringLiteral("welcome")},
    {StagePart::mediaBrowser, QStringLiteral("mediaBrowser")},
    {StagePart::previewStage, QStringLiteral("previewStage")},
    {StagePart::clipRangeSelector, QStringLiteral("clipRangeSelector")},
    {StagePart::storyboard, QStringLiteral("storyboard")},
    {StagePart::roleSlots, QStringLiteral("roleSlots")},
    {StagePart::exportList, QStringLiteral("exportList")},
};

// The parts a user sees, in the order of `parts`.
QStringList shownParts(const StageContent &content)
{
    QStringList shown;
    for (const auto &[part, name] : parts) {
        // isVisibleTo(&content) asks whether the slot would be visible relative to the content
        // widget, so the answer does not depend on whether the whole window happens to be on
        // screen.
        if (content.slot(part)->isVisibleTo(&content))
            shown.append(name);
    }
    return shown;
}

} // namespace

class tst_StageContent : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives whether a project is open, the stage, what kind of asset is selected and the
    // expected part names in `parts` order. It also gives the scroll area height to check, where 0
    // means the height is not checked.
    void partsFollowProjectStageAndSelection_data()
    {
        QTest::addColumn<bool>("open");
        QTest::addColumn<Workspace>("stage");
        QTest::addColumn<QString>("selected"); // "" nothing, "clip" a movie, "still" an image
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<int>("scrollHeight");

        // Preview plus storyboard is the common base shared by Prepare and by Edit whenever the
        // selection is not a movie clip.
        const QStringList strips = {QStringLiteral("previewStage"), QStringLiteral("storyboard")};
        // Without a project only welcome shows. The second row picks Edit with a clip selected to
        // prove that neither stage nor selection matters then.
        QTest::newRow("no project on Media")
            << false << Workspace::media << QString() << QStringList{QStringLiteral("welcome")} << 0;
        QTest::newRow("no project on Edit with a clip")
            << false << Workspace::edit << QStringLiteral("clip") << QStringList{QStringLiteral("welcome")} << 0;
        QTest::newRow("Media") << true << Workspace::media << QStringLiteral("clip")
                               << QStringList{QStringLiteral("mediaBrowser")} << 0;
        QTest::newRow("Prepare") << true << Workspace::prepare << QStringLiteral("clip")
                                 << (strips + QStringList{QStringLiteral("roleSlots")}) << 240;
        // Only a movie clip adds clipRangeSelector between preview and storyboard. The still and
        // empty-selection rows that follow keep the plain two parts.
        QTest::newRow("Edit with a clip")
            << true << Workspace::edit << QStringLiteral("clip")
            << QStringList{QStringLiteral("previewStage"), QStringLiteral("clipRangeSelector"),
                           QStringLiteral("storyboard")}
            << 300;
        QTest::newRow("Edit with a still") << true << Workspace::edit << QStringLiteral("still") << strips << 300;
        QTest::newRow("Edit with nothing selected") << true << Workspace::edit << QString() << strips << 300;
        // Export and Publish both show preview and export list in a 240 high scroll area, whether
        // or not a clip is selected.
        QTest::newRow("Export") << true << Workspace::export_ << QStringLiteral("clip")
                                << QStringList{QStringLiteral("previewStage"), QStringLiteral("exportList")} << 240;
        QTest::newRow("Publish") << true << Workspace::publish << QString()
                                 << QStringList{QStringLiteral("previewStage"), QStringLiteral("exportList")} << 240;
    }
    void partsFollowProjectStageAndSelection()
    {
        QFETCH(bool, open);
        QFETCH(Workspace, stage);
        QFETCH(QString, selected);
        QFETCH(QStringList, shown);
        QFETCH(int, scrollHeight);

        test::StudioFixture fixture;
        StudioCommands commands(fixture.model.get());
        // The window is built before any model change, so it has to react to each change rather
        // than read a finished state once.
        MainWindow window(fixture.model.get(), &commands, std::make_shared<test::RecordingDesktop>());
        StudioModel &model = *fixture.model;
        if (open)
            fixture.openProject();
        // The same assets are added in every row, so the shown parts can differ only by the open
        // flag, the stage and the selection.
        fixture.addAssets(QStringLiteral("mm"));
        if (!selected.isEmpty()) {
            // The last argument is true only for "still", so "clip" makes a movie asset and
            // "still" an image. The new asset is appended to the project and its id becomes the
            // selection.
            MediaAsset asset = MediaAsset::create(fixture.home.path(QStringLiteral("picked")), QStringLiteral("Picked"),
                                                  4, 320, 180, 25, false, selected == QLatin1String("still"));
            model.editProject([&asset](StudioProject &project) { project.assets.append(asset); });
            model.setSelection(asset.id);
        }
        model.setWorkspace(stage);
        window.show();
        test::StudioFixture::settle();

        const StageContent &content = *window.stageContent();
        QCOMPARE(shownParts(content), shown);
        // A zero in the row skips the height check, as in the welcome and Media rows.
        if (scrollHeight > 0)
            QCOMPARE(content.scrollArea()->height(), scrollHeight);
        // Nothing to inspect without a project, whatever the flag says.
        QVERIFY(model.showInspector());
        QCOMPARE(window.workspace()->inspectorSlot()->isVisible(), open);
        // The workspace's stage slot must hold the very StageContent the window hands out,
        // compared by pointer.
        QCOMPARE(window.workspace()->stageContentSlot()->content(), window.stageContent());
    }

    // A 1000 px tall export list inside 700 px of content forces a scroll range. That range is
    // confirmed by maximum() > 0 before the bar is pushed to the bottom, so a later value of 0
    // really means a reset.
    void aStageChangeScrollsBackToTheTop()
    {
        test::StudioFixture fixture;
        StageContent content(fixture.model.get());
        StudioModel &model = *fixture.model;
        fixture.openProject();
        auto *tall = new QWidget;
        tall->setMinimumHeight(1000);
        // setPart parents the tall widget into the export list slot, as the placeholder test shows
        // for the browser.
        content.setPart(StagePart::exportList, tall);
        model.setWorkspace(Workspace::export_);
        content.resize(800, 700);
        content.show();
        test::StudioFixture::settle();
        QScrollBar *bar = content.scrollArea()->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());

        // A change that keeps the stage keeps the place; another stage starts at the top.
        model.editProject([](StudioProject &project) { project.name = QStringLiteral("Renamed"); });
        test::StudioFixture::settle();
        QCOMPARE(bar->value(), bar->maximum());
        model.setWorkspace(Workspace::publish);
        test::StudioFixture::settle();
        QCOMPARE(bar->value(), 0);
    }

    // Every part starts with a child named after it plus Placeholder. setPart must remove that
    // child and seat the given widget as the slot's content and child.
    void aPartTakesThePlaceholdersPlace()
    {
        test::StudioFixture fixture;
        StageContent content(fixture.model.get());
        for (const auto &[part, name] : parts)
            QVERIFY2(content.findChild<QWidget *>(name + QStringLiteral("Placeholder")), qPrintable(name));
        auto *browser = new QWidget;
        content.setPart(StagePart::mediaBrowser, browser);
        // Deferred deletions are run before the check, so a placeholder released with deleteLater
        // no longer turns up in findChild.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!content.findChild<QWidget *>(QStringLiteral("mediaBrowserPlaceholder")));
        QCOMPARE(content.slot(StagePart::mediaBrowser)->content(), browser);
        QCOMPARE(browser->parentWidget(), content.slot(StagePart::mediaBrowser));
    }
};

// QTEST_MAIN creates the application object the widgets need and runs each private slot as a test.
QTEST_MAIN(tst_StageContent)
#include "tst_StageContent.moc"
