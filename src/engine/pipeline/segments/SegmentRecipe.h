#pragma once

#include "engine/pipeline/segments/SegmentArguments.h"
#include "model/ClipGrade.h"
#include "model/MediaAsset.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace kinoloom {

// What one segment's run is made from, worked out from its clip's probe before any run starts:
// its source and where it starts there, how its picture is taken and kept, its grade and its key.
struct SegmentRecipe
{
    MediaAsset clip;
    int index = 0;
    int width = 0;
    int height = 0;
    double duration = 0;
    bool stylish = false;
    SegmentArguments::Input input;
    SegmentArguments::SourcePicture picture;
    std::optional<ClipGrade> grade;
    QString key;
};

// The chunk of the film that a segment's run writes beside the segment, from the same filtered
// frames, when the chunk is that one segment and must be made anyway. A segment made in pieces
// writes none: its chunk is made from it afterwards, whole, as every chunk is.
struct SegmentChunk
{
    int index = 0; // the chunk's number: its files in the job folder
    QString key;
    // The chunk's output for the segment's `frames` frames from `firstFrame` on, the card's input
    // (where it shows) numbered `titlesInput` in that run; its path is the caller's.
    std::function<SegmentArguments::ChunkOutput(qint64 firstFrame, qint64 frames, int titlesInput)> output;
    // False: the run writes the chunk alone. The chunk is what the film reuses after a change to
    // another clip; the lossless segment would pay only when the same clip is encoded again with
    // other settings, and writing it costs a fifth of the run.
    bool segmentKept = true;
};

} // namespace kinoloom
