/*
 * Drives and inspects the test's windows from outside, through X command-line tools. RunTool waits
 * for a tool and returns its text, which WindowNamed and GeometryOf parse. RunUntilSeen dispatches
 * this thread's messages between looks, so the windows can react, and WindowManager polls with it
 * until openbox is ready.
 */
#include "tests/winqt/x11_support.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sstream>

#include "tests/support/child_process.h"
#include "tests/winqt/winqt_support.h"

namespace winqt {

std::string RunTool(const std::vector<std::string>& args) {
    tdtest::ChildSetup setup;
    setup.err = tdtest::Stream::Inherit;
    setup.out = tdtest::Stream::Pipe;
    tdtest::Child tool(args, setup);
    tool.Wait();
    return tool.out();
}

bool RunUntilSeen(const std::function<bool()>& seen) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        int ticks = 0;
        // RunUntil checks its condition after every message and every few milliseconds, so a round
        // ends at the sixth check even when the queue is empty.
        RunUntil([&] { return ++ticks > 5; });
        if (seen()) return true;
    }
    return false;
}

std::string WindowNamed(const std::string& name) {
    std::istringstream ids(RunTool({"xdotool", "search", "--name", "^" + name + "$"}));
    std::string id;
    ids >> id;
    return id;
}

Geometry GeometryOf(const std::string& id) {
    // Fields start at -1 and keep it when the tool prints no line for them; "X=100" gives key X
    // and value 100.
    Geometry g;
    const std::string text = RunTool({"xdotool", "getwindowgeometry", "--shell", id});
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq);
        const int value = std::atoi(line.c_str() + eq + 1);
        if (key == "X") g.x = value;
        if (key == "Y") g.y = value;
        if (key == "WIDTH") g.cx = value;
        if (key == "HEIGHT") g.cy = value;
    }
    return g;
}

// Openbox runs its start-up command once it manages windows; it names its
// check window on the root window earlier than that.
WindowManager::WindowManager() {
    const std::string ready = ScratchPath("window-manager-ready");
    // A marker left by an earlier run would count as ready at once.
    unlink(ready.c_str());
    tdtest::ChildSetup setup;
    setup.out = tdtest::Stream::Inherit;
    setup.err = tdtest::Stream::Inherit;
    wm_ = tdtest::Child({"openbox", "--startup", "touch '" + ready + "'"}, setup);
    if (!wm_.started()) return;
    running_ = RunUntilSeen([&] { return access(ready.c_str(), F_OK) == 0; });
}

WindowManager::~WindowManager() {
    if (!wm_.started()) return;
    // Waiting after the signal keeps openbox from outliving the object into the next test.
    kill(wm_.pid(), SIGTERM);
    wm_.Wait();
}

}  // namespace winqt
