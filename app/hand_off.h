// The instance test and the hand-off of a later start: what both the
// `tunedeck` command and the program itself need to find a running
// Tunedeck, give it files or control it. Nothing here loads the toolkit.
#pragma once

#include <string>
#include <vector>

#include "app/options.h"
#include "platform/platform.h"
#include "ui/main/main_window.h"

// The block whose existence marks a running instance; its first bytes hold
// the main window's handle.
inline constexpr const char* kInstanceBlock = "\\SHAREMEM\\TD_HWND";
inline constexpr ULONG kInstanceBlockSize = 1024;

// Opens the instance block (read-only). For a moment after an instance was
// killed the system may still hold its block; such a block is tried again
// for a short while rather than taken for a running instance.
APIRET OpenInstanceBlock(HWND** pphwnd);

// Why a file named on the command line cannot be queued.
enum class ENTRY_FAULT { NONE, TOO_LONG, NO_CURRENT_DIR };

// The path to queue for a file named on the command line, in path. A
// relative name is made absolute against this process's current directory,
// since the running instance looks for songs from another directory.
ENTRY_FAULT PathFromArgument(const char* pszArg, std::string& path);

// The paths of the files named on the command line, in their order. The
// files that cannot be queued are left out; unqueued gets a line for each
// that names it and says why (empty when every file can be queued).
std::vector<std::string> PathsFromArguments(const std::vector<const char*>& files,
                                            std::vector<std::string>& unqueued);

// What the running instance takes from other processes: a later start's
// hand-off (WM_QUEUEFILES with its paths in a given block, as
// app/path_list.h lays them out; WM_QUEUECMD with
// QCMD_ADD and one file, as earlier versions send it), the request of a
// start without a file to come to the front (WM_SHOWSELF), and the remote
// controls (WM_QUEUECMD with Play, Pause, Stop, Next, Previous, Clear or a
// mode; WM_QUERYSTATUS and WM_QUERYLIST with a given block to fill;
// WM_QUEUEEDIT with a given block of entry numbers; WM_QUEUEFILES with a
// queuing option for this hand-off; WM_REMOTECLOSE). Everything
// else that arrives on its socket is refused; this is the one place to add
// what other programs may ask of it. Only --status and --list wait for the
// main window's answer; the others are answered as soon as they are queued
// (REMOTE_TAKE_AT_ONCE), as the main window takes them whatever its state.
ULONG AcceptedFromOtherProcesses(ULONG msg, BOOL fGivenBlock, MPARAM mp2);

// A later start: hands the files, in one message, to the running instance,
// whose main window handle the instance block holds (or will hold in a
// moment). Returns the exit code; a failure is told on standard error.
// ulQueueAs (WM_QUEUEFILES's mp2) says how they are queued.
int HandOff(HAB hab, const HWND* phwndCurSession, const std::vector<const char*>& files,
            ULONG ulQueueAs = QUEUE_AS_SETTING);

// A later start without a file: asks the running instance to bring its
// window to the front. Returns the exit code of such a start, 1; a failure
// is told on standard error.
int ShowInstance(HAB hab, const HWND* phwndCurSession);

// A remote control option: asks the running instance and, for --status,
// prints its answer. Returns the exit code: 0 done, 1 (said in one line on
// standard error) when no Tunedeck runs or it did not answer.
int RemoteControl(HAB hab, const OPTIONS& options);

// For the remote controls: a block of cb bytes given to the process of
// hwnd, to write in or only to read (flag PAG_WRITE or PAG_READ); null when
// memory is out.
void* GivenBlock(HWND hwnd, size_t cb, ULONG flag);
// Sends msg to the instance; true when it answered.
bool SendToInstance(HAB hab, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// The "key: value" lines of --status, in text; false when it did not answer.
bool AskStatus(HAB hab, HWND hwndInstance, std::string& text);
