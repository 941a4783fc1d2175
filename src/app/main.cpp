#include "ui/shell/CommandLine.h"
#include "ui/shell/KinoloomApp.h"
#include "ui/style/StudioProxyStyle.h"

#include <QApplication>
#include <QDir>
#include <QIcon>

int main(int argc, char *argv[])
{
    // Read before the application object exists, which needs a window system: help, the version
    // and a mistake in the options answer in a terminal without a display too.
    const QStringList arguments = kinoloom::CommandLine::arguments(argc, argv);
    const kinoloom::CommandLine line = kinoloom::CommandLine::parse(arguments, QDir::currentPath());
    if (line.request != kinoloom::CommandLine::Request::start)
        return line.answer(arguments.value(0), QStringLiteral(KINOLOOM_VERSION));

    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Kinoloom"));
    QApplication::setApplicationName(QStringLiteral("Kinoloom"));
    QApplication::setApplicationVersion(QStringLiteral(KINOLOOM_VERSION));
    // The name of the installed desktop entry: by it a Wayland compositor's task switcher and the
    // desktop portals find Kinoloom's name and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(KINOLOOM_APPLICATION_ID));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/application/" KINOLOOM_APPLICATION_ID ".svg")));
    QApplication::setStyle(new kinoloom::StudioProxyStyle);

    kinoloom::KinoloomOptions options = kinoloom::KinoloomOptions::live();
    options.project = line.project;
    kinoloom::KinoloomApp kinoloom(std::move(options));
    // Another Kinoloom runs and has been handed this start's request: nothing more to do here.
    if (!kinoloom.claimSingleInstance())
        return 0;
    kinoloom.start();
    return application.exec();
}
