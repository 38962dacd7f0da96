// The stored settings: the player associations, the general options and the
// saved main-window position, loaded from the profile "Tunedeck.INI" at
// start-up and saved when the user confirms the settings notebook.
#pragma once

#include "platform/platform.h"

// At most this many players can be stored ("Prog1" to "Prog99").
#define MAX_PLAYERS 99
// Parameter text of a player, at most this many characters.
#define PLAYER_PARAMS_MAX 29

// One player association.
typedef struct stPROG_DATA {
    char* pszPlayer;       // the program's file name, without directory
    char* pszPath;         // its absolute directory, no trailing '/' ("" for the root)
    char szParams[PLAYER_PARAMS_MAX + 1];  // put before the song on the command line
    ULONG ulfOptions;      // kept unchanged; no bit is defined
    char* pszExtentions;   // "*.MP3;*.WAV;": upper-case items, each followed by ';'
    struct stPROG_DATA* next;
} PROG_DATA;

typedef struct stGEN_OPTIONS {
    ULONG fNewAction;      // 0 no queuing, 1 append, 2 insert
    ULONG fAutoPlay;
    ULONG fConfirmDel;
    ULONG fBMP_BG;
    char* pszMixerExe;     // null when no mixer is set
} GEN_OPTIONS;

// The player list, in profile order. Main thread, except that a launcher
// reads it while a song starts: whoever reads it off the main thread, and the
// main thread whenever it changes, links or frees a record or one of its
// strings, holds the players lock (LockPlayers/UnlockPlayers). A launcher
// copies what it needs under the lock and never keeps a pointer into it.
extern PROG_DATA* PlayersInfo;

// Frees a player list made with calloc and strdup, texts and all.
void FreePlayers(PROG_DATA* pPlayer);
void LockPlayers();
void UnlockPlayers();

extern GEN_OPTIONS GenOptions;  // main thread only
extern SWP swpWinPos;           // the saved main-window position; main thread only
extern HINI hINIFile;           // the open profile

// Opens the profile and loads the options, the window position and the
// players. A profile that cannot be opened leaves the defaults.
void LoadINI();
// Writes the options and the whole player list and commits them to disk.
// FALSE when the profile could not be written; the in-memory settings stay.
BOOL SaveINI();
