#include "engine/pipeline/jobs/RenderCache.h"

#include "engine/pipeline/jobs/RenderJobLock.h"
#include "model/FileError.h"
#include "model/Removal.h"
#include "model/json/Json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <exception>

namespace kinoloom::renderCache {

namespace {

const QString jobsFolder = QStringLiteral("Jobs");

// A preparation's job folder, or one without a lock file (its process ended before it wrote one).
bool isPreparationOwner(const QString &owner)
{
    return owner.isEmpty() || owner.startsWith(QStringLiteral("preparation\n"));
}

} // namespace

QString folder(const QString &root)
{
    return QDir(root).absoluteFilePath(QStringLiteral("Cache/Render"));
}

QStringList keyedFolders()
{
    return {QStringLiteral("Prepared"), QStringLiteral("Segments"), QStringLiteral("Chunks"), QStringLiteral("Sounds"),
            QStringLiteral("Thumbnails")};
}

bool isKeyedFileName(const QString &name)
{
    static const QRegularExpression keyed(QStringLiteral("^[0-9a-f]{64}\\.[a-z0-9]{1,4}(\\.partial)?$"));
    return keyed.match(name).hasMatch();
}

void removeLeftoverPreparationFolders(const QString &root)
{
    const QDir jobs(QDir(folder(root)).filePath(jobsFolder));
    for (const QString &name : jobs.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks))
        RenderJobLock::removeLeftover(jobs.filePath(name), isPreparationOwner);
}

void clear(const QString &root)
{
    const QString cache = folder(root);
    if (entryKind(cache) == EntryKind::none)
        return;
    std::exception_ptr failure;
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
        removeEmptyFolder(keyed);
    }
    // The notes of deliveries a session ended in: nothing is left to take up once the cache goes.
    const QString deliveries = QDir(cache).filePath(QStringLiteral("Deliveries"));
    attempt([&] {
        removeOwnEntries(deliveries, [](const QString &file, EntryKind kind) {
            return kind == EntryKind::file && file.endsWith(QStringLiteral(".json"))
                && json::parseUuid(file.chopped(5)).has_value();
        });
    });
    removeEmptyFolder(deliveries);
    // A preparation running in another process keeps its folder.
    removeLeftoverPreparationFolders(root);
    removeEmptyFolder(QDir(cache).filePath(jobsFolder));
    removeEmptyFolder(cache);
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace kinoloom::renderCache
