/*
 * Runs numbered tasks on a few threads, with the calling thread working as one of them. The
 * threads share one counter, a stop flag and the first failure, all guarded by one mutex. The
 * first exception that is not a cancellation becomes the returned failure and triggers the
 * caller's stop callback. runSideBySide hands each task a runner linked to the job's runner and
 * cancels that group on failure. Once all threads have ended, it throws the job's own cancellation
 * before any task failure.
 */
#include "engine/pipeline/segments/ConcurrentRuns.h"

#include "engine/process/ProcessRunner.h"
#include "model/CancellationError.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace kinoloom {

std::optional<ConcurrentFailure> runConcurrently(int count, int atOnce, const std::function<void(int)> &task,
                                                 const std::function<void()> &stop)
{
    std::mutex lock;
    int next = 0;
    bool stopped = false;
    std::optional<ConcurrentFailure> failure;
    // Each worker takes positions until none are left or the flag is set, so positions start in
    // order but may finish in any order.
    const auto worker = [&] {
        for (;;) {
            int position = 0;
            {
                const std::lock_guard guard(lock);
                // The flag is checked under the same lock that hands out positions, so no position
                // starts once a cancellation or failure has been recorded.
                if (stopped || next >= count)
                    return;
                position = next++;
            }
            try {
                task(position);
            } catch (const CancellationError &) {
                const std::lock_guard guard(lock);
                // A cancellation stops further positions but records nothing, so with
                // cancellations alone the result stays empty.
                stopped = true;
            } catch (...) {
                bool first = false;
                {
                    const std::lock_guard guard(lock);
                    stopped = true;
                    // Only the thread that records the first failure calls stop, and it does so
                    // after releasing the lock.
                    first = !failure;
                    if (first)
                        failure = ConcurrentFailure{position, std::current_exception()};
                }
                if (first)
                    stop();
            }
        }
    };
    std::vector<std::thread> threads;
    // The loop starts at 1 because the calling thread is the last worker. For example, atOnce 4
    // and count 10 start 3 threads. Count 0 or atOnce 1 starts none.
    for (int i = 1; i < std::min(atOnce, count); ++i) {
        try {
            threads.emplace_back(worker);
        } catch (const std::system_error &) {
            break; // fewer threads still render every segment
        }
    }
    worker();
    for (std::thread &thread : threads)
        thread.join();
    return failure;
}

void runSideBySide(ProcessRunner &runner, int count, int atOnce,
                   const std::function<void(const std::shared_ptr<ProcessRunner> &, int)> &task)
{
    const std::shared_ptr<ProcessRunner> group = runner.linked();
    const std::optional<ConcurrentFailure> failure = runConcurrently(
        count, atOnce, [&](int n) { task(group, n); }, [&] { group->cancel(); });
    // The job's cancellation is checked first, so a cancelled job throws its cancellation rather
    // than a failure that the cancellation may have caused in a task.
    runner.checkCancellation();
    if (failure)
        std::rethrow_exception(failure->error);
}

} // namespace kinoloom
