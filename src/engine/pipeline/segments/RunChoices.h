#pragma once

#include "engine/pipeline/segments/RunSlots.h"

#include <memory>

namespace kinoloom {

class ProcessRunner;

// What the plan of a render (PartsPlan) chooses for one of its runs: the threads each of its
// FFmpeg runs takes, the pieces its segment is cut into, the slots it shares with the render's
// other runs, and whether the looks it blends were read before the render began. A run made on
// its own gets the job's own choices (Pipeline::ownChoices).
struct RunChoices
{
    // Wherever the arguments leave the count to FFmpeg ("0"); 0 keeps FFmpeg's own choice.
    int threads = 0;
    // How many pieces a segment is made in, side by side (Pipeline::renderInPieces); 0 or 1: one run.
    int pieces = 1;
    // None: each run starts at once.
    std::shared_ptr<RunSlots> runSlots = nullptr;
    bool looksChecked = false;

    // A slot of `runSlots` for one run of `runner`, once one is free; nothing to wait for without them.
    RunSlots::Held takeSlot(const ProcessRunner &runner) const
    {
        return runSlots ? runSlots->take(runner) : RunSlots::Held();
    }
};

} // namespace kinoloom
