// A recording stand-in for the queue controller: the main window's tests
// see every call it makes, and choose what the current song is. An addition
// of several songs is recorded as one QCMD_ADD each (with a queuing option
// other than the setting's, as one QCMD_ADD + 100 + the option each).
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"
#include "queue/controller.h"

namespace fakequeue {

// The cmd of a recorded SetQueue, whose song is "count@current", of a
// JumpTo, whose song is the position, and of a RemoveEntries, whose song is
// the positions with a blank after each.
constexpr ULONG SET_QUEUE = 0x5E7;
constexpr ULONG JUMP_TO = 0x5E8;
constexpr ULONG REMOVE_ENTRIES = 0x5E9;
// The cmd of each song of a recorded AddSongsAt, whose song is "entry@before".
constexpr ULONG ADD_AT = 0xADA;

struct Call {
    HWND hwnd;
    bool fString;  // whether a string came with the command
    std::string song;
    ULONG cmd;
};

std::vector<Call>& Calls();
// The entry string QCMD_CURRENT returns; none when pszEntry is null. The
// previous string is scribbled over and freed, as a changing queue would.
void SetCurrent(const char* pszEntry);
// The state the controller reports: Status and SongPaused().
void SetState(ULONG ulStatus, BOOL fPaused);
// The view of the queue that the main window gave the controller.
const QUEUE_VIEW* View();
// How often the main window had the controller show the playing modes.
extern int g_cShowModes;
void Reset();

}  // namespace fakequeue
