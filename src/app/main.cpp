#include "ui/shell/CommandLine.h"
#include "ui/shell/KinoloomApp.h"
#include "ui/style/StudioProxyStyle.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char *argv[])
{
    // Help and the version show no window: Qt then needs no display to start, as over ssh.
    if (kinoloom::asksOnlyForText(argc, argv) && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Kinoloom"));
    QApplication::setApplicationName(QStringLiteral("Kinoloom"));
    QApplication::setApplicationVersion(QStringLiteral(KINOLOOM_VERSION));
    // The name of the installed desktop entry: by it a Wayland compositor's task switcher and the
    // desktop portals find Kinoloom's name and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(KINOLOOM_APPLICATION_ID));
    // --help, --version and unknown options end here, before any window or single-instance claim.
    kinoloom::answerCommandLine(QCoreApplication::arguments());

    QApplication::setWindowIcon(QIcon(QStringLiteral(":/application/" KINOLOOM_APPLICATION_ID ".svg")));
    QApplication::setStyle(new kinoloom::StudioProxyStyle);

    kinoloom::KinoloomApp kinoloom(kinoloom::KinoloomOptions::live());
    // Another Kinoloom runs and has been asked to come forward: nothing more to do here.
    if (!kinoloom.claimSingleInstance())
        return 0;
    kinoloom.start();
    return application.exec();
}
