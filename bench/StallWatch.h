#pragma once

// What the main thread is doing while it stalls, by evidence: a watchdog thread notices when the
// main thread's 5 ms timer has not fired for `threshold` ms, and while the stall lasts it samples,
// every `interval` ms, the main thread's own stack (a signal to the main thread, whose handler
// records backtrace()) and its kernel stack (/proc/self/task/<tid>/stack: where it sleeps). When
// the timer fires again it reads how the stall's wall time split, from the main thread's
// schedstat: time on a processor (work), time runnable but waiting for one (the machine's load),
// and the rest, asleep (blocked on a lock, a page fault, a pipe, ...).
//
// Linux only; the kernel stack needs root (it is left out otherwise). Symbols come from dladdr
// and, for functions the executable keeps to itself, from addr2line.

#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <pthread.h>
#include <sstream>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kinoloom::bench {

inline qint64 steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class StallWatch
{
public:
    // `heartbeat`: steadyNanoseconds() of the main-thread timer's latest tick. Made on the main
    // thread, which it watches.
    explicit StallWatch(const std::atomic<qint64> &heartbeat, double threshold = 50, double interval = 20)
        : m_heartbeat(heartbeat)
        , m_threshold(qint64(threshold * 1e6))
        , m_interval(qint64(interval * 1e6))
        , m_mainThread(pthread_self())
        , m_mainTid(pid_t(::syscall(SYS_gettid)))
    {
        // The unwinder loads what it needs on its first call: not inside a signal handler.
        void *warm[4];
        ::backtrace(warm, 4);
        struct sigaction action = {};
        action.sa_sigaction = &StallWatch::onSample;
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(SIGPROF, &action, nullptr);
    }
    ~StallWatch() { stop(); }

    void start()
    {
        stop();
        m_stalls.clear();
        m_running = true;
        m_thread = std::thread([this] { watch(); });
    }
    void stop()
    {
        m_running = false;
        if (m_thread.joinable())
            m_thread.join();
    }

    // The stalls over `longerThan` ms, longest first (at most `count`): how their time split, and
    // the stacks sampled during them, the same stack once with its number of samples.
    void print(double longerThan = 100, size_t count = 8) const
    {
        std::vector<const Stall *> chosen;
        for (const Stall &stall : m_stalls) {
            if (stall.wall() > longerThan * 1e6)
                chosen.push_back(&stall);
        }
        std::sort(chosen.begin(), chosen.end(), [](const Stall *a, const Stall *b) { return a->wall() > b->wall(); });
        // Over all the watched stalls: how much of their time the main thread worked, waited for a
        // processor, slept.
        qint64 wall = 0, run = 0, wait = 0;
        for (const Stall &stall : m_stalls) {
            wall += stall.wall();
            run += stall.end.run - stall.begin.run;
            wait += stall.end.wait - stall.begin.wait;
        }
        std::printf("  stalls over %.0f ms: %zu, %.0f ms in all: main thread on a processor %.0f ms, runnable but "
                    "waiting for one %.0f ms, asleep %.0f ms\n",
                    double(m_threshold) / 1e6, m_stalls.size(), double(wall) / 1e6, double(run) / 1e6,
                    double(wait) / 1e6, double(wall - run - wait) / 1e6);
        Symbols symbols;
        printTally(symbols);
        for (size_t i = 0; i < std::min(count, chosen.size()); ++i) {
            const Stall &stall = *chosen[i];
            const qint64 ran = stall.end.run - stall.begin.run;
            const qint64 waited = stall.end.wait - stall.begin.wait;
            std::printf("  stall of %.1f ms at %.2f s: on a processor %.1f ms, waiting for one %.1f ms, asleep %.1f "
                        "ms; %zu samples\n",
                        double(stall.wall()) / 1e6, double(stall.begin.at - m_started) / 1e9, double(ran) / 1e6,
                        double(waited) / 1e6, double(stall.wall() - ran - waited) / 1e6, stall.samples.size());
            std::map<std::string, int> stacks;
            std::vector<std::string> order;
            for (const Sample &sample : stall.samples) {
                std::string text = "      state " + std::string(1, sample.state) + "\n";
                for (const std::string &line : sample.kernel)
                    text += "      [kernel] " + line + "\n";
                for (const std::string &frame : symbols.frames(sample.user))
                    text += "      " + frame + "\n";
                if (stacks[text]++ == 0)
                    order.push_back(text);
            }
            for (const std::string &text : order)
                std::printf("    %d ×\n%s", stacks[text], text.c_str());
        }
    }

private:
    struct Sched
    {
        qint64 at = 0; // steady ns when read
        qint64 run = 0; // ns on a processor
        qint64 wait = 0; // ns runnable, waiting for a processor
    };
    struct Sample
    {
        char state = '?';
        std::vector<std::string> kernel;
        std::vector<void *> user;
    };
    struct Stall
    {
        Sched begin;
        Sched end;
        std::vector<Sample> samples;
        qint64 wall() const { return end.at - begin.at; }
    };

    // Names for return addresses, each looked up once.
    class Symbols
    {
    public:
        std::vector<std::string> frames(const std::vector<void *> &addresses)
        {
            std::vector<std::string> named;
            for (void *address : addresses) {
                const std::string name = lookUp(address);
                // The handler's own frames and the C library's plumbing say nothing.
                if (name.find("StallWatch") != std::string::npos || name.find("__restore_rt") != std::string::npos
                    || name.find("sigaction") != std::string::npos)
                    continue;
                named.push_back(name);
            }
            return named;
        }

    private:
        std::string lookUp(void *address)
        {
            const auto known = m_names.find(address);
            if (known != m_names.end())
                return known->second;
            Dl_info info = {};
            std::string name;
            std::string file;
            // A return address points past its call: one byte back is inside it.
            void *const inside = static_cast<char *>(address) - 1;
            if (dladdr(inside, &info) && info.dli_fname) {
                file = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).fileName().toStdString();
                if (info.dli_sname)
                    name = demangle(info.dli_sname);
                if (name.empty() || file.find(".so") == std::string::npos)
                    name = addr2line(info.dli_fname, quintptr(inside) - quintptr(info.dli_fbase), name);
            }
            if (name.empty())
                name = "?";
            const std::string text = name + "  (" + (file.empty() ? std::string("?") : file) + ")";
            m_names[address] = text;
            return text;
        }
        static std::string demangle(const char *symbol)
        {
            int status = 0;
            std::unique_ptr<char, void (*)(void *)> plain(abi::__cxa_demangle(symbol, nullptr, nullptr, &status),
                                                          std::free);
            return status == 0 && plain ? std::string(plain.get()) : std::string(symbol);
        }
        static std::string addr2line(const char *file, quintptr offset, const std::string &fallback)
        {
            QProcess tool;
            tool.start(QStringLiteral("addr2line"),
                       {QStringLiteral("-f"), QStringLiteral("-C"), QStringLiteral("-e"), QString::fromLocal8Bit(file),
                        QString::number(offset, 16)});
            if (!tool.waitForFinished(10000))
                return fallback;
            const QString name = QString::fromLocal8Bit(tool.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0);
            return name.isEmpty() || name == QStringLiteral("??") ? fallback : name.toStdString();
        }

        std::map<void *, std::string> m_names;
    };

    // Over every sample of every watched stall: where the main thread was, by the innermost
    // frames of our own code (the views, the session, the engine) under the innermost frame of
    // all, most often first. What a stall does again and again shows here, not in the longest.
    void printTally(Symbols &symbols, size_t count = 20) const
    {
        std::map<std::string, int> tally;
        size_t samples = 0;
        for (const Stall &stall : m_stalls) {
            for (const Sample &sample : stall.samples) {
                const std::vector<std::string> frames = symbols.frames(sample.user);
                std::string key = frames.empty() ? std::string("(no stack)") : shortName(frames.front());
                int ours = 0;
                for (const std::string &frame : frames) {
                    if (frame.find("kinoloom::") == std::string::npos
                        || frame.find("kinoloom::test::") != std::string::npos
                        || frame.find("kinoloom::bench::") != std::string::npos)
                        continue;
                    key += "\n        < " + shortName(frame);
                    if (++ours == 4)
                        break;
                }
                ++tally[key];
                ++samples;
            }
        }
        std::vector<std::pair<std::string, int>> sorted(tally.begin(), tally.end());
        std::sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
        std::printf("  where the main thread was in %zu samples of all the watched stalls:\n", samples);
        for (size_t i = 0; i < std::min(count, sorted.size()); ++i)
            std::printf("    %4d × %s\n", sorted[i].second, sorted[i].first.c_str());
    }
    static std::string shortName(const std::string &frame) { return frame.substr(0, 150); }

    static constexpr int depth = 48;
    // Written by the handler on the main thread, read by the watchdog once `s_ready` is set.
    static inline void *s_frames[depth];
    static inline std::atomic<int> s_count{0};
    static inline std::atomic<bool> s_ready{false};

    static void onSample(int, siginfo_t *, void *)
    {
        s_count = ::backtrace(s_frames, depth);
        s_ready = true;
    }

    Sched sched() const
    {
        Sched now;
        now.at = steadyNanoseconds();
        std::ifstream file("/proc/self/task/" + std::to_string(m_mainTid) + "/schedstat");
        file >> now.run >> now.wait;
        return now;
    }

    Sample sample() const
    {
        Sample taken;
        {
            std::ifstream stat("/proc/self/task/" + std::to_string(m_mainTid) + "/stat");
            std::string line;
            std::getline(stat, line);
            const size_t close = line.rfind(')');
            if (close != std::string::npos && close + 2 < line.size())
                taken.state = line[close + 2];
        }
        std::ifstream kernel("/proc/self/task/" + std::to_string(m_mainTid) + "/stack");
        for (std::string line; std::getline(kernel, line);) {
            const size_t space = line.find(' ');
            taken.kernel.push_back(space == std::string::npos ? line : line.substr(space + 1));
        }
        s_ready = false;
        pthread_kill(m_mainThread, SIGPROF);
        // A thread in uninterruptible sleep takes the signal only when it wakes.
        const qint64 deadline = steadyNanoseconds() + 200'000'000;
        while (!s_ready && steadyNanoseconds() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (s_ready)
            taken.user.assign(s_frames, s_frames + s_count.load());
        return taken;
    }

    void watch()
    {
        m_started = steadyNanoseconds();
        qint64 seenBeat = m_heartbeat.load();
        Sched baseline = sched();
        std::optional<Stall> stall;
        qint64 nextSample = 0;
        while (m_running) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            const qint64 beat = m_heartbeat.load();
            const Sched now = sched();
            if (beat != seenBeat) {
                if (stall) {
                    stall->end = now;
                    m_stalls.push_back(std::move(*stall));
                    stall.reset();
                }
                seenBeat = beat;
                baseline = now;
                continue;
            }
            if (now.at - beat < m_threshold)
                continue;
            if (!stall) {
                stall = Stall{baseline, {}, {}};
                nextSample = 0;
            }
            if (now.at >= nextSample) {
                stall->samples.push_back(sample());
                nextSample = steadyNanoseconds() + m_interval;
            }
        }
    }

    const std::atomic<qint64> &m_heartbeat;
    const qint64 m_threshold;
    const qint64 m_interval;
    const pthread_t m_mainThread;
    const pid_t m_mainTid;
    std::atomic<bool> m_running{false};
    std::thread m_thread;
    qint64 m_started = 0;
    std::vector<Stall> m_stalls;
};

} // namespace kinoloom::bench
