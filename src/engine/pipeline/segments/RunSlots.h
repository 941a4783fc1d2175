#pragma once

#include <condition_variable>
#include <mutex>

namespace kinoloom {

class ProcessRunner;

// The FFmpeg runs a render's segments may have going at once, shared by all their pieces: a
// segment made in many pieces would otherwise either wait for its slowest piece with the machine
// idle, or start them all and oversubscribe it. Pieces take a slot as one ends, whichever
// segment they belong to, so the runs stay at the count the machine allows until the last.
class RunSlots
{
public:
    explicit RunSlots(int count);
    RunSlots(const RunSlots &) = delete;
    RunSlots &operator=(const RunSlots &) = delete;

    // A slot taken, given back when it goes away.
    class Held
    {
    public:
        Held() = default;
        Held(Held &&other) noexcept;
        Held &operator=(Held &&other) = delete;
        Held(const Held &) = delete;
        Held &operator=(const Held &) = delete;
        ~Held();

    private:
        friend class RunSlots;
        explicit Held(RunSlots *owner)
            : m_slots(owner)
        {
        }
        RunSlots *m_slots = nullptr;
    };

    // Waits for a free slot. Throws `runner`'s cancellation when it is cancelled meanwhile, so a
    // cancelled or failed render never leaves a piece waiting for a slot that none gives back.
    Held take(const ProcessRunner &runner);

    int free() const;
    // How many are taken now.
    int taken() const;

private:
    void give();

    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    const int m_count;
    int m_free;
};

} // namespace kinoloom
