// The queue controller: turns queue commands and player ends into changes of
// the queue, starts and stops of players, and display updates. Main thread
// only; it never waits.
#pragma once

#include <string>
#include <vector>

#include "app/messages.h"
#include "platform/platform.h"
#include "queue/song_list.h"

// Queue commands, mp2 of WM_QUEUECMD.
#define QCMD_ADD 0
#define QCMD_STOP 5
#define QCMD_NEXT 6
#define QCMD_PREV 7
#define QCMD_ENDED 8
#define QCMD_PLAY 9
#define QCMD_CURRENT 10
#define QCMD_PAUSE 11
// The playing modes: shuffle on, off or the other way; repeat off, all, one
// or the next of the three; stop after the current song on or the other way.
#define QCMD_SHUFFLE_ON 12
#define QCMD_SHUFFLE_OFF 13
#define QCMD_SHUFFLE_TOGGLE 14
#define QCMD_REPEAT_OFF 15
#define QCMD_REPEAT_ALL 16
#define QCMD_REPEAT_ONE 17
#define QCMD_REPEAT_CYCLE 18
#define QCMD_STOP_AFTER 19
#define QCMD_STOP_AFTER_TOGGLE 20
// Empties the queue, stopping what plays.
#define QCMD_CLEAR 21

// Controller states.
#define QSTAT_STOPPED 0    // songs queued, one current, no launcher for it
#define QSTAT_SWITCHING 1  // a launcher runs; its session was asked to stop so pSongList can start
#define QSTAT_PLAYING 2    // a launcher runs for pCurSong
#define QSTAT_EMPTY 3      // nothing queued

// Controller state, main thread only.
extern ULONG Status;
extern LIST_DATA* pSongList;  // the song to start next, or null
extern LIST_DATA* pCurSong;   // the current song; null exactly when the queue is empty
extern LONG sQueSize;         // songs in the queue
extern LONG sQueCur;          // 1-based position of the current (or pending) song; 0 when empty

// Carries out one queue command for the main window hwnd. For QCMD_CURRENT
// returns the current song's entry string (owned by the queue, valid until
// the queue next changes) or null; null for every other command.
void* LoadSongList(HWND hwnd, const char* pszNewSong, ULONG cmd);

// Whether the playing song's player is held by QCMD_PAUSE; Status stays
// QSTAT_PLAYING meanwhile.
BOOL SongPaused();

// Whether the deck stops when the current song ends (QCMD_STOP_AFTER); it
// goes off once it has.
BOOL StopAfterOn();

// Shows the playing modes on the display and the media controls, as
// GenOptions and the controller hold them: at start and after the settings
// changed them.
void ShowModes(HWND hwnd);

// Counts the commands and changes that may have changed the queue or its
// current song, so that whoever keeps a copy can tell when to renew it.
// Main thread only.
extern ULONG ulQueueChanges;

// Queues several entry strings as one addition, by the queuing option:
// No Queuing replaces the queue with them (the first then stands where a
// single song would), Append adds them at the end, and Insert puts them,
// in their order, right after the current song.
void AddSongs(HWND hwnd, const std::vector<std::string>& entries);
// The same with the queuing option ulNewAction (GenOptions.fNewAction's
// values) in place of the setting.
void AddSongsAs(HWND hwnd, const std::vector<std::string>& entries, ULONG ulNewAction);

// Makes entry iEntry (0-based) the current song and plays it: at once when
// one plays, as Next does, or as Play does when stopped. Nothing for an
// entry the queue does not have.
void JumpTo(HWND hwnd, LONG iEntry);

// Takes the entries at the 0-based positions given (in any order; those the
// queue does not have are passed over) out of the queue. A playing song that
// stays goes on; a removed one stops, and the song after it (or, at the end,
// before it) becomes current.
void RemoveEntries(HWND hwnd, std::vector<LONG> positions);

// Makes entries the queue. iCurrent is the entry that is the current song
// now: a song that plays goes on when it is that one. With -1 (or a song
// being switched), what plays is stopped as Stop stops it, and the first
// entry becomes current. Nothing starts, whatever Auto Play says. No entries
// empty the queue, as a second Stop does.
void SetQueue(HWND hwnd, const std::vector<std::string>& entries, LONG iCurrent);
