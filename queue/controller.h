// The queue controller: turns queue commands and player ends into changes of
// the queue, starts and stops of players, and what the queue's view is to
// show. Main thread only; it never waits.
#pragma once

#include <string>
#include <vector>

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
// Internal: WM_SONGHELD from the running launcher, never taken from outside.
#define QCMD_HELD 30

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

// What the controller tells the window that shows the queue, as it happens,
// each with that window: the current song's path (null: nothing queued),
// the current position (1-based, 0 when empty) and the length of the
// queue, that the song stopped, and that it is held or goes on again.
typedef struct _QUEUE_VIEW {
    void (*pfnSong)(HWND hwnd, const char* pszSong);
    void (*pfnPosition)(HWND hwnd, LONG lPosition);
    void (*pfnLength)(HWND hwnd, LONG lLength);
    void (*pfnStopped)(HWND hwnd);
    void (*pfnPaused)(HWND hwnd, BOOL fPaused);
    // A player an earlier run left playing is this run's now: its song, its
    // name and how long it has played already.
    void (*pfnTakenUp)(HWND hwnd, const char* pszSong, const char* pszPlayer, ULONG ulPlayedSeconds);
    // The playing modes that are on, as QMODE_ flags.
    void (*pfnModes)(HWND hwnd, ULONG flModes);
} QUEUE_VIEW;

// The flags of QUEUE_VIEW's pfnModes.
#define QMODE_SHUFFLE 0x1
#define QMODE_REPEAT_ALL 0x2
#define QMODE_REPEAT_ONE 0x4
#define QMODE_STOP_AFTER 0x8

// The view the controller tells from now on; with none (null, as at the
// start), the queue changes unseen.
void SetQueueView(const QUEUE_VIEW* pView);

// Carries out one queue command for the main window hwnd. For QCMD_CURRENT
// returns the current song's entry string (owned by the queue, valid until
// the queue next changes) or null; null for every other command.
void* LoadSongList(HWND hwnd, const char* pszNewSong, ULONG cmd);

// Whether the playing song's player is held by QCMD_PAUSE; Status stays
// QSTAT_PLAYING meanwhile.
BOOL SongPaused();

// How long the song that plays has played, in milliseconds, by the
// program's own clock: from its player's start, standing while it is held;
// -1 while no song plays (while a box about it waits, say).
LONG PlayedMs();

// Tells the desktop's media controls and the window's title (which task
// bars show) what plays. Every command does so; the main window calls it
// when more is known of the songs.
void PublishNowPlaying(HWND hwnd);

// Whether the running launcher shows a box about its song (QCMD_HELD): the
// song does not play, and the queue goes on once the box is answered.
BOOL SongHeld();

// The song that --status and the media controls name: the current one, or
// while a switch is pending the one that is to start, whose position
// sQueCur then is. Null when the queue is empty.
const LIST_DATA* ShownSong();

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

// The queue window's operations, each one change of the queue. Positions
// count from 0 in play order; a range that is not wholly in the queue
// changes nothing.

// Moves the cSongs songs from iFirst so that they stand right before the
// song now at iBefore (sQueSize or more: at the end; below 0: at the
// start). Every song stays what it was: the current one stays current, and
// one that plays goes on.
void MoveSongs(HWND hwnd, LONG iFirst, LONG cSongs, LONG iBefore);

// Takes the cSongs songs from iFirst out of the queue. When the song that
// plays (or is to start) is among them, it ends as Stop ends it; the song
// after them, else the one before, becomes current; a queue left empty is
// as a second Stop leaves it.
void RemoveSongs(HWND hwnd, LONG iFirst, LONG cSongs);

// Plays the song at iSong, as Next would: a song that plays ends first.
void PlaySongAt(HWND hwnd, LONG iSong);

// Queues entries, in their order, right before the song now at iBefore
// (sQueSize or more: at the end), whatever the queuing option says; into
// an empty queue as Append would.
void AddSongsAt(HWND hwnd, const std::vector<std::string>& entries, LONG iBefore);

// What the last change (ulQueueChanges) did to the queue's order: for a
// move or a removal, which songs, so that a copy of the order can follow it
// without reading the whole queue again; QCHANGE_NONE when the songs stayed
// as they were, QCHANGE_OTHER for any other change.
#define QCHANGE_OTHER 0
#define QCHANGE_NONE 1
#define QCHANGE_MOVE 2    // cSongs from iFirst moved before iBefore (as the queue stood)
#define QCHANGE_REMOVE 3  // cSongs from iFirst taken out
typedef struct _QUEUE_EDIT {
    ULONG ulChange;  // the ulQueueChanges it describes
    ULONG ulKind;
    LONG iFirst;
    LONG cSongs;
    LONG iBefore;
} QUEUE_EDIT;
const QUEUE_EDIT& LastQueueEdit();

// hwnd is sent msg (mp1 and mp2 0) after each change of the queue, of its
// current song or of that song's state (playing, paused, stopped), once the
// controller's state is whole again. One watcher; 0 forgets it.
void WatchQueue(HWND hwnd, ULONG msg);

// Start-up, once the kept queue is restored: a player that an earlier run
// left playing on the queue's current song (closed or killed meanwhile) is
// taken up as if this run had started it: the song shows as playing, Stop,
// Next, Previous and Pause act on it, and its end goes on to the next
// song. A player that is gone, or plays another song, is left alone.
void TakeUpKeptPlayer(HWND hwnd);

// Makes entries the queue. iCurrent is the entry that is the current song
// now: a song that plays goes on when it is that one. With -1 (or a song
// being switched), what plays is stopped as Stop stops it, and the first
// entry becomes current. Nothing starts, whatever Auto Play says. No entries
// empty the queue, as a second Stop does.
void SetQueue(HWND hwnd, const std::vector<std::string>& entries, LONG iCurrent);
