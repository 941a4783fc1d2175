/*
 * Keeps a library of named workflow presets in step with the open project: a workflow holds a copy
 * of the project's settings, made by createWorkflow or saveSelectedWorkflow and put back onto the
 * project by applyWorkflow. The library's lastSelectedID marks the current workflow, and
 * restoring, saving and renaming all find it by that id. Each change goes through
 * editWorkflowLibrary and then persistWorkflows, which hands a copy of the library to
 * writeDocument. writeDocument queues the write on m_writes, first moving aside a file that could
 * not be read, and turns a failed write into the session error.
 */
#include "session/StudioModel.h"

#include "model/ProjectSpecifics.h"
#include "model/settings/SoftwareSettingsStore.h"
#include "model/settings/WorkflowStore.h"
#include "session/UnreadableFile.h"
#include "session/jobs/FailureDescription.h"

#include <QCollator>
#include <QLocale>
#include <QSet>

namespace kinoloom {

namespace {

// A missing id and an id that matches nothing both give -1, so callers test one value for both
// cases.
qsizetype indexOfWorkflow(const WorkflowLibrary &library, const std::optional<QUuid> &id)
{
    if (!id)
        return -1;
    for (qsizetype i = 0; i < library.workflows.size(); ++i) {
        if (library.workflows.at(i).id == *id)
            return i;
    }
    return -1;
}

} // namespace

// With no workflows yet, the project's current settings become the first one; otherwise the
// remembered workflow is applied, or the last in the list when the remembered id matches none.
void StudioModel::restoreWorkflow()
{
    if (!m_projects.root)
        return;
    if (m_settings.workflowLibrary.workflows.isEmpty()) {
        createWorkflow();
        return;
    }
    qsizetype target = indexOfWorkflow(m_settings.workflowLibrary, m_settings.workflowLibrary.lastSelectedID);
    if (target < 0)
        target = m_settings.workflowLibrary.workflows.size() - 1;
    applyWorkflow(m_settings.workflowLibrary.workflows.at(target));
}

void StudioModel::createWorkflow()
{
    if (!m_projects.root)
        return;
    const QLocale locale;
    QSet<QString> taken;
    for (const WorkflowPreset &workflow : m_settings.workflowLibrary.workflows)
        taken.insert(locale.toLower(workflow.name));
    int number = 1;
    // Takes the lowest free number, compared case-insensitively in the user's locale: with
    // "Workflow 1" and "workflow 2" taken, the new one is "Workflow 3".
    while (taken.contains(locale.toLower(QStringLiteral("Workflow %1").arg(number))))
        ++number;
    const WorkflowPreset workflow(QUuid::createUuid(), QStringLiteral("Workflow %1").arg(number), m_projects.project);
    editWorkflowLibrary([&workflow](WorkflowLibrary &library) {
        library.workflows.append(workflow);
        library.lastSelectedID = workflow.id;
    });
    persistWorkflows();
    save();
}

void StudioModel::selectWorkflow(std::optional<QUuid> id)
{
    // No id falls back to the last workflow in the list; an id the library lacks leaves everything
    // unchanged.
    if (!id && !m_settings.workflowLibrary.workflows.isEmpty())
        id = m_settings.workflowLibrary.workflows.constLast().id;
    const qsizetype target = indexOfWorkflow(m_settings.workflowLibrary, id);
    if (target < 0)
        return;
    applyWorkflowWithUsableLUTs(m_settings.workflowLibrary.workflows.at(target));
}

void StudioModel::applyWorkflow(const WorkflowPreset &workflow)
{
    const WorkflowPreset selected = workflow; // the library's own copy changes below
    editWorkflowLibrary([&selected](WorkflowLibrary &library) { library.lastSelectedID = selected.id; });
    // The library is updated first, so the selection is already recorded when the project changes.
    setProject(selected.applying(m_projects.project));
    persistWorkflows();
    save();
}

void StudioModel::saveSelectedWorkflow()
{
    const qsizetype target = indexOfWorkflow(m_settings.workflowLibrary, m_settings.workflowLibrary.lastSelectedID);
    if (target < 0)
        return;
    const WorkflowPreset &current = m_settings.workflowLibrary.workflows.at(target);
    // Keeps the id and name and replaces only the stored settings with the project's; unlike
    // createWorkflow, this does not save the project.
    const WorkflowPreset rewritten(current.id, current.name, m_projects.project);
    editWorkflowLibrary([target, &rewritten](WorkflowLibrary &library) { library.workflows[target] = rewritten; });
    persistWorkflows();
}

void StudioModel::beginRenameWorkflow()
{
    const std::optional<WorkflowPreset> selected = selectedWorkflow();
    if (!selected)
        return;
    setWorkflowRenameDraft(selected->name);
    setShowWorkflowRename(true);
}

void StudioModel::renameSelectedWorkflow()
{
    const qsizetype target = indexOfWorkflow(m_settings.workflowLibrary, m_settings.workflowLibrary.lastSelectedID);
    if (target < 0)
        return;
    const QString name = m_settings.workflowRenameDraft.trimmed();
    if (name.isEmpty()) {
        setError(QStringLiteral("Enter a workflow name."));
        return;
    }
    // Case aside, names compare as the user's language orders them; the workflow's own name is
    // skipped, so that a change of case alone is accepted.
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const QUuid selectedID = m_settings.workflowLibrary.workflows.at(target).id;
    for (const WorkflowPreset &other : m_settings.workflowLibrary.workflows) {
        if (other.id != selectedID && collator.compare(other.name, name) == 0) {
            setError(QStringLiteral("A workflow already has that name."));
            return;
        }
    }
    // The trimmed draft is stored, so surrounding spaces never reach the name.
    editWorkflowLibrary([target, &name](WorkflowLibrary &library) { library.workflows[target].name = name; });
    persistWorkflows();
    setShowWorkflowRename(false);
}

void StudioModel::persistWorkflows()
{
    // The library is captured by value, so the queued write saves it as it stands now, whatever
    // edits follow before it runs; the folder is asked for only when the write runs.
    auto write = [library = m_settings.workflowLibrary, folder = m_environment.applicationDataDirectory] {
        WorkflowStore::save(library, folder());
    };
    writeDocument(WorkflowStore::filename, m_settings.unreadableWorkflows, QStringLiteral("Could not save workflows: "),
                  std::move(write));
}

void StudioModel::saveSoftwareSettings()
{
    // The film's own values stay with its project: the next project must not start with them.
    editSoftwareSettings([this](SoftwareSettings &settings) {
        // Read from the stored settings before they are overwritten, then put back after the
        // project's values are copied in.
        const ProjectSpecifics kept = ProjectSpecifics::of(settings.processing, settings.publish);
        settings.processing = m_projects.project.settings;
        settings.publish = m_projects.project.publish;
        kept.applyTo(settings.processing, settings.publish);
    });
    persistSoftwareSettings();
    m_settings.hasSoftwareSettings = true;
}

void StudioModel::persistSoftwareSettings()
{
    auto write = [settings = m_settings.softwareSettings, folder = m_settings.directory] {
        SoftwareSettingsStore::save(settings, folder);
    };
    writeDocument(SoftwareSettingsStore::filename, m_settings.unreadableSoftwareSettings,
                  QStringLiteral("Could not save software settings: "), std::move(write));
}

void StudioModel::writeDocument(const QString &name, const SettingsState::Unreadable &unreadable,
                                const QString &failure, std::function<void()> write)
{
    // The time is taken when the write is queued. Resetting the shared unreadable marker means the
    // file is moved aside once, not again on the next write.
    auto work = [unreadable, now = m_environment.now(), write = std::move(write)] {
        if (*unreadable) {
            moveAsideUnreadable(**unreadable, now);
            unreadable->reset();
        }
        write();
    };
    // Only a failure is reported, on this object's thread, as the given prefix followed by the
    // failure's description.
    m_writes->write(name, std::move(work)).then(this, [this, failure](std::exception_ptr error) {
        if (error)
            setError(failure + describeFailure(error));
    });
}

void StudioModel::saveTools()
{
    writeUserDefaults(QStringLiteral("ToolPaths"),
                      [tools = m_settings.tools](QSettings &defaults) { tools.store(defaults); });
}

} // namespace kinoloom
