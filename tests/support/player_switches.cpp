#include "tests/support/player_switches.h"

#include <cstdlib>
#include <filesystem>

#include "tests/support/test_support.h"

namespace tdtest {

namespace {

std::string SwitchesFile() { return Scratch("fake_player_switches"); }

// Before main: no other thread reads the environment yet.
[[maybe_unused]] const bool g_fileNamed = [] {
    return setenv("FAKE_PLAYER_SWITCHES", SwitchesFile().c_str(), 1) == 0;
}();

std::map<std::string, std::string> g_switches;

// Whole or not at all: a player that starts meanwhile reads the old file
// or the new one.
void Write() {
    std::string text;
    for (const auto& [name, value] : g_switches) text += name + "=" + value + "\n";
    const std::string file = SwitchesFile();
    WriteFile(file + ".new", text);
    std::filesystem::rename(file + ".new", file);
}

}  // namespace

void SetPlayerSwitch(const std::string& name, const std::string& value) {
    g_switches[name] = value;
    Write();
}

void ClearPlayerSwitch(const std::string& name) {
    g_switches.erase(name);
    Write();
}

void SetPlayerSwitches(const std::map<std::string, std::string>& switches) {
    g_switches = switches;
    Write();
}

}  // namespace tdtest
