// The folder the open dialog starts in: where the songs are, never where a
// player happens to be.
#pragma once

#include <string>

// The folder of the last song opened or dropped (kept with the settings), else
// the user's music folder (XDG_MUSIC_DIR), else the home folder; only a
// folder that exists, without a trailing '/' ("/" for the root). Main thread.
std::string SongFolder();

// Remembers the folder of a song just opened or dropped (a full path), in
// memory only: it reaches the profile with the other settings. Main
// thread.
void RememberSongFolder(const char* pszPath);
