// What a song file says of itself: title, artist, album and length, read
// with TagLib (the usual audio formats), libopenmpt (tracker modules) or
// from a SID file's own header (with the lengths of the collection's
// Songlengths.md5 where one is found above its folder). What was read is
// cached in $XDG_CACHE_HOME/tunedeck by path, size and time, so that a file
// is read once until it changes.
//
// The libraries live in a module of their own, loaded on the first call:
// a process that never asks loads none of them, and one that is done
// asking lets them go again (PlatReleaseSongTags). libopenmpt is loaded
// only for a file that may be a tracker module, and then stays.
#pragma once

#include "platform/types.h"

// The module that reads songs could not be loaded.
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
// ERROR_MOD_NOT_FOUND when the module cannot be loaded.
APIRET PlatQuerySongTags(PCSZ pszPath, SONGTAGS* pTags);

// Any thread: unloads the module, with the cache it holds open, once the
// questions being answered are; the next question loads it again. For a
// thread that has nothing more to ask for now.
void PlatReleaseSongTags(void);
