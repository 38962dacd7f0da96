// The players' log: what the players write goes to a file in Tunedeck's
// state folder instead of the terminal Tunedeck was started from, and a
// player that fails can be quoted from it.
#pragma once

#include <string>

struct PLAYER_LOG {
    std::string path;        // empty when no log can be kept
    long long offsetAtStart = 0;  // where this start's output begins
};

// For a player about to start: the log file ($XDG_STATE_HOME/tunedeck/
// players.log), the one before moved to players.log.1 once it has grown past
// its cap, and where the new output will begin. Launcher thread.
PLAYER_LOG BeginPlayerOutput();

// The last lines, at most cLines of them, that the player has written since
// its start, each cut to a line's width for a message box.
std::string LastPlayerLines(const PLAYER_LOG& log, size_t cLines);
