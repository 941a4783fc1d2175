#pragma once

#include "model/ToolPaths.h"
#include "model/settings/SoftwareSettings.h"
#include "model/settings/WorkflowLibrary.h"

#include <QString>

#include <memory>
#include <optional>

namespace kinoloom {

struct StudioEnvironment;

// What the workflows and settings family holds: the application-wide software settings and
// where they live, the workflow library and its rename sheet, and the tool paths.
struct SettingsState
{
    SoftwareSettings softwareSettings;
    WorkflowLibrary workflowLibrary;
    ToolPaths tools;
    bool showWorkflowRename = false;
    QString workflowRenameDraft;
    // The folder of "SoftwareSettings.json"; chosen at start-up, never changed.
    QString directory;
    // Application-wide software settings exist: the file was there at start-up, or they were
    // written since.
    bool hasSoftwareSettings = false;
    // A file that existed at start-up but could not be read; moved aside before the first write
    // over it, so that the user's data is never lost to a default. Made at start-up; from then on
    // read and cleared only by the writes, one after another on the session's writing thread.
    using Unreadable = std::shared_ptr<std::optional<QString>>;
    Unreadable unreadableSoftwareSettings = std::make_shared<std::optional<QString>>();
    Unreadable unreadableWorkflows = std::make_shared<std::optional<QString>>();

    // Start-up: picks the software-settings folder, reads the tool paths, loads the software
    // settings and the workflow library. Never fails: what cannot be loaded leaves its sentence
    // in `error` (the workflows' in place of the settings'), and its default in the state.
    static SettingsState load(const StudioEnvironment &environment, std::optional<QString> &error);

    // The workflow whose identifier is the library's last selected one.
    std::optional<WorkflowPreset> selectedWorkflow() const;
};

} // namespace kinoloom
