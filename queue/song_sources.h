// What one path the user gives stands for in the queue: a file is itself, a
// folder the songs inside it (its subfolders included) that some player
// plays, in natural order ("Track 2" before "Track 10"), and a song list
// (.m3u, .m3u8, .pls) its entries in order. Main thread (the open dialog's
// patterns read the player list without its lock).
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

// What was left out on the way, for one message to the user.
typedef struct stSOURCE_SKIPS {
    ULONG cNotLocal = 0;        // list entries that are no files on this computer (web addresses)
    ULONG cTooLong = 0;         // paths too long for a queue entry
    std::string strTooLong;     // the first of those
    ULONG cUnreadable = 0;      // folders and lists that could not be read
    std::string strUnreadable;  // the first of those
} SOURCE_SKIPS;

// Appends the queue entry strings (a double quote, then the path) that
// pszPath stands for to entries, and counts in skips what it had to leave
// out. A path that names no folder and no list is queued as a file, as a
// single file always is.
void AddSongSource(PCSZ pszPath, std::vector<std::string>& entries, SOURCE_SKIPS& skips);

// Counts a path left out because it is too long for a queue entry.
void CountTooLong(const std::string& path, SOURCE_SKIPS& skips);

// The message that tells the user what was left out; empty when nothing was.
std::string SourceSkipsText(const SOURCE_SKIPS& skips);

// The patterns of the files that the players play, joined by ';': every
// player's, in list order, each once (without regard to case).
std::string SongFilePatterns();

// An open dialog's filters, kept while the dialog runs: list is what
// FILEDLG's papszITypeList takes.
typedef struct stFILE_FILTERS {
    std::vector<std::string> names;  // "Name (*.A;*.B)"
    std::vector<PSZ> list;           // into names, null-terminated
} FILE_FILTERS;

// The filters of the dialogs that open songs: "Songs" (what the players play
// and the song lists: all that can be queued), "Song lists" and "All files".
void SongFileFilters(FILE_FILTERS& filters);

// Orders two names as a person does: runs of digits by their value, letters
// without regard to case ("Track 2" before "Track 10"). True when a goes first.
bool NaturalLess(const std::string& a, const std::string& b);
