/*
 * Creates the Help menu's action with the Ctrl+Alt+/ shortcut, set as an application-wide shortcut
 * so it works from any of the app's windows.
 */
#include "ui/help/StudioHelpCommands.h"

#include <QAction>

namespace kinoloom::StudioHelpCommands {

QKeySequence shortcut()
{
    return QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Slash);
}

QAction *helpAction(QObject *parent)
{
    auto *action = new QAction(QStringLiteral("Kinoloom Help"), parent);
    action->setShortcut(shortcut());
    action->setShortcutContext(Qt::ApplicationShortcut);
    return action;
}

} // namespace kinoloom::StudioHelpCommands
