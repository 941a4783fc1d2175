#include "session/AutomationOperations.h"

#include "engine/automation/Automation.h"
#include "engine/process/ProcessRunner.h"
#include "model/CancellationError.h"
#include "model/MessageValue.h"
#include "model/PathText.h"
#include "model/StudioError.h"
#include "services/AccessTokens.h"
#include "services/YouTubeService.h"
#include "session/StudioModel.h"
#include "session/jobs/FailureDescription.h"

#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QSet>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <functional>
#include <utility>

namespace kinoloom {

namespace {

// The full decode of one clip, both streams, stopping at its first error.
QStringList decodingCheckArguments(const QString &path)
{
    return {QStringLiteral("-v"),       QStringLiteral("error"),
            QStringLiteral("-nostdin"), QStringLiteral("-threads"),
            QStringLiteral("2"),        QStringLiteral("-filter_threads"),
            QStringLiteral("2"),        QStringLiteral("-xerror"),
            QStringLiteral("-i"),       path,
            QStringLiteral("-map"),     QStringLiteral("0:v:0"),
            QStringLiteral("-map"),     QStringLiteral("0:a?"),
            QStringLiteral("-f"),       QStringLiteral("null"),
            QStringLiteral("-")};
}

bool knownClip(const StudioProject &project, const QString &identity)
{
    return std::any_of(project.assets.cbegin(), project.assets.cend(), [&identity](const MediaAsset &asset) {
        return asset.importIdentity == identity && !asset.missing();
    });
}

// `open` takes `run`'s value unless it no longer holds `began`'s: then the user changed it.
template <typename T>
void adoptUnlessChanged(T &open, const T &began, const T &run)
{
    if (open == began)
        open = run;
}

// Field by field, so that a description typed while the run went on stays beside the run's title.
void adoptPublish(PublishSettings &open, const PublishSettings &began, const PublishSettings &run)
{
    adoptUnlessChanged(open.title, began.title, run.title);
    adoptUnlessChanged(open.description, began.description, run.description);
    adoptUnlessChanged(open.tags, began.tags, run.tags);
    adoptUnlessChanged(open.privacy, began.privacy, run.privacy);
    adoptUnlessChanged(open.thumbnail, began.thumbnail, run.thumbnail);
    adoptUnlessChanged(open.madeForKids, began.madeForKids, run.madeForKids);
}

// The run's films go into new folders under the project's "Exports", as its sheet says, whatever
// output path the project holds for its own exports.
StudioProject intoExports(StudioProject project)
{
    project.settings.finalOutputPath.reset();
    return project;
}

QCoro::Task<> answered(QFuture<void> answer)
{
    co_await answer;
}

} // namespace

AutomationOperations::AutomationOperations(StudioModel &session)
    : m_session(session)
{
}

void AutomationOperations::automate(const AutomationOptions &options, const PublishSettings &publish)
{
    if (!m_session.root() || m_session.busy())
        return;
    // The project's next sheet opens with these choices, whether this run starts or not.
    AutomationOptions kept = options;
    kept.makeShort = false; // the project's own setting, which the run writes
    if (m_session.project().automation != kept) {
        m_session.editProject([&kept](StudioProject &open) { open.automation = kept; });
        m_session.save();
    }
    if (options.upload && m_state.channelID.isEmpty()) {
        m_session.setError(QStringLiteral("Check the destination channel before starting an upload run."));
        return;
    }
    // What the run would find wrong only after importing: refused here, with the sheet still open.
    try {
        m_session.project().settings.validate();
    } catch (...) {
        m_session.setError(describeFailure(std::current_exception()));
        return;
    }
    if (options.makeShort && !options.automaticHooks) {
        if (const std::optional<QString> refusal = Automation::shortWithoutHooks(m_session.project())) {
            m_session.setError(*refusal);
            return;
        }
    }
    StudioProject project = m_session.project();
    project.settings.makeShort = options.makeShort;
    std::function<void()> retry;
    if (options.upload) {
        // An upload is never repeated behind the user's back: it is reviewed in Publish.
        project.publish = publish;
    } else {
        const QPointer<StudioModel> self(&m_session);
        retry = [self, options, publish] {
            if (self)
                self->automate(options, publish);
        };
    }
    m_session.setShowAutomation(false);
    m_session.start(QStringLiteral("Starting automated run"), std::move(retry), {}, false, {},
                    [this, options, publish, project, began = m_session.project(), root = *m_session.root(),
                     channelID = m_state.channelID](Job job) {
                        return automationJob(std::move(job), options, publish, project, began, root, channelID);
                    });
}

QCoro::Task<> AutomationOperations::automationJob(Job job, AutomationOptions options, PublishSettings publish,
                                                  StudioProject project, StudioProject began, QString root,
                                                  QString channelID)
{
    std::optional<StudioProject> settingsToAdopt = std::move(began);
    m_session.watchProjectPlace(job);
    // The sheet has closed: what was typed into it is the project's from here, so that a run that
    // stops before it imports anything (an account signed out, a thumbnail refused, nothing new
    // in the folder) leaves it in Publish and not nowhere.
    adoptRunShare(project, settingsToAdopt, options.upload);
    co_await m_session.writeForJob(job);
    project.settings.validate();
    if (options.upload) {
        YouTubeService::metadata(publish);
        if (!publish.thumbnail.isEmpty()) {
            auto check = [path = publish.thumbnail] { return YouTubeService::checkThumbnail(path); };
            co_await job.engine(std::move(check));
        }
        // An account Google signed out, or another channel, is found before anything is rendered.
        m_session.showStage(job, QStringLiteral("Signing in to YouTube"));
        co_await m_session.m_publishing.signedInAccount(job, m_session.m_publishing.loadCredential(), channelID);
    }
    const std::shared_ptr<MediaEngine> media = job.media();
    const std::shared_ptr<ProcessRunner> runner = job.runner();
    co_await job.await(m_session.cachesTidied());

    if (!options.sourceFolder.isEmpty()) {
        m_session.showStage(job, QStringLiteral("Scanning source folder"));
        auto scan = [runner, folder = options.sourceFolder, todayOnly = options.todayOnly, root,
                     now = m_session.m_environment.now()] {
            return Automation::sources(folder, todayOnly, root, now, [runner] { runner->checkCancellation(); });
        };
        const QStringList sources = co_await job.engine(std::move(scan));
        job.checkCancellation();
        if (sources.isEmpty())
            throw StudioError(QStringLiteral("No supported media matches the source folder and date filter."));

        const qsizetype count = sources.size();
        for (qsizetype i = 0; i < count; ++i) {
            job.checkCancellation();
            const QString source = sources.at(i);
            auto identify = [media, source] { return media->importIdentity(source); };
            const QString identity = co_await job.engine(std::move(identify));
            // Known by what the file is, not where it lies; a clip whose file has gone does not count.
            if (knownClip(project, identity))
                continue;
            m_session.showStage(job,
                                QStringLiteral("Importing %1 of %2 · %3")
                                    .arg(i + 1)
                                    .arg(count)
                                    .arg(messageValue(path::lastComponent(source))));
            auto import = [media, source, root] { return media->importAsset(source, root, true, false); };
            const MediaAsset asset = co_await job.engine(std::move(import));
            project.assets.append(asset);
            adoptRunShare(project, settingsToAdopt, options.upload);
            co_await m_session.writeForJob(job);
        }
    }

    // Each step names itself, so that a failure names the step that failed, not the last import.
    if (options.automaticHooks) {
        m_session.showStage(job, QStringLiteral("Choosing hooks"));
        project = Automation::addingHooks(project);
    }
    m_session.showStage(job, QStringLiteral("Checking the project"));
    Automation::validate(project);
    adoptRunShare(project, settingsToAdopt, options.upload);
    co_await m_session.writeForJob(job);

    if (options.validateClips) {
        QSet<QString> checked;
        for (const MediaAsset &asset : std::as_const(project.assets)) {
            if (asset.role == ClipRole::excluded || checked.contains(asset.path))
                continue;
            checked.insert(asset.path);
            job.checkCancellation();
            m_session.showStage(job, QStringLiteral("Checking media · ") + messageValue(asset.name));
            auto decode = [runner, arguments = decodingCheckArguments(asset.path)] {
                runner->runFFmpeg(arguments, [](const QString &) {});
            };
            co_await job.engine(std::move(decode));
        }
    }

    // Stage texts and log lines only: the run tracks no overall progress.
    const std::shared_ptr<RenderPipeline> pipeline = job.pipeline({0, 1});
    StudioProject planned = intoExports(project);
    m_session.showStage(job, QStringLiteral("Checking free disk space"));
    if (!co_await confirmSpace(job, std::move(planned), root))
        throw CancellationError();

    m_session.showStage(job, QStringLiteral("Preparing clips"));
    auto prepare = [pipeline, project, root] { return pipeline->prepare(project, root, {}); };
    project = co_await job.engine(std::move(prepare));
    m_session.editProject([&project](StudioProject &open) {
        for (const MediaAsset &clip : std::as_const(project.assets))
            open.adoptPreparation(clip);
    });
    co_await m_session.writeForJob(job);
    const StudioProject film = intoExports(project);

    QList<ExportRecord> exports;
    const QList<bool> renders = options.makeShort ? QList<bool>{false, true} : QList<bool>{false};
    for (const bool isShort : renders) {
        job.checkCancellation();
        const std::shared_ptr<RenderPipeline> renderer = isShort
            ? job.pipeline({0, 1}, false, JobProgress::shortStageLabel)
            : pipeline;
        auto render = [renderer, film, root, isShort] { return renderer->render(film, root, isShort, false); };
        const ExportRecord record = co_await job.engine(std::move(render));
        exports.append(record);
        m_session.editProject([&record](StudioProject &open) { open.takeExport(record); });
        m_session.setExportSelection(record.id);
        co_await m_session.writeForJob(job);
    }

    m_session.setWorkspace(options.upload ? Workspace::publish : Workspace::export_);
    m_session.setExportSelection(exports.constFirst().id);
    if (!options.upload) {
        m_session.appendLog(QStringLiteral("Automated run completed: %1 export(s) saved.").arg(exports.size()));
        co_return;
    }
    for (const ExportRecord &record : std::as_const(exports))
        co_await automationUpload(job, record, publish, channelID);
    m_session.appendLog(QStringLiteral("Automated run completed: %1 export(s) uploaded.").arg(exports.size()));
}

QCoro::Task<> AutomationOperations::automationUpload(Job job, ExportRecord record, PublishSettings publish,
                                                     QString channelID)
{
    job.checkCancellation();
    m_session.setExportSelection(record.id);
    const QString stage = QStringLiteral("Uploading ") + record.kind;
    m_session.showStage(job, stage);
    // Read again for every export: the account may have been changed in the meantime.
    const GoogleCredential credential = m_session.m_publishing.loadCredential();
    const SignedIn account = co_await m_session.m_publishing.signedInAccount(job, credential, channelID);
    job.checkCancellation();
    auto tokens = std::make_shared<AccessTokens>(m_session.m_publishing.youtube(job), credential, account.grant);
    co_await m_session.m_publishing.uploadJob(job, record, publish, std::move(tokens), channelID, stage);
}

void AutomationOperations::adoptRunShare(const StudioProject &run, std::optional<StudioProject> &began, bool publish)
{
    m_session.editProject([&run, &began, publish](StudioProject &open) {
        for (const MediaAsset &asset : run.assets) {
            if (open.assetIndex(asset.id) < 0)
                open.assets.append(asset);
        }
        if (!began)
            return;
        // A setting changed since the run began was the user's change, made while it ran.
        adoptUnlessChanged(open.settings.makeShort, began->settings.makeShort, run.settings.makeShort);
        if (publish)
            adoptPublish(open.publish, began->publish, run.publish);
    });
    began.reset();
}

QCoro::Task<bool> AutomationOperations::confirmSpace(Job job, StudioProject project, QString root)
{
    const std::optional<DiskSpaceCheck> check = m_session.m_filmRoad.renderSpaceCheck(project, root, false);
    if (!check || !check->isInsufficient())
        co_return true;
    m_session.setLowSpaceWarningMessage(check->message());
    m_session.appendLog(QStringLiteral("Low disk space: ") + check->message());
    // The answer comes from a button, the job's cancel or nowhere (the session ends); the run
    // resumes on a later turn of the event loop, never inside the call that answered.
    auto answer = std::make_shared<std::optional<bool>>();
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    m_state.spaceContinuation = [answer, promise](bool proceed) {
        if (*answer)
            return;
        *answer = proceed;
        promise->finish();
    };
    m_session.setShowLowSpaceWarning(true);
    co_await job.await(answered(std::move(future)));
    co_return answer->value_or(false);
}

bool AutomationOperations::answerSpaceQuestion(bool proceed)
{
    if (!m_state.spaceContinuation)
        return false;
    const std::function<void(bool)> resume = std::exchange(m_state.spaceContinuation, {});
    m_session.setShowLowSpaceWarning(false);
    resume(proceed);
    return true;
}

void AutomationOperations::checkChannel()
{
    m_session.setAutomationChannelID(QString());
    m_session.setAutomationChannelName(QString());
    if (m_session.busy())
        return;
    m_session.start(QStringLiteral("Checking automation destination"), {}, {}, false, {},
                    [this](Job job) { return channelCheckJob(std::move(job)); });
}

QCoro::Task<> AutomationOperations::channelCheckJob(Job job)
{
    const SignedIn account = co_await m_session.m_publishing.signedInAccount(
        job, m_session.m_publishing.loadCredential(), QString());
    m_session.setAutomationChannelID(account.channel.id);
    m_session.setAutomationChannelName(account.channel.title);
    m_session.setAccount(account.channel.title);
}

void AutomationOperations::checkDependencies()
{
    dependencyCheck(m_session.m_environment.makeMediaEngine(m_session.tools(), m_session.makeRunner()),
                    ++m_state.dependencyCheck);
}

QCoro::Task<> AutomationOperations::dependencyCheck(std::shared_ptr<MediaEngine> media, quint64 serial)
{
    const std::shared_ptr<SessionLink> link = m_session.m_link;
    auto work = [media] { return media->dependencies(); };
    QStringList lines;
    try {
        lines = co_await engineCall(&m_session.m_pool, std::move(work));
    } catch (const std::exception &) {
        co_return;
    }
    // A check that took longer than a later one has nothing to say any more.
    if (link->session && serial == m_state.dependencyCheck)
        m_session.setDependencies(lines);
}

} // namespace kinoloom
