/*
 * Watches a StudioModel's project signals and reacts only to real changes. projectChanged merely
 * schedules one queued react per event-loop turn. react compares the project by value with the
 * last one seen, then saves what changed. projectOpened resets that baseline, so opening is not
 * taken for an edit.
 */
#include "session/ProjectReactions.h"

#include "session/StudioModel.h"

namespace kinoloom {

ProjectReactions::ProjectReactions(StudioModel *model, QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_seen(model->project())
{
    connect(model, &StudioModel::projectChanged, this, &ProjectReactions::schedule);
    connect(model, &StudioModel::projectOpened, this, &ProjectReactions::opened);
}

void ProjectReactions::opened()
{
    if (!m_model)
        return;
    StudioModel &model = *m_model;
    m_seen = model.project();
    model.saveSelectedWorkflow();
    // The clip went into the preview before the settings came.
    model.refreshPreviewGrade();
}

void ProjectReactions::schedule()
{
    // Many assignments in one turn queue a single call; react clears the flag first, so a change
    // made during it schedules another.
    if (m_scheduled)
        return;
    m_scheduled = true;
    QMetaObject::invokeMethod(this, &ProjectReactions::react, Qt::QueuedConnection);
}

void ProjectReactions::react()
{
    m_scheduled = false;
    // QPointer becomes null once the model is destroyed, so a call still queued then does nothing.
    if (!m_model)
        return;
    StudioModel &model = *m_model;
    const StudioProject current = model.project();
    if (current == m_seen)
        return;
    const bool settingsChanged = current.settings != m_seen.settings;
    const bool publishChanged = current.publish != m_seen.publish;
    m_seen = current;

    model.saveUnsaved();
    if (settingsChanged || publishChanged) {
        model.saveSelectedWorkflow();
        model.saveSoftwareSettings();
    }
    // The project's colour settings may be the grade the preview shows.
    if (settingsChanged)
        model.refreshPreviewGrade();
    // A busy job keeps its steps; only an idle model's last job loses them.
    if (settingsChanged && !model.busy()) {
        JobProgress job = model.job();
        job.steps.clear();
        job.completedSteps = 0;
        model.setJob(std::move(job));
    }
}

} // namespace kinoloom
