#pragma once

// FilmRoadOperations: the film road's operations and its job, and the state they hold. Prepare
// Clips, Render Preview and Export Film: their guards, the reuse of an unchanged render (and of
// its film alone, when only the Short is left), the refusal of an export that cannot succeed (its
// output path taken, a Short without a hook, a clip whose stored facts are impossible), the
// questions before a run (free space, a file at the output path), the resume state, the job;
// Delete Cache and the film's output path.
//
// StudioModel owns one and forwards the views' intent to it; the views read the family's state
// through the session's published properties alone. Every change of published state goes through
// the session's setters or its editProject, so it is announced as any other. Lives and dies with
// its session, on the main thread; its job body is a member coroutine here, under the rules of
// Job.h.

#include "engine/disk/DiskSpaceCheck.h"
#include "model/ExportRecord.h"
#include "model/MediaAsset.h"
#include "model/StudioProject.h"
#include "session/FilmRoadState.h"
#include "session/jobs/Job.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace kinoloom {

class StudioModel;

class FilmRoadOperations
{
public:
    explicit FilmRoadOperations(StudioModel &session);
    FilmRoadOperations(const FilmRoadOperations &) = delete;
    FilmRoadOperations &operator=(const FilmRoadOperations &) = delete;

    FilmRoadState &state() { return m_state; }
    const FilmRoadState &state() const { return m_state; }

    // "Prepare Clips" (prepareOnly), "Render Preview" (preview) and "Export Film" (neither), as
    // one job: the clips are prepared and written back, then the preview or the film and, when
    // enabled, the Short are rendered and appended to the exports. A film needs a title, a
    // subtitle and an output path; an unchanged completed render is selected again instead; a
    // file at the output path is never written over: a new export asks first
    // (`showReplaceOutputPrompt`); a disk short of space asks first (`skipSpaceCheck` once the
    // user said go on). The project keeps a resume state until the run ends, so Resume
    // (`resumeFromRender`: the clips are prepared) and Start Again pick up a failed, cancelled
    // or killed run. A finished job of before, with nothing left to offer, no longer shows.
    void process(bool preview, bool prepareOnly, bool skipSpaceCheck, bool resumeFromRender);
    // The answers to an export's question about the file at its output path: the file goes to
    // the desktop's trash and the export runs; or another path is chosen, and the export runs to
    // it. Not while busy.
    void replaceFinalOutput();
    void chooseOtherFinalOutput();
    // The question's text: the file, its folder and what Replace does with it.
    QString replaceOutputMessage() const;
    // The text of the offer to resume the run the project holds: how it ended (cancelled, or
    // stopped) and what Resume reuses.
    QString resumeMessage() const;
    // Removes what the program keeps in the project's "Cache/Render" and the preview's copies
    // (but the one on show), and returns the clips prepared there to their originals. Not while
    // busy. The files go on the session's pool; the clips change once they are gone.
    void clearCache();
    bool clearing() const { return m_state.clearing; }
    // Asks where the film is to be written. Not while busy.
    void chooseFinalOutputPath();

    // For the session's other families: the job engine's Resume, Start Again and low-space
    // answers, the automated run's space question and the sentence of a full disk.
    //
    // Resume and Start Again of a film-road run; Start Again runs nothing when the cache stayed.
    void resumeFilmRoad(bool preview, bool prepareOnly);
    void restartFilmRoad(bool preview, bool prepareOnly);
    // The answer to the low-disk-space question of a run of the film road: it starts again
    // without the space check (`proceed`), or not; the question goes either way.
    void answerSpaceQuestion(bool proceed);
    // The estimate of the space a render needs on its disk; none when none can be made.
    std::optional<DiskSpaceCheck> renderSpaceCheck(const StudioProject &project, const QString &root, bool preview);

private:
    // The job's body, which notes in the resume state when the user cancelled it, and its steps.
    QCoro::Task<> filmRoadJob(Job job, StudioProject project, QString root, bool preview, bool prepareOnly,
                              bool resumeFromRender);
    QCoro::Task<> filmRoadSteps(Job job, StudioProject project, QString root, bool preview, bool prepareOnly,
                                bool resumeFromRender);
    bool reuseCompletedRender(bool preview);
    // clearCache's work, then `then` (Start Again's run) once the cache is gone; when it could not
    // be removed, `error` says why and `then` does not run. The film road starts nothing meanwhile.
    QCoro::Task<> clearRenderCache(std::function<void()> then);
    // Asks where the film is to be written and stores the answer; false when none was given.
    bool pickFinalOutputPath();
    // A clip the preparation finished, into the open project as it stands now.
    void storePreparedClip(const MediaAsset &clip);
    // Appends a render's record, or replaces the record of the same id.
    void storeExport(const ExportRecord &record);

    StudioModel &m_session;
    FilmRoadState m_state;
};

} // namespace kinoloom
