/*
 * Runs X command-line tools as child processes and turns their text output into window ids and
 * geometry. Spawn starts the processes both for RunTool, which blocks until the tool ends, and for
 * WindowManager, whose process is ended with the object. RunUntilSeen alternates short turns of
 * the message loop with its check, so that the program's own windows can react in between.
 */
#include "tests/winqt/x11_support.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sstream>

#include "tests/winqt/winqt_support.h"

extern char** environ;

namespace winqt {

namespace {

// Gives 0 when posix_spawnp reports an error. Callers test for that first, as kill with pid 0
// would signal the whole process group.
pid_t Spawn(const std::vector<std::string>& args, const posix_spawn_file_actions_t* actions) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    return posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), environ) == 0 ? pid : 0;
}

}  // namespace

std::string RunTool(const std::vector<std::string>& args) {
    int out[2];
    if (pipe(out) != 0) return "";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const pid_t pid = Spawn(args, &actions);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end must go before the loop, or read would never see the end
    // of the output.
    close(out[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    // Waits only once the output is drained: a child blocked on a full pipe would not exit.
    if (pid) waitpid(pid, nullptr, 0);
    return text;
}

bool RunUntilSeen(const std::function<bool()>& seen) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        int ticks = 0;
        // Ends at the sixth check. The deadline is looked at only between rounds, so a slow seen()
        // can overrun it.
        RunUntil([&] { return ++ticks > 5; });
        if (seen()) return true;
    }
    return false;
}

std::string WindowNamed(const std::string& name) {
    std::istringstream ids(RunTool({"xdotool", "search", "--name", "^" + name + "$"}));
    std::string id;
    // Takes the first id when several windows match; id stays empty when there is no output.
    ids >> id;
    return id;
}

Geometry GeometryOf(const std::string& id) {
    Geometry g;
    const std::string text = RunTool({"xdotool", "getwindowgeometry", "--shell", id});
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq);
        // WIDTH=200 sets cx to 200. A key that does not appear leaves its field at -1.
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
    // A file left by an earlier run would make access succeed before this openbox is ready.
    unlink(ready.c_str());
    pid_ = Spawn({"openbox", "--startup", "touch '" + ready + "'"}, nullptr);
    if (!pid_) return;
    running_ = RunUntilSeen([&] { return access(ready.c_str(), F_OK) == 0; });
}

WindowManager::~WindowManager() {
    if (!pid_) return;
    kill(pid_, SIGTERM);
    // Reaps the process, so that it is gone before the next test starts.
    waitpid(pid_, nullptr, 0);
}

}  // namespace winqt
