/*
 * Tests the workspace shell: header buttons, the inspector and job drawer slots, the attention
 * alert, confirmation dialogs and sheets, all driven from one StudioModel in a StudioFixture. Most
 * cases set model state, settle queued events, then find widgets by title or object name. They
 * check what the widgets show, or what the model and the fixture's scripted pipelines recorded
 * after a click or key. The job tests use the fixture's pipeline stub, which records call names,
 * can block inside a call through onCall and reports a configured disk space. Escape or a dialog
 * button must clear the model flag that opened the dialog.
 */
#include "UiTestSupport.h"
#include "fixture/JobWait.h"
#include "fixture/StudioFixture.h"
#include "model/ProjectStore.h"
#include "model/RenderResumeState.h"
#include "support/TestSupport.h"
#include "ui/components/ClampedLabel.h"
#include "ui/components/ToolbarActionButton.h"
#include "ui/shell/AttentionAlert.h"
#include "ui/shell/ConfirmationPresenter.h"
#include "ui/shell/PaneSlot.h"
#include "ui/shell/WorkspaceHeader.h"
#include "ui/shell/WorkspaceView.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>

using namespace kinoloom;

namespace {

// Every header button title in the order it is checked. shownButtons looks each one up by title,
// so a button missing from this list is never reported.
const QStringList headerButtons = {
    QStringLiteral("Import"),        QStringLiteral("Save Project"),   QStringLiteral("Edit Selection"),
    QStringLiteral("Prepare Clips"), QStringLiteral("Render Preview"), QStringLiteral("5-second Preview"),
    QStringLiteral("Export Film"),   QStringLiteral("Publish"),        QStringLiteral("Inspector"),
};

// The buttons a user sees, in order; a disabled one in parentheses.
QStringList shownButtons(const WorkspaceHeader &header)
{
    // isVisibleTo(&header) judges visibility relative to the header, so the result holds whether
    // or not the header is shown. For example, a visible, enabled Save Project and a visible,
    // disabled Export Film give "Save Project", "(Export Film)".
    QStringList shown;
    for (const QString &title : headerButtons) {
        const ToolbarActionButton *button = header.button(title);
        if (!button->isVisibleTo(&header))
            continue;
        shown.append(button->isEnabled() ? title : QStringLiteral("(%1)").arg(title));
    }
    return shown;
}

// Sends Escape, then settles so the model and the view have handled it before the caller checks.
void pressEscape(QWidget *widget)
{
    QTest::keyClick(widget, Qt::Key_Escape);
    test::StudioFixture::settle();
}

} // namespace

class tst_WorkspaceFrame : public QObject
{
    Q_OBJECT

private slots:
    void headerFollowsStageAndState_data()
    {
        QTest::addColumn<bool>("open");
        QTest::addColumn<Workspace>("stage");
        QTest::addColumn<QString>("assets"); // m main, h hook, x excluded
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QString>("exportKind"); // the selected export's kind; empty: none
        QTest::addColumn<QString>("publishTitle");
        QTest::addColumn<bool>("ready"); // title and subtitle set
        QTest::addColumn<QStringList>("shown");

        // An empty asset string means addAssets adds no clips and returns no first id.
        const QString media = QString();
        // Without a project every stage shows only Save Project, disabled.
        QTest::newRow("no project on Media: only a disabled Save Project")
            << false << Workspace::media << media << false << false << QString() << QString() << false
            << QStringList{QStringLiteral("(Save Project)")};
        QTest::newRow("no project on Export") << false << Workspace::export_ << media << false << false << QString()
                                              << QString() << false << QStringList{QStringLiteral("(Save Project)")};
        QTest::newRow("Media without assets has no Import")
            << true << Workspace::media << media << false << false << QString() << QString() << false
            << QStringList{QStringLiteral("Save Project"), QStringLiteral("(Edit Selection)"),
                           QStringLiteral("Inspector")};
        QTest::newRow("Media with a selected clip")
            << true << Workspace::media << QStringLiteral("m") << true << false << QString() << QString() << false
            << QStringList{QStringLiteral("Import"), QStringLiteral("Save Project"), QStringLiteral("Edit Selection"),
                           QStringLiteral("Inspector")};
        // Busy disables Import but not Edit Selection, which only changes stage.
        QTest::newRow("Media while busy keeps Edit Selection")
            << true << Workspace::media << QStringLiteral("m") << true << true << QString() << QString() << false
            << QStringList{QStringLiteral("(Import)"), QStringLiteral("Save Project"), QStringLiteral("Edit Selection"),
                           QStringLiteral("Inspector")};
        // An excluded clip still counts as an asset for Prepare, so Prepare Clips is enabled even
        // though nothing reaches the sequence.
        QTest::newRow("Prepare counts assets, not the sequence")
            << true << Workspace::prepare << QStringLiteral("x") << false << false << QString() << QString() << false
            << QStringList{QStringLiteral("Save Project"), QStringLiteral("Prepare Clips"),
                           QStringLiteral("Inspector")};
        QTest::newRow("Prepare without assets")
            << true << Workspace::prepare << media << false << false << QString() << QString() << false
            << QStringList{QStringLiteral("Save Project"), QStringLiteral("(Prepare Clips)"),
                           QStringLiteral("Inspector")};
        // An excluded clip plus a hook, with no main clip, leaves Render Preview shown but
        // disabled.
        QTest::newRow("Edit with excluded clips only")
            << true << Workspace::edit << QStringLiteral("xh") << false << false << QString() << QString() << false
            << QStringList{QStringLiteral("Save Project"), QStringLiteral("(Render Preview)"),
                           QStringLiteral("Inspector")};
        QTest::newRow("Edit while busy") << true << Workspace::edit << QStringLiteral("m") << false << true << QString()
                                         << QString() << false
                                         << QStringList{QStringLiteral("Save Project"),
                                                        QStringLiteral("(Render Preview)"),
                                                        QStringLiteral("Inspector")};
        // Export shows both render buttons. Without title and subtitle, only the preview is
        // enabled.
        QTest::newRow("Export without a title: preview only")
            << true << Workspace::export_ << QStringLiteral("m") << false << false << QString() << QString() << false
            << QStringList{QStringLiteral("Save Project"), QStringLiteral("5-second Preview"),
                           QStringLiteral("(Export Film)"), QStringLiteral("Inspector")};
        QTest::newRow("Export ready") << true << Workspace::export_ << QStringLiteral("m") << false << false
                                      << QString() << QString() << true
                                      << QStringList{QStringLiteral("Save Project"), QStringLiteral("5-second Preview"),
                                                     QStringLiteral("Export Film"), QStringLiteral("Inspector")};
        // A lone hook makes no sequence, so even with requirements met both render buttons are
        // disabled.
        QTest::newRow("Export ready but no sequence")
            << true << Workspace::export_ << QStringLiteral("h") << false << false << QString() << QString() << true
            << QStringList{QStringLiteral("Save Project"), QStringLiteral("(5-second Preview)"),
                           QStringLiteral("(Export Film)"), QStringLiteral("Inspector")};
        QTest::newRow("Publish a film with a title")
            << true << Workspace::publish << QStringLiteral("m") << false << false << QStringLiteral("Film")
            << QStringLiteral("My film") << false
            << QStringList{QStringLiteral("Save Project"), QStringLiteral("Publish"), QStringLiteral("Inspector")};
        // Publish is enabled only for a selected Film export with a non-blank title while idle. A
        // Preview kind, a whitespace title, no selection and busy each disable it.
        QTest::newRow("Publish a preview")
            << true << Workspace::publish << QStringLiteral("m") << false << false << QStringLiteral("Preview")
            << QStringLiteral("My film") << false
            << QStringList{QStringLiteral("Save Project"), QStringLiteral("(Publish)"), QStringLiteral("Inspector")};
        QTest::newRow("Publish with a blank title")
            << true << Workspace::publish << QStringLiteral("m") << false << false << QStringLiteral("Film")
            << QStringLiteral(" \n\t") << false
            << QStringList{QStringLiteral("Save Project"), QStringLiteral("(Publish)"), QStringLiteral("Inspector")};
        QTest::newRow("Publish with nothing selected")
            << true << Workspace::publish << QStringLiteral("m") << false << false << QString()
            << QStringLiteral("My film") << false
            << QStringList{QStringLiteral("Save Project"), QStringLiteral("(Publish)"), QStringLiteral("Inspector")};
        QTest::newRow("Publish while busy")
            << true << Workspace::publish << QStringLiteral("m") << false << true << QStringLiteral("Film")
            << QStringLiteral("My film") << false
            << QStringList{QStringLiteral("Save Project"), QStringLiteral("(Publish)"), QStringLiteral("Inspector")};
    }
    void headerFollowsStageAndState()
    {
        QFETCH(bool, open);
        QFETCH(Workspace, stage);
        QFETCH(QString, assets);
        QFETCH(bool, selected);
        QFETCH(bool, busy);
        QFETCH(QString, exportKind);
        QFETCH(QString, publishTitle);
        QFETCH(bool, ready);
        QFETCH(QStringList, shown);

        // The header is never shown; every visibility check is relative to the header itself.
        test::StudioFixture fixture;
        WorkspaceHeader header(fixture.model.get());
        StudioModel &model = *fixture.model;
        // Setup follows the data columns: open, add assets, select the first, pick an export, set
        // the publish title and meet requirements. Stage and busy come last, so one settle shows
        // the final state.
        if (open)
            fixture.openProject();
        const std::optional<QUuid> first = fixture.addAssets(assets);
        model.setSelection(selected ? first : std::nullopt);
        if (!exportKind.isEmpty())
            fixture.selectExport(exportKind);
        model.editProject([&publishTitle](StudioProject &project) { project.publish.title = publishTitle; });
        if (ready)
            fixture.meetExportRequirements();
        model.setWorkspace(stage);
        fixture.setBusy(busy);
        test::StudioFixture::settle();

        QCOMPARE(shownButtons(header), shown);
        // The search field belongs to the Media stage only.
        QCOMPARE(header.searchField()->isVisibleTo(&header), stage == Workspace::media);
        QCOMPARE(header.findChild<QLabel *>(QStringLiteral("stageName"))->text(), rawValue(stage));
        if (stage == Workspace::export_) {
            // The Export Film tooltip switches between the action and the missing requirement. The
            // preview tooltip never changes.
            QCOMPARE(header.button(QStringLiteral("Export Film"))->toolTip(),
                     ready ? QStringLiteral("Render the full film")
                           : QStringLiteral("Set the title and subtitle first"));
            QCOMPARE(header.button(QStringLiteral("5-second Preview"))->toolTip(),
                     QStringLiteral("Render a five second preview"));
        }
        // The reason stands beside the button, not only in its help.
        QCOMPARE(header.exportRequirements()->isVisibleTo(&header), open && stage == Workspace::export_ && !ready);
        if (open && stage == Workspace::export_ && !ready)
            QCOMPARE(header.exportRequirementsText(), QStringLiteral("Set the title and subtitle first."));
    }

    // The shortcut names appear in the tooltips, and the two render buttons keep their titles as
    // accessible names.
    void headerHelpNamesTheLinuxShortcuts()
    {
        test::StudioFixture fixture;
        WorkspaceHeader header(fixture.model.get());
        QCOMPARE(header.button(QStringLiteral("Import"))->toolTip(), QStringLiteral("Import media (Ctrl+I)"));
        QCOMPARE(header.button(QStringLiteral("Save Project"))->toolTip(), QStringLiteral("Save Project (Ctrl+S)"));
        QCOMPARE(header.button(QStringLiteral("Inspector"))->toolTip(), QStringLiteral("Show or hide inspector"));
        QCOMPARE(header.button(QStringLiteral("Export Film"))->accessibleName(), QStringLiteral("Export Film"));
        QCOMPARE(header.button(QStringLiteral("5-second Preview"))->accessibleName(),
                 QStringLiteral("5-second Preview"));
        QCOMPARE(header.searchField()->placeholderText(), QStringLiteral("Search footage"));
        // The search field has a fixed width of 160 even on a header never shown.
        QCOMPARE(header.searchField()->width(), 160);
    }

    void headerButtonsCallTheSession()
    {
        test::StudioFixture fixture;
        WorkspaceView view(fixture.model.get());
        StudioModel &model = *fixture.model;
        fixture.openProject();
        model.setSelection(fixture.addAsset(ClipRole::main));
        test::StudioFixture::settle();
        WorkspaceHeader &header = *view.header();

        QCOMPARE(header.findChild<ClampedLabel *>(QStringLiteral("projectName"))->text(), QStringLiteral("Film"));
        QTest::mouseClick(header.button(QStringLiteral("Save Project")), Qt::LeftButton);
        // The status reads "Saving…" right after the click. waitForWrites waits for the write to
        // finish, and the label updates only after a further settle.
        QCOMPARE(model.saveStatus(), QStringLiteral("Saving…"));
        test::waitForWrites(model);
        QCOMPARE(model.saveStatus(), QStringLiteral("Saved"));
        test::StudioFixture::settle();
        QCOMPARE(header.findChild<QLabel *>(QStringLiteral("saveStatus"))->text(), QStringLiteral("Saved"));
        // The inspector flag starts true, so one click turns it off.
        QTest::mouseClick(header.button(QStringLiteral("Inspector")), Qt::LeftButton);
        QVERIFY(!model.showInspector());
        QTest::mouseClick(header.button(QStringLiteral("Edit Selection")), Qt::LeftButton);
        QCOMPARE(model.workspace(), Workspace::edit);

        model.setWorkspace(Workspace::media);
        test::StudioFixture::settle();
        QTest::keyClicks(header.searchField(), QStringLiteral("beach"));
        // Text typed into the header's search field reaches the view's search().
        QCOMPARE(view.search(), QStringLiteral("beach"));
    }

    // Each stage button starts a job with its own title and steps. Prepare runs one pipeline call;
    // the render buttons run a prepare and then a render.
    void stageActionStartsItsJob_data()
    {
        QTest::addColumn<Workspace>("stage");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("calls");
        const QString prepare = QStringLiteral("Prepare clips");
        QTest::newRow("Prepare Clips") << Workspace::prepare << "Prepare Clips"
                                       << "Preparing clips" << QStringList{prepare} << QStringList{"prepare"};
        QTest::newRow("Render Preview") << Workspace::edit << "Render Preview"
                                        << "Preparing export" << QStringList{prepare, "Render preview"}
                                        << QStringList{"prepare", "render preview"};
        QTest::newRow("5-second Preview")
            << Workspace::export_ << "5-second Preview"
            << "Preparing export" << QStringList{prepare, "Render preview"} << QStringList{"prepare", "render preview"};
        QTest::newRow("Export Film") << Workspace::export_ << "Export Film"
                                     << "Preparing export" << QStringList{prepare, "Render main film"}
                                     << QStringList{"prepare", "render film"};
    }
    void stageActionStartsItsJob()
    {
        QFETCH(Workspace, stage);
        QFETCH(QString, button);
        QFETCH(QString, title);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, calls);
        // The scripted pipeline works in no time: the job waits at its first call until the test
        // has seen the header follow it, or a fast machine ends it before the header's refresh.
        QSemaphore gate;
        test::StudioFixture fixture;
        // The guard releases on any exit, including a failed check, so a pipeline thread blocked
        // in acquire can always finish.
        const auto open = qScopeGuard([&gate] { gate.release(); });
        fixture.home.pipelines->onCall = [&gate](const test::PipelineCall &) {
            gate.acquire();
            gate.release();
        };
        WorkspaceHeader header(fixture.model.get());
        StudioModel &model = *fixture.model;
        fixture.openProject();
        fixture.home.pipelines->exportFolder = fixture.home.path(QStringLiteral("Exports"));
        // A real file: the render key reads the clips.
        QFile clip(fixture.home.path(QStringLiteral("a.mp4")));
        // write must return 4, the length of "clip", for the file to be complete.
        QVERIFY(clip.open(QIODevice::WriteOnly) && clip.write("clip") == 4);
        clip.close();
        const MediaAsset asset = MediaAsset::create(clip.fileName(), QStringLiteral("a.mp4"), 4, 320, 180, 30, true,
                                                    false);
        model.editProject([&asset](StudioProject &project) { project.assets.append(asset); });
        fixture.meetExportRequirements();
        model.setWorkspace(stage);
        test::StudioFixture::settle();

        QTest::mouseClick(header.button(button), Qt::LeftButton);
        // Right after the click the job is already queued with its title and steps, before any
        // pipeline call has run.
        QCOMPARE(model.job().phase, JobPhase::queued);
        QCOMPARE(model.job().stage, title);
        QCOMPARE(model.job().steps, steps);
        // QTRY_VERIFY keeps processing events until the header disables the button, while the job
        // is held at its first call.
        QTRY_VERIFY(!header.button(button)->isEnabled());
        gate.release();
        QTRY_VERIFY(!model.busy());
        QCOMPARE(model.job().phase, JobPhase::completed);
        // After the gate opens the job completes, and the pipelines saw exactly the expected calls
        // in order.
        QCOMPARE(fixture.home.pipelines->callNames(), calls);
    }

    void publishStartsTheUploadReview()
    {
        test::StudioFixture fixture;
        WorkspaceHeader header(fixture.model.get());
        StudioModel &model = *fixture.model;
        fixture.openProject();
        fixture.addAsset(ClipRole::main);
        fixture.selectExport(QStringLiteral("Film"));
        // A film that is there: one that is not is refused before any job.
        QVERIFY(test::writeFile(model.selectedExport()->path, "the film"));
        model.editProject([](StudioProject &project) { project.publish.title = QStringLiteral("My film"); });
        model.setWorkspace(Workspace::publish);
        test::StudioFixture::settle();
        // Publish starts with the upload details check, seen in the job's stage right after the
        // click.
        QTest::mouseClick(header.button(QStringLiteral("Publish")), Qt::LeftButton);
        QCOMPARE(model.job().stage, QStringLiteral("Checking upload details"));
        // Stopped while queued, so it never reaches the network or the keyring.
        model.cancel();
    }

    void inspectorOnlyWithAProjectAndTheFlag()
    {
        test::StudioFixture fixture;
        WorkspaceView view(fixture.model.get());
        view.resize(1200, 700);
        view.show();
        test::StudioFixture::settle();
        // The inspector flag is on from the start, yet the slot stays hidden until a project is
        // open: both are needed.
        QVERIFY(fixture.model->showInspector());
        QVERIFY(!view.inspectorSlot()->isVisible());
        fixture.openProject();
        test::StudioFixture::settle();
        QVERIFY(view.inspectorSlot()->isVisible());
        fixture.model->setShowInspector(false);
        test::StudioFixture::settle();
        QVERIFY(!view.inspectorSlot()->isVisible());

        // A view put into a slot takes the placeholder's place.
        QVERIFY(view.findChild<QWidget *>(QStringLiteral("jobDrawerPlaceholder")));
        auto *drawer = new QWidget;
        view.setJobDrawer(drawer);
        QCOMPARE(view.jobDrawerSlot()->content(), drawer);
        // The replaced placeholder goes away through deferred deletion, so posted DeferredDelete
        // events are sent before checking it is gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!view.findChild<QWidget *>(QStringLiteral("jobDrawerPlaceholder")));
    }

    void alertShowsTheFirstLineAndItsButtonsClearTheError()
    {
        test::StudioFixture fixture;
        WorkspaceView view(fixture.model.get());
        view.show();
        StudioModel &model = *fixture.model;

        // A two-line error with tags. Only the first line is shown, and the tags stay literal
        // because every label in the box uses plain text.
        model.setError(QStringLiteral("Could not read <b>Take 1</b>.\nDetails for the log"));
        test::StudioFixture::settle();
        QMessageBox *box = view.alert()->box();
        QVERIFY(box);
        QCOMPARE(box->windowTitle(), QStringLiteral("Needs attention"));
        // Window-modal, so the alert blocks only the workspace window.
        QCOMPARE(box->windowModality(), Qt::WindowModal);
        QCOMPARE(test::informativeText(box), QStringLiteral("Could not read <b>Take 1</b>."));
        for (const QLabel *label : box->findChildren<QLabel *>())
            QCOMPARE(label->textFormat(), Qt::PlainText);

        // Nothing in the log tells more of it.
        QVERIFY(!view.alert()->detailsButton()->isVisible());

        // A new error replaces the text of the open alert; this one wrote its details in the log.
        model.reportError(QStringLiteral("Second problem"), QStringLiteral("ffmpeg: Invalid data found"));
        test::StudioFixture::settle();
        QCOMPARE(view.alert()->box(), box);
        QCOMPARE(test::informativeText(box), QStringLiteral("Second problem"));

        // The details button opens the log and also clears the error, which closes the alert.
        QAbstractButton *details = view.alert()->detailsButton();
        QCOMPARE(details->text(), QStringLiteral("Show details"));
        QVERIFY(details->isVisible());
        details->click();
        test::StudioFixture::settle();
        QVERIFY(model.showLog());
        QVERIFY(!model.error());
        QVERIFY(!view.alert()->box());

        // Escape clears the error too, without opening the log.
        model.setShowLog(false);
        model.setError(QStringLiteral("Third"));
        test::StudioFixture::settle();
        pressEscape(view.alert()->box());
        QVERIFY(!model.error());
        QVERIFY(!model.showLog());
        QVERIFY(!view.alert()->box());

        // An error cleared elsewhere closes the alert.
        model.setError(QStringLiteral("Fourth"));
        test::StudioFixture::settle();
        QVERIFY(view.alert()->box());
        model.setError(std::nullopt);
        test::StudioFixture::settle();
        QVERIFY(!view.alert()->box());
    }

    // The refusal of a folder for a new project is all in its sentence: "Show details" would open
    // a log that says nothing of it, empty or an earlier job's.
    void aRefusalOffersNoDetails_data()
    {
        // Two rows: the finished job's log is empty in one and holds another job's text in the
        // other.
        QTest::addColumn<QString>("earlierLog");
        QTest::newRow("empty log") << QString();
        QTest::newRow("an earlier job's log") << QStringLiteral("Rendered 3 clips.");
    }
    void aRefusalOffersNoDetails()
    {
        QFETCH(QString, earlierLog);
        test::StudioFixture fixture;
        StudioModel &model = *fixture.model;
        WorkspaceView view(&model);
        view.show();
        // A finished job carrying the given log text is set before the refusal, so the log is not
        // blank in the second row.
        JobProgress job;
        job.phase = JobPhase::completed;
        job.log = earlierLog;
        model.setJob(job);
        const QString footage = fixture.home.path(QStringLiteral("Footage"));
        QVERIFY(QDir().mkpath(footage));
        QFile clip(footage + QStringLiteral("/clip.mp4"));
        QVERIFY(clip.open(QIODevice::WriteOnly));
        clip.close();
        // The folder is queued as the panel's answer. It already holds a file, so choosing it for
        // a new project is refused with a sentence naming the folder.
        fixture.home.panels->openAnswers.append({footage});

        model.chooseProject(true);
        test::StudioFixture::settle();
        QVERIFY(model.error()->startsWith(QStringLiteral("“Footage” is not empty")));
        QVERIFY(view.alert()->box());
        QVERIFY(!view.alert()->detailsButton()->isVisible());
    }

    // 120 repeats of "word " wrap past the limit. The alert keeps maximumLines lines, one more
    // than its newline count, and ends the last with an ellipsis.
    void alertCutsALongLineToFourLines()
    {
        test::StudioFixture fixture;
        WorkspaceView view(fixture.model.get());
        view.show();
        fixture.model->setError(QStringLiteral("word ").repeated(120));
        test::StudioFixture::settle();
        const QString shown = test::informativeText(view.alert()->box());
        QCOMPARE(shown.count(QLatin1Char('\n')), AttentionAlert::maximumLines - 1);
        QVERIFY(shown.endsWith(QStringLiteral("…")));
    }

    void confirmationsReachTheSession_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("answer"); // a button title; "Escape" presses Escape
        QTest::addColumn<QString>("message");
        // Each prompt is answered by Escape or by one of its buttons. Only rows that give a
        // message check the informative text.
        QTest::newRow("cache: Escape") << QStringLiteral("Delete this project's generated cache?")
                                       << QStringLiteral("Escape")
                                       << QStringLiteral("Prepared clips and render cache will be removed. Original "
                                                         "footage and exports will stay.");
        QTest::newRow("cache: Delete") << QStringLiteral("Delete this project's generated cache?")
                                       << QStringLiteral("Delete Cache") << QString();
        QTest::newRow("low space: Escape") << QStringLiteral("Low disk space") << QStringLiteral("Escape")
                                           << QStringLiteral("Disk <Films> is short by 3 GB.");
        QTest::newRow("low space: Continue")
            << QStringLiteral("Low disk space") << QStringLiteral("Continue with Cached Clips") << QString();
        QTest::newRow("resume: Not Now") << QStringLiteral("Resume interrupted render?") << QStringLiteral("Not Now")
                                         << QStringLiteral("This project stopped before the render finished. Resume "
                                                           "will reuse valid prepared clips and render cache.");
        QTest::newRow("resume: Escape") << QStringLiteral("Resume interrupted render?") << QStringLiteral("Escape")
                                        << QString();
        QTest::newRow("resume after a cancel: Not Now")
            << QStringLiteral("Resume interrupted render?") << QStringLiteral("Not Now")
            << QStringLiteral("The render of this project was cancelled before it finished. Resume will reuse valid "
                              "prepared clips and render cache.");
        // "HOME" stands for the test's home folder. The file stays where it is.
        QTest::newRow("replace: Cancel") << QStringLiteral("Final output already exists") << QStringLiteral("Cancel")
                                         << QStringLiteral("“Film.mp4” is already in “HOME”. Replace moves it to the "
                                                           "trash and exports the film in its place.");
        QTest::newRow("replace: Escape") << QStringLiteral("Final output already exists") << QStringLiteral("Escape")
                                         << QString();
        // The clip stays.
        QTest::newRow("remove: Cancel") << QStringLiteral("Remove this clip from the project?")
                                        << QStringLiteral("Cancel")
                                        << QStringLiteral("“Clip” has its own Hook role. Removing the clip from the "
                                                          "project loses it; its file stays where it is.");
        QTest::newRow("remove: Escape") << QStringLiteral("Remove this clip from the project?")
                                        << QStringLiteral("Escape") << QString();
    }
    void confirmationsReachTheSession()
    {
        QFETCH(QString, title);
        QFETCH(QString, answer);
        QFETCH(QString, message);
        test::StudioFixture fixture;
        WorkspaceView view(fixture.model.get());
        view.show();
        StudioModel &model = *fixture.model;
        fixture.openProject();

        // Member pointer to the getter of the prompt under test, picked by the title's first word,
        // so one check after the answer covers every prompt.
        bool (StudioModel::*flag)() const = nullptr;
        if (title.startsWith(QLatin1String("Delete"))) {
            model.setShowCacheClearConfirmation(true);
            flag = &StudioModel::showCacheClearConfirmation;
        } else if (title.startsWith(QLatin1String("Low"))) {
            // The message holds angle brackets, which the expected text keeps literally.
            model.setLowSpaceWarningMessage(QStringLiteral("Disk <Films> is short by 3 GB."));
            model.setShowLowSpaceWarning(true);
            flag = &StudioModel::showLowSpaceWarning;
        } else if (title.startsWith(QLatin1String("Final"))) {
            fixture.meetExportRequirements();
            // An existing Film.mp4 holding "before" lets the replace check confirm the file is
            // untouched.
            QVERIFY(test::writeFile(fixture.home.path(QStringLiteral("Film.mp4")), "before"));
            model.setShowReplaceOutputPrompt(true);
            flag = &StudioModel::showReplaceOutputPrompt;
        } else if (title.startsWith(QLatin1String("Remove"))) {
            model.selectAsset(fixture.addAsset(ClipRole::hook));
            model.setShowRemoveClipPrompt(true);
            flag = &StudioModel::showRemoveClipPrompt;
        } else {
            // Only the resume row whose message mentions a cancel stores a resume state in the
            // project first; the other resume rows use the default sentence.
            if (message.contains(QLatin1String("cancelled"))) {
                model.editProject([](StudioProject &project) {
                    project.resumeState = RenderResumeState{false, false, true, true};
                });
            }
            model.setShowResumePrompt(true);
            flag = &StudioModel::showResumePrompt;
        }
        // Snapshot taken after setup but before the answer, so Cancel and Escape can be checked to
        // leave the project exactly as it was.
        const StudioProject project = model.project();
        test::StudioFixture::settle();
        ConfirmationPresenter *presenter = view.confirmation(title);
        QMessageBox *box = presenter->box();
        QVERIFY(box);
        QCOMPARE(box->text(), title);
        // The message names the home folder as a cleaned path with native separators; HOME in the
        // expected text is replaced with it.
        const QString home = QDir::toNativeSeparators(QDir::cleanPath(fixture.home.path(QString())));
        if (!message.isEmpty())
            QCOMPARE(test::informativeText(box), QString(message).replace(QStringLiteral("HOME"), home));
        if (answer == QLatin1String("Escape"))
            pressEscape(box);
        else
            presenter->button(answer)->click();
        test::StudioFixture::settle();
        // Whatever the answer, the flag that opened the dialog is cleared, the box is gone and no
        // error is raised.
        QVERIFY(!(model.*flag)());
        QVERIFY(!presenter->box());
        QVERIFY(!model.error());
        if (answer == QLatin1String("Cancel") || answer == QLatin1String("Escape")) {
            QCOMPARE(model.project(), project);
            QVERIFY(!model.busy());
        }
        // For the replace prompt, both Cancel and Escape leave the existing file's bytes as they
        // were.
        if (title.startsWith(QLatin1String("Final")))
            QCOMPARE(test::readFile(fixture.home.path(QStringLiteral("Film.mp4"))), QByteArray("before"));
    }

    void lowSpaceCancelAnswersAWaitingAutomatedRun_data()
    {
        QTest::addColumn<QString>("answer"); // a button title; "Escape" presses Escape
        QTest::newRow("Cancel") << QStringLiteral("Cancel");
        QTest::newRow("Escape") << QStringLiteral("Escape");
    }
    void lowSpaceCancelAnswersAWaitingAutomatedRun()
    {
        QFETCH(QString, answer);
        test::StudioFixture fixture;
        WorkspaceView view(fixture.model.get());
        view.show();
        StudioModel &model = *fixture.model;
        fixture.openProject();
        fixture.addAsset(ClipRole::main);
        // The stub reports a disk space check that makes the automated run stop and ask, as the
        // wait below shows.
        fixture.home.pipelines->diskSpace = DiskSpaceCheck{50'000'000'000, 1'000'000'000, QStringLiteral("Films"),
                                                           std::nullopt};
        AutomationOptions options;
        options.validateClips = false;
        model.automate(options, PublishSettings());
        // automate runs off the test's flow, so the warning flag is waited for rather than read at
        // once.
        QTRY_VERIFY(model.showLowSpaceWarning());
        test::StudioFixture::settle();
        ConfirmationPresenter *presenter = view.confirmation(QStringLiteral("Low disk space"));
        QVERIFY(presenter->box());
        if (answer == QLatin1String("Escape"))
            pressEscape(presenter->box());
        else
            presenter->button(answer)->click();
        // The run hears "no" and ends before any preparation.
        QTRY_VERIFY(!model.busy());
        // Refusing low space cancels the run: its phase is cancelled and the pipelines were never
        // called.
        QCOMPARE(model.job().phase, JobPhase::cancelled);
        QVERIFY(fixture.home.pipelines->calls().isEmpty());
        QVERIFY(!presenter->box());
    }

    void resumePromptAnswersStartARender_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("calls");
        // Resume reuses what is there. Start Again clears the cache first, then runs the same
        // prepare and render.
        QTest::newRow("Resume") << QStringLiteral("Resume") << QStringList{"prepare", "render film"};
        QTest::newRow("Start Again") << QStringLiteral("Start Again")
                                     << QStringList{"clearCache", "prepare", "render film"};
    }
    void resumePromptAnswersStartARender()
    {
        QFETCH(QString, answer);
        QFETCH(QStringList, calls);
        test::StudioFixture fixture;
        fixture.home.pipelines->exportFolder = fixture.home.path(QStringLiteral("Exports"));
        const QString folder = fixture.home.createProject(QStringLiteral("Film"));
        // The project is saved with an asset and a resume state before activation, so activating
        // it raises the resume prompt.
        StudioProject project = ProjectStore::open(folder);
        project.assets.append(MediaAsset::create(fixture.home.path(QStringLiteral("clip.mp4")),
                                                 QStringLiteral("clip.mp4"), 4, 320, 180, 30, true, false));
        project.resumeState = RenderResumeState{false, false, true};
        ProjectStore::save(project, folder);
        WorkspaceView view(fixture.model.get());
        view.show();
        StudioModel &model = *fixture.model;
        model.activate(ProjectStore::open(folder), folder);
        fixture.meetExportRequirements();
        test::StudioFixture::settle();
        ConfirmationPresenter *presenter = view.confirmation(QStringLiteral("Resume interrupted render?"));
        QVERIFY(presenter->box());
        presenter->button(answer)->click();
        test::StudioFixture::settle();
        QVERIFY(!model.showResumePrompt());
        // Start Again's removal runs off the main thread before its render starts.
        QTRY_VERIFY2(model.job().phase == JobPhase::completed && !model.busy(),
                     qPrintable(model.job().stage + model.error().value_or(QString())));
        QCOMPARE(fixture.home.pipelines->callNames(), calls);
        // After either answer the completed render leaves the 1080p movie export selected.
        QCOMPARE(model.selectedExport()->kind, QStringLiteral("1080p movie"));
    }

    // The two questions asked before something of the user's goes, as they look.
    void questionsBeforeLosingWorkPictures_data() { test::lightAndDarkRows(); }
    void questionsBeforeLosingWorkPictures()
    {
        QFETCH(bool, dark);
        test::useStudioLook(dark);
        // The guard sets the light look again even when a check fails partway.
        const auto light = qScopeGuard([] { test::useStudioLook(false); });
        test::StudioFixture fixture;
        WorkspaceView view(fixture.model.get());
        view.show();
        StudioModel &model = *fixture.model;
        fixture.openProject();
        fixture.meetExportRequirements();
        // A hook clip with a grade and a start offset gives the remove prompt a clip with its own
        // settings to warn about.
        MediaAsset clip = MediaAsset::create(fixture.home.path(QStringLiteral("clip1_beach.mp4")),
                                             QStringLiteral("clip1_beach.mp4"), 3, 1920, 1080, 30, true, false);
        clip.role = ClipRole::hook;
        clip.grade = ClipGrade();
        clip.grade->saturation = 1.3;
        clip.clipStart = 0.5;
        model.editProject([&clip](StudioProject &project) { project.assets.append(clip); });
        model.selectAsset(clip.id);
        const QString look = QString::fromLatin1(QTest::currentDataTag());
        // Each pair is a prompt title and the model setter that raises it. Each prompt is raised,
        // pictured, checked for width and lowered before the next.
        for (const auto &[title, ask] :
             {std::pair{QStringLiteral("Final output already exists"), &StudioModel::setShowReplaceOutputPrompt},
              std::pair{QStringLiteral("Remove this clip from the project?"), &StudioModel::setShowRemoveClipPrompt}}) {
            (model.*ask)(true);
            test::StudioFixture::settle();
            QMessageBox *box = view.confirmation(title)->box();
            QVERIFY(box);
            // The picture is named from the title's first word in lower case and the look tag, so
            // "Final output…" in dark becomes question-final-dark.
            test::keepPicture(
                box->grab().toImage(),
                QStringLiteral("question-%1-%2").arg(title.section(QLatin1Char(' '), 0, 0).toLower(), look));
            // Wide enough for its buttons and message, which wraps rather than runs off.
            QVERIFY(box->width() <= 640);
            (model.*ask)(false);
            // Settled after lowering, so the next prompt opens with the previous box already
            // closed.
            test::StudioFixture::settle();
        }
    }

    void sheetsOpenOnTheirFlagsAndCloseThem()
    {
        test::StudioFixture fixture;
        WorkspaceView view(fixture.model.get());
        view.show();
        StudioModel &model = *fixture.model;

        model.setShowAutomation(true);
        test::StudioFixture::settle();
        // The sheet is a window-modal dialog holding the automation placeholder content until the
        // view is given other content.
        QDialog *sheet = view.sheet(Sheet::automation)->dialog();
        QVERIFY(sheet);
        QCOMPARE(sheet->windowModality(), Qt::WindowModal);
        QVERIFY(sheet->findChild<QWidget *>(QStringLiteral("automationSheetPlaceholder")));
        pressEscape(sheet);
        QVERIFY(!model.showAutomation());
        QVERIFY(!view.sheet(Sheet::automation)->dialog());

        // Content is made again at each opening; a flag cleared by the session closes the sheet.
        int made = 0;
        // The content factory counts its calls, so the loop can see it is called again at each
        // opening.
        view.setSheetContent(Sheet::workflowRename, [&made](StudioModel *, QDialog *) {
            ++made;
            auto *content = new QLineEdit;
            content->setObjectName(QStringLiteral("renameField"));
            return content;
        });
        // Two openings: after the first made is 1, after the second 2, and each lowered flag
        // removes the dialog.
        for (int opening = 1; opening <= 2; ++opening) {
            model.setShowWorkflowRename(true);
            test::StudioFixture::settle();
            QCOMPARE(made, opening);
            QVERIFY(view.sheet(Sheet::workflowRename)->dialog()->findChild<QLineEdit *>(QStringLiteral("renameField")));
            model.setShowWorkflowRename(false);
            test::StudioFixture::settle();
            QVERIFY(!view.sheet(Sheet::workflowRename)->dialog());
        }

        // Closing the upload review forgets what was under review.
        model.presentUploadReview(
            ExportRecord::create(QStringLiteral("Film"), fixture.home.path(QStringLiteral("Film.mp4")), 3),
            PublishSettings(), AccessGrant{QStringLiteral("token"), std::nullopt}, QString());
        test::StudioFixture::settle();
        // Escape on the upload review clears its flag, the export and the publish settings it
        // held.
        pressEscape(view.sheet(Sheet::uploadReview)->dialog());
        QVERIFY(!model.showUploadReview());
        QVERIFY(!model.reviewedExport());
        QVERIFY(!model.reviewedPublish());

        model.setShowMetadataDraft(true);
        test::StudioFixture::settle();
        // Closing the dialog directly, not by Escape, also clears the model's flag.
        view.sheet(Sheet::metadataDraft)->dialog()->close();
        test::StudioFixture::settle();
        QVERIFY(!model.showMetadataDraft());
    }
};

QTEST_MAIN(tst_WorkspaceFrame)
#include "tst_WorkspaceFrame.moc"
