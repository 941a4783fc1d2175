#pragma once

#include "model/ToolPaths.h"
#include "model/settings/SoftwareSettings.h"
#include "model/settings/WorkflowLibrary.h"

#include <QString>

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
    // Files that existed at start-up but could not be read; moved aside before the first write
    // over them, so that the user's data is never lost to a default.
    std::optional<QString> unreadableSoftwareSettings;
    std::optional<QString> unreadableWorkflows;

    // Start-up: picks the software-settings folder, reads the tool paths, loads the software
    // settings and the workflow library. Never fails: what cannot be loaded leaves its sentence
    // in `error` (the workflows' in place of the settings'), and its default in the state.
    static SettingsState load(const StudioEnvironment &environment, std::optional<QString> &error);

    // The workflow whose identifier is the library's last selected one.
    std::optional<WorkflowPreset> selectedWorkflow() const;
};

} // namespace kinoloom
