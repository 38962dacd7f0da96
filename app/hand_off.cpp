/*
 * Finds a running instance through its named shared block and sends requests to its main window,
 * for later starts and remote controls alike. OpenInstanceBlock maps the block, InstanceWindow
 * waits until it holds a window handle, and a message then carries the request, with a given block
 * where data has to travel. Whether a send worked is read from the thread's last error, not from
 * the message's result. AcceptedFromOtherProcesses is the receiving end: the running instance
 * registers it to decide which of these messages it takes, so a new request needs both a sender
 * and an entry there.
 */
#include "app/hand_off.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "app/path_list.h"
#include "app/remote_scripts.h"
#include "queue/controller.h"
#include "ui/main/main_window.h"

namespace {

// How long a later start waits for a just-started instance to publish its
// main window.
constexpr auto kHandleWait = std::chrono::seconds(3);

// How long a start keeps finding the block of an instance that has just
// died before it gives up on it.
constexpr auto kDeadInstanceWait = std::chrono::seconds(2);

// Whether the instance block names a main window whose process is gone.
bool NamesDeadInstance(const HWND* phwnd) {
    PID pid = 0;
    TID tid = 0;
    // Signal 0 sends nothing and only tests whether the process exists. The test for ESRCH
    // matters, because kill also fails with EPERM for a live process of another user. A null
    // handle does not count as dead: that instance is still starting, and InstanceWindow waits for
    // it.
    return *phwnd != NULLHANDLE && WinQueryWindowProcess(*phwnd, &pid, &tid) && kill(pid, 0) != 0 &&
           errno == ESRCH;
}

// The main window of the instance, which a just-started instance publishes
// in a moment; NULLHANDLE when it does not within kHandleWait.
HWND InstanceWindow(const HWND* phwndCurSession) {
    HWND hwndInstance = *phwndCurSession;
    const auto deadline = std::chrono::steady_clock::now() + kHandleWait;
    // The handle is read again from the shared block every 10 ms, so a wait makes at most about
    // 300 reads; a handle that is already there is returned without any sleep.
    while (hwndInstance == NULLHANDLE && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        hwndInstance = *phwndCurSession;
    }
    return hwndInstance;
}

// The mode commands a remote control sends; the two that only the keys
// send (R's cycle and A's toggle) are taken too, being as harmless.
bool IsModeCommand(LONG lCmd) { return lCmd >= QCMD_SHUFFLE_ON && lCmd <= QCMD_STOP_AFTER_TOGGLE; }

}  // namespace

APIRET OpenInstanceBlock(HWND** pphwnd) {
    const auto deadline = std::chrono::steady_clock::now() + kDeadInstanceWait;
    for (;;) {
        APIRET rc = DosGetNamedSharedMem(reinterpret_cast<PPVOID>(pphwnd), kInstanceBlock, PAG_READ);
        // The loop ends when the open fails, when the block does not name a dead process, or at
        // the deadline. In the last case the caller gets NO_ERROR and a block that still names the
        // dead window, and learns the rest from its send.
        if (rc != NO_ERROR || !NamesDeadInstance(*pphwnd) || std::chrono::steady_clock::now() >= deadline) {
            return rc;
        }
        // Every round maps the block anew, so this mapping is released first. On a successful
        // return the mapping stays open and belongs to the caller.
        DosFreeMem(*pphwnd);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

ENTRY_FAULT PathFromArgument(const char* pszArg, std::string& path) {
    path = pszArg;
    // An absolute name never gets to getcwd, so it can be queued even from a folder that has been
    // removed.
    if (path.empty() || path[0] != '/') {
        char szCwd[CCHMAXPATH];
        // ERANGE means that the folder's own path does not fit the buffer, so a path below it
        // would be too long as well; other failures, such as a removed folder, count as having no
        // current folder.
        if (!getcwd(szCwd, sizeof szCwd)) return errno == ERANGE ? ENTRY_FAULT::TOO_LONG : ENTRY_FAULT::NO_CURRENT_DIR;
        // From /srv/songs, "a.ogg" becomes "/srv/songs/a.ogg"; from the root it becomes "/a.ogg",
        // as no second slash is added. Parts such as ".." stay in the path as they were typed.
        path = std::string(szCwd) + (std::strcmp(szCwd, "/") == 0 ? "" : "/") + path;
    }
    // One byte is kept for the terminating zero: the longest path taken has CCHMAXPATH - 1
    // characters.
    return path.size() >= CCHMAXPATH ? ENTRY_FAULT::TOO_LONG : ENTRY_FAULT::NONE;
}

std::vector<std::string> PathsFromArguments(const std::vector<const char*>& files,
                                            std::vector<std::string>& unqueued) {
    std::vector<std::string> paths;
    unqueued.clear();
    for (const char* pszFile : files) {
        std::string path;
        switch (PathFromArgument(pszFile, path)) {
            case ENTRY_FAULT::NONE:
                paths.push_back(std::move(path));
                break;
            case ENTRY_FAULT::TOO_LONG:
                // The line quotes the argument as it was typed, not the absolute path made from
                // it.
                unqueued.push_back(std::string(pszFile) + TR(" was not queued: the file name is too long."));
                break;
            case ENTRY_FAULT::NO_CURRENT_DIR:
                unqueued.push_back(
                    std::string(pszFile) +
                    TR(" was not queued: the current folder no longer exists. Give the file's full "
                       "path, or start from an existing folder."));
                break;
        }
    }
    return paths;
}

// Judges by the message number, the presence of a block and mp2 alone, and never looks into the
// block. A message without a case leaves fTaken false and is refused. QCMD_PLAY without a block,
// for example, is taken at once, while the same command with a block is refused.
ULONG AcceptedFromOtherProcesses(ULONG msg, BOOL fGivenBlock, MPARAM mp2) {
    const LONG lParam = LONGFROMMP(mp2);
    bool fTaken = false;
    switch (msg) {
        case WM_QUERYSTATUS:
            // Its answer is in the block: the asker waits for it.
            return fGivenBlock && lParam == 0 ? REMOTE_TAKE : REMOTE_REFUSE;
        case WM_QUERYLIST:
            return fGivenBlock && lParam == 0 ? REMOTE_TAKE : REMOTE_REFUSE;
        case WM_QUEUEFILES:
            // A further way of queuing has to be numbered within these bounds, or the running
            // instance refuses the hand-off.
            fTaken = fGivenBlock && lParam >= QUEUE_AS_SETTING && lParam <= QUEUE_AS_LAST;
            break;
        case WM_QUEUEEDIT:
            // The block's numbers are checked where they are read.
            fTaken = fGivenBlock && (lParam == QEDIT_JUMP || lParam == QEDIT_REMOVE);
            break;
        case WM_QUEUECMD:
            // QCMD_ADD needs a block because its entry string lies there; the other commands carry
            // nothing and must come without one.
            fTaken = lParam == QCMD_ADD ? fGivenBlock
                                        : !fGivenBlock && (lParam == QCMD_PLAY || lParam == QCMD_PAUSE ||
                                                           lParam == QCMD_STOP || lParam == QCMD_NEXT ||
                                                           lParam == QCMD_PREV || lParam == QCMD_CLEAR ||
                                                           IsModeCommand(lParam));
            break;
        case WM_SHOWSELF:
        case WM_REMOTECLOSE:
            fTaken = !fGivenBlock && lParam == 0;
            break;
    }
    // Nothing else is asked, and the main window always takes these: their
    // senders need not wait for it.
    return fTaken ? REMOTE_TAKE_AT_ONCE : REMOTE_REFUSE;
}

int ShowInstance(HAB hab, const HWND* phwndCurSession) {
    const HWND hwndInstance = InstanceWindow(phwndCurSession);
    if (hwndInstance == NULLHANDLE) {
        std::fprintf(stderr,
                     TR("tunedeck: the running Tunedeck did not get ready, its window was not brought to the "
                        "front. Try again.\n"));
        return 1;
    }
    WinGetLastError(hab);
    WinSendMsg(hwndInstance, WM_SHOWSELF, nullptr, nullptr);
    if (WinGetLastError(hab) != 0) {
        std::fprintf(
            stderr,
            TR("tunedeck: the running Tunedeck did not answer, its window was not brought to the front.\n"));
    }
    // The usage text gives 1 for a start without a file that finds Tunedeck running, so a window
    // that did come to the front ends with 1 too.
    return 1;
}

namespace {

// What a hand-off that did not arrive names: the file, or how many.
std::string WhatWasNotQueued(const std::vector<const char*>& files) {
    // Subject and verb together, to fit before "not queued" in the callers' messages: "a.ogg was"
    // for one file, "3 files were" for three.
    return files.size() == 1 ? std::string(files[0]) + TR(" was")
                             : std::to_string(files.size()) + TR(" files were");
}

}  // namespace

void* GivenBlock(HWND hwnd, size_t cb, ULONG flag) {
    PID pid = 0;
    TID tid = 0;
    WinQueryWindowProcess(hwnd, &pid, &tid);
    void* pBlock = nullptr;
    // The size is passed on as a ULONG, so a larger one is turned down here instead of being cut
    // short by the cast.
    if (cb == 0 || cb > ULONG_MAX ||
        DosAllocSharedMem(&pBlock, nullptr, static_cast<ULONG>(cb), OBJ_GIVEABLE | PAG_COMMIT | PAG_WRITE) !=
            NO_ERROR) {
        return nullptr;
    }
    // The flag sets only the other process's access. This process has the block writable, can fill
    // it after this call, and has to free it.
    DosGiveSharedMem(pBlock, pid, flag);
    return pBlock;
}

bool SendToInstance(HAB hab, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // Reading the last error also resets it, so an error left from an earlier call cannot be
    // mistaken for a failure of this send.
    WinGetLastError(hab);
    WinSendMsg(hwnd, msg, mp1, mp2);
    return WinGetLastError(hab) == 0;
}

namespace {

// Room for every line of the state: the song's path, escaped, is the
// longest.
constexpr size_t kStatusBlockSize = 4 * CCHMAXPATH;

}  // namespace

bool AskStatus(HAB hab, HWND hwndInstance, std::string& text) {
    char* pszStatus = static_cast<char*>(GivenBlock(hwndInstance, kStatusBlockSize, PAG_WRITE));
    if (!pszStatus) return false;
    const bool fAnswered = SendToInstance(hab, hwndInstance, WM_QUERYSTATUS, pszStatus, nullptr);
    // Ends the text within the block whatever was written there, so that the copy below cannot run
    // past it.
    pszStatus[kStatusBlockSize - 1] = '\0';
    // The text is copied out before the block is freed, and without an answer the caller's string
    // keeps its old value.
    if (fAnswered) text = pszStatus;
    DosFreeMem(pszStatus);
    return fAnswered;
}

namespace {

// The mode controls, each one queue command.
bool SendModeCommand(HAB hab, HWND hwndInstance, REMOTE_COMMAND command) {
    // A command without a case below is sent as QCMD_STOP_AFTER. RemoteControl passes on whatever
    // its own switch does not name, so a new mode needs a case here.
    ULONG cmd = QCMD_STOP_AFTER;
    switch (command) {
        case REMOTE_COMMAND::SHUFFLE_ON:
            cmd = QCMD_SHUFFLE_ON;
            break;
        case REMOTE_COMMAND::SHUFFLE_OFF:
            cmd = QCMD_SHUFFLE_OFF;
            break;
        case REMOTE_COMMAND::SHUFFLE_TOGGLE:
            cmd = QCMD_SHUFFLE_TOGGLE;
            break;
        case REMOTE_COMMAND::REPEAT_OFF:
            cmd = QCMD_REPEAT_OFF;
            break;
        case REMOTE_COMMAND::REPEAT_ALL:
            cmd = QCMD_REPEAT_ALL;
            break;
        case REMOTE_COMMAND::REPEAT_ONE:
            cmd = QCMD_REPEAT_ONE;
            break;
        default:
            break;
    }
    return SendToInstance(hab, hwndInstance, WM_QUEUECMD, nullptr, MPFROMSHORT(cmd));
}

// Sends a hand-off's list; the error it failed with, or 0. A list of a few
// KB, as most are, goes in the message itself, without a block.
ERRORID SendPathList(HAB hab, HWND hwndInstance, const std::string& list, ULONG ulQueueAs) {
    // The length travels as a ULONG; a longer list is reported as a lack of memory, for which
    // HandOff has a message.
    if (list.size() > ULONG_MAX) return PMERR_NO_MEMORY;
    WinGetLastError(hab);
    // The size goes along explicitly because the list holds a zero byte after each path, so its
    // end cannot be found as that of a string.
    PlatSendMsgWithCopy(hwndInstance, WM_QUEUEFILES, list.data(), static_cast<ULONG>(list.size()),
                        MPFROMLONG(ulQueueAs));
    return WinGetLastError(hab);
}

}  // namespace

int HandOff(HAB hab, const HWND* phwndCurSession, const std::vector<const char*>& files, ULONG ulQueueAs) {
    const HWND hwndInstance = InstanceWindow(phwndCurSession);
    if (hwndInstance == NULLHANDLE) {
        std::fprintf(stderr,
                     TR("tunedeck: the running Tunedeck did not get ready, %s not queued. Try again.\n"),
                     WhatWasNotQueued(files).c_str());
        return 1;
    }

    std::vector<std::string> unqueued;
    const std::vector<std::string> paths = PathsFromArguments(files, unqueued);
    for (const std::string& line : unqueued) std::fprintf(stderr, "tunedeck: %s\n", line.c_str());
    // Each file has had its own line on standard error by now, so nothing more is said.
    if (paths.empty()) return 1;

    const ERRORID error = SendPathList(hab, hwndInstance, EncodePathList(paths), ulQueueAs);
    if (error == PMERR_NO_MEMORY) {
        std::fprintf(stderr, TR("tunedeck: out of memory, %s not queued.\n"),
                     WhatWasNotQueued(files).c_str());
        return 1;
    }
    if (error != 0) {
        std::fprintf(stderr, TR("tunedeck: the running Tunedeck did not answer, %s not queued.\n"),
                     WhatWasNotQueued(files).c_str());
        return 1;
    }
    // Files that cannot be queued do not hold back the others: with one name of three too long,
    // two are handed over and the exit code is still 1.
    return unqueued.empty() ? 0 : 1;
}

int RemoteControl(HAB hab, const OPTIONS& options) {
    const REMOTE_COMMAND command = options.remote;
    HWND* phwndCurSession = nullptr;
    const APIRET rc = OpenInstanceBlock(&phwndCurSession);
    if (rc != NO_ERROR) {
        // ERROR_FILE_NOT_FOUND simply means that no instance runs; with another code, a known
        // problem with shared names is the better explanation.
        if (rc != ERROR_FILE_NOT_FOUND && PlatSharedNamesProblem()) {
            std::fprintf(stderr, "tunedeck: %s\n", PlatSharedNamesProblem());
        } else {
            std::fprintf(stderr, TR("tunedeck: Tunedeck is not running.\n"));
        }
        return 1;
    }
    const HWND hwndInstance = InstanceWindow(phwndCurSession);
    if (hwndInstance == NULLHANDLE) {
        std::fprintf(stderr, TR("tunedeck: the running Tunedeck did not get ready. Try again.\n"));
        return 1;
    }
    // ScriptControl gets the command first. A code from 0 up is final, and a negative one leaves
    // the command to the switch below.
    if (const int code = ScriptControl(hab, phwndCurSession, hwndInstance, options); code >= 0) {
        DosFreeMem(phwndCurSession);
        return code;
    }
    bool fAnswered = false;
    switch (command) {
        case REMOTE_COMMAND::PLAY:
            // The parameter for a block stays null, since the receiving filter takes this command
            // only without one.
            fAnswered = SendToInstance(hab, hwndInstance, WM_QUEUECMD, nullptr, MPFROMSHORT(QCMD_PLAY));
            break;
        case REMOTE_COMMAND::PAUSE:
            fAnswered = SendToInstance(hab, hwndInstance, WM_QUEUECMD, nullptr, MPFROMSHORT(QCMD_PAUSE));
            break;
        case REMOTE_COMMAND::STOP:
            fAnswered = SendToInstance(hab, hwndInstance, WM_QUEUECMD, nullptr, MPFROMSHORT(QCMD_STOP));
            break;
        case REMOTE_COMMAND::NEXT:
            fAnswered = SendToInstance(hab, hwndInstance, WM_QUEUECMD, nullptr, MPFROMSHORT(QCMD_NEXT));
            break;
        case REMOTE_COMMAND::PREVIOUS:
            fAnswered = SendToInstance(hab, hwndInstance, WM_QUEUECMD, nullptr, MPFROMSHORT(QCMD_PREV));
            break;
        case REMOTE_COMMAND::QUIT:
            fAnswered = SendToInstance(hab, hwndInstance, WM_REMOTECLOSE, nullptr, nullptr);
            break;
        default:
            fAnswered = SendModeCommand(hab, hwndInstance, command);
            break;
    }
    // The window handle was copied out earlier, so the block can go before either return.
    DosFreeMem(phwndCurSession);
    if (!fAnswered) {
        std::fprintf(stderr, TR("tunedeck: the running Tunedeck did not answer. Try again.\n"));
        return 1;
    }
    return 0;
}
