#pragma once

#include "fixture/StudioHome.h"
#include "ui/shell/CommandLine.h"
#include "ui/shell/KinoloomApp.h"

#include <QDir>

namespace kinoloom::test {

// An application living in `home`: its defaults, its scripted environment, its own runtime and
// evidence folders.
inline KinoloomOptions optionsIn(const StudioHome &home, QStringList arguments = {})
{
    KinoloomOptions options;
    // Relative paths resolve against the home, as if the application started there.
    options.project =
        CommandLine::parse(QStringList{QStringLiteral("kinoloom")} + arguments, home.path(QString())).project;
    options.defaults = home.defaults();
    options.environment = [&home] { return home.environment(); };
    options.runtimeFolder = home.path(QStringLiteral("runtime"));
    options.evidenceFolder = home.path(QStringLiteral("evidence"));
    QDir().mkpath(options.runtimeFolder);
    return options;
}

} // namespace kinoloom::test
