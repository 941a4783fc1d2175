/*
 * Builds the settings family's start-up state in a fixed order: the settings folder (the
 * environment's override, else the application data folder, else a folder under the temp path),
 * the tool paths, the software settings, then the workflow library. Each store's clamped
 * out-of-range values become a notice in `error`, and a file that exists but fails to load is
 * recorded so a later write can move it aside.
 */
#include "session/SettingsState.h"

#include "model/settings/OutOfRangeValues.h"
#include "model/settings/SoftwareSettingsStore.h"
#include "model/settings/WorkflowStore.h"
#include "session/FirstWithID.h"
#include "session/jobs/FailureDescription.h"
#include "session/platform/StudioEnvironment.h"

#include <QDir>
#include <QFileInfo>

namespace kinoloom {

namespace {

bool fileExists(const QString &path)
{
    // A dangling symlink counts as present too, since `exists()` follows the link and would report
    // false.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

SettingsState SettingsState::load(const StudioEnvironment &environment, std::optional<QString> &error)
{
    SettingsState state;
    if (environment.softwareSettingsDirectory) {
        state.directory = *environment.softwareSettingsDirectory;
    } else {
        try {
            state.directory = environment.applicationDataDirectory();
        } catch (const std::exception &) {
            // When the application data folder cannot be found, settings still get a folder to
            // live in.
            state.directory = QDir(QDir::tempPath()).filePath(QStringLiteral("Kinoloom"));
        }
    }

    state.tools = ToolPaths::load(*environment.userDefaults);

    const QString settingsFile = QDir(state.directory).filePath(SoftwareSettingsStore::filename);
    state.hasSoftwareSettings = fileExists(settingsFile);
    try {
        state.softwareSettings = SoftwareSettingsStore::open(state.directory);
        const QString notice = outOfRange::notice(SoftwareSettingsStore::filename,
                                                  outOfRange::clamp(state.softwareSettings));
        if (!notice.isEmpty())
            error = notice;
    } catch (...) {
        error = QStringLiteral("Could not load software settings: ") + describeFailure(std::current_exception());
        // A missing file leaves nothing to move aside, so only an existing one is recorded.
        if (fileExists(settingsFile))
            *state.unreadableSoftwareSettings = settingsFile;
    }

    // The workflows always live in the application data folder, whatever settings folder was given.
    try {
        const QString folder = environment.applicationDataDirectory();
        // The inner catch records the unreadable file and rethrows, so the outer catch writes the
        // one sentence; a failing `applicationDataDirectory()` reaches the outer catch directly,
        // with no file recorded.
        try {
            state.workflowLibrary = WorkflowStore::open(folder);
            const QString notice = outOfRange::notice(WorkflowStore::filename,
                                                      outOfRange::clamp(state.workflowLibrary));
            if (!notice.isEmpty())
                error = error ? *error + QLatin1Char(' ') + notice : notice;
        } catch (...) {
            const QString workflowsFile = QDir(folder).filePath(WorkflowStore::filename);
            if (fileExists(workflowsFile))
                *state.unreadableWorkflows = workflowsFile;
            throw;
        }
    } catch (...) {
        error = QStringLiteral("Could not load saved workflows: ") + describeFailure(std::current_exception());
    }
    return state;
}

std::optional<WorkflowPreset> SettingsState::selectedWorkflow() const
{
    return firstWithID(workflowLibrary.workflows, workflowLibrary.lastSelectedID);
}

} // namespace kinoloom
