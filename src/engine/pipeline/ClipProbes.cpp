#include "engine/pipeline/ClipProbes.h"

#include "engine/media/MediaService.h"
#include "engine/pipeline/Pipeline.h"
#include "engine/pipeline/segments/ConcurrentRuns.h"
#include "engine/pipeline/segments/SegmentConcurrency.h"
#include "engine/process/ProcessRunner.h"

#include <QFileInfo>
#include <QSize>

#include <mutex>

namespace kinoloom {

QString ClipProbes::sourceFile(const MediaAsset &clip)
{
    return QFileInfo(clip.preparedPath.value_or(clip.path)).absoluteFilePath();
}

QString ClipProbes::ownFile(const MediaAsset &clip)
{
    // A deeper prepared copy of an 8-bit clip comes to the same 8-bit picture in the film: the
    // clip's own file decides, while it is there.
    const QString own = QFileInfo(clip.path).absoluteFilePath();
    return QFileInfo::exists(own) ? own : sourceFile(clip);
}

ClipProbes ClipProbes::of(const Pipeline &pipeline, const QList<MediaAsset> &clips)
{
    return of(pipeline, clips, pipeline.own());
}

ClipProbes ClipProbes::of(const Pipeline &pipeline, const QList<MediaAsset> &clips, const RunContext &run)
{
    QStringList files;
    for (const MediaAsset &clip : clips)
        files << sourceFile(clip) << ownFile(clip);
    files.removeDuplicates();
    const int count = int(files.size());

    const QString stage = QStringLiteral("Reading clips");
    run.update(stage, 0.0);
    std::mutex lock;
    int done = 0;
    QList<ProbeResult> results(count);
    // ffprobe reads little of each file and starts quickly: as many at once as there are processors.
    const int atOnce = SegmentConcurrency::forMachine(count, 0, 0, 0, pipeline.processors).segmentsAtOnce;
    runSideBySide(*run.runner, count, atOnce, [&](const std::shared_ptr<ProcessRunner> &group, int n) {
        const ProbeResult probe = MediaService{pipeline.tools, group}.probe(files.at(n));
        const std::lock_guard guard(lock);
        results[n] = probe;
        run.update(stage, double(++done) / count);
    });

    ClipProbes probes;
    for (int n = 0; n < count; ++n)
        probes.m_probes.insert(files.at(n), results.at(n));
    return probes;
}

ProbeResult ClipProbes::source(const MediaAsset &clip) const
{
    return m_probes.value(sourceFile(clip));
}

ProbeResult ClipProbes::own(const MediaAsset &clip) const
{
    return m_probes.value(ownFile(clip));
}

} // namespace kinoloom
