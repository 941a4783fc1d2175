#include "RecordingDesktop.h"
#include "UiTestSupport.h"
#include "fixture/StudioFixture.h"
#include "model/ProjectStore.h"
#include "support/FailureText.h"
#include "support/MediaFixtures.h"
#include "ui/components/ClampedLabel.h"
#include "ui/components/LinkLabel.h"
#include "ui/components/ToolbarActionButton.h"
#include "ui/media/MediaTile.h"
#include "ui/media/RoleSlotClip.h"
#include "ui/preview/ComparisonPanel.h"
#include "ui/preview/PlayerControlBar.h"
#include "ui/preview/PreviewLayout.h"
#include "ui/preview/PreviewPicture.h"
#include "ui/preview/PreviewStage.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/PaneSlot.h"
#include "ui/shell/StudioCommands.h"
#include "ui/shell/WorkspaceHeader.h"
#include "ui/shell/WorkspaceView.h"
#include "ui/workspace/JobDrawer.h"
#include "ui/workspace/StageContent.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QScrollArea>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>

#include <functional>

using namespace kinoloom;

namespace {

// Where `widget` lies in `window`.
QRect placeIn(const QWidget *widget, const QWidget *window)
{
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

// The main window on a project of real and missing clips (when `open`) with the given exports,
// on `stage`, with an export running and its drawer open.
struct StudioWindow
{
    test::StudioFixture fixture;
    StudioCommands commands{fixture.model.get()};
    MainWindow window{fixture.model.get(), &commands, std::make_shared<test::RecordingDesktop>()};

    StudioWindow(bool open, Workspace stage, const QStringList &exports, const test::MediaFixtures &media)
    {
        StudioModel &model = *fixture.model;
        QList<RecentProject> recent;
        for (const QString &name : {QStringLiteral("Summer by the Sea"), QStringLiteral("Mountain Diary")})
            recent.append({fixture.home.createProject(name), name, QDateTime(QDate(2026, 1, 8), QTime(9, 0))});
        model.setRecentProjects(recent);
        if (open) {
            fixture.openProject();
            for (const QString &path : {media.clip(), media.silentClip(), media.still()}) {
                const bool still = path == media.still();
                MediaAsset asset = MediaAsset::create(path, QFileInfo(path).fileName(), still ? 0 : 2, 320, 180, 30,
                                                      !still, still);
                model.editProject([&asset](StudioProject &project) { project.assets.append(asset); });
            }
            fixture.addAssets(QStringLiteral("mhx"));
            for (const QString &kind : exports)
                fixture.selectExport(kind);
            model.setSelection(model.project().assets.first().id);
        }
        model.setWorkspace(stage);
        JobProgress job;
        job.phase = JobPhase::running;
        job.stage = QStringLiteral("Rendering clip 2 of 5");
        job.overallFraction = 0.426;
        job.steps = JobProgress::exportSteps(false, false, false);
        job.completedSteps = 1;
        job.started = QDateTime::currentDateTimeUtc().addSecs(-75);
        model.setJob(job);
        model.setShowLog(stage == Workspace::export_);
    }
};

// What a person sees of `text` shown in `format`.
QString shownText(const QString &text, Qt::TextFormat format)
{
    QTextDocument document;
    if (format == Qt::MarkdownText)
        document.setMarkdown(text);
    else if (format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text)))
        document.setHtml(text);
    else
        return text;
    return document.toPlainText();
}

// One text a visible window shows: where it is, which kind it is ("tooltip", "text", "row",
// "row tooltip", "title", "editable") and how it is read.
struct ShownText
{
    const QObject *owner;
    const char *what;
    QString text;
    Qt::TextFormat format;

    QString described() const
    {
        return QStringLiteral("%1 \"%2\" %3: %4")
            .arg(QLatin1String(owner->metaObject()->className()), owner->objectName(), QLatin1String(what), text);
    }
};

// Every text of the visible windows: titles, tooltips, labels (also our own painted ones, the
// tiles' titles and the role slots' names), buttons, editable texts and the rows of lists.
QList<ShownText> shownTexts()
{
    QList<ShownText> texts;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        texts.append({window, "title", window->windowTitle(), Qt::PlainText});
        QList<QWidget *> widgets = window->findChildren<QWidget *>();
        widgets.prepend(window);
        for (const QWidget *widget : std::as_const(widgets)) {
            if (!widget->isVisible())
                continue;
            texts.append({widget, "tooltip", widget->toolTip(), Qt::AutoText});
            if (const auto *label = qobject_cast<const QLabel *>(widget))
                texts.append({label, "text", label->text(), label->textFormat()});
            if (const auto *edit = qobject_cast<const QTextEdit *>(widget))
                texts.append({edit, "editable", edit->toPlainText(), Qt::PlainText});
            if (const auto *label = qobject_cast<const ClampedLabel *>(widget))
                texts.append({label, "painted", label->text(), Qt::PlainText});
            if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
                texts.append({button, "painted", button->text(), Qt::PlainText});
            if (const auto *tile = qobject_cast<const MediaTile *>(widget))
                texts.append({tile, "painted", tile->titleText(), Qt::PlainText});
            if (const auto *slot = qobject_cast<const RoleSlotClip *>(widget))
                texts.append({slot, "painted", slot->nameText(), Qt::PlainText});
            if (const auto *view = qobject_cast<const QAbstractItemView *>(widget); view && view->model()) {
                const QAbstractItemModel &model = *view->model();
                for (int row = 0; row < model.rowCount(view->rootIndex()); ++row) {
                    const QModelIndex index = model.index(row, 0, view->rootIndex());
                    texts.append({view, "row", index.data(Qt::DisplayRole).toString(), Qt::PlainText});
                    texts.append({view, "row tooltip", index.data(Qt::ToolTipRole).toString(), Qt::AutoText});
                }
            }
        }
    }
    return texts;
}

// The texts of the visible windows that hold `name` (found by `marker`) but show it otherwise
// than it is written: read as markup, or escaped and shown with its escapes.
QStringList misread(const QString &name, const QString &marker)
{
    QStringList found;
    for (const ShownText &shown : shownTexts()) {
        const QLatin1String what(shown.what);
        const bool read = what == QLatin1String("tooltip") || what == QLatin1String("text")
            || what == QLatin1String("editable") || what == QLatin1String("row tooltip");
        if (!read || !shown.text.contains(marker))
            continue;
        const QString seen = shownText(shown.text, shown.format);
        // Shown as it stands, a plain text may be cut short; what it shows is the name's own.
        const bool plainAndUnescaped = seen == shown.text && !shown.text.contains(name.toHtmlEscaped());
        if (!seen.contains(name) && !plainAndUnescaped)
            found.append(shown.described());
    }
    return found;
}

// The texts of the visible windows in which the name of namesWithControlCharactersStayOnOneLine
// ("Bold", a line feed, "line", a tab, "tab") shows a control character raw: its line broken,
// or a tab hidden in it. Editable texts (the log among them) show what they hold, as they hold it.
QStringList brokenLines()
{
    QStringList found;
    for (const ShownText &shown : shownTexts()) {
        const bool raw = shown.text.contains(QStringLiteral("Bold\n")) || shown.text.contains(QStringLiteral("line\t"));
        if (raw && QLatin1String(shown.what) != QLatin1String("editable"))
            found.append(shown.described());
    }
    return found;
}

} // namespace

// The whole main window on a project of real and missing clips, at both sizes and in both
// looks: every stage keeps its sidebar footer, its job drawer and a usable preview inside the
// window. KINOLOOM_PNG_DIR keeps the pictures.
class tst_WorkspaceWindow : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_folder;
    std::unique_ptr<test::MediaFixtures> m_media;

    // The main window on a project whose folder, clips, files, export and job carry `name` (with
    // `texts`, its title, subtitle, publish texts and account too), from the welcome screen
    // through every stage to the sheets and an alert of `error` (given the project folder):
    // what `inspect` finds at each step.
    QStringList walkWindowWithName(const QString &name, bool texts,
                                   const std::function<QString(const QString &folder)> &error,
                                   const std::function<QStringList()> &inspect)
    {
        test::useStudioLook(false);
        test::StudioFixture fixture;
        StudioModel &model = *fixture.model;
        const QString folder = fixture.home.createProject(name);
        const QString clip = folder + QLatin1Char('/') + name + QStringLiteral(".mp4");
        if (!QFile::copy(m_media->clip(), clip))
            return {QStringLiteral("could not copy the clip to ") + clip};
        model.setRecentProjects({{folder, name, QDateTime(QDate(2026, 1, 8), QTime(9, 0))}});
        StudioCommands commands(&model);
        MainWindow window(&model, &commands, std::make_shared<test::RecordingDesktop>());
        window.resize(1440, 900);
        window.show();
        test::StudioFixture::settle();
        QStringList found = inspect();

        model.activate(ProjectStore::open(folder), folder);
        MediaAsset asset = MediaAsset::create(clip, QFileInfo(clip).fileName(), 2, 320, 180, 30, true, false);
        MediaAsset missing = MediaAsset::create(folder + QStringLiteral("/gone ") + name + QStringLiteral(".mov"),
                                                QStringLiteral("gone ") + name, 2, 320, 180, 30, true, false);
        ExportRecord film = ExportRecord::create(
            QStringLiteral("1080p movie"), folder + QStringLiteral("/Exports/") + name + QStringLiteral(".mp4"), 2);
        film.thumbnails = {folder + QStringLiteral("/Exports/") + name + QStringLiteral(".jpg")};
        model.editProject([&](StudioProject &project) {
            project.assets = {asset, missing};
            project.exports = {film};
            const QString file = folder + QLatin1Char('/') + name;
            if (texts) {
                project.settings.title = name;
                project.settings.subtitle = name;
                project.publish.title = name;
                project.publish.description = name;
                project.publish.tags = name;
            }
            project.settings.music = file + QStringLiteral(".m4a");
            project.settings.conversionLUT = file + QStringLiteral(".cube");
            project.settings.stylishLUT = file + QStringLiteral(".cube");
            project.settings.gyroflow = true;
            project.settings.gyroPreset = file + QStringLiteral(".gyroflow");
            project.settings.finalOutputPath = file + QStringLiteral(".mp4");
            project.publish.thumbnail = file + QStringLiteral(".jpg");
        });
        model.selectAsset(asset.id);
        model.setExportSelection(film.id);
        if (texts)
            model.setAccount(name);
        JobProgress job;
        job.phase = JobPhase::failed;
        job.stage = QStringLiteral("Failed at Rendering ") + name;
        job.log = QStringLiteral("ffmpeg: ") + name + QLatin1Char('\n');
        model.setJob(job);
        model.setShowLog(true);
        for (const Workspace stage : allWorkspaces()) {
            model.setWorkspace(stage);
            test::StudioFixture::settle();
            found += inspect();
        }
        // The sheets that show the film and what goes with it.
        model.presentUploadReview(film, model.project().publish, AccessGrant{QStringLiteral("token"), std::nullopt},
                                  QString());
        test::StudioFixture::settle();
        found += inspect();
        model.setShowUploadReview(false);
        model.setMetadataDraft(model.project().publish);
        model.setShowMetadataDraft(true);
        test::StudioFixture::settle();
        found += inspect();
        model.setShowMetadataDraft(false);
        model.setShowAutomation(true);
        test::StudioFixture::settle();
        found += inspect();
        model.setShowAutomation(false);
        model.setError(error(folder));
        test::StudioFixture::settle();
        found += inspect();
        model.setError(std::nullopt);
        test::StudioFixture::settle();
        return found;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        m_media = std::make_unique<test::MediaFixtures>(m_folder.path());
        QVERIFY(!m_media->clip().isEmpty());
        QVERIFY(!m_media->still().isEmpty());
    }

    void everyStageFitsTheWindow_data()
    {
        QTest::addColumn<bool>("open");
        QTest::addColumn<Workspace>("stage");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        const QList<std::pair<QString, Workspace>> stages = {{QStringLiteral("media"), Workspace::media},
                                                             {QStringLiteral("prepare"), Workspace::prepare},
                                                             {QStringLiteral("edit"), Workspace::edit},
                                                             {QStringLiteral("export"), Workspace::export_},
                                                             {QStringLiteral("publish"), Workspace::publish}};
        for (const QSize size : {QSize(1000, 700), QSize(1440, 900)}) {
            for (const bool dark : {false, true}) {
                const QString look = QStringLiteral("%1x%2-%3")
                                         .arg(size.width())
                                         .arg(size.height())
                                         .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"));
                QTest::newRow(qPrintable(QStringLiteral("welcome-") + look))
                    << false << Workspace::media << size << dark;
                for (const auto &[name, stage] : stages)
                    QTest::newRow(qPrintable(name + QLatin1Char('-') + look)) << true << stage << size << dark;
            }
        }
    }
    void everyStageFitsTheWindow()
    {
        QFETCH(bool, open);
        QFETCH(Workspace, stage);
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        test::useStudioLook(dark);

        StudioWindow studio(open, stage, {QStringLiteral("Preview"), QStringLiteral("Film")}, *m_media);
        MainWindow &window = studio.window;
        window.resize(size);
        window.show();
        test::StudioFixture::settle();
        const QImage picture = window.grab().toImage();
        test::keepPicture(picture, QString::fromLatin1(QTest::currentDataTag()));
        QCOMPARE(picture.size(), size);

        const QRect inside = window.rect();
        const QWidget *footer = window.findChild<QWidget *>(QStringLiteral("projectFooter"));
        QVERIFY(inside.contains(placeIn(footer, &window)));
        const QWidget *drawer = window.findChild<JobDrawer *>();
        QVERIFY(inside.contains(placeIn(drawer, &window)));
        QVERIFY(drawer->height() >= JobDrawer::openHeight);
        if (open && stage != Workspace::media) {
            const QWidget *preview = window.stageContent()->slot(StagePart::previewStage);
            QVERIFY2(preview->height() >= 100, qPrintable(QString::number(preview->height())));
        }
        QCOMPARE(window.workspace()->inspectorSlot()->isVisible(), open);
    }

    // Names, paths, titles and log lines are plain text everywhere: a name that looks like
    // markup is shown as written, on the welcome screen and on every stage.
    void namesAreShownAsWritten_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("markup") << QStringLiteral("<b>bold<img src=x>");
        QTest::newRow("ampersand") << QStringLiteral("bold & co");
    }
    void namesAreShownAsWritten()
    {
        QFETCH(QString, name);
        const QString marker = QStringLiteral("bold");
        auto error = [&name](const QString &) { return QStringLiteral("Selected asset is missing: ") + name; };
        QStringList found = walkWindowWithName(name, true, error, [&] { return misread(name, marker); });
        found.removeDuplicates();
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // A name with a line break or a tab is shown on one line wherever a name is shown, the
    // control characters made visible: the stage in the drawer, the tiles, the inspectors, the
    // file rows, the paths and the alert, whose sentence comes from the settings' own check.
    void namesWithControlCharactersStayOnOneLine()
    {
        const QString name = QStringLiteral("Bold\nline\ttab");
        auto error = [&name](const QString &folder) {
            ProcessingSettings settings;
            settings.conversionLUT = folder + QLatin1Char('/') + name + QStringLiteral(".cube");
            return test::failureOf([&] { settings.validate(); });
        };
        QStringList found = walkWindowWithName(name, false, error, [] { return brokenLines(); });
        found.removeDuplicates();
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // "Export Film" waits for a title or subtitle, which are set on the Edit stage: the reason
    // stands beside the button, and its link leads to the first of them still blank.
    void theExportReasonLeadsToTheField_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("field");
        QTest::newRow("neither") << ""
                                 << "Set the title and subtitle first."
                                 << "titleField";
        QTest::newRow("no subtitle") << "Trip"
                                     << "Set the subtitle first."
                                     << "subtitleField";
    }
    void theExportReasonLeadsToTheField()
    {
        QFETCH(QString, title);
        QFETCH(QString, reason);
        QFETCH(QString, field);
        test::useStudioLook(false);
        StudioWindow studio(true, Workspace::export_, {QStringLiteral("Film")}, *m_media);
        StudioModel &model = *studio.fixture.model;
        studio.fixture.setBusy(false);
        model.editProject([&title](StudioProject &project) { project.settings.title = title; });
        model.setShowInspector(false);
        MainWindow &window = studio.window;
        window.resize(1366, 768);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        test::StudioFixture::settle();
        WorkspaceHeader &header = *window.workspace()->header();
        test::keepPicture(header.grab().toImage(), QStringLiteral("export-reason-") + QTest::currentDataTag());
        QVERIFY(header.exportRequirements()->isVisible());
        QCOMPARE(header.exportRequirementsText(), reason);
        // Beside the button, whole, inside the header.
        const QRect place = placeIn(header.exportRequirements(), &header);
        QVERIFY(header.rect().contains(place));
        const auto *text = header.findChild<QLabel *>(QStringLiteral("exportRequirementsText"));
        QVERIFY(text->width() >= text->sizeHint().width());
        QVERIFY(place.right() < placeIn(header.button(QStringLiteral("5-second Preview")), &header).left());

        QTest::keyClick(header.exportRequirementsLink(), Qt::Key_Space);
        test::StudioFixture::settle();
        QCOMPARE(model.workspace(), Workspace::edit);
        QVERIFY(model.showInspector());
        QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->objectName() == field);
        QVERIFY(QApplication::focusWidget()->isVisible());
    }

    // At 1366 × 768 with the drawer open, the vertical Short's picture is 200 high: its player
    // keeps the width of its controls, and reads its whole time.
    void theShortsPlayerReadsItsTime_data() { test::lightAndDarkRows(); }
    void theShortsPlayerReadsItsTime()
    {
        QFETCH(bool, dark);
        test::useStudioLook(dark);
        const QString folder = m_folder.path() + QStringLiteral("/Exports");
        QVERIFY(QDir().mkpath(folder));
        const QString movie = folder + QStringLiteral("/Short.mp4");
        if (!QFileInfo::exists(movie)) {
            QProcess ffmpeg;
            ffmpeg.start(QStringLiteral("ffmpeg"),
                         {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                          QStringLiteral("-i"), QStringLiteral("testsrc2=s=180x320:r=30:d=12"), QStringLiteral("-c:v"),
                          QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), movie});
            QVERIFY(ffmpeg.waitForFinished(test::patience(60000)) && ffmpeg.exitCode() == 0);
        }
        StudioWindow studio(true, Workspace::export_, {QStringLiteral("Film")}, *m_media);
        StudioModel &model = *studio.fixture.model;
        ExportRecord record = ExportRecord::create(QStringLiteral("Short"), movie, 12);
        model.editProject([&record](StudioProject &project) { project.exports.append(record); });
        model.setExportSelection(record.id);
        model.setPreview(QUrl::fromLocalFile(movie), false);
        MainWindow &window = studio.window;
        window.resize(1366, 768);
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(model.player() && !model.player()->frame().isNull() && model.player()->duration() > 11,
                                 30000);
        test::StudioFixture::settle();
        auto *preview = window.findChild<PreviewStage *>();
        const QWidget *picture = preview->picture();
        test::keepPicture(window.grab().toImage(), QStringLiteral("short-1366x768-") + QTest::currentDataTag());
        test::keepPicture(preview->grab().toImage(),
                          QStringLiteral("short-player-1366x768-") + QTest::currentDataTag());
        QVERIFY2(picture->width() >= PreviewLayout::minimumStageWidth, qPrintable(QString::number(picture->width())));
        const auto *controls = picture->findChild<PlayerControlBar *>();
        QVERIFY(controls && controls->isVisible());
        QCOMPARE(controls->timeText(), QStringLiteral("0:00 / 0:12"));
        const QLabel *time = controls->timeDisplay();
        QVERIFY(time->width() >= time->fontMetrics().horizontalAdvance(time->text()));
        QVERIFY(QRect(QPoint(), picture->size()).contains(placeIn(time, picture)));
    }

    // On a short window the strips under the preview give up height first, so the picture stays
    // large enough to watch and its empty text whole; a tall window keeps the strips' full height.
    void previewPictureTakesPriorityOnAShortWindow_data()
    {
        QTest::addColumn<Workspace>("stage");
        QTest::addColumn<QStringList>("exports");
        QTest::addColumn<QSize>("size");
        const QStringList both = {QStringLiteral("Preview"), QStringLiteral("Film")};
        const QStringList preview = {QStringLiteral("Preview")};
        for (const QSize size : {QSize(1000, 700), QSize(1440, 900)}) {
            const QString tag = QStringLiteral("-%1x%2").arg(size.width()).arg(size.height());
            QTest::newRow(qPrintable(QStringLiteral("prepare") + tag)) << Workspace::prepare << both << size;
            QTest::newRow(qPrintable(QStringLiteral("edit") + tag)) << Workspace::edit << both << size;
            QTest::newRow(qPrintable(QStringLiteral("export") + tag)) << Workspace::export_ << both << size;
            QTest::newRow(qPrintable(QStringLiteral("publish") + tag)) << Workspace::publish << both << size;
            QTest::newRow(qPrintable(QStringLiteral("publish-only-preview") + tag))
                << Workspace::publish << preview << size;
        }
    }
    void previewPictureTakesPriorityOnAShortWindow()
    {
        QFETCH(Workspace, stage);
        QFETCH(QStringList, exports);
        QFETCH(QSize, size);
        test::useStudioLook(false);
        StudioWindow studio(true, stage, exports, *m_media);
        MainWindow &window = studio.window;
        window.resize(size);
        window.show();
        test::StudioFixture::settle();
        test::keepPicture(window.grab().toImage(),
                          QStringLiteral("priority-") + QString::fromLatin1(QTest::currentDataTag()));

        const QWidget *drawer = window.findChild<JobDrawer *>();
        QVERIFY(drawer->height() >= JobDrawer::openHeight);
        // Edit shows the selected clip before and after its grade, side by side, in place of the
        // one picture.
        if (stage == Workspace::edit) {
            const PreviewStage *preview = window.findChild<PreviewStage *>();
            QVERIFY(preview && preview->showsComparison());
            for (const ComparisonPanel *panel : preview->findChildren<ComparisonPanel *>()) {
                QVERIFY(panel->isVisible());
                // Two pictures side by side: only their width may keep them from full height.
                const int fullHeight = std::min(StageContent::previewPictureMinimum, panel->width() * 9 / 16);
                QVERIFY2(panel->height() >= fullHeight, qPrintable(QString::number(panel->height())));
            }
            return;
        }
        const QWidget *picture = window.findChild<QWidget *>(QStringLiteral("previewPicture"));
        QVERIFY(picture && picture->isVisible());
        QVERIFY2(picture->height() >= StageContent::previewPictureMinimum,
                 qPrintable(QString::number(picture->height())));
        const QWidget *empty = picture->findChild<QWidget *>(QStringLiteral("previewEmpty"));
        if (empty->isVisible()) {
            const QLabel *text = empty->findChild<QLabel *>();
            QCOMPARE(text->text(), PreviewPicture::emptyText());
            QVERIFY(empty->rect().contains(text->geometry()));
            QVERIFY(text->height() >= text->heightForWidth(text->width()));
        }

        const QScrollArea *scroll = window.stageContent()->scrollArea();
        const int full = stage == Workspace::edit ? StageContent::editScrollHeight : StageContent::scrollHeight;
        if (size.height() >= 900)
            QCOMPARE(scroll->height(), full);
        else
            QVERIFY(scroll->height() >= StageContent::scrollMinimum && scroll->height() < full);
    }
};

QTEST_MAIN(tst_WorkspaceWindow)
#include "tst_WorkspaceWindow.moc"
