#pragma once

#include "engine/media/ProbeResult.h"
#include "model/MediaAsset.h"

#include <QHash>
#include <QList>
#include <QString>

namespace kinoloom {

struct Pipeline;
struct RunContext;

// What ffprobe says of every file an output's clips are read from: the file each clip's segment
// reads (its prepared file, or its own) and the clip's own file, which decides how deep the
// segments are kept. Each file is probed once per render, several side by side, under a stage
// of its own with its fraction; a clip read by many segments costs one probe.
class ClipProbes
{
public:
    ClipProbes() = default;

    // Throws what probing throws (a file that cannot be read fails the render, as its segment
    // would), CancellationError when the job is cancelled meanwhile.
    // With `run`'s runner and callbacks, or the job's own.
    static ClipProbes of(const Pipeline &pipeline, const QList<MediaAsset> &clips);
    static ClipProbes of(const Pipeline &pipeline, const QList<MediaAsset> &clips, const RunContext &run);

    // Of the file the clip's segment reads.
    ProbeResult source(const MediaAsset &clip) const;
    // Of the clip's own file where it is still there; of the file its segment reads otherwise.
    ProbeResult own(const MediaAsset &clip) const;

    // The file the clip's segment reads, and the clip's own file as `own` takes it: absolute.
    static QString sourceFile(const MediaAsset &clip);
    static QString ownFile(const MediaAsset &clip);

private:
    QHash<QString, ProbeResult> m_probes;
};

} // namespace kinoloom
