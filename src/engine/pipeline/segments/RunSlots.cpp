/*
 * Counts free slots under one mutex: take waits for one, checking its runner's cancellation
 * between waits, and returns a Held whose destruction gives the slot back and wakes one waiter.
 */
#include "engine/pipeline/segments/RunSlots.h"

#include "engine/process/ProcessRunner.h"

#include <algorithm>
#include <chrono>

namespace kinoloom {

namespace {

// Cancelling a runner wakes no one waiting here: a waiting piece looks at its runner this often.
constexpr std::chrono::milliseconds cancellationCheck{50};

} // namespace

// A count of zero or less still allows one run.
RunSlots::RunSlots(int count)
    : m_count(std::max(count, 1))
    , m_free(m_count)
{
}

RunSlots::Held::Held(Held &&other) noexcept
    : m_slots(other.m_slots)
{
    // Emptied so that only the moved-to Held gives the slot back.
    other.m_slots = nullptr;
}

RunSlots::Held::~Held()
{
    if (m_slots)
        m_slots->give();
}

RunSlots::Held RunSlots::take(const ProcessRunner &runner)
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        runner.checkCancellation();
        if (m_free > 0)
            break;
        // Times out so a cancellation is seen within 50 ms even when no slot comes back.
        m_released.wait_for(lock, cancellationCheck);
    }
    --m_free;
    return Held(this);
}

int RunSlots::free() const
{
    const std::lock_guard lock(m_mutex);
    return m_free;
}

int RunSlots::taken() const
{
    const std::lock_guard lock(m_mutex);
    return m_count - m_free;
}

void RunSlots::give()
{
    {
        const std::lock_guard lock(m_mutex);
        ++m_free;
    }
    m_released.notify_one();
}

} // namespace kinoloom
