#pragma once

// AutomationOperations: the automation family's operations and jobs, and the state they hold.
// The automated run (scan, import, hooks, decoding check, the low-disk-space question,
// preparation, film and Short into the project's "Exports", uploads), the check of its
// destination channel, and the dependency report.
//
// StudioModel owns one and forwards the views' intent to it; the views read the family's state
// through the session's published properties alone. Every change of published state goes through
// the session's setters or its editProject, so it is announced as any other. Lives and dies with
// its session, on the main thread; a job body of its own is a member coroutine here, under the
// rules of Job.h.

#include "model/AutomationOptions.h"
#include "model/ExportRecord.h"
#include "model/StudioProject.h"
#include "model/settings/PublishSettings.h"
#include "session/AutomationState.h"
#include "session/jobs/Job.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace kinoloom {

class MediaEngine;
class StudioModel;

class AutomationOperations
{
public:
    explicit AutomationOperations(StudioModel &session);
    AutomationOperations(const AutomationOperations &) = delete;
    AutomationOperations &operator=(const AutomationOperations &) = delete;

    AutomationState &state() { return m_state; }
    const AutomationState &state() const { return m_state; }

    // One job from the source folder to the saved (and, with `upload`, uploaded) exports: scan,
    // import of new files as copies, automatic hooks, validation, an optional decoding check of
    // every clip, the disk-space question, preparation, the film and the optional Short. The
    // project keeps the options for the next sheet, whether the run starts or not. Refused with
    // a sentence in `error`, before anything is imported: an upload run without a checked
    // destination channel (`automationChannelID`), settings out of range, a Short without a
    // video hook unless hooks are chosen automatically.
    void automate(const AutomationOptions &options, const PublishSettings &publish);
    // Job: finds the channel of the stored account for upload runs; clears the last one first,
    // even while busy.
    void checkChannel();
    // Refreshes `dependencies` in the background; not a job. A later check always wins.
    void checkDependencies();
    // For the job engine: resumes the run waiting for the low-disk-space answer, hiding the
    // question; false when none waits.
    bool answerSpaceQuestion(bool proceed);

private:
    // `began`: the open project as the run began, before its own Short choice and publish settings.
    QCoro::Task<> automationJob(Job job, AutomationOptions options, PublishSettings publish, StudioProject project,
                                StudioProject began, QString root, QString channelID);
    // Writes the run's share of its working copy into the open project (the caller then writes the
    // project file, StudioModel::writeForJob): the clips it brought in (imported files, automatic hooks) and, the first time (while `began`
    // holds the project as the run began, emptied then), its Short choice and, with `publish`, its
    // publish settings, each unless the user changed it since the run began. Everything else may
    // have changed while the run went on, and stays; so does a setting changed after the first
    // time.
    void adoptRunShare(const StudioProject &run, std::optional<StudioProject> &began, bool publish);
    // True to go on: enough space, or the user's answer to the low-disk-space question.
    QCoro::Task<bool> confirmSpace(Job job, StudioProject project, QString root);
    QCoro::Task<> automationUpload(Job job, ExportRecord record, PublishSettings publish, QString channelID);
    QCoro::Task<> channelCheckJob(Job job);
    QCoro::Task<> dependencyCheck(std::shared_ptr<MediaEngine> media, quint64 serial);

    StudioModel &m_session;
    AutomationState m_state;
};

} // namespace kinoloom
