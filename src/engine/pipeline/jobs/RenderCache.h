#pragma once

// The render cache of a project ("Cache/Render"): what it holds, what of it the program may
// delete, and the one budget that keeps it from filling the disk.
//
// Its files are named by their keys (Prepared, Segments, Chunks, Sounds, Thumbnails, and Films,
// the notes of the films joined from chunks); "Jobs" holds the preparations' job folders,
// "Deliveries" the notes of deliveries under way, and "Uses" names, for each output (film,
// preview, Short), the files its latest render took, which no eviction removes. Only what
// carries such a name and is of the kind the program makes there is ever removed. "Cache" and
// "Cache/Render" (and the folders in it) may be links to where the user keeps the cache: their
// content lives behind the link.
//
// The budget counts every file under "Cache/Render" and "Cache/Preview" once, at its size,
// however many names it has (a segment hard-linked from a render job folder counts in full).
// Files are evicted least recently used first: each use marks the file's access time.

#include <QString>
#include <QStringList>

#include <QtGlobal>

#include <mutex>

namespace kinoloom::renderCache {

// 12 GiB unless the user's settings say otherwise.
inline constexpr qint64 defaultBudget = 12LL * 1024 * 1024 * 1024;

// "Cache/Render" of the project folder `root`, absolute (not created).
QString folder(const QString &root);
// The folders of the render cache whose files are named by their keys.
QStringList keyedFolders();
// Whether `name` is one the cache gives its files: 64 lower-case hexadecimal digits and an
// extension, with ".partial" while a copy is on its way in.
bool isKeyedFileName(const QString &name);

// The bytes of everything under "Cache/Render" and "Cache/Preview" of `root`.
qint64 usedBytes(const QString &root);

// What of the render cache one render took, gathered from the threads of its runs.
class Uses
{
public:
    void add(const QString &file);
    QStringList files() const;
    void clear();

private:
    mutable std::mutex m_lock;
    QStringList m_files;
};

// Marks the cache file `file` used now: eviction takes it after every file used before. Never
// throws.
void markUsed(const QString &file);

// Keeps `files` (under the render cache of `root`) as what the latest render of `output` ("film",
// "preview" or "short") took: none of them is evicted while it is. Never throws.
void recordUses(const QString &root, const QString &output, const QStringList &files);
// The files that the latest render of each output took, absolute.
QStringList recordedUses(const QString &root);

// Evicts the least recently used files of the render cache of `root`, and the folders that
// interrupted preparations left (those first), until everything under "Cache/Render" and
// "Cache/Preview" is within `budget` bytes; never a file of `kept`, of recordedUses, or a folder
// a running job holds. Never throws; returns the bytes evicted.
qint64 trim(const QString &root, qint64 budget, const QStringList &kept);

// Removes the preparations' job folders in "Jobs" that no job holds. Never throws.
void removeLeftoverPreparationFolders(const QString &root);

// Removes everything the render cache holds of its own, and what it holds no more of (empty
// folders); anything else in it stays. Throws FileError.
void clear(const QString &root);

} // namespace kinoloom::renderCache
