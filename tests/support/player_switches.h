// The fake player's switches ("FAKE_PLAYER_LOG", "FAKE_PLAYER_MS", ...) for
// a test process whose other threads read the environment at any moment
// (the toolkit's, the launchers', the kept queue's): they are kept in a
// file, which the players started from then on read, so that the test never
// changes its environment while those threads run. Linking this unit names
// the file in $FAKE_PLAYER_SWITCHES before main, while the process has its
// one thread, and the fake player then reads no switch from its
// environment.
#pragma once

#include <map>
#include <string>

namespace tdtest {

void SetPlayerSwitch(const std::string& name, const std::string& value);
void ClearPlayerSwitch(const std::string& name);
// Replaces every switch at once (none when empty).
void SetPlayerSwitches(const std::map<std::string, std::string>& switches);

}  // namespace tdtest
