// The play queue: a doubly linked list of song nodes headed by rootSong.
// Only the queue controller changes it, always on the main thread, and
// every change is told to the record of the kept queue.
#pragma once

#include <string>
#include <string_view>
#include "platform/platform.h"

// One queued song.
typedef struct stLIST_DATA {
    char* pszFile;                 // the queue entry string (EntryOfPath); owned by the node
    struct stLIST_DATA* Next;      // next in play order; null at the tail
    struct stLIST_DATA* Previous;  // null at the head
} LIST_DATA;

// Head of the queue, the first song in play order; null when empty.
// Main thread only.
extern LIST_DATA* rootSong;

// Adds a node holding a copy of pszNewSong at the tail; returns it.
LIST_DATA* SLAppend(const char* pszNewSong);
// Adds a node holding a copy of pszNewSong right after CurSong (a node of
// this queue), whose 1-based position is lCurPos; in an empty queue the node
// becomes the only one. Returns it.
LIST_DATA* SLInsert(const char* pszNewSong, LIST_DATA* CurSong, LONG lCurPos);
// Releases every node and its string and empties the queue. Every pointer
// into the queue held elsewhere becomes invalid.
void SLDeleteAll();
// The node at 0-based position i, or null past the end or below 0. Walks
// from the head.
LIST_DATA* SLAt(long i);
// The last node, or null in an empty queue; found from the last append.
LIST_DATA* SLTail();
// Adds a node holding a copy of pszNewSong right before pBefore (a node of
// this queue, at 0-based position lBeforePos); with null it goes last.
void SLInsertBefore(const char* pszNewSong, LIST_DATA* pBefore, LONG lBeforePos);
// Takes the run of nodes from pFirst to pLast (pLast at or after pFirst;
// cSongs of them from 0-based position iFirst) out of the queue, keeping
// their links among themselves, and links it back in right before pBefore
// (a node outside the run, at position iBefore as the queue stood; null and
// the queue's length: at the end).
void SLMoveRun(LIST_DATA* pFirst, LIST_DATA* pLast, LIST_DATA* pBefore, LONG iFirst, LONG cSongs, LONG iBefore);
// Releases the run of nodes from pFirst to pLast (cSongs of them from
// 0-based position iFirst) and their strings.
void SLDeleteRun(LIST_DATA* pFirst, LIST_DATA* pLast, LONG iFirst, LONG cSongs);

// The queue entry string that the queue's records hold for a path: a
// double quote, then the path. The one place that makes one.
std::string EntryOfPath(std::string_view path);
// The path in a queue entry string: what follows its double quote; a
// string without one is taken as a path. The one place that reads one.
const char* PathOfEntry(const char* pszEntry);

// Returns a pointer into pszPath just after its last '/': the file-name part
// of a path or of a queue entry string (a double quote, then the path).
char* FNOnly(char* pszPath);
const char* FNOnly(const char* pszPath);
