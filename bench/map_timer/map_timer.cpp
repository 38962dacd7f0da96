// Times a program from its exec until its window is mapped and painted,
// against a reference program measured the same way in the same rounds.
//
//   td_map_timer NAME ROUNDS -- REFERENCE [ARGS...] -- PROGRAM [ARGS...]
//
// An X client of its own: it selects SubstructureNotify on the root window,
// so that the server tells it when a top-level window is mapped, and
// follows drawing with a Damage object on the root window, which sees the
// drawing in every window. The program's window is the first top-level
// window mapped after the start whose _NET_WM_PID is the program's (or the
// first one at all, for a program that does not set it). "Painted" is the
// last drawing in that window before the screen has been quiet for a
// moment, so that a program that paints in several steps is timed to its
// last one. Each start is ended with SIGKILL after it has been timed.
#include <poll.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/common/bench_util.h"

namespace {

// The screen counts as quiet once nothing was drawn for this long.
constexpr long long kQuietNs = 300'000'000;
// A start that has not shown its window by then has failed.
constexpr long long kGiveUpNs = 15'000'000'000LL;

struct Timing {
    double mapMs = 0;
    double firstPaintMs = 0;
    double paintedMs = 0;
};

class XWatcher {
public:
    XWatcher() {
        conn_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(conn_)) tdbench::Fail("cannot connect to the X display ($DISPLAY)");
        root_ = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data->root;

        const xcb_query_extension_reply_t* damage = xcb_get_extension_data(conn_, &xcb_damage_id);
        if (!damage || !damage->present) tdbench::Fail("the X server has no Damage extension");
        damageEvent_ = damage->first_event + XCB_DAMAGE_NOTIFY;
        free(xcb_damage_query_version_reply(conn_, xcb_damage_query_version(conn_, 1, 1), nullptr));

        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(conn_, root_, XCB_CW_EVENT_MASK, &mask);
        xcb_damage_create(conn_, xcb_generate_id(conn_), root_, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
        pidAtom_ = Atom("_NET_WM_PID");
        xcb_flush(conn_);
    }
    ~XWatcher() { xcb_disconnect(conn_); }
    XWatcher(const XWatcher&) = delete;
    XWatcher& operator=(const XWatcher&) = delete;

    void Drain() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(conn_)) free(event);
    }

    // Starts the program and times its window.
    Timing Time(const std::vector<std::string>& command) {
        Drain();
        const long long start = tdbench::NowNs();
        const pid_t pid = tdbench::Spawn(command);
        Timing timing;
        xcb_window_t window = XCB_NONE;
        xcb_rectangle_t area{};
        long long lastPaint = 0;
        for (;;) {
            const long long now = tdbench::NowNs();
            if (now - start > kGiveUpNs) {
                tdbench::KillAndReap(pid);
                tdbench::Fail(command[0] + " showed no window in time");
            }
            long long waitNs = kGiveUpNs - (now - start);
            if (lastPaint) {
                if (now - lastPaint >= kQuietNs) break;
                waitNs = kQuietNs - (now - lastPaint);
            }
            std::unique_ptr<xcb_generic_event_t, decltype(&free)> event(WaitForEvent(waitNs), &free);
            if (!event) continue;
            const long long at = tdbench::NowNs();
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_MAP_NOTIFY && window == XCB_NONE) {
                auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event.get());
                if (map->event != root_ || map->override_redirect) continue;
                const std::optional<uint32_t> windowPid = WindowPid(map->window);
                if (windowPid && *windowPid != static_cast<uint32_t>(pid)) continue;
                window = map->window;
                area = Geometry(window);
                timing.mapMs = tdbench::NsToMs(at - start);
            } else if (type == damageEvent_ && window != XCB_NONE) {
                auto* damage = reinterpret_cast<xcb_damage_notify_event_t*>(event.get());
                if (!Overlaps(damage->area, area)) continue;
                if (!lastPaint) timing.firstPaintMs = tdbench::NsToMs(at - start);
                lastPaint = at;
                timing.paintedMs = tdbench::NsToMs(at - start);
            } else if (type == 0) {
                tdbench::Fail("an X request failed");
            }
        }
        tdbench::KillAndReap(pid);
        return timing;
    }

private:
    xcb_atom_t Atom(const char* name) {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(conn_, xcb_intern_atom(conn_, 0, std::strlen(name), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
        free(reply);
        return atom;
    }

    std::optional<uint32_t> WindowPid(xcb_window_t window) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            conn_, xcb_get_property(conn_, 0, window, pidAtom_, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        std::optional<uint32_t> pid;
        if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == 4) {
            pid = *static_cast<uint32_t*>(xcb_get_property_value(reply));
        }
        free(reply);
        return pid;
    }

    xcb_rectangle_t Geometry(xcb_window_t window) {
        xcb_get_geometry_reply_t* reply = xcb_get_geometry_reply(conn_, xcb_get_geometry(conn_, window), nullptr);
        xcb_rectangle_t r{};
        if (reply) r = {reply->x, reply->y, reply->width, reply->height};
        free(reply);
        return r;
    }

    static bool Overlaps(const xcb_rectangle_t& a, const xcb_rectangle_t& b) {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
    }

    xcb_generic_event_t* WaitForEvent(long long waitNs) {
        if (xcb_generic_event_t* event = xcb_poll_for_event(conn_)) return event;
        pollfd fd{xcb_get_file_descriptor(conn_), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(waitNs / 1'000'000) + 1);
        if (xcb_connection_has_error(conn_)) tdbench::Fail("lost the X connection");
        return xcb_poll_for_event(conn_);
    }

    xcb_connection_t* conn_ = nullptr;
    xcb_window_t root_ = XCB_NONE;
    uint8_t damageEvent_ = 0;
    xcb_atom_t pidAtom_ = XCB_NONE;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 7) tdbench::Fail("usage: td_map_timer NAME ROUNDS -- REFERENCE [ARGS...] -- PROGRAM [ARGS...]");
    const std::string name = argv[1];
    const int rounds = std::atoi(argv[2]);
    int i = 3;
    const std::vector<std::string> reference = tdbench::Command(argc, argv, i);
    const std::vector<std::string> command = tdbench::Command(argc, argv, i);
    if (rounds < 1) tdbench::Fail("ROUNDS must be at least 1");

    XWatcher watcher;
    // One untimed start of each, so that neither pays for a cold cache.
    watcher.Time(reference);
    watcher.Time(command);

    std::vector<double> figures, references, ratios, maps, refMaps, firstPaints;
    for (int r = 0; r < rounds; ++r) {
        const Timing ref = watcher.Time(reference);
        const Timing fig = watcher.Time(command);
        figures.push_back(fig.paintedMs);
        references.push_back(ref.paintedMs);
        ratios.push_back(fig.paintedMs / ref.paintedMs);
        maps.push_back(fig.mapMs);
        refMaps.push_back(ref.mapMs);
        firstPaints.push_back(fig.firstPaintMs);
    }
    tdbench::Result(name)
        .Add("figure", tdbench::Summarise(figures))
        .Add("ref", tdbench::Summarise(references))
        .Add("ratio", tdbench::Summarise(ratios))
        .Add("map", tdbench::Summarise(maps))
        .Add("ref_map", tdbench::Summarise(refMaps))
        .Add("first_paint", tdbench::Summarise(firstPaints))
        .Add("unit", "ms")
        .Print();
    return 0;
}
