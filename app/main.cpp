// Start-up: makes sure that only one Tunedeck runs. A later start hands its
// file to the running instance and ends; the first start loads the
// settings, publishes its main window under the instance block's name,
// queues its own file and runs the message loop until the window closes.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "app/Tunedeck.h"
#include "app/globals.h"
#include "platform/platform.h"
#include "queue/controller.h"
#include "resources/resources.h"
#include "settings/settings.h"
#include "ui/display/info_zone.h"
#include "ui/main/main_window.h"

namespace {

// The block whose existence marks a running instance; its first bytes hold
// the main window's handle.
constexpr const char* kInstanceBlock = "\\SHAREMEM\\TD_HWND";
constexpr ULONG kInstanceBlockSize = 1024;

// How long a later start waits for a just-started instance to publish its
// main window.
constexpr auto kHandleWait = std::chrono::seconds(3);

// How long a start keeps finding the block of an instance that has just
// died before it gives up on it.
constexpr auto kDeadInstanceWait = std::chrono::seconds(2);

constexpr const char* kErrorTitle = "Tunedeck: Error!";

// Whether the instance block names a main window whose process is gone.
bool NamesDeadInstance(const HWND* phwnd) {
    PID pid = 0;
    TID tid = 0;
    return *phwnd != NULLHANDLE && WinQueryWindowProcess(*phwnd, &pid, &tid) && kill(pid, 0) != 0 &&
           errno == ESRCH;
}

// The instance test: opens the instance block. For a moment after an
// instance was killed the system may still hold its block; such a block is
// tried again for a short while rather than taken for a running instance.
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

void ErrorBox(const char* pszText) {
    WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, pszText, kErrorTitle, 0, MB_OK | MB_MOVEABLE);
}

// The queue entry string for a file named on the command line: a double
// quote, then the path. A relative name is made absolute against this
// process's current directory, since the running instance looks for songs
// from another directory. Empty when the name does not fit a path buffer.
std::string EntryFromArgument(const char* pszArg) {
    std::string path = pszArg;
    if (path.empty() || path[0] != '/') {
        char szCwd[CCHMAXPATH];
        if (!getcwd(szCwd, sizeof szCwd)) return {};
        path = std::string(szCwd) + (std::strcmp(szCwd, "/") == 0 ? "" : "/") + path;
    }
    if (path.size() >= CCHMAXPATH) return {};
    return "\"" + path;
}

void ReportTooLong(const char* pszArg, bool fHaveDisplay) {
    std::string text = "The file name is too long to be queued:\n" + std::string(pszArg);
    if (fHaveDisplay) {
        ErrorBox(text.c_str());
    } else {
        std::fprintf(stderr, "tunedeck: the file name is too long to be queued, %s was not queued.\n", pszArg);
    }
}

// A later start: hands the file to the running instance, whose main window
// handle the instance block holds (or will hold in a moment).
int HandOff(const HWND* phwndCurSession, const char* pszArg) {
    HWND hwndInstance = *phwndCurSession;
    const auto deadline = std::chrono::steady_clock::now() + kHandleWait;
    while (hwndInstance == NULLHANDLE && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        hwndInstance = *phwndCurSession;
    }
    if (hwndInstance == NULLHANDLE) {
        std::fprintf(stderr, "tunedeck: the running Tunedeck did not get ready, %s was not queued. Try again.\n",
                     pszArg);
        return 1;
    }

    std::string entry = EntryFromArgument(pszArg);
    if (entry.empty()) {
        ReportTooLong(pszArg, false);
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

}  // namespace

int main(int argc, char* argv[]) {
    hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    if (!WinRegisterClass(hab, INFOZONE_CLASS, fnInfoZone, CS_SYNCPAINT, 0)) return 1;

    HWND* hwndCurSession = nullptr;
    APIRET rc = OpenInstanceBlock(&hwndCurSession);

    if (rc == NO_ERROR && argc == 2) return HandOff(hwndCurSession, argv[1]);
    if (rc == NO_ERROR && argc == 1) return 1;
    if (rc != ERROR_FILE_NOT_FOUND || argc > 2) {
        RegisterResources();
        char szText[64];
        std::snprintf(szText, sizeof szText, "Internal API error!\nReturn Code = %u", static_cast<unsigned>(rc));
        ErrorBox(szText);
        return 0;
    }

    // The first instance.
    RegisterResources();
    LoadINI();

    rc = DosAllocSharedMem(reinterpret_cast<PPVOID>(&SharedHwnd), kInstanceBlock, kInstanceBlockSize,
                           PAG_COMMIT | PAG_WRITE);
    if (rc == ERROR_ALREADY_EXISTS) {
        // Another start made the block in the meantime: it is the instance,
        // and this start hands its file over instead.
        if (argc == 1) return 1;
        if (OpenInstanceBlock(&hwndCurSession) == NO_ERROR) return HandOff(hwndCurSession, argv[1]);
    }
    if (rc != NO_ERROR) {
        ErrorBox("Shared memory error!");
        WinDestroyMsgQueue(hmq);
        WinTerminate(hab);
        return 0;
    }

    HWND hwndMain = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, fnTunedeck, NULLHANDLE, DLG_MAIN, nullptr);
    if (hwndMain == NULLHANDLE) {
        ErrorBox("The main window could not be created!\nTunedeck ends.");
        DosFreeMem(SharedHwnd);
        SharedHwnd = nullptr;
        WinDestroyMsgQueue(hmq);
        WinTerminate(hab);
        return 1;
    }
    *SharedHwnd = hwndMain;

    if (argc == 2) {
        std::string entry = EntryFromArgument(argv[1]);
        if (entry.empty()) {
            ReportTooLong(argv[1], true);
        } else {
            LoadSongList(hwndMain, entry.c_str(), QCMD_ADD);
        }
    }

    QMSG qmsg;
    while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0)) WinDispatchMsg(hab, &qmsg);

    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return 0;
}
