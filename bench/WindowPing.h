#pragma once

// How long a window's program takes to answer the window manager's ping (_NET_WM_PING), asked
// every `interval` ms from a thread of its own over a connection of its own to the X display: the
// answer comes from the program's GUI thread, so its delay is how long that thread kept the user
// waiting. Window managers ask the same to tell a program that hangs ("not responding").
//
// Every ping is kept with the moment it was sent and how long its answer took; one that is still
// unanswered counts for the time it has waited so far.

#include <xcb/xcb.h>

#include <QString>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <poll.h>
#include <string>
#include <thread>
#include <vector>

namespace kinoloom::bench {

class WindowPing
{
public:
    using Clock = std::chrono::steady_clock;

    // A thread's time from its schedstat: on a processor, and runnable but waiting for one (ns).
    struct Sched
    {
        qint64 run = 0;
        qint64 wait = 0;
    };
    // One ping: when it was sent (seconds from the start) and how long the answer took (ms), or
    // none yet; with the answering thread's time at both ends, when it is followed.
    struct Ping
    {
        double sent = 0;
        std::optional<double> answer;
        Sched atSend;
        Sched atAnswer;
    };

    // Connects to `display` (":1"); isValid() tells whether it could.
    explicit WindowPing(const QString &display, int interval = 100)
        : m_interval(interval)
        , m_start(Clock::now())
    {
        const QByteArray name = display.toLocal8Bit();
        int screenNumber = 0;
        m_connection = xcb_connect(name.constData(), &screenNumber);
        if (xcb_connection_has_error(m_connection))
            return;
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
        for (int i = 0; i < screenNumber; ++i)
            xcb_screen_next(&screens);
        m_root = screens.data->root;
        m_protocols = atom("WM_PROTOCOLS");
        m_ping = atom("_NET_WM_PING");
        // The answer goes to the root window with a mask of StructureNotify (Qt's) or
        // SubstructureNotify (what the window-manager hints ask for) beside SubstructureRedirect:
        // a client that selects either hears it there, beside the window manager.
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
        m_valid = true;
    }

    ~WindowPing()
    {
        stop();
        if (m_connection)
            xcb_disconnect(m_connection);
    }

    WindowPing(const WindowPing &) = delete;
    WindowPing &operator=(const WindowPing &) = delete;

    bool isValid() const { return m_valid; }

    // Pings `window` (an X window id, as xdotool prints it) from now on, as `name`; with a
    // `thread` (the GUI thread's id, the process's own), how each wait split between work, waiting
    // for a processor and sleep is followed too.
    void watch(const QString &name, uint32_t window, qint64 thread = 0)
    {
        const std::lock_guard guard(m_lock);
        m_targets[window].name = name;
        m_targets[window].thread = thread;
        if (!m_thread.joinable()) {
            m_running = true;
            m_thread = std::thread([this] { run(); });
        }
    }
    // Stops pinging `window`; what it answered is kept.
    void forget(uint32_t window)
    {
        const std::lock_guard guard(m_lock);
        const auto found = m_targets.find(window);
        if (found != m_targets.end())
            found->second.active = false;
    }

    void stop()
    {
        m_running = false;
        if (m_thread.joinable())
            m_thread.join();
    }

    double now() const { return seconds(Clock::now()); }

    // The pings of `window` sent between `from` and `to` (seconds from the start), an unanswered
    // one counted as waiting until `to` or now, whichever is earlier.
    // The pings of `window` sent between `from` and `to` whose answer took over `longer` ms.
    std::vector<Ping> stalls(uint32_t window, double from, double to, double longer) const
    {
        const std::lock_guard guard(m_lock);
        std::vector<Ping> found;
        const auto target = m_targets.find(window);
        if (target == m_targets.end())
            return found;
        for (const Ping &ping : target->second.pings) {
            if (ping.sent >= from && ping.sent <= to && ping.answer && *ping.answer > longer)
                found.push_back(ping);
        }
        return found;
    }

    std::vector<double> delays(uint32_t window, double from, double to) const
    {
        const std::lock_guard guard(m_lock);
        std::vector<double> found;
        const auto target = m_targets.find(window);
        if (target == m_targets.end())
            return found;
        const double end = std::min(to, now());
        for (const Ping &ping : target->second.pings) {
            if (ping.sent < from || ping.sent > to)
                continue;
            found.push_back(ping.answer ? *ping.answer : std::max(0.0, (end - ping.sent) * 1000));
        }
        return found;
    }

private:
    struct Target
    {
        QString name;
        qint64 thread = 0;
        bool active = true;
        std::vector<Ping> pings;
    };

    static Sched sched(qint64 thread)
    {
        Sched now;
        if (thread <= 0)
            return now;
        std::ifstream file("/proc/" + std::to_string(thread) + "/task/" + std::to_string(thread) + "/schedstat");
        file >> now.run >> now.wait;
        return now;
    }

    xcb_atom_t atom(const char *name) const
    {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return found;
    }

    double seconds(Clock::time_point at) const { return std::chrono::duration<double>(at - m_start).count(); }

    void send(uint32_t window, uint32_t stamp)
    {
        xcb_client_message_event_t event = {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = m_protocols;
        event.data.data32[0] = m_ping;
        event.data.data32[1] = stamp;
        event.data.data32[2] = window;
        xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
    }

    void run()
    {
        const int descriptor = xcb_get_file_descriptor(m_connection);
        Clock::time_point next = Clock::now();
        while (m_running) {
            const Clock::time_point now = Clock::now();
            if (now >= next) {
                const std::lock_guard guard(m_lock);
                for (auto &[window, target] : m_targets) {
                    if (!target.active)
                        continue;
                    const uint32_t stamp = ++m_stamp;
                    m_sent[stamp] = {window, target.pings.size()};
                    target.pings.push_back({seconds(now), std::nullopt, sched(target.thread), {}});
                    send(window, stamp);
                }
                xcb_flush(m_connection);
                next += std::chrono::milliseconds(m_interval);
                if (next < now)
                    next = now + std::chrono::milliseconds(m_interval);
            }
            pollfd wait = {descriptor, POLLIN, 0};
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
            ::poll(&wait, 1, int(std::clamp<long long>(left, 0, m_interval)));
            while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
                heard(event, Clock::now());
                free(event);
            }
            if (xcb_connection_has_error(m_connection))
                break;
        }
    }

    void heard(const xcb_generic_event_t *event, Clock::time_point at)
    {
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return;
        const auto *message = reinterpret_cast<const xcb_client_message_event_t *>(event);
        if (message->type != m_protocols || message->data.data32[0] != m_ping || message->window != m_root)
            return;
        const std::lock_guard guard(m_lock);
        const auto sent = m_sent.find(message->data.data32[1]);
        if (sent == m_sent.end())
            return;
        Target &target = m_targets[sent->second.first];
        Ping &ping = target.pings[sent->second.second];
        ping.answer = (seconds(at) - ping.sent) * 1000;
        ping.atAnswer = sched(target.thread);
        m_sent.erase(sent);
    }

    const int m_interval;
    const Clock::time_point m_start;
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_atom_t m_protocols = XCB_ATOM_NONE;
    xcb_atom_t m_ping = XCB_ATOM_NONE;
    bool m_valid = false;

    mutable std::mutex m_lock; // guards the three below
    std::map<uint32_t, Target> m_targets;
    // Stamp → (window, index of its ping).
    std::map<uint32_t, std::pair<uint32_t, size_t>> m_sent;
    uint32_t m_stamp = 1;

    std::atomic<bool> m_running{false};
    std::thread m_thread;
};

} // namespace kinoloom::bench
