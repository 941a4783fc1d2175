#pragma once

#include "engine/pipeline/jobs/RenderJobLock.h"

#include <QString>
#include <QStringList>

#include <QStringList>

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace kinoloom {

struct RenderPlan;

// What a render job folder's lock file names: the output it was made for ("film", "preview" or
// "short") and the absolute project folder, on two lines.
QString renderJobOwner(const QString &outputName, const QString &root);
// The project folder that a lock file's text names; empty when it names none.
QString renderJobRoot(const QString &owner);
// Whether a lock file's text is that of a clip preparation's job folder ("preparation" and a
// project folder).
bool isPreparationOwner(const QString &owner);

// The job folder of one render and the locks it holds: its own, and those of the interrupted
// renders whose segments it reuses. The folder is removed after a completed render only; after
// a failure or a cancellation it stays, with the segments a resumed render can reuse.
class RenderJob
{
public:
    // Makes a new job folder beside the final output path, or in the project folder, and holds
    // it. Throws FileError.
    explicit RenderJob(const RenderPlan &plan);

    const QString &folder() const { return m_lock.folder(); }

    // `file` (a segment or a chunk) when this render may use it: it lies in this job's folder or
    // in one of `caches`, or in an interrupted render's folder whose lock is now held, so that no
    // other render removes it before the film is made. Absent otherwise: make it afresh. May be
    // called from several threads at once.
    std::optional<QString> hold(const QString &file, const QStringList &caches);

    // The render is complete: its own job folder goes, and so does every folder that interrupted
    // renders of the same output left, whether this one took from it or not (a completed render
    // ends the resume that could), unless another render still holds it.
    void complete();

    // Removes the job folders under `bases` (Pipeline::renderJobBases) that no render holds and
    // whose lock file's text `ours` takes, told the base too (RenderJobLock::removeLeftover). A base
    // that is a link is no folder of the program's: neither followed nor removed.
    static void removeLeftovers(const QStringList &bases,
                                const std::function<bool(const QString &base, const QString &owner)> &ours);

private:
    QString m_output;
    QStringList m_bases; // where the job folders of this output's renders lie
    RenderJobLock m_lock;
    std::mutex m_reusedLock; // the segments of one render are held from several threads
    std::vector<RenderJobLock> m_reused;
};

} // namespace kinoloom
