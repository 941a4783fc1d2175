#include "engine/pipeline/jobs/RenderJobLock.h"

#include "model/FileError.h"
#include "model/FileOperations.h"
#include "model/Removal.h"
#include "model/json/Json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace kinoloom {

namespace {

QString lockFile(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("render.lock"));
}

int openLockFile(const QString &folder, int flags)
{
    // The lock file of the folder itself: a link in the folder's place, or in the lock file's, is
    // no lock of ours.
    int parent;
    do {
        parent = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    } while (parent < 0 && errno == EINTR);
    if (parent < 0)
        return -1;
    int descriptor;
    do {
        descriptor = ::openat(parent, "render.lock", flags | O_CLOEXEC | O_NOFOLLOW, 0644);
    } while (descriptor < 0 && errno == EINTR);
    const int error = errno;
    ::close(parent);
    errno = error;
    return descriptor;
}

bool lock(int descriptor, int operation)
{
    int result;
    do {
        result = ::flock(descriptor, operation | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

QByteArray contents(int descriptor)
{
    QByteArray bytes;
    char buffer[512];
    qint64 offset = 0;
    for (;;) {
        const ssize_t count = ::pread(descriptor, buffer, sizeof buffer, offset);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0 || bytes.size() > 64 * 1024)
            return bytes;
        bytes.append(buffer, qsizetype(count));
        offset += count;
    }
}

// The folder, and then the one around it when that is left empty; true when the folder is gone.
bool removeWithParent(const QString &folder)
{
    try {
        removeEntry(folder);
    } catch (const FileError &) {
        return false;
    }
    // Stays, as it should, while it holds another job's folder.
    removeEmptyFolder(QFileInfo(folder).absolutePath());
    return true;
}

// Only a real folder named as the program names its job folders can be one: a link in its place
// (or anything else) is left alone and never followed.
bool mayBeJobFolder(const QString &folder)
{
    return entryKind(folder) == EntryKind::folder && isJobFolderName(QFileInfo(folder).fileName());
}

} // namespace

QString newJobFolderName()
{
    return json::uuidText(QUuid::createUuid());
}

bool isJobFolderName(const QString &name)
{
    return json::parseUuid(name).has_value();
}

RenderJobLock::RenderJobLock(QString folder, int descriptor)
    : m_folder(std::move(folder))
    , m_descriptor(descriptor)
{
}

RenderJobLock RenderJobLock::own(const QString &folder, const QString &output)
{
    const int descriptor = openLockFile(folder, O_RDWR | O_CREAT | O_TRUNC);
    if (descriptor < 0)
        throw FileError(QStringLiteral("create"), lockFile(folder), systemReason());
    RenderJobLock held(folder, descriptor);
    const QByteArray text = output.toUtf8();
    if (!lock(descriptor, LOCK_SH) || ::write(descriptor, text.constData(), size_t(text.size())) != text.size())
        throw FileError(QStringLiteral("write"), lockFile(folder), systemReason());
    return held;
}

std::optional<RenderJobLock> RenderJobLock::share(const QString &folder)
{
    const int descriptor = openLockFile(folder, O_RDONLY);
    if (descriptor < 0)
        return std::nullopt;
    RenderJobLock held(folder, descriptor);
    if (!lock(descriptor, LOCK_SH))
        return std::nullopt; // being removed
    return held;
}

RenderJobLock::RenderJobLock(RenderJobLock &&other) noexcept
    : m_folder(std::move(other.m_folder))
    , m_descriptor(std::exchange(other.m_descriptor, -1))
{
}

RenderJobLock &RenderJobLock::operator=(RenderJobLock &&other) noexcept
{
    if (this != &other) {
        release();
        m_folder = std::move(other.m_folder);
        m_descriptor = std::exchange(other.m_descriptor, -1);
    }
    return *this;
}

RenderJobLock::~RenderJobLock()
{
    release();
}

void RenderJobLock::release()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    m_descriptor = -1;
}

bool RenderJobLock::removeIfUnused(const QString &output)
{
    if (m_descriptor < 0)
        return false;
    // Exclusive only when no other render holds the folder, in this process or another.
    const bool alone = QString::fromUtf8(contents(m_descriptor)) == output && lock(m_descriptor, LOCK_EX);
    const bool removed = alone && removeWithParent(m_folder);
    release();
    return removed;
}

std::optional<RenderJobLock> RenderJobLock::claimLeftover(const QString &folder,
                                                          const std::function<bool(const QString &output)> &ours)
{
    if (!mayBeJobFolder(folder))
        return std::nullopt;
    const int descriptor = openLockFile(folder, O_RDONLY);
    if (descriptor < 0)
        return std::nullopt;
    RenderJobLock held(folder, descriptor);
    const QString owner = QString::fromUtf8(contents(descriptor));
    if (owner.isEmpty() || !ours(owner) || !lock(descriptor, LOCK_EX))
        return std::nullopt;
    return held;
}

bool RenderJobLock::removeLeftover(const QString &folder, const std::function<bool(const QString &output)> &ours)
{
    const std::optional<RenderJobLock> held = claimLeftover(folder, ours);
    return held && removeWithParent(folder);
}

} // namespace kinoloom
