/*
 * Checks the built-in help topics, the HelpSearch rules and the HelpView window with Qt Test. Each
 * `_data` slot fills rows that its matching test slot reads back with QFETCH. Several rows index
 * `HelpTopic::all()` by their numeric tag, so tag order must follow topic order. Helpers in the
 * anonymous namespace look up a topic or section body by id and find the clear-search button. The
 * tests go from the static topic list, to HelpSearch's functions on plain data, to a live HelpView
 * driven by select, setQuery, mouse and key input.
 */
#include "UiTestSupport.h"
#include "ui/help/HelpSearch.h"
#include "ui/help/HelpView.h"
#include "ui/help/StudioHelpCommands.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QtTest>

using namespace kinoloom;

namespace {

// Collects each topic's id in list order, so whole result lists can be compared as string lists.
// The data rows call these ids titles.
QStringList titles(const QList<HelpTopic> &topics)
{
    QStringList result;
    for (const HelpTopic &topic : topics)
        result.append(topic.id);
    return result;
}

// Returns a reference to the first topic in `HelpTopic::all()` whose id matches. An unknown id
// stops the whole test run through qFatal, which is why no return follows the loop.
const HelpTopic &topic(const QString &id)
{
    for (const HelpTopic &candidate : HelpTopic::all())
        if (candidate.id == id)
            return candidate;
    qFatal("no help topic %s", qPrintable(id));
}

// Body of the first section with this heading in the given topic. A missing heading returns an
// empty string, so a wrong heading in a quotedBodies row shows up as a mismatch. A wrong topic id
// aborts inside topic().
QString body(const QString &topicId, const QString &heading)
{
    for (const HelpTopic::Section &section : topic(topicId).sections)
        if (section.heading == heading)
            return section.body;
    return {};
}

// Expected ids in the exact order `HelpTopic::all()` yields them. This is also what an empty or
// blank query must return and what the view lists when it opens.
const QStringList everyTopic = {QStringLiteral("Getting started"),         QStringLiteral("Media and projects"),
                                QStringLiteral("Preparation and quality"), QStringLiteral("Editing and previews"),
                                QStringLiteral("Exporting films"),         QStringLiteral("Automated runs"),
                                QStringLiteral("YouTube and accounts"),    QStringLiteral("Troubleshooting"),
                                QStringLiteral("Keyboard shortcuts")};

// Finds a push button labelled "Clear search" that would be visible if the view were shown.
// isVisibleTo works on a view that never went on screen. A hidden or absent button gives nullptr.
QPushButton *clearSearchButton(const QWidget &view)
{
    for (auto *button : view.findChildren<QPushButton *>())
        if (button->text() == QStringLiteral("Clear search") && button->isVisibleTo(&view))
            return button;
    return nullptr;
}

} // namespace

class tst_Help : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test::useStudioLook(); }

    // Tags "1" to "9" are 1-based positions in `HelpTopic::all()`, and topics() turns each tag
    // back into an index, so a renamed tag breaks the lookup. The section counts add up to
    // 5+5+4+5+5+5+6+6+4 = 45, the total checked below.
    void topics_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<int>("sections");
        QTest::newRow("1") << "Getting started"
                           << "play.circle" << 5;
        QTest::newRow("2") << "Media and projects"
                           << "square.grid.2x2" << 5;
        QTest::newRow("3") << "Preparation and quality"
                           << "slider.horizontal.3" << 4;
        QTest::newRow("4") << "Editing and previews"
                           << "film.stack" << 5;
        QTest::newRow("5") << "Exporting films"
                           << "square.and.arrow.up" << 5;
        QTest::newRow("6") << "Automated runs"
                           << "play.circle" << 5;
        QTest::newRow("7") << "YouTube and accounts"
                           << "play.rectangle" << 6;
        QTest::newRow("8") << "Troubleshooting"
                           << "wrench.and.screwdriver" << 6;
        QTest::newRow("9") << "Keyboard shortcuts"
                           << "keyboard" << 4;
    }
    void topics()
    {
        QFETCH(QString, title);
        QFETCH(QString, symbol);
        QFETCH(int, sections);
        // Tag "7" gives index 6, which must hold "YouTube and accounts".
        const int index = QString::fromLatin1(QTest::currentDataTag()).toInt() - 1;
        const HelpTopic &topic = HelpTopic::all().at(index);
        QCOMPARE(topic.id, title);
        QCOMPARE(topic.symbol, symbol);
        QCOMPARE(topic.sections.size(), sections);
        // Every summary must end with a full stop, and every section needs a non-empty heading and
        // body.
        QVERIFY(topic.summary.endsWith(QLatin1Char('.')));
        for (const HelpTopic::Section &section : topic.sections) {
            QVERIFY(!section.heading.isEmpty());
            QVERIFY(!section.body.isEmpty());
        }
    }

    void nineTopicsWith45SectionsAndUniqueTitles()
    {
        const QList<HelpTopic> &all = HelpTopic::all();
        QCOMPARE(titles(all), everyTopic);
        // Sums the section counts over all nine topics; qsizetype matches the type of
        // `sections.size()`.
        qsizetype sections = 0;
        for (const HelpTopic &topic : all)
            sections += topic.sections.size();
        QCOMPARE(sections, 45);
        // A set built from the expected ids has 9 members only if no two are equal. Since
        // `titles(all)` equals everyTopic, the real ids are unique as well.
        QCOMPARE(QSet<QString>(everyTopic.begin(), everyTopic.end()).size(), 9);
        // A second call must return the same object, so `all()` hands out one shared list and the
        // reference held here stays valid.
        QCOMPARE(&HelpTopic::all(), &all); // built once
    }

    // Bodies quoted word for word, with `\n` between the lines of each shortcut list. Any change
    // to this help text has to be copied here exactly.
    void quotedBodies_data()
    {
        QTest::addColumn<QString>("topic");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("body");
        const QString keys = QStringLiteral("Keyboard shortcuts");
        QTest::newRow("projects")
            << keys << "Projects"
            << "Ctrl+N: new project\nCtrl+O: open project\nCtrl+I: import media\nCtrl+S: save project";
        QTest::newRow("processing") << keys << "Processing"
                                    << "Ctrl+R: render preview\nCtrl+E: export film\nCtrl+period: cancel current job";
        QTest::newRow("workspace") << keys << "Workspace"
                                   << "Alt+Left Arrow: move clip earlier\nAlt+Right Arrow: move clip later\n"
                                      "Ctrl+Alt+0: toggle inspector\nCtrl+comma: settings\n"
                                      "Ctrl+Alt+/: open this help window\nCtrl+W: close the current window";
        QTest::newRow("more commands")
            << keys << "More commands"
            << "The Film menu includes preparation and role assignment. The View menu includes workspace navigation "
               "and job details. Native menu items show their current availability.";
        QTest::newRow("roles")
            << "Media and projects"
            << "Choose roles"
            << "Main clips form the body of the film. You can assign one Intro, one End, and up to five Hooks. "
               "Excluded clips stay in the project but are left out of processing. Also use as a hook creates an "
               "intentional second reference to a clip.";
        QTest::newRow("lock") << "Troubleshooting"
                              << "Another process owns this project"
                              << "Close the project in the other Kinoloom process, then open it again. The project "
                                 "lock prevents simultaneous writes.";
    }
    void quotedBodies()
    {
        QFETCH(QString, topic);
        QFETCH(QString, heading);
        QFETCH(QString, body);
        // The leading `::` reaches the helper body(), which the local QString named body from
        // QFETCH would otherwise hide.
        QCOMPARE(::body(topic, heading), body);
    }

    // What the help says speaks of this system, not of another one.
    void bodiesNameLinuxThings()
    {
        // Checks every section body of every topic against a fixed word list. The failure message
        // names the heading of the offending section.
        for (const HelpTopic &topic : HelpTopic::all()) {
            for (const HelpTopic::Section &section : topic.sections) {
                for (const char *word : {"Finder", "Keychain", "Command-", "macOS", "VideoToolbox", "Option-"})
                    QVERIFY2(!section.body.contains(QLatin1String(word)), qPrintable(section.heading));
            }
        }
    }

    // Rows fix the search rules. A query that is empty or only whitespace returns every topic in
    // order, and symbol names are not searched. A topic's title is joined to its summary, and each
    // section's heading to its body, by a single space, so a phrase can match across that join.
    // For example, "started Take" spans the end of "Getting started" and the start of its summary.
    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("nothing") << "" << everyTopic;
        QTest::newRow("only blanks and line breaks") << "  \n\t \r\n " << everyTopic;
        QTest::newRow("symbol names are not searched") << "wrench" << QStringList();
        QTest::newRow("title and summary joined by one space") << "started Take" << QStringList{"Getting started"};
        QTest::newRow("heading and body joined")
            << "Allow working space Lossless" << QStringList{"Preparation and quality"};
        QTest::newRow("no match") << "zebra crossing" << QStringList();
        QTest::newRow("one topic") << "ejected" << QStringList{"Automated runs"};
        // Where a user looks when YouTube kept a video private.
        QTest::newRow("the private lock") << "audited" << QStringList{"YouTube and accounts"};
    }
    void search()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, found);
        // Compares ids in result order, so a match found in the wrong order also fails.
        QCOMPARE(titles(HelpSearch::matching(HelpTopic::all(), query)), found);
    }

    // " EXPORT " must give the same list as "export", and "\tRELINK\n" the same as "relink". Both
    // lists must also be non-empty, so two empty results cannot pass.
    void searchIgnoresCaseAndSurroundingSpace_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("plain");
        QTest::newRow("export") << " EXPORT "
                                << "export";
        QTest::newRow("relink") << "\tRELINK\n"
                                << "relink";
    }
    void searchIgnoresCaseAndSurroundingSpace()
    {
        QFETCH(QString, query);
        QFETCH(QString, plain);
        const QStringList found = titles(HelpSearch::matching(HelpTopic::all(), query));
        QCOMPARE(found, titles(HelpSearch::matching(HelpTopic::all(), plain)));
        QVERIFY(!found.isEmpty());
    }

    // Rules for current(). A selection that is among the results is shown. A single result is
    // shown whatever the selection. With no selection the first result is shown. With no results
    // nothing is shown, and the title falls back to "Search · Help".
    void currentTopic_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("selection"); // empty: none
        QTest::addColumn<QString>("shown"); // empty: none
        QTest::addColumn<QString>("title");
        QTest::newRow("selection among the results") << ""
                                                     << "Troubleshooting"
                                                     << "Troubleshooting"
                                                     << "Troubleshooting · Help";
        QTest::newRow("one result overrides the selection") << "ejected"
                                                            << "Troubleshooting"
                                                            << "Automated runs"
                                                            << "Automated runs · Help";
        QTest::newRow("no selection") << ""
                                      << ""
                                      << "Getting started"
                                      << "Getting started · Help";
        QTest::newRow("no result") << "zebra crossing"
                                   << "Troubleshooting"
                                   << ""
                                   << "Search · Help";
    }
    void currentTopic()
    {
        QFETCH(QString, query);
        QFETCH(QString, selection);
        QFETCH(QString, shown);
        QFETCH(QString, title);
        const auto results = HelpSearch::matching(HelpTopic::all(), query);
        // An empty selection column stands for no selection and is passed as nullopt.
        const auto current = HelpSearch::current(results,
                                                 selection.isEmpty() ? std::nullopt : std::optional(selection));
        // No current topic is compared as an empty id, matching the empty "shown" column.
        QCOMPARE(current ? current->id : QString(), shown);
        QCOMPARE(HelpSearch::windowTitle(current), title);
    }

    // One gets the singular "topic"; zero and nine both get "topics".
    void footer_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << "0 topics · Available offline";
        QTest::newRow("one") << 1 << "1 topic · Available offline";
        QTest::newRow("all") << 9 << "9 topics · Available offline";
    }
    void footer()
    {
        QFETCH(int, count);
        QFETCH(QString, text);
        QCOMPARE(HelpSearch::footer(count), text);
    }

    // A fresh view has no query, lists all nine topics and selects the first. The render is kept
    // for a person to look at.
    void windowOpensOnGettingStarted()
    {
        HelpView view;
        QCOMPARE(view.windowTitle(), QStringLiteral("Getting started · Help"));
        QCOMPARE(view.footerText(), QStringLiteral("9 topics · Available offline"));
        QCOMPARE(view.topicList()->count(), 9);
        QCOMPARE(view.topicList()->currentItem()->text(), QStringLiteral("Getting started"));
        const QImage image = test::render(view, QSize(900, 700));
        test::keepPicture(image, QStringLiteral("help-topic"));
    }

    // The longest topic, with the private lock of unverified projects, as a user reads it.
    void theYouTubeTopicInLightAndDark_data() { test::lightAndDarkRows(); }
    void theYouTubeTopicInLightAndDark()
    {
        QFETCH(bool, dark);
        test::useStudioLook(dark);
        HelpView view;
        // Row 6 is the seventh entry of everyTopic, "YouTube and accounts"; setting the row alone
        // must update the window title.
        view.topicList()->setCurrentRow(6);
        QCOMPARE(view.windowTitle(), QStringLiteral("YouTube and accounts · Help"));
        const QImage image = test::render(view, QSize(900, 700));
        test::keepPicture(image, QStringLiteral("help-youtube-") + QLatin1String(QTest::currentDataTag()));
        // Returns to the light look so later slots do not render dark.
        test::useStudioLook();
    }

    // Searching shows the one result without changing what the user chose; clearing the search
    // shows the chosen topic again.
    void searchLeavesTheSelectionAlone()
    {
        // The selection is set first so the search below has something to leave alone.
        HelpView view;
        view.select(QStringLiteral("Troubleshooting"));
        QCOMPARE(view.windowTitle(), QStringLiteral("Troubleshooting · Help"));

        view.setQuery(QStringLiteral("ejected"));
        QCOMPARE(view.windowTitle(), QStringLiteral("Automated runs · Help"));
        QCOMPARE(view.footerText(), QStringLiteral("1 topic · Available offline"));
        // During the search the list holds only the one result and makes it current.
        QCOMPARE(view.topicList()->count(), 1);
        QCOMPARE(view.topicList()->currentItem()->text(), QStringLiteral("Automated runs"));
        // `selection()` still reports the user's choice even though the list now shows a different
        // topic.
        QCOMPARE(view.selection(), std::optional(QStringLiteral("Troubleshooting")));

        // An empty query brings back all topics and makes the remembered selection current again.
        view.setQuery({});
        QCOMPARE(view.windowTitle(), QStringLiteral("Troubleshooting · Help"));
        QCOMPARE(view.topicList()->currentItem()->text(), QStringLiteral("Troubleshooting"));
    }

    void clickingARowShowsItsTopic()
    {
        HelpView view;
        // Rendering lays out the list, so visualItemRect gives a real position for the click.
        test::render(view, QSize(900, 700));
        QListWidget *list = view.topicList();
        QListWidgetItem *row = list->findItems(QStringLiteral("Exporting films"), Qt::MatchExactly).first();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(row).center());
        QCOMPARE(view.selection(), std::optional(QStringLiteral("Exporting films")));
        QCOMPARE(view.windowTitle(), QStringLiteral("Exporting films · Help"));
        // A click changes the selection but not the list: all nine rows remain.
        QCOMPARE(list->count(), 9);
        QCOMPARE(list->currentItem()->text(), QStringLiteral("Exporting films"));

        list->setFocus();
        // The view must follow keyboard navigation too: Down moves from "Exporting films" to the
        // next row, "Automated runs".
        QTest::keyClick(list->viewport(), Qt::Key_Down);
        QCOMPARE(view.windowTitle(), QStringLiteral("Automated runs · Help"));
    }

    void noMatchOffersClearSearch()
    {
        HelpView view;
        view.setQuery(QStringLiteral("zebra crossing"));
        QCOMPARE(view.windowTitle(), QStringLiteral("Search · Help"));
        QCOMPARE(view.footerText(), QStringLiteral("0 topics · Available offline"));
        QCOMPARE(view.topicList()->count(), 0);
        // The no-match state is rendered and kept as a picture before the button is clicked.
        const QImage image = test::render(view, QSize(900, 700));
        test::keepPicture(image, QStringLiteral("help-no-match"));

        // The button is looked up only after a query with no results, which is when it must be
        // visible.
        QPushButton *clear = clearSearchButton(view);
        QVERIFY(clear);
        QTest::mouseClick(clear, Qt::LeftButton);
        // Clearing empties the query and returns to the state of a fresh view, with the first
        // topic and all nine listed.
        QCOMPARE(view.query(), QString());
        QCOMPARE(view.windowTitle(), QStringLiteral("Getting started · Help"));
        QCOMPARE(view.footerText(), QStringLiteral("9 topics · Available offline"));
    }

    void openSettingsIsLeftToTheShell()
    {
        HelpView view;
        QSignalSpy requests(&view, &HelpView::openSettingsRequested);
        QLabel *link = nullptr;
        for (auto *label : view.findChildren<QLabel *>())
            if (label->accessibleName() == QStringLiteral("Open Settings…"))
                link = label;
        QVERIFY(link);
        // Emits the label's linkActivated signal directly with the target "settings" instead of
        // clicking. The view must answer with exactly one openSettingsRequested signal and open
        // nothing itself.
        Q_EMIT link->linkActivated(QStringLiteral("settings"));
        QCOMPARE(requests.size(), 1);
    }

    void helpMenuItem()
    {
        // The action is parented to owner, which deletes it when the slot returns.
        QObject owner;
        QAction *action = StudioHelpCommands::helpAction(&owner);
        QCOMPARE(action->text(), QStringLiteral("Kinoloom Help"));
        // PortableText spells the shortcut the same way on every platform, matching the text
        // quoted in the help.
        QCOMPARE(action->shortcut().toString(QKeySequence::PortableText), QStringLiteral("Ctrl+Alt+/"));
    }
};

// QTEST_MAIN supplies main(). The moc include is needed because the Q_OBJECT class lives in this
// .cpp file.
QTEST_MAIN(tst_Help)
#include "tst_Help.moc"
