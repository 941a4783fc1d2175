/*
 * Tests the media browser's search filtering, header layout, empty state, busy lock, file drops,
 * tile menu, reordering, grid column maths and tile placement as clips are added, then checks the
 * browser inside the main window. Each test builds a MediaBrowser over the model held by
 * OpenProject, changes the model or the widget, then calls settle() so queued updates are handled
 * before it reads anything back. Helpers in the anonymous namespace find header controls by object
 * name and count job starts from the phases the model reports. The pictures test renders each
 * state in the light look and then the dark one, and restores the default look at the end.
 */
#include "DropEvents.h"
#include "MediaProject.h"
#include "RecordingDesktop.h"
#include "UiTestSupport.h"
#include "ui/media/AssetDrag.h"
#include "ui/media/MediaBrowser.h"
#include "ui/media/MediaTile.h"
#include "ui/media/RoleSlot.h"
#include "ui/media/RoleSlots.h"
#include "ui/media/SessionTile.h"
#include "ui/media/StoryboardStrip.h"
#include "ui/media/TileGrid.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/StudioCommands.h"
#include "ui/shell/WorkspaceHeader.h"
#include "ui/shell/WorkspaceView.h"
#include "ui/workspace/StageContent.h"

#include <QLineEdit>
#include <QScrollArea>

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

using namespace kinoloom;
using namespace kinoloom::test;

namespace {

// Default browser size; the wide row of the header layout test uses the same 760 width.
constexpr QSize browserSize{760, 560};
// Milliseconds to wait for a real import or thumbnail job to end: two minutes.
constexpr int jobTimeout = 120000;

// Asset names of the tiles in the order given, so a row's expected list compares directly.
QStringList names(const QList<MediaTile *> &tiles)
{
    QStringList names;
    for (const MediaTile *tile : tiles)
        names.append(tile->asset().name);
    return names;
}

QString countText(const MediaBrowser &browser)
{
    // Text of the label named assetCount; the filter test shows it counts the project's assets,
    // not the tiles a search leaves.
    return browser.findChild<QLabel *>(QStringLiteral("assetCount"))->text();
}

QCheckBox *middleFrame(const MediaBrowser &browser)
{
    return browser.findChild<QCheckBox *>(QStringLiteral("middleFrameThumbnailsToggle"));
}

QCheckBox *copyImports(const MediaBrowser &browser)
{
    return browser.findChild<QCheckBox *>(QStringLiteral("copyImportsToggle"));
}

// How many jobs started in this sequence of phases.
int startedJobs(const QList<JobPhase> &phases)
{
    // Counts job starts from the phases the model reports.
    int started = 0;
    // Starting from idle lets a first phase of queued or running count as a start.
    JobPhase last = JobPhase::idle;
    for (const JobPhase phase : phases) {
        // A start is a change into queued or running that does not follow queued, so queued then
        // running counts once. For idle, queued, running, completed the result is 1; for running,
        // completed, running it is 2; a repeated running is no change and counts nothing.
        if (phase != last && (phase == JobPhase::queued || phase == JobPhase::running) && last != JobPhase::queued)
            ++started;
        last = phase;
    }
    return started;
}

} // namespace

class tst_MediaBrowser : public QObject
{
    Q_OBJECT

private:
    // Sample media on disk; initTestCase checks that it supplies a clip path and a still path
    // before any test uses them.
    MediaFiles m_files;

private slots:
    void initTestCase()
    {
        QVERIFY(!m_files.clip().isEmpty());
        QVERIFY(!m_files.still().isEmpty());
        // Applies the default look before any widget is built.
        useStudioLook();
    }

    void filter_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("shown");
        // The names mix case, a hyphen and spaces, so each row's search hits a different subset.
        const QStringList all = {"Beach walk", "Sunset", "beach-run", "Night swim"};
        QTest::newRow("empty") << "" << all;
        // A single space is matched as typed, not trimmed: only names holding a space remain.
        QTest::newRow("one blank") << " " << QStringList{"Beach walk", "Night swim"};
        QTest::newRow("capitals") << "BEACH" << QStringList{"Beach walk", "beach-run"};
        QTest::newRow("lower case") << "sunset" << QStringList{"Sunset"};
        // Text that appears only in an asset's path or role matches nothing, because the search
        // looks at names.
        QTest::newRow("only in the path") << "clip" << QStringList{};
        QTest::newRow("only in the role") << "Main" << QStringList{};
        QTest::newRow("accented capitals") << "ÉTÉ" << QStringList{};
    }

    void filter()
    {
        QFETCH(QString, search);
        QList<MediaAsset> assets;
        // Each asset is looked up by name in the sample media, in the same order as the expected
        // lists.
        for (const QString name : {"Beach walk", "Sunset", "beach-run", "Night swim"})
            assets.append(m_files.asset(name));
        OpenProject open(assets);
        MediaBrowser browser(open.model.get(), {});
        browser.resize(browserSize);
        // The search is set on the browser directly, with no header field involved.
        browser.setSearch(search);
        settle();
        QTEST(names(browser.shownTiles()), "shown");
        QVERIFY(!browser.showsEmptyState());
        // The count stays at 4 whatever the search, and the empty state stays off even when no
        // tile is shown.
        QCOMPARE(countText(browser), QStringLiteral("4 assets"));
    }

    void theImportChoicesAreWholeAtAnyWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("oneLine");
        // Each row pairs a width with whether both checkboxes sit on one line; at the two narrower
        // widths they are on different lines.
        QTest::newRow("wide") << 760 << true;
        // The stage of a 1000 × 700 window with the inspector open.
        QTest::newRow("a small window's") << 430 << false;
        QTest::newRow("narrowest") << 320 << false;
    }

    void theImportChoicesAreWholeAtAnyWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, oneLine);
        OpenProject open({m_files.asset(QStringLiteral("One"))});
        MediaBrowser browser(open.model.get(), {});
        browser.resize(width, browserSize.height());
        browser.show();
        settle();
        // Each keeps its whole text, inside the stage, clear of the count and of each other.
        const QWidget *count = browser.findChild<QLabel *>(QStringLiteral("assetCount"));
        // The count label and both checkboxes are each checked for full width, for lying inside
        // the browser and for not overlapping.
        QList<const QWidget *> header{count, middleFrame(browser), copyImports(browser)};
        for (const QWidget *widget : header) {
            // A widget narrower than its size hint cannot show its whole text.
            QVERIFY2(widget->width() >= widget->sizeHint().width(), qPrintable(widget->objectName()));
            QVERIFY2(browser.rect().contains(widget->geometry()), qPrintable(widget->objectName()));
        }
        // Each pair is compared once, b always after a.
        for (qsizetype a = 0; a < header.size(); ++a) {
            for (qsizetype b = a + 1; b < header.size(); ++b)
                QVERIFY(!header[a]->geometry().intersects(header[b]->geometry()));
        }
        QCOMPARE(middleFrame(browser)->y() == copyImports(browser)->y(), oneLine);
        // The grid's top, mapped into browser coordinates, must lie below the lower checkbox.
        QVERIFY(browser.grid()->mapTo(&browser, QPoint()).y() > copyImports(browser)->geometry().bottom());
    }

    void aSearchFindsLowerCaseAccentsInCapitals()
    {
        QList<MediaAsset> assets{m_files.asset(QStringLiteral("été à la plage"))};
        // filtered is static, so a search in capitals is checked against a lower-case accented
        // name without building a widget.
        QCOMPARE(MediaBrowser::filtered(assets, QStringLiteral("ÉTÉ")).size(), 1);
    }

    void aProjectWithoutAssetsShowsTheEmptyStateWhateverTheSearch()
    {
        OpenProject open;
        MediaBrowser browser(open.model.get(), {});
        browser.setSearch(QStringLiteral("beach"));
        settle();
        QCOMPARE(countText(browser), QStringLiteral("0 assets"));
        // With no assets the empty state shows even though a search is set.
        QVERIFY(browser.showsEmptyState());
        // The toggles stay usable in an empty project.
        QVERIFY(middleFrame(browser)->isEnabledTo(&browser));
        QVERIFY(copyImports(browser)->isEnabledTo(&browser));

        // Adding one asset while the search is still set moves the browser out of the empty state.
        open.setAssets({m_files.asset(QStringLiteral("One"))});
        settle();
        QCOMPARE(countText(browser), QStringLiteral("1 assets"));
        // A search that leaves nothing shows an empty grid, not the invitation.
        QVERIFY(!browser.showsEmptyState());
        QVERIFY(browser.shownTiles().isEmpty());
    }

    void whileBusyTheTogglesAreOffAndFilesAreRefused()
    {
        OpenProject open({m_files.asset(QStringLiteral("One"))});
        StudioModel &model = *open.model;
        MediaBrowser browser(&model, {});
        // While the model is busy, both toggles are disabled and a file drop is refused.
        setBusy(model, true);
        settle();
        QVERIFY(!middleFrame(browser)->isEnabledTo(&browser));
        QVERIFY(!copyImports(browser)->isEnabledTo(&browser));
        // dropURLs returns whether the browser accepted the drop; here it must refuse, and the
        // project keeps its single asset.
        QVERIFY(!dropURLs(&browser, {QUrl::fromLocalFile(m_files.still())}));
        settle();
        QCOMPARE(model.project().assets.size(), 1);
        setBusy(model, false);
        settle();
        QVERIFY(middleFrame(browser)->isEnabledTo(&browser));
    }

    void aDropOfThreeURLsImportsTheTwoLocalFilesInOneJob()
    {
        OpenProject open;
        StudioModel &model = *open.model;
        MediaBrowser browser(&model, {});
        QList<JobPhase> phases;
        connect(&model, &StudioModel::jobChanged, this, [&] { phases.append(model.job().phase); });

        // Two local files around a web URL: only the local files are imported, in the order they
        // were dropped.
        QVERIFY(dropURLs(&browser,
                         {QUrl::fromLocalFile(m_files.clip()), QUrl(QStringLiteral("https://example.com/a.mp4")),
                          QUrl::fromLocalFile(m_files.still())}));
        // A finished drop leaves no drag highlight.
        QVERIFY(!browser.dragTarget());
        // The import starts on the next turn, not inside the drop.
        QCOMPARE(model.job().phase, JobPhase::idle);
        // Waits for either end phase, so a failed job shows up in the comparison below rather than
        // as a timeout.
        QTRY_VERIFY_WITH_TIMEOUT(model.job().phase == JobPhase::completed || model.job().phase == JobPhase::failed,
                                 jobTimeout);
        QCOMPARE(model.job().phase, JobPhase::completed);
        // Both files went through a single job, counted from every phase change recorded by the
        // lambda above.
        QCOMPARE(startedJobs(phases), 1);
        QStringList imported;
        for (const MediaAsset &asset : model.project().assets)
            imported.append(asset.path);
        // The assets keep the order of the dropped URLs, and the web URL adds nothing.
        QCOMPARE(imported, QStringList({m_files.clip(), m_files.still()}));
        settle();
        QCOMPARE(browser.shownTiles().size(), 2);
        QCOMPARE(countText(browser), QStringLiteral("2 assets"));
    }

    void onlyAClickAsksForMiddleFrameThumbnails()
    {
        MediaAsset asset = m_files.asset(QStringLiteral("One"));
        // With its thumbnail cleared, the asset gives a thumbnail job something to do, so a job
        // started by the setting change would show.
        asset.thumbnail.reset();
        OpenProject open({asset});
        StudioModel &model = *open.model;
        MediaBrowser browser(&model, {});
        // Turning the setting on through the model ticks the checkbox but starts no job.
        model.editProject([](StudioProject &project) { project.settings.middleFrameThumbnails = true; });
        settle();
        QVERIFY(middleFrame(browser)->isChecked());
        QCOMPARE(model.job().phase, JobPhase::idle);

        // A click on the checkbox turns the setting off and starts a job at once, with no settle
        // needed.
        middleFrame(browser)->click();
        QVERIFY(!model.project().settings.middleFrameThumbnails);
        QVERIFY(model.job().phase != JobPhase::idle);
        // The box is read only after the job ends, and it then follows the project setting.
        QTRY_VERIFY_WITH_TIMEOUT(!model.busy(), jobTimeout);
        settle();
        QVERIFY(!middleFrame(browser)->isChecked());

        copyImports(browser)->click();
        QVERIFY(model.copyImports());
        // The copy toggle follows the model both ways: it is set from the box and cleared from the
        // model.
        model.setCopyImports(false);
        settle();
        QVERIFY(!copyImports(browser)->isChecked());
    }

    void previewAndRemoveActOnTheirTile()
    {
        // open.id looks up an asset's id by its name.
        OpenProject open(m_files.assets(QStringLiteral("mmm")));
        StudioModel &model = *open.model;
        MediaBrowser browser(&model, {});
        model.selectAsset(open.id("A"));
        settle();

        // The menu is built for tile B while A is selected; Preview selects B and switches to the
        // edit workspace.
        std::unique_ptr<QMenu> menu(makeTileMenu(&model, open.id("B"), {}, {}, nullptr));
        QVERIFY(trigger(menu.get(), QStringLiteral("Preview")));
        settle();
        QCOMPARE(model.selection(), std::optional<QUuid>(open.id("B")));
        QCOMPARE(model.workspace(), Workspace::edit);

        model.selectAsset(open.id("A"));
        // Removing C keeps the other two in their order and drops C's tile.
        menu.reset(makeTileMenu(&model, open.id("C"), {}, {}, nullptr));
        QVERIFY(trigger(menu.get(), QStringLiteral("Remove from project")));
        settle();
        QCOMPARE(order(model), QStringLiteral("AB"));
        QCOMPARE(names(browser.shownTiles()), QStringList({"A", "B"}));
    }

    void aClickSelectsAndATileDropReorders()
    {
        OpenProject open(m_files.assets(QStringLiteral("mmmm")));
        StudioModel &model = *open.model;
        MediaBrowser browser(&model, {});
        browser.resize(browserSize);
        // The click changes the model's selection at once; the tiles' own selected state is read
        // only after settle.
        browser.tile(open.id("B"))->click();
        QCOMPARE(model.selection(), std::optional<QUuid>(open.id("B")));
        settle();
        QVERIFY(browser.tile(open.id("B"))->selected());
        QVERIFY(!browser.tile(open.id("A"))->selected());

        // Dropping A's drag text on C moves A to just after C: ABCD becomes BCAD.
        QVERIFY(dropText(browser.tile(open.id("C")), assetDragText(open.id("A"))));
        settle();
        QCOMPARE(order(model), QStringLiteral("BCAD"));
        QCOMPARE(names(browser.shownTiles()), QStringList({"B", "C", "A", "D"}));
        // An empty text is not an asset id, so the drop is refused.
        QVERIFY(!dropText(browser.tile(open.id("C")), QString()));
    }

    void theGridFlowsIntoColumns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("columnWidth");
        QTest::addColumn<int>("left");
        // Each row gives the column count, column width and left offset that TileGrid::columns
        // must return for a width.
        QTest::newRow("narrow") << 150 << 1 << 118 << 16;
        QTest::newRow("one column") << 300 << 1 << 220 << 40;
        QTest::newRow("two columns") << 348 << 2 << 150 << 16;
        QTest::newRow("five, wide") << 1000 << 5 << 180 << 18;
        QTest::newRow("centred") << 600 << 3 << 178 << 17;
    }

    void theGridFlowsIntoColumns()
    {
        QFETCH(int, width);
        // columns is static, so the layout maths is checked without building a grid.
        const TileGrid::Columns columns = TileGrid::columns(width);
        QTEST(columns.count, "count");
        QTEST(columns.width, "columnWidth");
        QTEST(columns.left, "left");
    }

    // An import adds its clips at the end, each in its own turn: the tiles there were keep their
    // places untouched (moving each of hundreds of tiles for every clip held the window), while
    // a clip removed from the front moves every tile after it.
    void aClipAddedAtTheEndMovesNoOtherTile()
    {
        // Builds 24 assets and takes off the last one, so the browser first lays out 23.
        OpenProject open(m_files.assets(QString(24, QLatin1Char('m'))));
        StudioModel &model = *open.model;
        const MediaAsset last = model.project().assets.constLast();
        model.editProject([](StudioProject &project) { project.assets.removeLast(); });
        MediaBrowser browser(&model, {});
        browser.resize(browserSize);
        browser.show();
        settle();
        const QList<MediaTile *> before = browser.shownTiles();
        QCOMPARE(before.size(), 23);
        // The first tile goes with its clip below: its place is kept, not the tile.
        const QPoint firstPlace = before.first()->geometry().topLeft();
        // placements counts the tile placements the grid has made, so the test compares
        // differences.
        int placed = browser.grid()->placements();

        model.editProject([&last](StudioProject &project) { project.assets.append(last); });
        settle();
        const QList<MediaTile *> after = browser.shownTiles();
        QCOMPARE(after.size(), 24);
        // The first 23 tiles are the same objects as before, and only the new tile was placed.
        QCOMPARE(after.mid(0, 23), before);
        QCOMPARE(browser.grid()->placements() - placed, 1);
        QVERIFY(after.last()->isVisible());
        // The new tile sits on the same row as the tile before it, to its right.
        QCOMPARE(after.last()->geometry().top(), after.at(after.size() - 2)->geometry().top());
        QVERIFY(after.last()->geometry().left() > after.at(after.size() - 2)->geometry().right());

        placed = browser.grid()->placements();
        model.editProject([](StudioProject &project) { project.assets.removeFirst(); });
        settle();
        QCOMPARE(browser.shownTiles(), after.mid(1));
        // Removing the first asset places each of the 23 remaining tiles again, and the new first
        // tile takes the old first place.
        QCOMPARE(browser.grid()->placements() - placed, 23);
        QCOMPARE(browser.shownTiles().first()->geometry().topLeft(), firstPlace);
    }

    // A hand-edited file may hold two records with one id: each shows its own tile.
    void twoRecordsWithOneIDShowTwoTiles()
    {
        QList<MediaAsset> assets = m_files.assets(QStringLiteral("mm"));
        // Both records now carry the first record's id.
        assets[1].id = assets[0].id;
        OpenProject open(assets);
        MediaBrowser browser(open.model.get(), {});
        browser.resize(browserSize);
        settle();
        const QList<MediaTile *> tiles = browser.shownTiles();
        QCOMPARE(names(tiles), (QStringList{"A", "B"}));
        // Two distinct tile objects, not one tile listed twice.
        QVERIFY(tiles.at(0) != tiles.at(1));
    }

    void inTheMainWindow()
    {
        QList<MediaAsset> assets = m_files.assets(QStringLiteral("imhhmme"));
        // Renamed so that the search below has exactly one match.
        assets[3].name = QStringLiteral("Sunset");
        OpenProject open(assets);
        StudioModel &model = *open.model;
        StudioCommands commands(&model);
        auto desktop = std::make_shared<RecordingDesktop>();
        MainWindow window(&model, &commands, desktop);
        window.resize(1440, 900);
        window.show();
        settle();
        // The placeholders the views replaced go the way a running application's would.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
        auto *browser = window.findChild<MediaBrowser *>();
        QVERIFY(browser && browser->isVisible());

        // The header's search filters the grid; the drag highlight is the window's.
        QTest::keyClicks(window.workspace()->header()->searchField(), QStringLiteral("sun"));
        settle();
        QCOMPARE(names(browser->shownTiles()), QStringList{"Sunset"});
        QMimeData files;
        files.setUrls({QUrl::fromLocalFile(m_files.clip())});
        // Hovering local file URLs over the browser raises the workspace's drag highlight, and the
        // leave event sent below clears it.
        hoverURLs(browser, files);
        QVERIFY(window.workspace()->dragTarget());
        keepPicture(window.grab().toImage(), QStringLiteral("window-media-drag"));
        QDragLeaveEvent leave;
        QApplication::sendEvent(browser, &leave);
        QVERIFY(!window.workspace()->dragTarget());

        // Reveal goes to the desktop's file manager.
        std::unique_ptr<QMenu> menu(makeTileMenu(
            &model, assets[0].id, assets[0].path,
            [&window](const QString &path) { window.desktop()->revealFile(path); }, nullptr));
        // The menu's reveal callback passes the asset's path to the recording desktop, which logs
        // exactly one call.
        QVERIFY(trigger(menu.get(), QStringLiteral("Reveal in file manager")));
        QCOMPARE(desktop->calls, QStringList{QStringLiteral("revealFile ") + assets[0].path});

        // Selecting an asset and switching to the prepare workspace shows the storyboard and the
        // role slots.
        model.selectAsset(assets[2].id);
        model.setWorkspace(Workspace::prepare);
        settle();
        auto *storyboard = window.findChild<StoryboardStrip *>();
        auto *roleSlots = window.findChild<RoleSlots *>();
        QVERIFY(storyboard && storyboard->isVisible());
        QVERIFY(roleSlots && roleSlots->isVisible());
        QCOMPARE(storyboard->caption()->text(), QStringLiteral("SOURCE CLIPS"));
        QMimeData text;
        text.setText(assetDragText(assets[4].id));
        // A drag of assets[4] entering the fifth role slot makes that slot the workspace's
        // targeted slot.
        QDragEnterEvent enter(QPoint(4, 4), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(roleSlots->allSlots().at(4), &enter);
        QCOMPARE(window.workspace()->targetedSlot(), std::optional<QString>(QStringLiteral("HOOK 4")));
        keepPicture(window.grab().toImage(), QStringLiteral("window-prepare"));
        keepPicture(window.stageContent()->scrollArea()->widget()->grab().toImage(),
                    QStringLiteral("window-prepare-strips"));
        QDragLeaveEvent left;
        // The leave event clears the targeted slot.
        QApplication::sendEvent(roleSlots->allSlots().at(4), &left);
        QVERIFY(!window.workspace()->targetedSlot());
    }

    void pictures()
    {
        // Each state is drawn in the light look and then in the dark one.
        for (const bool dark : {false, true}) {
            useStudioLook(dark);
            const QString suffix = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
            {
                // The scope ends this empty project and its browser before the full one is built.
                OpenProject open;
                MediaBrowser browser(open.model.get(), {});
                keepPicture(render(browser, browserSize), QStringLiteral("media-empty") + suffix);
            }
            QList<MediaAsset> assets = m_files.assets(QStringLiteral("imhmmehxm"));
            // These edits give the full picture a still, a missing file, a long name and a tile
            // with no thumbnail.
            assets[2].isImage = true;
            assets[3].path = m_files.missing();
            assets[4].name = QStringLiteral("A rather long clip name from the camera 0042.mov");
            assets[5].thumbnail.reset();
            OpenProject open(assets);
            // Selected before the browser exists, so its first layout already shows the selection.
            open.model->selectAsset(assets[1].id);
            MediaBrowser browser(open.model.get(), {});
            settle();
            keepPicture(render(browser, browserSize), QStringLiteral("media-full") + suffix);
            QMimeData files;
            files.setUrls({QUrl::fromLocalFile(m_files.clip())});
            hoverURLs(&browser, files);
            QVERIFY(browser.dragTarget());
            keepPicture(render(browser, browserSize), QStringLiteral("media-drag") + suffix);

            // Many clips, the last of them added as an import adds it, to a grid already laid out.
            OpenProject many(m_files.assets(QString(30, QLatin1Char('m'))));
            const MediaAsset last = many.model->project().assets.constLast();
            // Same setup as aClipAddedAtTheEndMovesNoOtherTile: 29 clips are laid out first, then
            // the 30th is appended.
            many.model->editProject([](StudioProject &project) { project.assets.removeLast(); });
            MediaBrowser crowded(many.model.get(), {});
            crowded.resize(browserSize);
            crowded.show();
            settle();
            many.model->editProject([&last](StudioProject &project) { project.assets.append(last); });
            many.model->selectAsset(last.id);
            settle();
            // Scrolled to the bottom so the appended, selected tile is in the picture.
            crowded.grid()->verticalScrollBar()->setValue(crowded.grid()->verticalScrollBar()->maximum());
            keepPicture(render(crowded, browserSize), QStringLiteral("media-many") + suffix);
        }
        // Back to the default look for the tests that follow.
        useStudioLook();
    }
};

QTEST_MAIN(tst_MediaBrowser)
#include "tst_MediaBrowser.moc"
