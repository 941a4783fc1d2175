/*
 * Table-driven tests of StudioModel's clip roles and clip order, built on the OpenProject fixture.
 * Each rolesAndOrder row gives the clips in a short text form, which clips() turns into media
 * assets. It runs one operation through perform(), then compares describe() of the resulting list,
 * the model's error text, the selected clip's name and what reached the project file. The first
 * clip is selected before every operation, so rows whose operation selects nothing expect "A". Two
 * more tests check that a hook duplicate keeps no tie to its original, and that each listed
 * editing call changes nothing while a job runs.
 */
#include "fixture/OpenProject.h"
#include "model/ProjectStore.h"
#include "session/StudioModel.h"

#include <QSignalSpy>
#include <QTest>

using namespace kinoloom;
using namespace kinoloom::test;

namespace {

// Roles in the tables: M main, I intro, E end, H hook, X excluded.
const QList<std::pair<QChar, ClipRole>> roleLetters{{QLatin1Char('M'), ClipRole::main},
                                                    {QLatin1Char('I'), ClipRole::intro},
                                                    {QLatin1Char('E'), ClipRole::outro},
                                                    {QLatin1Char('H'), ClipRole::hook},
                                                    {QLatin1Char('X'), ClipRole::excluded}};

// Linear search of roleLetters; an unknown letter stops the whole run through qFatal, so a typo in
// a row cannot pass unnoticed.
ClipRole roleOf(QChar letter)
{
    for (const auto &[known, role] : roleLetters) {
        if (known == letter)
            return role;
    }
    qFatal("unknown role letter");
}

// Reverse lookup for describe(); a role missing from the table prints as '?', so the row's
// comparison fails and shows it instead of aborting.
QChar letterOf(ClipRole role)
{
    for (const auto &[letter, known] : roleLetters) {
        if (known == role)
            return letter;
    }
    return QLatin1Char('?');
}

// "A:H B:M": clips named A and B, a hook and a main clip, in this order.
QList<MediaAsset> clips(const QString &text)
{
    // Each item needs at least three characters: the first is both the clip's name and its file
    // name under /footage, and the third is its role letter, while the colon is never read. For
    // example, "A:H B:M" gives /footage/A.mp4 as a hook followed by /footage/B.mp4 as a main clip.
    QList<MediaAsset> assets;
    for (const QString &item : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        MediaAsset asset = MediaAsset::create(QStringLiteral("/footage/") + item.left(1) + QStringLiteral(".mp4"),
                                              item.left(1), 4.0, 320, 180, 30, true, false);
        asset.role = roleOf(item.at(2));
        assets.append(asset);
    }
    return assets;
}

// Inverse of clips(): an unchanged project prints back as the row's own text, so rows compare
// plain strings.
QString describe(const QList<MediaAsset> &assets)
{
    QStringList items;
    for (const MediaAsset &asset : assets)
        items.append(asset.name + QLatin1Char(':') + letterOf(asset.role));
    return items.join(QLatin1Char(' '));
}

// "setRole B H", "assign X H 1", "assign X H -", "duplicate A", "moveSelection A -1", "move A C":
// the operation and, first, the clip it selects (setRole, duplicate and moveSelection act on the
// selection).
void perform(OpenProject &open, const QString &operation)
{
    StudioModel &model = *open.model;
    // Splits on single spaces without skipping empty parts, so a double space would shift the
    // words and pick the wrong clip or role.
    const QStringList words = operation.split(QLatin1Char(' '));
    const QString &verb = words.at(0);
    if (verb == QLatin1String("setRole")) {
        model.selectAsset(open.id(words.at(1)));
        model.setRole(roleOf(words.at(2).at(0)));
    } else if (verb == QLatin1String("assign")) {
        // "-" means no slot; any other word goes through toInt, so "-3" gives -3 and a non-number
        // gives 0.
        const std::optional<int> slot = words.at(3) == QLatin1String("-") ? std::nullopt
                                                                          : std::optional(words.at(3).toInt());
        // Unlike setRole, duplicate and moveSelection, assign selects nothing here: the selection
        // a row expects comes from assignRole itself or stays on the first clip.
        model.assignRole(open.id(words.at(1)), roleOf(words.at(2).at(0)), slot);
    } else if (verb == QLatin1String("duplicate")) {
        model.selectAsset(open.id(words.at(1)));
        model.duplicateAsHook();
    } else if (verb == QLatin1String("moveSelection")) {
        model.selectAsset(open.id(words.at(1)));
        model.moveSelection(words.at(2).toInt());
    } else if (verb == QLatin1String("move")) {
        // Both words are clip ids, the clip moved and the clip whose place it takes; perform
        // selects nothing for this verb.
        model.move(open.id(words.at(1)), open.id(words.at(2)));
    } else {
        qFatal("unknown operation");
    }
}

// The error every refusal over the hook cap must leave in model.error(); rows without a refusal
// expect an empty string.
QString limit()
{
    return QStringLiteral("Choose at most five hooks.");
}

} // namespace

class tst_ClipRoles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Columns: clips before, the operation in perform()'s syntax, clips after, name of the
    // selected clip afterwards, and the expected error, empty when none.
    void rolesAndOrder_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("error");
        // Five hooks and one main clip, the start of every row that probes the cap of five hooks.
        const QString five = QStringLiteral("A:H B:H C:H D:H E:H F:M");
        // The dropped clip takes the slot's rank; the hooks keep the places hooks held.
        QTest::newRow("main dropped on an occupied slot") << "A:H B:H C:H X:M"
                                                          << "assign X H 1"
                                                          << "A:H B:M X:H C:H"
                                                          << "X"
                                                          << "";
        // A is already a hook, so this only reorders it behind C; no clip changes role.
        QTest::newRow("hook dropped on a later slot") << "A:H B:H C:H"
                                                      << "assign A H 2"
                                                      << "B:H C:H A:H"
                                                      << "A"
                                                      << "";
        // Hooks stay on positions 0, 2 and 3, with M still at 1; only their order becomes C, A, B.
        QTest::newRow("hook dropped on an earlier slot") << "A:H M:M B:H C:H"
                                                         << "assign C H 0"
                                                         << "C:H M:M A:H B:H"
                                                         << "C"
                                                         << "";
        // Slot 4 lies past the two hooks, so C simply joins as the third hook without moving.
        QTest::newRow("slot beyond the hooks") << "A:H B:H C:M"
                                               << "assign C H 4"
                                               << "A:H B:H C:H"
                                               << "C"
                                               << "";
        // The slot is treated as 0: B takes rank 0 and A, which held it, becomes a main clip.
        QTest::newRow("negative slot takes the first") << "A:H B:M"
                                                       << "assign B H -3"
                                                       << "A:M B:H"
                                                       << "B"
                                                       << "";
        // A slot inside the range still works with five hooks: B, its holder, turns main, so the
        // count stays five.
        QTest::newRow("five hooks, occupied slot") << five << "assign F H 1"
                                                   << "A:H B:M F:H C:H D:H E:H"
                                                   << "F"
                                                   << "";
        // No slot would make F a sixth hook, so nothing changes, the selection stays on A and the
        // limit message is set; slot 5 below is refused the same way.
        QTest::newRow("five hooks, no slot") << five << "assign F H -" << five << "A" << limit();
        QTest::newRow("five hooks, slot past the last") << five << "assign F H 5" << five << "A" << limit();
        // E is already one of the five, so moving it to slot 0 is a reorder and the cap does not
        // apply.
        QTest::newRow("a hook of five dropped again") << five << "assign E H 0"
                                                      << "E:H A:H B:H C:H D:H F:M"
                                                      << "E"
                                                      << "";
        // Asking for the role C already has changes nothing and sets no error, yet rolesAndOrder
        // still expects a save because the operation is setRole.
        QTest::newRow("setRole hook on one of five hooks") << five << "setRole C H" << five << "C"
                                                           << "";
        QTest::newRow("setRole hook on a sixth clip") << five << "setRole F H" << five << "F" << limit();
        // There is one intro only: giving B the intro turns A, the old intro, into a main clip;
        // the end role below behaves the same.
        QTest::newRow("setRole intro replaces the intro") << "A:I B:M"
                                                          << "setRole B I"
                                                          << "A:M B:I"
                                                          << "B"
                                                          << "";
        QTest::newRow("setRole end replaces the end") << "A:M B:E C:H"
                                                      << "setRole C E"
                                                      << "A:M B:M C:E"
                                                      << "C"
                                                      << "";
        QTest::newRow("setRole excluded") << "A:H B:I"
                                          << "setRole B X"
                                          << "A:H B:X"
                                          << "B"
                                          << "";
        QTest::newRow("drop on START") << "A:I B:M C:M"
                                       << "assign C I -"
                                       << "A:M B:M C:I"
                                       << "C"
                                       << "";
        // The end role has a single place, so the slot number 3 plays no part.
        QTest::newRow("drop on END ignores a slot") << "A:E B:M"
                                                    << "assign B E 3"
                                                    << "A:M B:E"
                                                    << "B"
                                                    << "";
        // A clip that becomes a hook without a slot is placed after the existing hooks, here after
        // B.
        QTest::newRow("intro dropped on a hook slot") << "A:I B:H"
                                                      << "assign A H -"
                                                      << "B:H A:H"
                                                      << "A"
                                                      << "";
        // Z is not among the clips: nothing changes, no error is set and the selection stays on A.
        QTest::newRow("drop of an unknown clip") << "A:H B:M"
                                                 << "assign Z H 0"
                                                 << "A:H B:M"
                                                 << "A"
                                                 << "";
        // Moving past either end is a no-op; since before equals after, the row counts as refused
        // and must write nothing.
        QTest::newRow("earlier from the first") << "A:M B:M C:M"
                                                << "moveSelection A -1"
                                                << "A:M B:M C:M"
                                                << "A"
                                                << "";
        QTest::newRow("later from the last") << "A:M B:M C:M"
                                             << "moveSelection C 1"
                                             << "A:M B:M C:M"
                                             << "C"
                                             << "";
        QTest::newRow("later from the first") << "A:M B:M C:M"
                                              << "moveSelection A 1"
                                              << "B:M A:M C:M"
                                              << "A"
                                              << "";
        // moveSelection swaps with the neighbour whatever its role, so C passes the hook B.
        QTest::newRow("earlier from the last") << "A:M B:H C:M"
                                               << "moveSelection C -1"
                                               << "A:M C:M B:H"
                                               << "C"
                                               << "";
        // A takes C's index 2, and the clips between shift one place toward the start.
        QTest::newRow("move towards the end") << "A:M B:M C:M D:M"
                                              << "move A C"
                                              << "B:M C:M A:M D:M"
                                              << "A"
                                              << "";
        // D takes B's index 1, and B and C shift one place toward the end.
        QTest::newRow("move towards the start") << "A:M B:M C:M D:M"
                                                << "move D B"
                                                << "A:M D:M B:M C:M"
                                                << "A"
                                                << "";
        QTest::newRow("move onto itself") << "A:M B:M"
                                          << "move B B"
                                          << "A:M B:M"
                                          << "A"
                                          << "";
        // The copy is appended as a hook named like A, and rolesAndOrder checks that it becomes
        // the selection.
        QTest::newRow("duplicate as hook") << "A:M B:H"
                                           << "duplicate A"
                                           << "A:M B:H A:H"
                                           << "A"
                                           << "";
        // A is itself a hook, so the copy would be a sixth and is refused.
        QTest::newRow("duplicate counts every hook") << "A:H B:H C:H D:H E:H"
                                                     << "duplicate A"
                                                     << "A:H B:H C:H D:H E:H"
                                                     << "A" << limit();
    }
    void rolesAndOrder()
    {
        QFETCH(QString, before);
        QFETCH(QString, operation);
        QFETCH(QString, after);
        QFETCH(QString, selected);
        QFETCH(QString, error);
        OpenProject open(clips(before));
        StudioModel &model = *open.model;
        // Every row starts with the first clip selected, which is why operations that select
        // nothing expect "A".
        model.selectAsset(model.project().assets.constFirst().id);
        // File bytes and the save-status signal are captured first, so a refused operation can be
        // shown to write nothing.
        const QByteArray fileBefore = open.file();
        QSignalSpy saves(&model, &StudioModel::saveStatusChanged);

        perform(open, operation);

        QCOMPARE(describe(model.project().assets), after);
        QCOMPARE(model.error().value_or(QString()), error);
        QVERIFY(model.asset());
        QCOMPARE(model.asset()->name, selected);
        // A row counts as refused when it expects an error or leaves the clips as they were.
        const bool refused = !error.isEmpty() || before == after;
        // The copy carries the original's name, so only the selection's id shows it is the new
        // last asset.
        if (operation.startsWith(QLatin1String("duplicate")) && error.isEmpty())
            QCOMPARE(*model.selection(), model.project().assets.constLast().id);
        // A refusal and a move that goes nowhere write nothing; everything else is saved.
        if (refused && !operation.startsWith(QLatin1String("setRole"))) {
            QCOMPARE(saves.count(), 0);
            QCOMPARE(open.file(), fileBefore);
        } else {
            // A save-status change is expected exactly when no error was set, and the saved assets
            // must match the model's; setRole rows reach this branch even when nothing changed.
            QCOMPARE(saves.count() > 0, error.isEmpty());
            QCOMPARE(open.saved(), model.project().assets);
        }
    }

    void duplicateIsIndependentOfItsOriginal()
    {
        QList<MediaAsset> assets = clips(QStringLiteral("A:M"));
        // Trim points, grade, crop scale and thumbnail are set away from their defaults so the
        // equality check below covers them.
        assets[0].clipStart = 0.5;
        assets[0].clipEnd = 2.5;
        assets[0].grade = ClipGrade();
        assets[0].grade->saturation = 1.3;
        assets[0].cropScaleValue = 1.2;
        assets[0].thumbnail = QStringLiteral("/project/Cache/A.jpg");
        OpenProject open(assets);
        StudioModel &model = *open.model;
        const MediaAsset original = model.project().assets.constFirst();
        model.selectAsset(original.id);
        model.duplicateAsHook();

        MediaAsset copy = model.project().assets.constLast();
        QVERIFY(copy.id != original.id);
        QCOMPARE(copy.role, ClipRole::hook);
        // The copy may differ only in id and role; copying those two back lets one comparison
        // check every other field.
        copy.id = original.id;
        copy.role = original.role;
        QCOMPARE(copy, original);

        // Removing the original (the user agrees to lose its edits) leaves the copy as it was.
        const MediaAsset duplicate = model.project().assets.constLast();
        model.selectAsset(original.id);
        model.removeSelection();
        // removeSelection only raises a confirmation prompt; removeSelectedClip then removes the
        // clip.
        QVERIFY(model.showRemoveClipPrompt());
        model.removeSelectedClip();
        QCOMPARE(model.project().assets, QList<MediaAsset>{duplicate});
        QCOMPARE(open.saved(), QList<MediaAsset>{duplicate});
    }

    void busySessionChangesAndWritesNothing_data()
    {
        QTest::addColumn<QString>("operation");
        // One row per editing call, named after it; "assignRole START" is an intro drop without a
        // slot.
        for (const char *operation : {"pickFiles", "importURLs", "setMiddleFrameThumbnails", "regenerateThumbnails",
                                      "relink", "removeSelection", "chooseFinalOutputPath", "setRole", "assignRole",
                                      "assignRole START", "duplicateAsHook", "moveSelection", "move"})
            QTest::newRow(operation) << QString::fromLatin1(operation);
    }
    void busySessionChangesAndWritesNothing()
    {
        QFETCH(QString, operation);
        OpenProject open(clips(QStringLiteral("A:M B:H C:I")));
        StudioModel &model = *open.model;
        model.selectAsset(open.id(QStringLiteral("A")));
        // Panel answers are queued so a call that did open a panel would get a file; the final
        // check shows neither panel was used.
        open.home.panels->openAnswers = {{QStringLiteral("/footage/new.mp4")}};
        open.home.panels->saveAnswers = {QStringLiteral("/films/Trip.mp4")};
        JobProgress running;
        running.phase = JobPhase::running;
        running.stage = QStringLiteral("Rendering export");
        // The running job is set before the snapshots, so everything below is compared against the
        // state during the job.
        model.setJob(running);
        const StudioProject project = model.project();
        const QByteArray file = open.file();
        const std::optional<QUuid> selection = model.selection();

        if (operation == QLatin1String("pickFiles"))
            model.pickFiles();
        else if (operation == QLatin1String("importURLs"))
            model.importURLs({QStringLiteral("/footage/new.mp4")});
        else if (operation == QLatin1String("setMiddleFrameThumbnails"))
            model.setMiddleFrameThumbnails(true);
        else if (operation == QLatin1String("regenerateThumbnails"))
            model.regenerateThumbnails();
        else if (operation == QLatin1String("relink"))
            model.relink();
        else if (operation == QLatin1String("removeSelection"))
            model.removeSelection();
        else if (operation == QLatin1String("chooseFinalOutputPath"))
            model.chooseFinalOutputPath();
        else if (operation == QLatin1String("setRole"))
            model.setRole(ClipRole::hook);
        else if (operation == QLatin1String("assignRole"))
            model.assignRole(open.id(QStringLiteral("A")), ClipRole::hook, 0);
        else if (operation == QLatin1String("assignRole START"))
            model.assignRole(open.id(QStringLiteral("B")), ClipRole::intro, std::nullopt);
        else if (operation == QLatin1String("duplicateAsHook"))
            model.duplicateAsHook();
        else if (operation == QLatin1String("moveSelection"))
            model.moveSelection(1);
        else if (operation == QLatin1String("move"))
            model.move(open.id(QStringLiteral("A")), open.id(QStringLiteral("C")));

        // Project, selection, job, error text, panels and file bytes must all match their
        // snapshots; the call is refused without any message.
        QCOMPARE(model.project(), project);
        QCOMPARE(model.selection(), selection);
        QCOMPARE(model.job(), running);
        QCOMPARE(model.error(), std::nullopt);
        QVERIFY(open.home.panels->opened.isEmpty() && open.home.panels->saved.isEmpty());
        QCOMPARE(open.file(), file);
    }
};

// QTEST_MAIN supplies main(); the .moc include after it is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_MAIN(tst_ClipRoles)
#include "tst_ClipRoles.moc"
