#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace kinoloom {

// A new job folder's name: a new UUID in its canonical upper-case text.
QString newJobFolderName();
// Whether `name` is one: nothing else in a folder of job folders is taken for one.
bool isJobFolderName(const QString &name);

// Who is using a job folder. A render holds a shared lock on "render.lock" in its own job folder
// while it works, and on the job folder of an interrupted render while it reads segments from
// there; a clip preparation holds its own job folder the same way. A folder is removed only by
// whoever gets the lock alone, so no job ever loses a folder it still works in or reads from, even
// one running in another process. The lock file also names the output the folder was made for
// ("film", "preview" or "short" of one project), so that a render removes only the leftovers of
// its own output; it is also what proves a folder the program's: one without it is never removed.
//
// The lock is an flock(2) on a descriptor that no child inherits; it goes with the process, so
// a render that was killed leaves its folder free to be removed.
class RenderJobLock
{
public:
    // Writes the lock file of a new job folder, naming `output`, and holds it. Throws FileError.
    static RenderJobLock own(const QString &folder, const QString &output);
    // Holds the lock of an earlier render's job folder while its segments are used. Absent when
    // the folder is being removed, or has no lock file (gone, or left by an older version): its
    // segments must not be used then. Once held, the folder stays until the lock is released,
    // but it may already have been removed just before: check that the file to use exists.
    static std::optional<RenderJobLock> share(const QString &folder);

    RenderJobLock(RenderJobLock &&other) noexcept;
    RenderJobLock &operator=(RenderJobLock &&other) noexcept;
    RenderJobLock(const RenderJobLock &) = delete;
    RenderJobLock &operator=(const RenderJobLock &) = delete;
    ~RenderJobLock();

    const QString &folder() const { return m_folder; }

    // Removes the folder when it was made for `output` and nobody else holds its lock, and then
    // ".KinoloomRender" around it when that is left empty. Releases the lock either way. True
    // when the folder is gone. Never throws.
    bool removeIfUnused(const QString &output);

    // Holds the job folder `folder`, which nobody here holds, alone: when nobody else holds it and
    // `ours` takes the output its lock file names. A folder whose lock file is missing or names
    // nothing cannot be told from someone else's folder of the same kind of name (another program
    // keeps UUID-named folders too, and a link may lead the cache anywhere): it is nobody's, and
    // `ours` is not asked. Only a real folder with a job folder's name is one; a link in its place
    // is neither followed nor held. Absent when it is not held. Never throws.
    static std::optional<RenderJobLock> claimLeftover(const QString &folder,
                                                      const std::function<bool(const QString &output)> &ours);
    // Removes the job folder `folder` when claimLeftover holds it, and then the folder around it
    // when that is left empty. True when the folder is gone. Never throws.
    static bool removeLeftover(const QString &folder, const std::function<bool(const QString &output)> &ours);

private:
    RenderJobLock(QString folder, int descriptor);
    void release();

    QString m_folder;
    int m_descriptor = -1;
};

} // namespace kinoloom
