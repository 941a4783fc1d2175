#include "UiTestSupport.h"
#include "fixture/StudioFixture.h"
#include "ui/publish/ExportList.h"
#include "ui/shell/AttentionAlert.h"
#include "ui/shell/DesktopServices.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/StudioCommands.h"
#include "ui/shell/WorkspaceView.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace kinoloom;

namespace {

struct Unopened
{
    QString sentence;
    QString details;
};

} // namespace

// The live desktop on a machine where nothing opens a folder or a link: offscreen Qt has no
// launcher, as a desktop has none without a file manager and xdg-open, and the tests' own
// session bus has no file manager to ask.
class tst_DesktopServices : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { test::useStudioLook(); }

    // What could not be shown is named, so the user can open it themselves; the log line
    // holds its whole path and what Kinoloom tried.
    void whatCouldNotBeShownIsNamed_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<QString>("named"); // in the log line
        QTest::newRow("a folder") << "openFolder"
                                  << "/home/ann/Films/Trip/Exports"
                                  << "No file manager could be started to show the folder “Exports”. Open it "
                                     "yourself: /home/ann/Films/Trip/Exports"
                                  << "/home/ann/Films/Trip/Exports";
        QTest::newRow("a file, through its folder")
            << "revealFile"
            << "/home/ann/Films/Trip/Exports/Film 1.mp4"
            << "No file manager could be started to show “Film 1.mp4”. Open its folder yourself: "
               "/home/ann/Films/Trip/Exports"
            << "/home/ann/Films/Trip/Exports";
        QTest::newRow("a link") << "openUrl"
                                << "https://youtu.be/abc123"
                                << "No web browser could be started to open the link. Open it yourself: "
                                   "https://youtu.be/abc123"
                                << "https://youtu.be/abc123";
    }
    void whatCouldNotBeShownIsNamed()
    {
        QFETCH(QString, call);
        QFETCH(QString, target);
        QFETCH(QString, sentence);
        QFETCH(QString, named);
        QList<Unopened> told;
        const std::shared_ptr<DesktopServices> desktop = DesktopServices::live(
            [&told](const QString &said, const QString &details) {
                told.append({said, details});
            });
        if (call == QLatin1String("openFolder"))
            desktop->openFolder(target);
        else if (call == QLatin1String("revealFile"))
            desktop->revealFile(target);
        else
            desktop->openUrl(QUrl(target));
        // The file manager is asked on the bus, which answers later.
        QTRY_COMPARE_WITH_TIMEOUT(told.size(), 1, 5000);
        QCOMPARE(told.constFirst().sentence, sentence);
        QVERIFY2(told.constFirst().details.contains(QStringLiteral("open ") + named + QLatin1Char(':')),
                 qPrintable(told.constFirst().details));
        QVERIFY2(told.constFirst().details.contains(QLatin1String("xdg-open")), qPrintable(told.constFirst().details));
        test::StudioFixture::settle();
        QCOMPARE(told.size(), 1);
    }

    // In the window the sentence is the alert's, and "Show details" opens the log that holds the
    // whole path.
    void theWindowSaysWhatItCouldNotReveal()
    {
        test::StudioFixture fixture;
        StudioModel &model = *fixture.model;
        fixture.openProject();
        fixture.selectExport(QStringLiteral("Film"));
        model.setWorkspace(Workspace::export_);
        StudioCommands commands(&model);
        MainWindow window(&model, &commands, nullptr);
        window.show();
        test::StudioFixture::settle();

        window.findChild<ExportList *>()->revealButton()->click();
        const QString movie = fixture.home.path(QStringLiteral("Movie.mp4"));
        const QString folder = QFileInfo(movie).absolutePath();
        QTRY_VERIFY_WITH_TIMEOUT(model.error().has_value(), 5000);
        QCOMPARE(*model.error(),
                 QStringLiteral("No file manager could be started to show “Movie.mp4”. Open its folder "
                                "yourself: ")
                     + folder);
        test::StudioFixture::settle();
        QMessageBox *box = window.workspace()->alert()->box();
        QVERIFY(box);
        // Wrapped into lines, but all there.
        const auto unwrapped = [](QString text) { return text.remove(QLatin1Char('\n')).remove(QLatin1Char(' ')); };
        QCOMPARE(unwrapped(test::informativeText(box)), unwrapped(*model.error()));
        // The path can be copied from the alert.
        const auto *message = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"));
        QVERIFY(message->textInteractionFlags() & Qt::TextSelectableByMouse);
        QAbstractButton *details = window.workspace()->alert()->detailsButton();
        QVERIFY(details && details->isVisible());
        details->click();
        test::StudioFixture::settle();
        QVERIFY(model.showLog());
        QVERIFY(model.job().log.contains(folder));
    }
};

QTEST_MAIN(tst_DesktopServices)
#include "tst_DesktopServices.moc"
