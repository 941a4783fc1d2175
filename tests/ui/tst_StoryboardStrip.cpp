/*
 * Tests the storyboard strip and its helpers. It covers reorderDrop's rules for which drag text
 * may move which asset, drops on real tiles, and how the row of tiles follows additions, removals
 * and the film's order. It also covers the Earlier and Later buttons, the caption per stage, the
 * tile context menu, and pictures in light and dark looks. MediaFiles builds one asset per role
 * letter, named A, B, C and so on in turn, and OpenProject opens them in a model. Because order
 * and names spell assets and tiles as letters, one string compares a whole sequence. Several
 * effects land only after settle, so checks made before and after it tell immediate effects from
 * deferred ones.
 */
#include "DropEvents.h"
#include "MediaProject.h"
#include "UiTestSupport.h"
#include "ui/media/AssetDrag.h"
#include "ui/media/MediaTile.h"
#include "ui/media/ReorderDrop.h"
#include "ui/media/SessionTile.h"
#include "ui/media/StoryboardStrip.h"

#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace kinoloom;
using namespace kinoloom::test;

namespace {

// With single-letter asset names the result reads as the tile order left to right, such as ABCD.
QString names(const QList<MediaTile *> &tiles)
{
    QString names;
    for (const MediaTile *tile : tiles)
        names += tile->asset().name;
    return names;
}

} // namespace

class tst_StoryboardStrip : public QObject
{
    Q_OBJECT

private:
    // The media files are shared by every test, and initTestCase requires a clip path before any
    // test uses them.
    MediaFiles m_files;

private slots:
    void initTestCase()
    {
        QVERIFY(!m_files.clip().isEmpty());
        // The default studio look is set once here. pictures switches to dark and returns to this
        // default at its end.
        useStudioLook();
    }

    // target is the project index of the asset dropped on. order is the expected sequence after
    // settle, checked both in the model and in what the project saved.
    void reorderDrop_data()
    {
        QTest::addColumn<QString>("roles");
        QTest::addColumn<QString>("dropped");
        QTest::addColumn<int>("target");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("order");
        // `dropped`: a letter names that asset's payload; other words name a text of that kind.
        QTest::newRow("main onto main") << "mmmm"
                                        << "A" << 2 << false << true << "BCAD";
        QTest::newRow("main onto an earlier main") << "mmmm"
                                                   << "D" << 1 << false << true << "ADBC";
        // A drop onto itself is accepted but leaves ABCD.
        QTest::newRow("onto itself") << "mmmm"
                                     << "B" << 1 << false << true << "ABCD";
        // When either side of the drop is not a main clip, the drop is still accepted but the
        // order stays ABCD.
        QTest::newRow("intro onto main") << "immm"
                                         << "A" << 2 << false << true << "ABCD";
        QTest::newRow("hook onto main") << "hmmm"
                                        << "A" << 2 << false << true << "ABCD";
        QTest::newRow("main onto hook") << "mmhm"
                                        << "A" << 2 << false << true << "ABCD";
        // While a job runs the drop is refused outright.
        QTest::newRow("busy") << "mmmm"
                              << "A" << 2 << true << false << "ABCD";
        // These three rows carry plain words, a valid UUID wrapped in braces, and a fresh UUID no
        // asset has. All three are refused and change nothing.
        QTest::newRow("not a UUID") << "mmmm"
                                    << "words" << 2 << false << false << "ABCD";
        QTest::newRow("braced UUID") << "mmmm"
                                     << "braced" << 2 << false << false << "ABCD";
        QTest::newRow("unknown identifier") << "mmmm"
                                            << "unknown" << 2 << false << false << "ABCD";
    }

    void reorderDrop()
    {
        QFETCH(QString, roles);
        QFETCH(QString, dropped);
        QFETCH(int, target);
        QFETCH(bool, busy);
        OpenProject open(m_files.assets(roles));
        StudioModel &model = *open.model;
        // Only the letter rows use assetDragText of a project asset. The other rows build
        // malformed or unknown texts from it.
        QString text = dropped == QLatin1String("words") ? QStringLiteral("Clip A")
            : dropped == QLatin1String("braced")         ? QStringLiteral("{%1}").arg(assetDragText(open.id("A")))
            : dropped == QLatin1String("unknown")        ? assetDragText(QUuid::createUuid())
                                                         : assetDragText(open.id(dropped));
        setBusy(model, busy);
        // QTEST compares the returned acceptance with the row's accepted column.
        QTEST(kinoloom::reorderDrop(&model, text, model.project().assets.at(target).id), "accepted");
        // Nothing changes inside the drop; the move follows on the next turn.
        QCOMPARE(order(model), QStringLiteral("ABCD"));
        settle();
        QTEST(order(model), "order");
        QString saved;
        for (const MediaAsset &asset : open.saved())
            saved += asset.name;
        // The saved project must match the model's order, so an accepted move is also written out.
        QTEST(saved, "order");
    }

    // Dropping A's drag text on C's tile uses the same rule as the direct call, giving BCAD. The
    // strip must then reorder its existing tiles rather than rebuild them, which the pointer check
    // on each earlier tile enforces.
    void aDropOnARealTileMovesItAndKeepsTheTiles()
    {
        OpenProject open(m_files.assets(QStringLiteral("mmmm")));
        StudioStrip strip(open.model.get());
        const QList<MediaTile *> before = strip.view.shownTiles();
        QCOMPARE(names(before), QStringLiteral("ABCD"));
        QVERIFY(dropText(strip.view.tile(open.id("C")), assetDragText(open.id("A"))));
        settle();
        QCOMPARE(order(*open.model), QStringLiteral("BCAD"));
        QCOMPARE(names(strip.view.shownTiles()), QStringLiteral("BCAD"));
        // The same tiles, in their new places.
        for (MediaTile *tile : before)
            QVERIFY(strip.view.shownTiles().contains(tile));
        // Files from the file manager are not the strip's to take.
        QVERIFY(!dropURLs(strip.view.tile(open.id("A")), {QUrl::fromLocalFile(m_files.clip())}));
    }

    // An import adds its clips at the end, one by one: they join the row behind the tiles there
    // were, which stay where they are; a removal rebuilds the row.
    void clipsAddedAtTheEndJoinTheRow()
    {
        // Three assets are made, but the last is removed before the strip exists, so it can later
        // be appended as an import would add it.
        OpenProject open(m_files.assets(QStringLiteral("mmm")));
        StudioModel &model = *open.model;
        const MediaAsset last = model.project().assets.constLast();
        model.editProject([](StudioProject &project) { project.assets.removeLast(); });
        StudioStrip strip(&model);
        // Shown, so that the row lays its tiles out.
        strip.view.show();
        settle();
        const QList<MediaTile *> before = strip.view.shownTiles();
        QCOMPARE(names(before), QStringLiteral("AB"));

        model.editProject([&last](StudioProject &project) { project.assets.append(last); });
        settle();
        const QList<MediaTile *> after = strip.view.shownTiles();
        QCOMPARE(names(after), QStringLiteral("ABC"));
        // The first two tiles must be the very objects shown before, and the rising x positions
        // show the new tile laid out after them.
        QCOMPARE(after.mid(0, 2), before);
        QVERIFY(after.at(0)->x() < after.at(1)->x());
        QVERIFY(after.at(1)->x() < after.at(2)->x());

        // After a removal only names and left-to-right order are checked, since the row is
        // rebuilt.
        model.editProject([](StudioProject &project) { project.assets.removeFirst(); });
        settle();
        QCOMPARE(names(strip.view.shownTiles()), QStringLiteral("BC"));
        QVERIFY(strip.view.shownTiles().at(0)->x() < strip.view.shownTiles().at(1)->x());
    }

    // The clips in the order the film plays them: the hooks when it opens with them, the intro,
    // the main clips, then the hooks kept for the Short alone; end and excluded clips stay out.
    void theStripFollowsTheFilmsOrder_data()
    {
        QTest::addColumn<bool>("opensWithHooks");
        QTest::addColumn<QString>("shown");
        // mexihem gives A main, B end, C excluded, D intro, E hook, F end and G main. Opening with
        // hooks shows E, then D, then A and G, while B, C and F stay out.
        QTest::newRow("a film that opens with its hooks") << true << "EDAG";
        // Without includeHooks the hook E moves behind the mains, giving DAGE.
        QTest::newRow("hooks for the Short alone") << false << "DAGE";
    }
    void theStripFollowsTheFilmsOrder()
    {
        QFETCH(bool, opensWithHooks);
        QFETCH(QString, shown);
        OpenProject open(m_files.assets(QStringLiteral("mexihem")));
        // includeHooks is set before the strip is built, so the first layout already reflects it.
        open.model->editProject(
            [opensWithHooks](StudioProject &project) { project.settings.includeHooks = opensWithHooks; });
        StudioStrip strip(open.model.get());
        QCOMPARE(names(strip.view.shownTiles()), shown);
    }

    // Earlier and Later are disabled with no selection and while a job runs. isEnabledTo checks
    // them relative to the strip view.
    void earlierAndLaterNeedASelectionAndNoJob()
    {
        OpenProject open(m_files.assets(QStringLiteral("mmm")));
        StudioModel &model = *open.model;
        StudioStrip strip(&model);
        QVERIFY(!strip.view.earlierButton()->isEnabledTo(&strip.view));
        QVERIFY(!strip.view.laterButton()->isEnabledTo(&strip.view));

        model.selectAsset(open.id("B"));
        settle();
        QVERIFY(strip.view.earlierButton()->isEnabledTo(&strip.view));
        // Moves apply to the model at once: B in ABC goes earlier to BAC, then later twice to ABC
        // and ACB. The tiles only show ACB after settle.
        strip.view.earlierButton()->click();
        QCOMPARE(order(model), QStringLiteral("BAC"));
        strip.view.laterButton()->click();
        strip.view.laterButton()->click();
        QCOMPARE(order(model), QStringLiteral("ACB"));
        settle();
        QCOMPARE(names(strip.view.shownTiles()), QStringLiteral("ACB"));

        // Busy disables both move buttons, but the tile click below must still change the
        // selection.
        setBusy(model, true);
        settle();
        QVERIFY(!strip.view.earlierButton()->isEnabledTo(&strip.view));
        QVERIFY(!strip.view.laterButton()->isEnabledTo(&strip.view));
        // The tiles stay clickable while a job runs.
        QVERIFY(strip.view.tile(open.id("A"))->isEnabledTo(&strip.view));
        strip.view.tile(open.id("A"))->click();
        QCOMPARE(model.selection(), std::optional<QUuid>(open.id("A")));
    }

    void theCaptionNamesTheStage()
    {
        OpenProject open(m_files.assets(QStringLiteral("m")));
        StudioStrip strip(open.model.get());
        open.model->setWorkspace(Workspace::prepare);
        settle();
        QCOMPARE(strip.view.caption()->text(), QStringLiteral("SOURCE CLIPS"));
        open.model->setWorkspace(Workspace::edit);
        settle();
        QCOMPARE(strip.view.caption()->text(), QStringLiteral("STORYBOARD"));
    }

    // The menu is built for B while A is selected, so its actions must target B rather than the
    // selection.
    void theTileMenuActsOnItsOwnClip()
    {
        OpenProject open(m_files.assets(QStringLiteral("mmm")));
        StudioModel &model = *open.model;
        StudioStrip strip(&model);
        model.selectAsset(open.id("A"));
        QPointer<MediaTile> tile = strip.view.tile(open.id("B"));

        QMenu *menu = makeTileMenu(&model, open.id("B"), tile->asset().path, {}, tile);
        QStringList titles;
        for (const QAction *action : menu->actions()) {
            if (!action->isSeparator())
                titles.append(action->text());
        }
        // Separators are skipped, so only the visible titles are compared, in menu order.
        QCOMPARE(titles,
                 QStringList({"Preview", "Use as Main", "Use as Intro", "Use as End", "Use as Hook", "Use as Excluded",
                              "Reveal in file manager", "Remove from project"}));
        QVERIFY(trigger(menu, QStringLiteral("Use as End")));
        // The menu's choice reaches the session after the menu has closed.
        QCOMPARE(model.project().assets.at(1).role, ClipRole::main);
        settle();
        // After settle B is an end clip and the selection. Since end clips stay out of the strip,
        // the strip shows AC.
        QCOMPARE(model.project().assets.at(1).role, ClipRole::outro);
        QCOMPARE(model.selection(), std::optional<QUuid>(open.id("B")));
        QCOMPARE(names(strip.view.shownTiles()), QStringLiteral("AC"));
        // Retired, not deleted under the menu: gone once the loop turns.
        QTRY_VERIFY(tile.isNull());
    }

    void revealHandsOverTheClipsPath()
    {
        OpenProject open(m_files.assets(QStringLiteral("m")));
        QStringList revealed;
        // With a null parent the menu is owned by the unique_ptr. The callback records whatever
        // path the reveal action passes on.
        std::unique_ptr<QMenu> menu(makeTileMenu(
            open.model.get(), open.id("A"), m_files.clip(), [&revealed](const QString &path) { revealed.append(path); },
            nullptr));
        QVERIFY(trigger(menu.get(), QStringLiteral("Reveal in file manager")));
        QCOMPARE(revealed, QStringList{m_files.clip()});
    }

    // Renders the strip in both looks, on the Edit stage with C selected and a mix of roles, and
    // keeps each image under its own name.
    void pictures()
    {
        for (const bool dark : {false, true}) {
            useStudioLook(dark);
            OpenProject open(m_files.assets(QStringLiteral("imhmmh")));
            open.model->setWorkspace(Workspace::edit);
            open.model->selectAsset(open.id("C"));
            StudioStrip strip(open.model.get());
            settle();
            keepPicture(render(strip.view, {760, 188}),
                        dark ? QStringLiteral("storyboard-dark") : QStringLiteral("storyboard-light"));
        }
        // The default look is restored so later tests run as they began.
        useStudioLook();
    }

private:
    // Holds a StoryboardStrip sized to 760 by 188, the same size at which pictures renders it.
    struct StudioStrip
    {
        explicit StudioStrip(StudioModel *model)
            : view(model, {})
        {
            view.resize(760, 188);
        }
        StoryboardStrip view;
    };
};

QTEST_MAIN(tst_StoryboardStrip)
#include "tst_StoryboardStrip.moc"
