#include "app/hand_off.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "app/messages.h"
#include "queue/controller.h"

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
    return *phwnd != NULLHANDLE && WinQueryWindowProcess(*phwnd, &pid, &tid) && kill(pid, 0) != 0 &&
           errno == ESRCH;
}

// The main window of the instance, which a just-started instance publishes
// in a moment; NULLHANDLE when it does not within kHandleWait.
HWND InstanceWindow(const HWND* phwndCurSession) {
    HWND hwndInstance = *phwndCurSession;
    const auto deadline = std::chrono::steady_clock::now() + kHandleWait;
    while (hwndInstance == NULLHANDLE && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        hwndInstance = *phwndCurSession;
    }
    return hwndInstance;
}

}  // namespace

APIRET OpenInstanceBlock(HWND** pphwnd) {
    const auto deadline = std::chrono::steady_clock::now() + kDeadInstanceWait;
    for (;;) {
        APIRET rc = DosGetNamedSharedMem(reinterpret_cast<PPVOID>(pphwnd), kInstanceBlock, PAG_READ);
        if (rc != NO_ERROR || !NamesDeadInstance(*pphwnd) || std::chrono::steady_clock::now() >= deadline) {
            return rc;
        }
        DosFreeMem(*pphwnd);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

ENTRY_FAULT EntryFromArgument(const char* pszArg, std::string& entry) {
    std::string path = pszArg;
    if (path.empty() || path[0] != '/') {
        char szCwd[CCHMAXPATH];
        if (!getcwd(szCwd, sizeof szCwd)) return errno == ERANGE ? ENTRY_FAULT::TOO_LONG : ENTRY_FAULT::NO_CURRENT_DIR;
        path = std::string(szCwd) + (std::strcmp(szCwd, "/") == 0 ? "" : "/") + path;
    }
    if (path.size() >= CCHMAXPATH) return ENTRY_FAULT::TOO_LONG;
    entry = "\"" + path;
    return ENTRY_FAULT::NONE;
}

BOOL AcceptedFromOtherProcesses(ULONG msg, BOOL fGivenBlock, MPARAM mp2) {
    return (msg == WM_QUEUECMD && LONGFROMMP(mp2) == QCMD_ADD && fGivenBlock) ||
           (msg == WM_SHOWSELF && !fGivenBlock);
}

int ShowInstance(HAB hab, const HWND* phwndCurSession) {
    const HWND hwndInstance = InstanceWindow(phwndCurSession);
    if (hwndInstance == NULLHANDLE) {
        std::fprintf(stderr,
                     "tunedeck: the running Tunedeck did not get ready, its window was not brought to the "
                     "front. Try again.\n");
        return 1;
    }
    WinGetLastError(hab);
    WinSendMsg(hwndInstance, WM_SHOWSELF, nullptr, nullptr);
    if (WinGetLastError(hab) != 0) {
        std::fprintf(
            stderr,
            "tunedeck: the running Tunedeck did not answer, its window was not brought to the front.\n");
    }
    return 1;
}

int HandOff(HAB hab, const HWND* phwndCurSession, const char* pszArg) {
    const HWND hwndInstance = InstanceWindow(phwndCurSession);
    if (hwndInstance == NULLHANDLE) {
        std::fprintf(stderr,
                     "tunedeck: the running Tunedeck did not get ready, %s was not queued. Try again.\n",
                     pszArg);
        return 1;
    }

    std::string entry;
    switch (EntryFromArgument(pszArg, entry)) {
        case ENTRY_FAULT::NONE:
            break;
        case ENTRY_FAULT::TOO_LONG:
            std::fprintf(stderr, "tunedeck: the file name is too long to be queued, %s was not queued.\n",
                         pszArg);
            return 1;
        case ENTRY_FAULT::NO_CURRENT_DIR:
            std::fprintf(stderr,
                         "tunedeck: the current folder no longer exists, %s was not queued. Give the file's "
                         "full path, or change to an existing folder.\n",
                         pszArg);
            return 1;
    }

    PID pid = 0;
    TID tid = 0;
    WinQueryWindowProcess(hwndInstance, &pid, &tid);
    void* pszMsgData = nullptr;
    if (DosAllocSharedMem(&pszMsgData, nullptr, static_cast<ULONG>(entry.size() + 2),
                          OBJ_GIVEABLE | PAG_COMMIT | PAG_WRITE) != NO_ERROR) {
        std::fprintf(stderr, "tunedeck: out of memory, %s was not queued.\n", pszArg);
        return 1;
    }
    DosGiveSharedMem(pszMsgData, pid, PAG_WRITE);
    std::memcpy(pszMsgData, entry.c_str(), entry.size() + 1);

    WinGetLastError(hab);
    WinSendMsg(hwndInstance, WM_QUEUECMD, pszMsgData, MPFROMSHORT(QCMD_ADD));
    const ERRORID err = WinGetLastError(hab);
    DosFreeMem(pszMsgData);
    if (err != 0) {
        std::fprintf(stderr, "tunedeck: the running Tunedeck did not answer, %s was not queued.\n", pszArg);
        return 1;
    }
    return 0;
}
