#include "model/Removal.h"

#include "model/FileError.h"
#include "model/FileOperations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <dirent.h>
#include <exception>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kinoloom {

namespace {

// A descriptor closed when it goes.
class Descriptor
{
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }

private:
    int m_fd;
};

QString childPath(const QString &folder, const std::string &name)
{
    return folder + QLatin1Char('/') + QFile::decodeName(QByteArray::fromStdString(name));
}

EntryKind kindOf(const struct stat &attributes)
{
    if (S_ISLNK(attributes.st_mode))
        return EntryKind::link;
    if (S_ISDIR(attributes.st_mode))
        return EntryKind::folder;
    if (S_ISREG(attributes.st_mode))
        return EntryKind::file;
    return EntryKind::other;
}

// A folder of `parent` opened as itself: a link in its place fails (ELOOP, ENOTDIR).
int openFolderAt(int parent, const char *name)
{
    int fd;
    do {
        fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// The names in the folder open as `fd`, which this takes over.
std::vector<std::string> namesIn(int fd, const QString &path)
{
    DIR *folder = ::fdopendir(fd);
    if (!folder) {
        const int error = errno;
        ::close(fd);
        throw FileError(QStringLiteral("read the folder"), path, systemReason(error));
    }
    std::vector<std::string> names;
    errno = 0;
    while (const dirent *entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
        errno = 0;
    }
    const int error = errno;
    ::closedir(folder);
    if (error != 0)
        throw FileError(QStringLiteral("read the folder"), path, systemReason(error));
    return names;
}

void removeAt(int parent, const std::string &name, const QString &path, const BeforeDescent &beforeDescent);

using Ours = std::function<bool(const QString &name, EntryKind kind)>;

// Removes the entries of the folder open as `fd` (taken over) that `ours` takes, or all of them
// without it, entry by entry; every entry is tried, the first failure is thrown.
void removeEntriesOf(int fd, const QString &path, const Ours *ours, const BeforeDescent &beforeDescent)
{
    const Descriptor folder(fd);
    // Read through a second descriptor: closedir closes the one it was given.
    const int reading = ::dup(folder.get());
    if (reading < 0)
        throw FileError(QStringLiteral("read the folder"), path, systemReason());
    std::exception_ptr failure;
    for (const std::string &name : namesIn(reading, path)) {
        if (ours) {
            struct stat attributes = {};
            if (::fstatat(folder.get(), name.c_str(), &attributes, AT_SYMLINK_NOFOLLOW) != 0
                || !(*ours)(QFile::decodeName(QByteArray::fromStdString(name)), kindOf(attributes))) {
                continue;
            }
        }
        try {
            removeAt(folder.get(), name, childPath(path, name), beforeDescent);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

// Removes the entry `name` of the folder open as `parent`: a file or a link by unlinking it, a
// folder by emptying it through a descriptor of its own first.
void removeAt(int parent, const std::string &name, const QString &path, const BeforeDescent &beforeDescent)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (::unlinkat(parent, name.c_str(), 0) == 0 || errno == ENOENT)
            return;
        // Linux says EISDIR for a folder, POSIX allows EPERM.
        if (errno != EISDIR && errno != EPERM)
            throw FileError(QStringLiteral("remove"), path, systemReason());
        if (beforeDescent)
            beforeDescent(path);
        const int fd = openFolderAt(parent, name.c_str());
        if (fd < 0) {
            if (errno == ENOENT)
                return;
            // Swapped for a link or a file since: removed as that on the next try.
            if (errno == ELOOP || errno == ENOTDIR)
                continue;
            throw FileError(QStringLiteral("remove"), path, systemReason());
        }
        removeEntriesOf(fd, path, nullptr, beforeDescent);
        if (::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT)
            return;
        // Something was put into it meanwhile: emptied again.
        if (errno != ENOTEMPTY && errno != EEXIST)
            throw FileError(QStringLiteral("remove"), path, systemReason());
    }
    throw FileError(QStringLiteral("remove"), path, QStringLiteral("it keeps changing while it is removed"));
}

// The folder that holds `path` (followed, as any path is) and the name of `path` in it.
std::optional<std::pair<QString, std::string>> placeOf(const QString &path)
{
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString name = QFileInfo(clean).fileName();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return std::nullopt;
    return std::pair{QFileInfo(clean).absolutePath(), QFile::encodeName(name).toStdString()};
}

} // namespace

EntryKind entryKind(const QString &path)
{
    struct stat attributes = {};
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &attributes) != 0)
        return EntryKind::none;
    return kindOf(attributes);
}

void removeEntry(const QString &path, const BeforeDescent &beforeDescent)
{
    const std::optional<std::pair<QString, std::string>> place = placeOf(path);
    if (!place)
        throw FileError(QStringLiteral("remove"), path, QStringLiteral("it names no entry"));
    int fd;
    do {
        fd = ::open(QFile::encodeName(place->first).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return;
        throw FileError(QStringLiteral("remove"), path, systemReason());
    }
    const Descriptor parent(fd);
    removeAt(parent.get(), place->second, path, beforeDescent);
}

void removeOwnEntries(const QString &folder, const std::function<bool(const QString &name, EntryKind kind)> &ours,
                      FolderLink link)
{
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (link == FolderLink::passedOver ? O_NOFOLLOW : 0);
    int fd;
    do {
        fd = ::open(QFile::encodeName(folder).constData(), flags);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP)
            return;
        throw FileError(QStringLiteral("read the folder"), folder, systemReason());
    }
    removeEntriesOf(fd, folder, &ours, {});
}

void removeEmptyFolder(const QString &path)
{
    if (entryKind(path) != EntryKind::folder)
        return;
    // rmdir never follows a link, and fails on a folder that is not empty.
    ::rmdir(QFile::encodeName(path).constData());
}

} // namespace kinoloom
