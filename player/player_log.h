// The players' log: what the players write goes to a file in Tunedeck's
// state folder instead of the terminal Tunedeck was started from, and a
// player that fails can be quoted from it.
#pragma once

#include <ctime>
#include <string>

struct PLAYER_LOG {
    std::string path;        // empty when no log can be kept
    long long offsetAtStart = 0;  // where this start's output begins
};

// For a player about to start: the log file ($XDG_STATE_HOME/tunedeck/
// players.log), the one before moved to players.log.1 once it has grown past
// its cap, with the song's mark line (PlayerLogMark) written, and where the
// player's output will begin. Launcher thread.
PLAYER_LOG BeginPlayerOutput(const std::string& player, const std::string& song);

// The line that comes before a song's output in the log:
// "==== 2027-01-02 18:04:26 mpv: /music/song.mp3", the local time the player
// starts, its program and the song (a backslash in them written "\\", a
// line break "\n").
std::string PlayerLogMark(std::time_t when, const std::string& player, const std::string& song);

// The last lines, at most cLines of them, that the player has written since
// its start, each cut to a line's width for a message box.
std::string LastPlayerLines(const PLAYER_LOG& log, size_t cLines);
