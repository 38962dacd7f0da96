// The Qt module's tests on a real X server: running the X tools (xdotool,
// xprop, a window manager), and asking the server about windows.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace winqt {

// Runs a tool (no shell) and gives its standard output.
std::string RunTool(const std::vector<std::string>& args);

// Lets the program run a moment, then asks; until the answer is there or
// about twenty seconds have passed.
bool RunUntilSeen(const std::function<bool()>& seen);

// The X id of the window with exactly this title, or empty.
std::string WindowNamed(const std::string& name);

// Position (from the screen's top left corner) and size as X has them.
struct Geometry {
    int x = -1, y = -1, cx = -1, cy = -1;
    bool operator==(const Geometry&) const = default;
};
Geometry GeometryOf(const std::string& id);

// A window manager (openbox) on the test's X server, from the moment it
// manages windows until the object goes.
class WindowManager {
public:
    WindowManager();
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;
    bool running() const { return running_; }

private:
    tdtest::Child wm_;
    bool running_ = false;
};

}  // namespace winqt
