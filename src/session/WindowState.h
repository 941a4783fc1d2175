#pragma once

#include "model/Workspace.h"

#include <QString>

#include <optional>

namespace kinoloom {

// What the main window shows of the session: the stage, its columns, and the one user-facing
// error message.
struct WindowState
{
    Workspace workspace = Workspace::media;
    std::optional<QString> error;
    // `error` came with lines of its own in the job log (StudioModel::reportError).
    bool errorLogged = false;
    bool showInspector = true;
    bool showLog = false;
};

} // namespace kinoloom
