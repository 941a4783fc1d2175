#include "session/MediaOperations.h"

#include "model/CancellationError.h"
#include "model/EnglishList.h"
#include "model/MessageValue.h"
#include "model/PathText.h"
#include "model/StudioError.h"
#include "session/StudioModel.h"
#include "session/jobs/EngineCall.h"
#include "session/jobs/FailureDescription.h"
#include "session/platform/PanelFilters.h"

#include <QFileInfo>
#include <QPointer>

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

MediaOperations::MediaOperations(StudioModel &session)
    : m_session(session)
{
}

void MediaOperations::pickFiles()
{
    if (!m_session.root() || m_session.busy())
        return;
    OpenPanel panel;
    panel.allowsMultipleSelection = true;
    panel.prompt = QStringLiteral("Import");
    panel.message = m_state.copyImports ? QStringLiteral("Files will be copied into the project.")
                                        : QStringLiteral("Files will be referenced at their current locations.");
    panel.nameFilters = panelFilters::media();
    const QStringList chosen = m_session.m_environment.panels->open(panel);
    if (!chosen.isEmpty())
        importURLs(chosen);
}

void MediaOperations::importURLs(const QStringList &paths)
{
    if (!m_session.root() || m_session.busy() || paths.isEmpty())
        return;
    const QString root = *m_session.root();
    const bool copy = m_state.copyImports;
    // What Resume imports: the files of this run that failed or were not reached. Repeating the
    // whole list would, with copying on, copy and add every file that already came in a second
    // time. The job keeps the list current as it goes.
    const auto pending = std::make_shared<QStringList>(paths);
    const QPointer<StudioModel> self(&m_session);
    auto retry = [self, pending] {
        if (self)
            self->importURLs(*pending);
    };
    m_session.start(
        QStringLiteral("Importing media"), std::move(retry), {}, false, {},
        [this, paths, root, copy, pending](Job job) { return importJob(std::move(job), paths, root, copy, pending); });
}

QCoro::Task<> MediaOperations::importJob(Job job, QStringList paths, QString root, bool copy,
                                         std::shared_ptr<QStringList> pending)
{
    m_session.watchProjectPlace(job);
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
            m_session.showStage(job, stageText(QStringLiteral("Importing"), i, count, name), double(i) / double(count));
            const bool present = std::any_of(m_session.project().assets.cbegin(), m_session.project().assets.cend(),
                                             [&path](const MediaAsset &asset) { return asset.path == path; });
            if (!present) {
                const bool middle = m_session.project().settings.middleFrameThumbnails;
                auto work = [media, path, root, copy, middle] { return media->importAsset(path, root, copy, middle); };
                try {
                    const MediaAsset asset = co_await job.engine(std::move(work));
                    m_session.editProject([&asset](StudioProject &project) { project.assets.append(asset); });
                    imported = asset.id;
                    co_await job.await(m_session.saveFromJob(job));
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
            m_session.selectAsset(*imported);
        throw;
    }
    if (imported)
        m_session.selectAsset(*imported);
    if (!failures.isEmpty()) {
        m_session.showStage(job, failedImportStage(failedPlaces, count, failed));
        throw StudioError(failures.join(QLatin1Char('\n')));
    }
}

void MediaOperations::setMiddleFrameThumbnails(bool middle)
{
    if (m_session.busy())
        return;
    m_session.editProject([middle](StudioProject &project) { project.settings.middleFrameThumbnails = middle; });
    m_session.save();
    regenerateThumbnails();
}

void MediaOperations::regenerateThumbnails()
{
    if (m_session.project().assets.isEmpty())
        return;
    const QList<MediaAsset> assets = m_session.project().assets;
    const bool middle = m_session.project().settings.middleFrameThumbnails;
    if (m_session.busy())
        return;
    const QPointer<StudioModel> self(&m_session);
    auto retry = [self] {
        if (self)
            self->regenerateThumbnails();
    };
    m_session.start(QStringLiteral("Updating thumbnails"), std::move(retry), {}, false, {},
                    [this, assets, middle](Job job) { return thumbnailJob(std::move(job), assets, middle); });
}

QCoro::Task<> MediaOperations::thumbnailJob(Job job, QList<MediaAsset> assets, bool middle)
{
    m_session.watchProjectPlace(job);
    const std::shared_ptr<MediaEngine> media = job.media();
    const qsizetype count = assets.size();
    for (qsizetype i = 0; i < count; ++i) {
        job.checkCancellation();
        const MediaAsset &asset = assets.at(i);
        if (!asset.thumbnail)
            continue;
        m_session.showStage(job, stageText(QStringLiteral("Updating thumbnail"), i, count, asset.name),
                            double(i) / double(count));
        auto work = [media, path = asset.path, thumbnail = *asset.thumbnail, duration = asset.duration,
                     image = asset.isImage,
                     middle] { media->generateThumbnail(path, thumbnail, duration, image, middle); };
        co_await job.engine(std::move(work));
    }
}

void MediaOperations::relink()
{
    const std::optional<MediaAsset> selected = m_session.asset();
    if (!selected || !m_session.root() || m_session.busy())
        return;
    OpenPanel panel;
    panel.prompt = QStringLiteral("Relink");
    panel.message = QStringLiteral("Choose the file for “%1”").arg(messageValue(selected->name));
    panel.nameFilters = panelFilters::media();
    const QStringList chosen = m_session.m_environment.panels->open(panel);
    if (chosen.isEmpty())
        return;
    const QString path = chosen.constFirst();
    const QString root = *m_session.root();
    if (m_session.busy())
        return;
    m_session.start(
        QStringLiteral("Relinking media"), {}, {}, false, {},
        [this, path, root, before = *selected](Job job) { return relinkJob(std::move(job), path, root, before); });
}

QCoro::Task<> MediaOperations::relinkJob(Job job, QString path, QString root, MediaAsset before)
{
    m_session.watchProjectPlace(job);
    const std::shared_ptr<MediaEngine> media = job.media();
    const bool middle = m_session.project().settings.middleFrameThumbnails;
    // Always referenced where it lies, whatever `copyImports` says.
    auto work = [media, path, root, middle] { return media->importAsset(path, root, false, middle); };
    MediaAsset replacement = co_await job.engine(std::move(work));
    const qsizetype index = m_session.project().assetIndex(before.id);
    if (index >= 0) {
        // The clip keeps who it is and what it does as it stands now. Its range, grade, crop and
        // preparation from before belonged to the old file; a grade chosen while the new file was
        // read was chosen for the new one, and stays.
        const MediaAsset &current = m_session.project().assets.at(index);
        replacement.id = current.id;
        replacement.role = current.role;
        if (current.grade != before.grade)
            replacement.grade = current.grade;
        m_session.editProject([index, &replacement](StudioProject &project) { project.assets[index] = replacement; });
    }
    m_session.selectAsset(before.id);
    m_session.save();
}

void MediaOperations::removeSelection()
{
    if (m_session.busy() || !m_session.selection())
        return;
    // What the user made of a clip goes with it, and nothing brings it back: they are asked.
    const std::optional<MediaAsset> clip = m_session.asset();
    if (clip && !clip->edits().isEmpty()) {
        m_session.setShowRemoveClipPrompt(true);
        return;
    }
    removeSelectedClip();
}

void MediaOperations::removeSelectedClip()
{
    if (m_session.busy() || !m_session.selection())
        return;
    // The one clip chosen, as every operation finds it by its identifier: the first that has it.
    const qsizetype index = m_session.project().assetIndex(*m_session.selection());
    if (index < 0)
        return;
    m_session.editProject([index](StudioProject &project) { project.assets.removeAt(index); });
    m_session.selectAsset(m_session.project().assets.isEmpty()
                              ? std::nullopt
                              : std::optional(m_session.project().assets.constFirst().id));
    m_session.save();
}

QString MediaOperations::removeClipMessage() const
{
    const std::optional<MediaAsset> clip = m_session.asset();
    if (!clip)
        return {};
    const QStringList edits = clip->edits();
    return QStringLiteral("“%1” has its own %2. Removing the clip from the project loses %3; its file stays where it "
                          "is.")
        .arg(messageValue(clip->name), englishList(edits),
             edits.size() == 1 ? QStringLiteral("it") : QStringLiteral("them"));
}

void MediaOperations::chooseResource(QString ProcessingSettings::*setting, const QString &message,
                                     const QStringList &nameFilters)
{
    OpenPanel panel;
    panel.prompt = QStringLiteral("Choose");
    panel.message = message;
    panel.nameFilters = nameFilters;
    const QStringList chosen = m_session.m_environment.panels->open(panel);
    if (chosen.isEmpty())
        return;
    const QString path = chosen.constFirst();
    if (StudioModel::isLUTSetting(setting)) {
        m_session.setProcessingLUT(setting, path);
        return;
    }
    m_session.editProject([setting, &path](StudioProject &project) { project.settings.*setting = path; });
    m_session.save();
}

void MediaOperations::checkLUTs(const QString &slot, const QStringList &paths, LUTVerdict take)
{
    lutCheck(m_session.m_environment.makeMediaEngine(m_session.tools(), m_session.makeRunner()), slot,
             ++m_state.lutChecks[slot], paths, std::move(take));
}

QCoro::Task<> MediaOperations::lutCheck(std::shared_ptr<MediaEngine> media, QString slot, quint64 serial,
                                        QStringList paths, LUTVerdict take)
{
    const std::shared_ptr<SessionLink> link = m_session.m_link;
    auto work = [media, paths] {
        QStringList refusals;
        for (const QString &path : paths) {
            try {
                media->requireUsableLUT(path);
                refusals.append(QString());
            } catch (...) {
                refusals.append(describeFailure(std::current_exception()));
            }
        }
        return refusals;
    };
    const QStringList refusals = co_await engineCall(&m_session.m_pool, std::move(work));
    // A later choice of the same LUT wins, whichever check ends first.
    if (link->session && m_state.lutChecks.value(slot) == serial)
        take(refusals);
}

} // namespace kinoloom
