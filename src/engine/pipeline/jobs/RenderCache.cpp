/*
 * Measures, records and evicts the render cache of a project folder. usedBytes walks
 * "Cache/Render" and "Cache/Preview" and counts each inode once. recordUses writes one list per
 * output under "Uses", relative to the cache, and recordedUses reads those lists back as absolute
 * paths. trim works only when the total is over the budget: it gathers the keyed files and the
 * unheld preparation folders, sorts them leftovers first and then oldest use first, and removes
 * them until the total fits, skipping kept and recorded paths. clear removes only names the cache
 * itself makes, and throws the first failure after trying every step.
 */
#include "engine/pipeline/jobs/RenderCache.h"

#include "engine/pipeline/jobs/RenderJob.h"
#include "engine/pipeline/jobs/RenderJobLock.h"
#include "model/FileError.h"
#include "model/FileOperations.h"
#include "model/Removal.h"
#include "model/json/Json.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <exception>
#include <fcntl.h>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace kinoloom::renderCache {

namespace {

const QString usesFolder = QStringLiteral("Uses");
const QString jobsFolder = QStringLiteral("Jobs");

// The only outputs that have a uses record: recordUses ignores any other name, and clear removes
// only these files from "Uses".
QStringList outputs()
{
    return {QStringLiteral("film"), QStringLiteral("preview"), QStringLiteral("short")};
}

// lstat, so a link reports itself rather than its target; absent when the entry cannot be read,
// for instance when it went away after the listing.
std::optional<struct stat> attributesOf(const QString &path)
{
    struct stat attributes = {};
    if (::lstat(QFile::encodeName(path).constData(), &attributes) != 0)
        return std::nullopt;
    return attributes;
}

// Absolute, with "." and ".." segments and doubled separators removed but links not resolved, so
// that the same path spelt two ways compares equal in trim's keep set and in recordUses' prefix
// test.
QString normalized(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// What eviction may take: a file of the cache, or a folder an interrupted preparation left.
struct Candidate
{
    QString path;
    // For a job folder, the sum of the regular files below it.
    qint64 bytes = 0;
    // A file's access time (set by markUsed), or a job folder's modification time; eviction takes
    // the smaller first.
    struct timespec used = {};
    bool leftover = false; // of no use to any job: taken first
    // A folder is removed through RenderJobLock, which checks its lock again; a file is removed
    // directly.
    bool folder = false;
};

// Seconds first, then nanoseconds: {5, 900} comes before {6, 0}.
bool before(const struct timespec &a, const struct timespec &b)
{
    return a.tv_sec != b.tv_sec ? a.tv_sec < b.tv_sec : a.tv_nsec < b.tv_nsec;
}

// The regular files below `folder`, links neither counted nor followed.
template <typename Each>
void forEachFileBelow(const QString &folder, Each each)
{
    QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const std::optional<struct stat> attributes = attributesOf(path);
        if (attributes && S_ISREG(attributes->st_mode))
            each(path, *attributes);
    }
}

// Only the top level of each keyed folder is read, and only regular files with a keyed name count;
// a job folder counts only when claimLeftover can take its lock alone at listing time.
std::vector<Candidate> candidates(const QString &cache)
{
    std::vector<Candidate> found;
    for (const QString &name : keyedFolders()) {
        const QDir keyed(QDir(cache).filePath(name));
        for (const QString &file : keyed.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
            const QString path = keyed.filePath(file);
            const std::optional<struct stat> attributes = attributesOf(path);
            if (!attributes || !S_ISREG(attributes->st_mode) || !isKeyedFileName(file))
                continue;
            // A copy cut short on its way in.
            const bool partial = file.endsWith(QStringLiteral(".partial"));
            // Only a ".partial" file is a leftover; every other keyed file waits its turn by
            // access time.
            found.push_back({path, qint64(attributes->st_size), attributes->st_atim, partial, false});
        }
    }
    const QDir jobs(QDir(cache).filePath(jobsFolder));
    for (const QString &name : jobs.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        const QString path = jobs.filePath(name);
        const std::optional<struct stat> attributes = attributesOf(path);
        // Only an interrupted preparation's, which no job holds now.
        if (!attributes || !S_ISDIR(attributes->st_mode) || !RenderJobLock::claimLeftover(path, isPreparationOwner))
            continue;
        // A job folder is always a leftover; its bytes start at zero and are summed from its files
        // just below.
        Candidate job{path, 0, attributes->st_mtim, true, true};
        forEachFileBelow(path, [&job](const QString &, const struct stat &file) { job.bytes += file.st_size; });
        found.push_back(job);
    }
    return found;
}

} // namespace

QString folder(const QString &root)
{
    return QDir(root).absoluteFilePath(QStringLiteral("Cache/Render"));
}

QStringList keyedFolders()
{
    return {QStringLiteral("Prepared"), QStringLiteral("Segments"),   QStringLiteral("Chunks"),
            QStringLiteral("Sounds"),   QStringLiteral("Thumbnails"), QStringLiteral("Films")};
}

bool isKeyedFileName(const QString &name)
{
    // A name of 64 hexadecimal digits followed by ".mkv" matches, and so does the same name ending
    // in ".mkv.partial"; upper-case digits or a five-letter extension do not.
    static const QRegularExpression keyed(QStringLiteral("^[0-9a-f]{64}\\.[a-z0-9]{1,4}(\\.partial)?$"));
    return keyed.match(name).hasMatch();
}

qint64 usedBytes(const QString &root)
{
    // A file with several names (same device and inode) counts once, so a segment hard-linked into
    // a job folder adds its size a single time.
    std::set<std::pair<dev_t, ino_t>> counted;
    qint64 total = 0;
    for (const char *top : {"Cache/Render", "Cache/Preview"}) {
        forEachFileBelow(QDir(root).absoluteFilePath(QLatin1String(top)),
                         [&](const QString &, const struct stat &file) {
                             if (counted.insert({file.st_dev, file.st_ino}).second)
                                 total += file.st_size;
                         });
    }
    return total;
}

void Uses::add(const QString &file)
{
    // Each access holds the mutex, so the threads of one render may add at once; files() returns
    // its list by value, taken under the lock.
    const std::lock_guard guard(m_lock);
    m_files.append(file);
}

QStringList Uses::files() const
{
    const std::lock_guard guard(m_lock);
    return m_files;
}

void Uses::clear()
{
    const std::lock_guard guard(m_lock);
    m_files.clear();
}

// The return value of utimensat is ignored, so a missing file simply stays unmarked;
// AT_SYMLINK_NOFOLLOW touches a link itself, not its target.
void markUsed(const QString &file)
{
    // The access time only: the modification time is what tells a changed file.
    const struct timespec times[2] = {{0, UTIME_NOW}, {0, UTIME_OMIT}};
    ::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, AT_SYMLINK_NOFOLLOW);
}

void recordUses(const QString &root, const QString &output, const QStringList &files)
{
    // An unknown output writes nothing.
    if (!outputs().contains(output))
        return;
    const QString cache = normalized(folder(root));
    QStringList lines;
    for (const QString &file : files) {
        const QString path = normalized(file);
        // Only files under the cache are written, relative to it: with cache /p/Cache/Render,
        // /p/Cache/Render/Segments/x.mkv becomes Segments/x.mkv, and a file elsewhere is dropped;
        // the added slash keeps /p/Cache/RenderOld from matching.
        if (path.startsWith(cache + QLatin1Char('/')))
            lines.append(path.mid(cache.size() + 1));
    }
    lines.removeDuplicates();
    try {
        createFolderWithin(root, QDir(cache).filePath(usesFolder));
        // Each render replaces its output's whole record, so the files of the render before it
        // lose their protection.
        writeFileAtomically(QDir(cache).filePath(usesFolder + QLatin1Char('/') + output),
                            lines.join(QLatin1Char('\n')).toUtf8());
    } catch (const std::exception &) {
        // Without it the files are only less safe from eviction.
    }
}

QStringList recordedUses(const QString &root)
{
    const QDir cache(folder(root));
    QStringList files;
    for (const QString &output : outputs()) {
        QFile record(cache.filePath(usesFolder + QLatin1Char('/') + output));
        if (!record.open(QIODevice::ReadOnly))
            continue;
        // At most the first MiB of each record is read; empty lines, absolute lines and any line
        // containing ".." are dropped, so each path taken is built below the cache folder.
        for (const QString &line : QString::fromUtf8(record.read(1024 * 1024)).split(QLatin1Char('\n'))) {
            if (!line.isEmpty() && !line.startsWith(QLatin1Char('/')) && !line.contains(QStringLiteral("..")))
                files.append(normalized(cache.filePath(line)));
        }
    }
    return files;
}

qint64 trim(const QString &root, qint64 budget, const QStringList &kept)
{
    qint64 evicted = 0;
    try {
        const QString cache = folder(root);
        // No cache folder: nothing to evict.
        if (!QFileInfo(cache).isDir())
            return 0;
        qint64 total = usedBytes(root);
        // Under budget, return before any listing or sorting.
        if (total <= budget)
            return 0;
        QSet<QString> keep;
        // The kept paths and the recorded ones, normalized the same way as the candidate paths
        // compared below.
        for (const QString &path : kept + recordedUses(root))
            keep.insert(normalized(path));
        std::vector<Candidate> found = candidates(cache);
        // Leftovers (".partial" files and job folders) come first, then the least recently used;
        // the sort is stable, so ties keep their listing order.
        std::stable_sort(found.begin(), found.end(), [](const Candidate &a, const Candidate &b) {
            if (a.leftover != b.leftover)
                return a.leftover;
            return before(a.used, b.used);
        });
        for (const Candidate &candidate : found) {
            // Stops once the total fits: with 13 GiB used and a 12 GiB budget, candidates go in
            // order until at least 1 GiB is gone.
            if (total <= budget)
                break;
            if (keep.contains(normalized(candidate.path)))
                continue;
            bool removed = false;
            if (candidate.folder) {
                // The folder is claimed again at removal, so a job that took it after the listing
                // keeps it.
                removed = RenderJobLock::removeLeftover(candidate.path, isPreparationOwner);
            } else {
                try {
                    // A file that cannot be removed is skipped, and its bytes stay in the total.
                    removeEntry(candidate.path);
                    removed = true;
                } catch (const FileError &) {
                }
            }
            if (removed) {
                // The bytes counted at listing time are what is subtracted.
                total -= candidate.bytes;
                evicted += candidate.bytes;
            }
        }
    } catch (const std::exception &) {
        // Eviction only keeps the cache small: a failure leaves it as it is.
    }
    return evicted;
}

void removeLeftoverPreparationFolders(const QString &root)
{
    const QDir jobs(QDir(folder(root)).filePath(jobsFolder));
    // Each folder is claimed and removed only when no job holds it and its lock file names a
    // preparation.
    for (const QString &name : jobs.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks))
        RenderJobLock::removeLeftover(jobs.filePath(name), isPreparationOwner);
}

void clear(const QString &root)
{
    const QString cache = folder(root);
    if (entryKind(cache) == EntryKind::none)
        return;
    std::exception_ptr failure;
    // Keeps only the first exception and carries on, so one failing folder does not stop the steps
    // after it.
    const auto attempt = [&failure](const auto &work) {
        try {
            work();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    };
    for (const QString &name : keyedFolders()) {
        const QString keyed = QDir(cache).filePath(name);
        attempt([&] {
            removeOwnEntries(keyed, [](const QString &file, EntryKind kind) {
                return kind == EntryKind::file && isKeyedFileName(file);
            });
        });
        // Goes only when removing the entries left the folder empty.
        removeEmptyFolder(keyed);
    }
    attempt([&] {
        removeOwnEntries(QDir(cache).filePath(usesFolder), [](const QString &file, EntryKind kind) {
            // Only the record files named after an output.
            return kind == EntryKind::file && outputs().contains(file);
        });
    });
    removeEmptyFolder(QDir(cache).filePath(usesFolder));
    // The notes of deliveries a session ended in: nothing is left to take up once the cache goes.
    const QString deliveries = QDir(cache).filePath(QStringLiteral("Deliveries"));
    attempt([&] {
        removeOwnEntries(deliveries, [](const QString &file, EntryKind kind) {
            // chopped(5) drops ".json"; what is left must parse as a UUID.
            return kind == EntryKind::file && file.endsWith(QStringLiteral(".json"))
                && json::parseUuid(file.chopped(5)).has_value();
        });
    });
    removeEmptyFolder(deliveries);
    // A preparation running in another process keeps its folder.
    removeLeftoverPreparationFolders(root);
    removeEmptyFolder(QDir(cache).filePath(jobsFolder));
    removeEmptyFolder(cache);
    // Thrown only after every step has been tried.
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace kinoloom::renderCache
