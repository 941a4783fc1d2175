#pragma once

// A 5 ms timer on the main thread that notes how late each of its ticks comes: what a user feels
// of the work the main thread does meanwhile. The stall benchmarks share it. With a watch, a
// watchdog thread also samples what the main thread does during each stall (StallWatch.h).
//
// Stalls stretch with the machine's load, so each phase also prints the load average and the
// main thread's own processor time, which a busy machine changes far less.

#include "LoadAverage.h"
#include "StallWatch.h"

#include <QElapsedTimer>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kinoloom::bench {

class StallMeter
{
public:
    static constexpr int tick = 5; // ms

    // `context` names what the main thread was busy with, read when a stall over 100 ms ends.
    explicit StallMeter(std::function<QString()> context = {}, bool watch = false)
        : m_context(std::move(context))
    {
        if (watch)
            m_watch = std::make_unique<StallWatch>(m_heartbeat);
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(tick);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_heartbeat = steadyNanoseconds();
            const qint64 now = m_clock.nsecsElapsed();
            const double late = std::max(0.0, double(now - m_last) / 1e6 - tick);
            m_lateness.push_back(late);
            if (late > 100 && m_context)
                m_stalls.push_back({double(m_last) / 1e9, late, m_context()});
            if (late > m_longest) {
                m_longest = late;
                m_longestAt = double(m_last) / 1e9;
            }
            m_last = now;
        });
    }

    void start()
    {
        m_processorStart = threadProcessorSeconds();
        m_lateness.clear();
        m_stalls.clear();
        m_longest = 0;
        m_longestAt = 0;
        m_clock.start();
        m_last = 0;
        m_heartbeat = steadyNanoseconds();
        m_timer.start();
        if (m_watch)
            m_watch->start();
    }
    void stop()
    {
        m_processor = threadProcessorSeconds() - m_processorStart;
        m_timer.stop();
        if (m_watch)
            m_watch->stop();
    }
    double seconds() const { return double(m_clock.nsecsElapsed()) / 1e9; }
    bool measured() const { return !m_lateness.empty(); }

    // The figures under `heading`: the ticks, the longest stall (and when it began), the 99th
    // percentile and how many stalls passed half a second.
    void print(const char *heading) const
    {
        std::vector<double> sorted = m_lateness;
        std::sort(sorted.begin(), sorted.end());
        const double p99 = sorted.empty() ? 0
                                          : sorted[std::min(sorted.size() - 1, size_t(double(sorted.size()) * 0.99))];
        const auto over = std::count_if(sorted.cbegin(), sorted.cend(), [](double late) { return late > 500; });
        std::printf("%s\n", heading);
        std::printf("  %-44s %10.2f s\n", "duration", seconds());
        std::printf("  %-44s %10.2f s\n", "main thread's processor time", m_processor);
        std::printf("  %-44s %10s\n", "load average (1, 5, 15 min) at the end", loadAverage().c_str());
        std::printf("  %-44s %10zu\n", "ticks of the 5 ms timer", sorted.size());
        std::printf("  %-44s %10.2f ms (from %.2f s)\n", "longest stall", m_longest, m_longestAt);
        std::printf("  %-44s %10.2f ms\n", "99th-percentile stall", p99);
        std::printf("  %-44s %10td\n", "stalls over 500 ms", over);
        std::vector<Stall> stalls = m_stalls;
        std::sort(stalls.begin(), stalls.end(), [](const Stall &a, const Stall &b) { return a.length > b.length; });
        for (size_t i = 0; i < std::min<size_t>(stalls.size(), 8); ++i)
            std::printf("    %9.2f ms from %8.2f s, then: %s\n", stalls[i].length, stalls[i].at,
                        qPrintable(stalls[i].context));
        if (m_watch)
            m_watch->print();
    }

private:
    // The calling thread's processor time.
    static double threadProcessorSeconds()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
    }

    struct Stall
    {
        double at; // s
        double length; // ms
        QString context;
    };

    std::function<QString()> m_context;
    std::atomic<qint64> m_heartbeat{0};
    std::unique_ptr<StallWatch> m_watch;
    std::vector<Stall> m_stalls;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    std::vector<double> m_lateness;
    double m_longest = 0;
    double m_longestAt = 0;
    double m_processorStart = 0;
    double m_processor = 0;
};

} // namespace kinoloom::bench
