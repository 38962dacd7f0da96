// What a song file says of itself: title, artist, album and length, read
// with TagLib (the usual audio formats), libopenmpt (tracker modules) or
// from a SID file's own header (with the lengths of the collection's
// Songlengths.md5 where one is found above its folder). What was read is
// cached in $XDG_CACHE_HOME/tunedeck by path, size and time, so that a file
// is read once until it changes.
//
// The libraries are in a program of their own, the song reader, which the
// first question starts: a process that never asks loads none of them, and
// once the asking is over the reader is ended (PlatReleaseSongTags).
#pragma once

#include "platform/types.h"

// The song reader could not be started, or ended while reading the file.
#define ERROR_MOD_NOT_FOUND 126

// Room for each text, its terminator included; a longer one is cut at a
// character's boundary.
#define CCH_SONGTAG 512

typedef struct _SONGTAGS {
    CHAR szTitle[CCH_SONGTAG];   // UTF-8; "" when the file names none
    CHAR szArtist[CCH_SONGTAG];  // a SID's author
    CHAR szAlbum[CCH_SONGTAG];
    ULONG ulMilliseconds;  // the length; 0 when not known
    ULONG cTunes;          // the tunes a SID file holds; 0 for other files
} SONGTAGS;

// Any thread but the main one: it reads files and may take a while. Fills
// *pTags (all empty where the file says nothing of itself) and returns
// NO_ERROR; ERROR_FILE_NOT_FOUND when there is no such file,
// ERROR_MOD_NOT_FOUND when the reader cannot be started or the file ends it.
APIRET PlatQuerySongTags(PCSZ pszPath, SONGTAGS* pTags);

// The same for each of cPaths songs at once, each one's return code in
// aRc: quicker for many, as the reader is not waited for between them.
void PlatQuerySongTagsMany(const PCSZ* apszPaths, ULONG cPaths, SONGTAGS* aTags, APIRET* aRc);

// The thread that starts the threads that ask, before it does: the song
// reader is to run in the environment as it is now, which the asking
// threads then never read while another thread may change it. Without it
// the first question takes the environment.
void PlatKeepSongTagsEnvironment(void);

// Any thread: ends the song reader once the question being answered is;
// the next question starts it again. For a thread that has nothing more to
// ask for now.
void PlatReleaseSongTags(void);
