// The stored settings: the player associations, the general options and the
// saved main-window position, loaded from the profile "Tunedeck.INI" at
// start-up and saved when the user confirms the settings notebook.
#pragma once

#include <cstddef>
#include <string>

#include "platform/platform.h"

// At most this many players can be stored ("Prog1" to "Prog99").
#define MAX_PLAYERS 99
// Parameter text of a player, at most this many bytes; longer text is
// refused, never cut.
#define PLAYER_PARAMS_MAX 255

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
    ULONG fKeepQueue;      // the queue is kept from one run to the next
    ULONG fShuffle;        // songs play in a random order, each once a round
    ULONG ulRepeat;        // REPEAT_OFF, REPEAT_ALL or REPEAT_ONE
    ULONG fKeepPlayed;     // when the last song ends the queue stays, stopped at its first song
    ULONG fNotify;         // a desktop notification at each song's start
} GEN_OPTIONS;

// GEN_OPTIONS.ulRepeat: after the last song the deck stops; after the last
// song comes the first; the current song plays again until Next.
#define REPEAT_OFF 0
#define REPEAT_ALL 1
#define REPEAT_ONE 2

// The player list, in profile order. Main thread, except that a launcher
// reads it while a song starts: whoever reads it off the main thread, and the
// main thread whenever it changes, links or frees a record or one of its
// strings, holds the players lock. The functions below that change the list
// or a record in it take the lock themselves; code elsewhere never links,
// frees or allocates a record or one of its strings. A launcher takes its
// copy with PlayerFor and never keeps a pointer into the list.
extern PROG_DATA* PlayersInfo;
void LockPlayers();
void UnlockPlayers();

// A new player record with copies of the strings, not yet in the list; null
// when memory runs out or pszParams is longer than PLAYER_PARAMS_MAX.
PROG_DATA* NewPlayer(PCSZ pszPlayer, PCSZ pszPath, PCSZ pszParams, PCSZ pszExtentions);
// Frees a chain of player records that is not the list, strings and all:
// one from NewPlayer or PlayerFor, or the rest of a chain being built.
void FreePlayers(PROG_DATA* pPlayer);
// Links a record at the end of the player list, which then owns it. Main
// thread; takes the players lock.
void AppendPlayer(PROG_DATA* pPlayer);
// Unlinks pPlayer from the player list and frees it; nothing when it is not
// in the list. Main thread; takes the players lock.
void DeletePlayer(PROG_DATA* pPlayer);
// Empties the player list and frees every record. Main thread; takes the
// players lock.
void ClearPlayers();

// Which player plays a file: the first whose extension list holds the
// extension of the path's file name, from its last dot, upper case (so
// "song.mp3" goes to a list with "*.MP3;"). A name without a dot, with a dot
// only at its start or at its end, has no player. PlayerFor gives a copy of
// that player, strings and all, with no next; null when none plays the file
// or memory runs out; free it with FreePlayers. Any thread; each takes the
// players lock.
PROG_DATA* PlayerFor(PCSZ pszPath);
bool HasPlayer(PCSZ pszPath);

// These change a record of the list in place: main thread; each takes the
// players lock for the change only. Those that copy a string return FALSE,
// and leave the record as it was, when memory runs out.
BOOL SetPlayerProgram(PROG_DATA* pPlayer, PCSZ pszPlayer, PCSZ pszPath);
BOOL SetPlayerExtentions(PROG_DATA* pPlayer, PCSZ pszExtentions);
// FALSE, and the record as it was, when pszParams is longer than
// PLAYER_PARAMS_MAX.
BOOL SetPlayerParams(PROG_DATA* pPlayer, PCSZ pszParams);
// Cuts the item that starts iItem characters into pPlayer's extension list,
// through its ';'; an item without its ';' (only a hand-edited profile holds
// one) ends at the end of the list.
void CutPlayerExtention(PROG_DATA* pPlayer, size_t iItem);

extern GEN_OPTIONS GenOptions;  // main thread only

// Whether a switch of GenOptions is on, as every reader takes it: Auto Play
// when not 0, the others when exactly 1 (Keep the Queue aside). Main
// thread only.
bool AutoPlayOn();
bool ConfirmDelOn();
bool BitmapBackgroundOn();
bool KeepQueueOn();  // on unless 0, so that a damaged value keeps the queue
bool ShuffleOn();
bool KeepPlayedOn();
// The repeat mode, REPEAT_OFF for a value outside the three.
ULONG RepeatMode();
bool NotifyOn();
extern SWP swpWinPos;           // the saved main-window position; main thread only
extern HINI hINIFile;           // the open profile; only this store writes it

// The queue window's place: whether it was open when Tunedeck last closed,
// and its position and size in pixels (cx 0 when it was never placed: it
// then opens under the main window). Main thread only.
typedef struct _QUEUE_WINDOW_PLACE {
    BOOL fOpen;
    LONG x, y, cx, cy;
} QUEUE_WINDOW_PLACE;
extern QUEUE_WINDOW_PLACE queueWinPlace;
// Writes queueWinPlace to the profile ("QueueWinOpen", "QueueWinPos");
// FALSE when it could not be written.
BOOL SaveQueueWindowPlace();

// Opens the profile and loads the options, the window position, the last
// folder and the players. A profile that cannot be opened leaves the
// defaults.
void LoadINI();
// Tells the user, once, what LoadINI found wrong with the profile: that it
// could not be read, or was read only in part, and which players' parameters
// were too long to use. Nothing when all was well.
void ReportProfileProblem(HWND hwndOwner);
// Tells the user, once a run, that the settings could not be saved: where
// they are, what could not be written and why. Nothing while every save
// has worked.
void ReportUnsavedSettings(HWND hwndOwner);
// Writes swpWinPos under "WinPos", as LoadINI reads it: its fields in their
// order, each as 4 bytes little-endian.
void SaveWinPos();
// Writes the last folder and closes the profile; what was written is on
// disk. The settings stay in memory.
void CloseINI();
// The folder songs were last opened or dropped from; "" when none is kept
// (or it is too long for a path).
std::string QueryLastFolder();
// Keeps folder as the one songs were last taken from: in memory, with the
// other settings, so that songs arriving from other folders write nothing
// until the settings are saved or Tunedeck closes. Main thread only.
void KeepLastFolder(const std::string& folder);

// Writes the options, the last folder and the whole player list and commits
// them to disk.
// FALSE when the profile could not be written; the in-memory settings stay.
BOOL SaveINI();
// Writes only the playing modes (shuffle and repeat), which the keys and the
// remote control change outside the notebook, and commits them. FALSE when
// the profile could not be written.
BOOL SaveModes();
