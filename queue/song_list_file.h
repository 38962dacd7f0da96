// Song list files: M3U and M3U8 (one entry a line, '#' lines are comments)
// and PLS ("FileN=" keys). Read for the lists the user queues or opens,
// written for the lists the user saves and for the queue kept between runs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

// What a list file holds.
typedef struct stSONG_LIST {
    std::vector<std::string> paths;  // local files, in list order
    LONG iCurrent = -1;              // the entry marked current (the kept queue's), else -1
    ULONG cNotLocal = 0;             // entries left out: not files on this computer (web addresses)
    ULONG cTooLong = 0;              // entries left out: longer than a path can be
} SONG_LIST;

// Whether a name ends in .m3u, .m3u8 or .pls, in any case.
bool IsSongListName(PCSZ pszPath);

// Reads a list file. Relative entries are taken against the list's folder,
// "file://" addresses are the files they name, each path made plain (no "."
// or ".." parts, worked out without following links), comments and lines
// that are no entry are skipped, and other addresses are counted in
// cNotLocal. Reads what it can of a damaged file. FALSE when the file cannot
// be read at all.
BOOL ReadSongList(PCSZ pszFile, SONG_LIST& list);

// Reads the text of a list file named pszFile (for its folder), whole, as
// ReadSongList reads a file.
void ParseSongList(std::string_view text, PCSZ pszFile, SONG_LIST& list);

// Appends one entry's line of an M3U8 list, with its line break: the path as
// it stands, or as a "file://" address when a line cannot hold it as it
// stands (a line break, spaces at an end, a leading '#', or bytes that are
// not UTF-8).
void AppendSongListLine(std::string& text, const std::string& path);

// The M3U8 text of a list: "#EXTM3U", then one absolute path a line (a name
// that a line cannot hold as it stands as a "file://" address), the entry iCurrent (-1:
// none) preceded by a mark that other programs take for a comment.
std::string FormatSongList(const std::vector<std::string>& paths, LONG iCurrent);

// Writes FormatSongList's text to pszFile with the crash-safe replacement
// that the profile uses, readable by the user only (the kept queue). FALSE
// when it could not be written.
BOOL WriteSongList(PCSZ pszFile, const std::vector<std::string>& paths, LONG iCurrent);

// Writes a song list the user saves: the paths made plain, without a current
// song, with the same crash-safe replacement, as a document of the user's (a
// new file gets its mode from the umask, one written over keeps its own).
// FALSE when it could not be written.
BOOL SaveSongList(PCSZ pszFile, const std::vector<std::string>& paths);
