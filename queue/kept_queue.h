// The record of the queue kept between runs, in the state folder
// ($XDG_STATE_HOME/tunedeck): queue.m3u8, the queue as an M3U8 list that
// other players read, and journals (queue-N.journal) that record every
// change made since that list was written. A change costs one short record
// whatever the queue's length: a hand-off is written by the thread that
// receives it before its sender is answered, the main thread's changes go
// to a writer thread and never wait for the disk, and the list is written
// again in the background once changes to its songs settle (a change of the
// current song alone stays in the journal), and at close. queue.lock,
// held while an instance keeps its queue, keeps a second instance from
// writing over it.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

// What the last run left, as OpenKeptQueue finds it.
typedef struct stKEPT_QUEUE {
    std::vector<std::string> paths;  // the queue, in order
    LONG iCurrent = -1;              // its current song, or -1
    // Hand-offs that were answered but never queued: each is to be queued
    // now, and then named to KeptHandOffTaken by its address here.
    std::vector<std::vector<std::string>> handOffs;
    std::string problem;  // what the user must hear about it; empty when all was well
} KEPT_QUEUE;

enum class KEPT_OPEN {
    KEEPING,         // kept is what the last run left; from now on changes are recorded
    HELD_ELSEWHERE,  // another running Tunedeck keeps its queue in this state folder
    NO_FOLDER,       // there is no state folder that can be written
};

// Main thread, once: locks the state folder's queue and reads what is kept
// there. Anything that cannot be read whole is kept aside (NAME.damaged)
// and named in kept.problem.
KEPT_OPEN OpenKeptQueue(KEPT_QUEUE& kept);

// Main thread: from now on the changes are recorded; iCurrent is the
// current song's index (-1: none) as the queue now stands.
void StartRecording(LONG iCurrent);

// Whether changes are being recorded.
bool KeepingQueue();

// The changes of the queue, main thread, as they are made: each entry is a
// queue entry string (a double quote, then the path). KeptCommit ends one
// command's changes, with the current song's index (-1: none), and hands
// them to the writer as one record: a crash keeps all of them or none.
void KeptCleared();
void KeptAppended(const char* pszEntry);
void KeptInserted(ULONG iIndex, const char* pszEntry);
// cSongs songs from 0-based index iFirst taken out; moved to stand right
// before the song at iBefore as the queue stood (its length: at the end).
void KeptRemoved(ULONG iFirst, ULONG cSongs);
void KeptMoved(ULONG iFirst, ULONG cSongs, ULONG iBefore);
void KeptCommit(LONG iCurrent);

// Any thread: records the paths of a hand-off (pKey: its block, which
// stays the same until the main thread has queued it) before it is
// answered. Main thread: KeptHandOffTaken says that the hand-off is being
// queued, so that the next commit records it as done with its changes.
void KeepHandOff(const void* pKey, const std::vector<std::string>& paths);
void KeptHandOffTaken(const void* pKey);

// Main thread: the setting is off (the kept files are removed, unless
// another running Tunedeck keeps its queue there, and nothing is recorded)
// or turned on again (the record starts from paths and iCurrent, the queue
// as it stands).
void StopKeeping();
KEPT_OPEN KeepFromNow(const std::vector<std::string>& paths, LONG iCurrent);

// Main thread, at close: writes queue.m3u8 as paths and iCurrent and ends
// the writer. FALSE when it could not be written (the journals then still
// hold the queue).
BOOL CloseKeptQueue(const std::vector<std::string>& paths, LONG iCurrent);

// What went wrong since the last call (a write that failed, a hand edit of
// queue.m3u8 that was kept aside), for the user; empty when nothing did.
std::string TakeKeptProblem();

// Called, on any thread, when there is a problem to take; it must not wait.
typedef void (*PFNKEPTPROBLEM)();
void TellKeptProblems(PFNKEPTPROBLEM pfn);

// Where the queue is kept; empty without a state folder.
std::string KeptQueueFile();
