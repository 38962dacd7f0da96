// For the tools that press the running instance's buttons on the X server as
// a user does: xdotool, the main window of a process, and where a button of
// the main window's template lies in it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/common/bench_util.h"
#include "platform/platform.h"
#include "resources/Tunedeck.h"

namespace tdbench {

// What xdotool printed.
inline std::string Xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> command = {"xdotool"};
    command.insert(command.end(), args.begin(), args.end());
    const tdtest::Exit exit = tdtest::Run(command, {}, std::chrono::minutes(2));
    if (exit.code != 0) Fail("xdotool " + (args.empty() ? "" : args[0]) + " failed: " + exit.err);
    return exit.out;
}

// The main window of the instance process on the X server, by its own
// title or the one it has while a song plays.
inline std::string MainWindowOf(pid_t instance) {
    std::istringstream found(
        Xdotool({"search", "--sync", "--onlyvisible", "--all", "--pid", std::to_string(instance), "--name",
                 "^Tunedeck V|\xE2\x80\x94 Tunedeck$"}));
    std::string window;
    if (!(found >> window)) Fail("the instance shows no main window");
    return window;
}

// Where the button idButton of the main window is, in window pixels, from
// its dialog template (dialog units are 2 pixels, counted from the bottom).
inline std::pair<int, int> ButtonPoint(const std::string& window, ULONG idButton) {
    const DLGTEMPLATE_DEF* dialog = PlatFindDialog(DLG_MAIN);
    if (!dialog) Fail("no main window template");
    const std::string geometry = Xdotool({"getwindowgeometry", window});
    const size_t at = geometry.find("Geometry:");
    int width = 0, height = 0;
    if (at == std::string::npos || std::sscanf(geometry.c_str() + at + 9, " %dx%d", &width, &height) != 2) {
        Fail("no geometry for the main window");
    }
    for (ULONG i = 1; i < dialog->cItems; ++i) {
        const DLGITEM_DEF& item = dialog->pItems[i];
        if (item.id == idButton) return {2 * item.x + item.cx, height - (2 * item.y + item.cy)};
    }
    Fail("no such button in the main window's template");
}

}  // namespace tdbench
