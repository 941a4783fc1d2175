/*
 * Names the owner of a render job folder and carries one render job through RenderJobLock. The
 * constructor makes and owns a job folder for the plan; hold shares the lock of another render's
 * folder whose file it reuses, and complete gives up every lock, removing each folder no one else
 * holds. removeLeftovers then sweeps the job bases for unheld folders whose lock text a predicate
 * accepts.
 */
#include "engine/pipeline/jobs/RenderJob.h"

#include "engine/pipeline/Pipeline.h"
#include "engine/pipeline/RenderSteps.h"
#include "model/Removal.h"

#include <QDir>
#include <QFileInfo>

namespace kinoloom {

QString renderJobOwner(const QString &outputName, const QString &root)
{
    // "film" and "/p" give "film\n/p"; renderJobRoot and isPreparationOwner split this text at the
    // first newline.
    return outputName + QLatin1Char('\n') + root;
}

QString renderJobRoot(const QString &owner)
{
    const qsizetype line = owner.indexOf(QLatin1Char('\n'));
    // Everything after the first newline, cleaned: "film\n/p/../q" gives "/q"; text with no
    // newline gives an empty string.
    return line < 0 ? QString() : QDir::cleanPath(owner.mid(line + 1));
}

bool isPreparationOwner(const QString &owner)
{
    // Needs the output "preparation" and a project folder that is not empty.
    return owner.startsWith(QStringLiteral("preparation\n")) && !renderJobRoot(owner).isEmpty();
}

// m_lock is made from m_output, which is declared before it, so the owner text is ready when the
// lock file is written.
RenderJob::RenderJob(const RenderPlan &plan)
    : m_output(renderJobOwner(plan.outputName(), plan.root))
    , m_bases(Pipeline::renderJobBases(plan.root, plan.finalPath))
    , m_lock(RenderJobLock::own(Pipeline::renderJobFolder(plan.root, plan.finalPath), m_output))
{
}

std::optional<QString> RenderJob::hold(const QString &file, const QStringList &caches)
{
    const QString folder = QFileInfo(file).absolutePath();
    // Files in its own folder or in a cache folder need no further lock.
    if (folder == this->folder() || caches.contains(folder))
        return file;
    // m_reused is shared by the threads that call hold.
    const std::lock_guard guard(m_reusedLock);
    for (const RenderJobLock &held : m_reused) {
        if (held.folder() == folder)
            return file;
    }
    std::optional<RenderJobLock> held = RenderJobLock::share(folder);
    // The folder may have been removed just before its lock was taken, so the file must still
    // exist.
    if (held && QFileInfo::exists(file)) {
        m_reused.push_back(std::move(*held));
        return file;
    }
    return std::nullopt;
}

void RenderJob::complete()
{
    // Removes a folder only when its lock file names this output and the exclusive lock is
    // granted; either way the lock is released.
    m_lock.removeIfUnused(m_output);
    for (RenderJobLock &reused : m_reused)
        reused.removeIfUnused(m_output);
    // Those it took nothing from: their segments were in the cache, or its pieces and encode were
    // of no use to it. Only the leftovers of its own output: a preview's may still be resumed.
    removeLeftovers(m_bases, [this](const QString &, const QString &owner) { return owner == m_output; });
}

void RenderJob::removeLeftovers(const QStringList &bases,
                                const std::function<bool(const QString &base, const QString &owner)> &ours)
{
    for (const QString &base : bases) {
        if (entryKind(base) != EntryKind::folder)
            continue;
        const QDir folders(base);
        for (const QString &name :
             folders.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks)) {
            RenderJobLock::removeLeftover(folders.filePath(name),
                                          [&](const QString &owner) { return ours(base, owner); });
        }
    }
}

} // namespace kinoloom
