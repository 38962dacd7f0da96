// What is known of the queued songs: the title, artist, album and length
// that their files give. Songs asked for are read in the order asked by a
// thread of its own, which starts the first time the main thread waits for
// input (so never before the window's first drawing, nor on a hand-off's
// way); each file is read once, and once only ever while it stays as it
// was (the cache keeps what was read). The reader hands what it read to the
// main thread by a posted message, and every watcher is then told. Half a
// second after the last song asked for, the reader ends the song reader
// program until more are asked for.
// Main thread only.
#pragma once

#include <string>

#include "platform/platform.h"

typedef struct _SONG_INFO {
    std::string title;   // UTF-8; "" when the file names none
    std::string artist;  // a SID tune's author
    std::string album;
    ULONG ulMilliseconds;  // the length; 0 when not known
    ULONG cTunes;          // the tunes of a SID file; 0 for others
} SONG_INFO;

// What the song's file says of itself, by the song's plain path (no entry
// quote); null until it has been read, and for a file that cannot be read.
// Valid until the next notice to the watchers.
const SONG_INFO* QuerySongInfo(const char* pszPath);

// Asks for the song to be read, unless it was asked for already.
void AskSongInfo(const char* pszPath);

// Asks for the song to be read before any other still waiting: the song
// that is shown, in a long queue just restored.
void AskSongInfoFirst(const char* pszPath);

// hwnd is sent msg (mp1 and mp2 0) each time something new is known, once
// for all that the reader handed over together. A window that is gone is
// forgotten.
void WatchSongInfo(HWND hwnd, ULONG msg);

// How a song is named to the user: "artist – title" where both are known,
// the title alone, else the file-name part of the path, as before anything
// was known.
std::string SongTitleText(const char* pszPath);

// Ends the reader once the file it is reading is done, so that nothing is
// read while the program ends.
void EndSongInfo();
