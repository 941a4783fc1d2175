#include "session/StudioModel.h"

#include "model/CancellationError.h"
#include "model/EnglishList.h"
#include "model/MessageValue.h"
#include "model/PathText.h"
#include "model/StudioError.h"
#include "model/settings/ExportCodec.h"
#include "model/settings/ExportResolution.h"
#include "session/jobs/FailureDescription.h"
#include "session/platform/PanelFilters.h"

#include <QFileInfo>

#include <algorithm>

namespace kinoloom {

namespace {

QString stageText(const QString &action, qsizetype index, qsizetype count, const QString &name)
{
    return QStringLiteral("%1 %2 of %3 · %4").arg(action).arg(index + 1).arg(count).arg(messageValue(name));
}

// Where an import of `count` files failed: the places in the list and the names of the files
// that did not come in ("Importing 3 and 7 of 28 · a.mov, b.mkv"), never the last file tried.
QString failedImportStage(const QList<qsizetype> &indexes, qsizetype count, const QStringList &paths)
{
    QStringList places;
    for (const qsizetype index : indexes)
        places.append(QString::number(index + 1));
    QStringList names;
    for (const QString &path : paths)
        names.append(messageValue(path::lastComponent(path)));
    return QStringLiteral("Importing %1 of %2 · %3")
        .arg(englishList(places))
        .arg(count)
        .arg(names.join(QStringLiteral(", ")));
}

} // namespace

void StudioModel::pickFiles()
{
    if (!m_projects.root || busy())
        return;
    OpenPanel panel;
    panel.allowsMultipleSelection = true;
    panel.prompt = QStringLiteral("Import");
    panel.message = m_media.copyImports ? QStringLiteral("Files will be copied into the project.")
                                        : QStringLiteral("Files will be referenced at their current locations.");
    panel.nameFilters = panelFilters::media();
    const QStringList chosen = m_environment.panels->open(panel);
    if (!chosen.isEmpty())
        importURLs(chosen);
}

void StudioModel::importURLs(const QStringList &paths)
{
    if (!m_projects.root || busy() || paths.isEmpty())
        return;
    const QString root = *m_projects.root;
    const bool copy = m_media.copyImports;
    // What Resume imports: the files of this run that failed or were not reached. Repeating the
    // whole list would, with copying on, copy and add every file that already came in a second
    // time. The job keeps the list current as it goes.
    const auto pending = std::make_shared<QStringList>(paths);
    const QPointer<StudioModel> self(this);
    auto retry = [self, pending] {
        if (self)
            self->importURLs(*pending);
    };
    start(
        QStringLiteral("Importing media"), std::move(retry), {}, false, {},
        [this, paths, root, copy, pending](Job job) { return importJob(std::move(job), paths, root, copy, pending); });
}

QCoro::Task<> StudioModel::importJob(Job job, QStringList paths, QString root, bool copy,
                                     std::shared_ptr<QStringList> pending)
{
    watchProjectPlace(job);
    const std::shared_ptr<MediaEngine> media = job.media();
    const qsizetype count = paths.size();
    QStringList failures;
    QStringList failed;
    // The last file brought in is selected and shown once the run ends, however it ends: a
    // preview player made for each of hundreds of files kept the window from answering.
    std::optional<QUuid> imported;
    QList<qsizetype> failedPlaces;
    try {
        for (qsizetype i = 0; i < count; ++i) {
            *pending = failed + paths.mid(i);
            job.checkCancellation();
            // Byte for byte: two names that differ only in their Unicode normalisation are two
            // files on Linux.
            const QString path = QFileInfo(paths.at(i)).absoluteFilePath();
            const QString name = path::lastComponent(path);
            // The bar counts the files brought in, not the one begun.
            showStage(job, stageText(QStringLiteral("Importing"), i, count, name), double(i) / double(count));
            const bool present = std::any_of(m_projects.project.assets.cbegin(), m_projects.project.assets.cend(),
                                             [&path](const MediaAsset &asset) { return asset.path == path; });
            if (!present) {
                const bool middle = m_projects.project.settings.middleFrameThumbnails;
                auto work = [media, path, root, copy, middle] { return media->importAsset(path, root, copy, middle); };
                try {
                    const MediaAsset asset = co_await job.engine(std::move(work));
                    editProject([&asset](StudioProject &project) { project.assets.append(asset); });
                    imported = asset.id;
                    co_await job.await(saveFromJob(job));
                } catch (const CancellationError &) {
                    throw;
                } catch (const std::exception &) {
                    failures.append(messageValue(name) + QStringLiteral(": ")
                                    + describeFailure(std::current_exception()));
                    failed.append(paths.at(i));
                    failedPlaces.append(i);
                }
            }
            *pending = failed + paths.mid(i + 1);
        }
    } catch (const CancellationError &) {
        if (imported)
            selectAsset(*imported);
        throw;
    }
    if (imported)
        selectAsset(*imported);
    if (!failures.isEmpty()) {
        showStage(job, failedImportStage(failedPlaces, count, failed));
        throw StudioError(failures.join(QLatin1Char('\n')));
    }
}

void StudioModel::setMiddleFrameThumbnails(bool middle)
{
    if (busy())
        return;
    editProject([middle](StudioProject &project) { project.settings.middleFrameThumbnails = middle; });
    save();
    regenerateThumbnails();
}

void StudioModel::regenerateThumbnails()
{
    if (m_projects.project.assets.isEmpty())
        return;
    const QList<MediaAsset> assets = m_projects.project.assets;
    const bool middle = m_projects.project.settings.middleFrameThumbnails;
    if (busy())
        return;
    const QPointer<StudioModel> self(this);
    auto retry = [self] {
        if (self)
            self->regenerateThumbnails();
    };
    start(QStringLiteral("Updating thumbnails"), std::move(retry), {}, false, {},
          [this, assets, middle](Job job) { return thumbnailJob(std::move(job), assets, middle); });
}

QCoro::Task<> StudioModel::thumbnailJob(Job job, QList<MediaAsset> assets, bool middle)
{
    watchProjectPlace(job);
    const std::shared_ptr<MediaEngine> media = job.media();
    const qsizetype count = assets.size();
    for (qsizetype i = 0; i < count; ++i) {
        job.checkCancellation();
        const MediaAsset &asset = assets.at(i);
        if (!asset.thumbnail)
            continue;
        showStage(job, stageText(QStringLiteral("Updating thumbnail"), i, count, asset.name),
                  double(i) / double(count));
        auto work = [media, path = asset.path, thumbnail = *asset.thumbnail, duration = asset.duration,
                     image = asset.isImage,
                     middle] { media->generateThumbnail(path, thumbnail, duration, image, middle); };
        co_await job.engine(std::move(work));
    }
}

void StudioModel::relink()
{
    const std::optional<MediaAsset> selected = asset();
    if (!selected || !m_projects.root || busy())
        return;
    OpenPanel panel;
    panel.prompt = QStringLiteral("Relink");
    panel.message = QStringLiteral("Choose the file for “%1”").arg(messageValue(selected->name));
    panel.nameFilters = panelFilters::media();
    const QStringList chosen = m_environment.panels->open(panel);
    if (chosen.isEmpty())
        return;
    const QString path = chosen.constFirst();
    const QString root = *m_projects.root;
    if (busy())
        return;
    start(QStringLiteral("Relinking media"), {}, {}, false, {},
          [this, path, root, before = *selected](Job job) { return relinkJob(std::move(job), path, root, before); });
}

QCoro::Task<> StudioModel::relinkJob(Job job, QString path, QString root, MediaAsset before)
{
    watchProjectPlace(job);
    const std::shared_ptr<MediaEngine> media = job.media();
    const bool middle = m_projects.project.settings.middleFrameThumbnails;
    // Always referenced where it lies, whatever `copyImports` says.
    auto work = [media, path, root, middle] { return media->importAsset(path, root, false, middle); };
    MediaAsset replacement = co_await job.engine(std::move(work));
    const qsizetype index = m_projects.project.assetIndex(before.id);
    if (index >= 0) {
        // The clip keeps who it is and what it does as it stands now. Its range, grade, crop and
        // preparation from before belonged to the old file; a grade chosen while the new file was
        // read was chosen for the new one, and stays.
        const MediaAsset &current = m_projects.project.assets.at(index);
        replacement.id = current.id;
        replacement.role = current.role;
        if (current.grade != before.grade)
            replacement.grade = current.grade;
        editProject([index, &replacement](StudioProject &project) { project.assets[index] = replacement; });
    }
    selectAsset(before.id);
    save();
}

void StudioModel::removeSelection()
{
    if (busy() || !m_projects.selection)
        return;
    // What the user made of a clip goes with it, and nothing brings it back: they are asked.
    const std::optional<MediaAsset> clip = asset();
    if (clip && !clip->edits().isEmpty()) {
        setShowRemoveClipPrompt(true);
        return;
    }
    removeSelectedClip();
}

void StudioModel::removeSelectedClip()
{
    if (busy() || !m_projects.selection)
        return;
    const QUuid id = *m_projects.selection;
    editProject([&id](StudioProject &project) {
        project.assets.removeIf([&id](const MediaAsset &asset) { return asset.id == id; });
    });
    selectAsset(m_projects.project.assets.isEmpty() ? std::nullopt
                                                    : std::optional(m_projects.project.assets.constFirst().id));
    save();
}

QString StudioModel::removeClipMessage() const
{
    const std::optional<MediaAsset> clip = asset();
    if (!clip)
        return {};
    return QStringLiteral("“%1” has its own %2. Removing it from the project loses them; its file stays where it is.")
        .arg(messageValue(clip->name), englishList(clip->edits()));
}

void StudioModel::chooseResource(QString ProcessingSettings::*setting, const QString &message,
                                 const QStringList &nameFilters)
{
    OpenPanel panel;
    panel.prompt = QStringLiteral("Choose");
    panel.message = message;
    panel.nameFilters = nameFilters;
    const QStringList chosen = m_environment.panels->open(panel);
    if (chosen.isEmpty())
        return;
    const QString path = chosen.constFirst();
    if (isLUTSetting(setting)) {
        setProcessingLUT(setting, path);
        return;
    }
    editProject([setting, &path](StudioProject &project) { project.settings.*setting = path; });
    save();
}

void StudioModel::chooseFinalOutputPath()
{
    if (busy())
        return;
    pickFinalOutputPath();
}

bool StudioModel::pickFinalOutputPath()
{
    const ProcessingSettings &settings = m_projects.project.settings;
    const QString extension = fileExtension(settings.selectedExportCodec());
    SavePanel panel;
    panel.message = QStringLiteral("Choose where the final main film should be saved.");
    panel.defaultSuffix = extension;
    panel.nameFilters = panelFilters::movie(extension);
    if (settings.finalOutputPath && !settings.finalOutputPath->isEmpty()) {
        panel.suggestedName = path::lastComponent(*settings.finalOutputPath);
    } else {
        // The source size is not known here; the name takes 4K's.
        panel.suggestedName = path::replacingExtension(fileName(settings.selectedExportResolution(), 3840, 2160),
                                                       extension);
    }
    const std::optional<QString> chosen = m_environment.panels->save(panel);
    if (!chosen)
        return false;
    editProject([&chosen](StudioProject &project) { project.settings.finalOutputPath = *chosen; });
    save();
    return true;
}

void StudioModel::showStage(const Job &job, const QString &text, std::optional<double> fraction)
{
    // The body runs on the main thread: the stage shows at once, so a failure right after it
    // names the file it was at.
    postedStage(job.serial(), text, fraction);
}

} // namespace kinoloom
