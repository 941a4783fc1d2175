#pragma once

#include <QStringList>

namespace kinoloom {

// Answers, as a desktop's programs do, the command lines that ask for no window, and ends the
// process there: "--help" (with Qt's own options, such as -platform and -style) and "--version"
// print to standard output and exit with 0; an option Kinoloom does not know prints the error
// and the usage to standard error and exits with 1. Any other command line returns, and
// Kinoloom starts.
//
// Call it once the application object has taken Qt's own options out of the arguments, and
// before the single-instance claim. "--project <path>" is listed in the usage but read by
// projectArgument(), so a "--project" with nothing after it is no error here.
void answerCommandLine(const QStringList &arguments);

// Whether the command line asks only for text ("--help", "--version"), read before the
// application object exists: such a start needs no window system, so it answers in a terminal
// without a display too.
bool asksOnlyForText(int argc, char **argv);

} // namespace kinoloom
