// The program itself, which the `tunedeck` command runs when no instance is
// running. Start-up makes sure that only one Tunedeck runs: a later start
// hands its files to the running instance and ends; the first start loads
// the settings, publishes its main window under the instance block's name,
// queues its own files and runs the message loop until the window closes.
#include <cstdio>
#include <string>
#include <vector>

#include "app/globals.h"
#include "app/hand_off.h"
#include "app/options.h"
#include "platform/platform.h"
#include "player/player_record.h"
#include "player/session_stop.h"
#include "queue/controller.h"
#include "queue/queue_store.h"
#include "queue/song_info.h"
#include "resources/Tunedeck.h"
#include "resources/resources.h"
#include "settings/known_players.h"
#include "settings/settings.h"
#include "ui/display/info_zone.h"
#include "ui/main/main_window.h"
#include "ui/main/remote_requests.h"

namespace {

constexpr const char* kErrorTitle = TR_NOOP("Tunedeck: Error!");

// Exit codes besides 0 (queued, or a normal end) and 1 (an instance runs
// and there is nothing to hand over, so it was asked to come to the front;
// the main window could not be made): a start that showed an error and
// queued nothing.
constexpr int kExitStartFailed = 2;

void ErrorBox(const char* pszText) {
    WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, pszText, kErrorTitle, 0, MB_OK | MB_MOVEABLE);
}

// The files of the first start, queued as a hand-off queues them; those
// that cannot be are named in one box.
void QueueArguments(HWND hwndMain, const std::vector<const char*>& files) {
    std::vector<std::string> unqueued;
    SOURCE_SKIPS skips;
    QueuePaths(hwndMain, PathsFromArguments(files, unqueued), skips);
    if (unqueued.empty()) return;
    std::string text;
    for (const std::string& line : unqueued) text += (text.empty() ? "" : "\n") + line;
    ErrorBox(text.c_str());
}

}  // namespace

int main(int argc, char* argv[]) {
    PlatStartTranslation(TD_LOCALE_FROM_PROGRAM);
    const OPTIONS options = ReadOptions(argc, argv);
    if (const int code = AnswerOptions(options); code >= 0) return code;
    const size_t cFiles = options.files.size();

    hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    if (!WinRegisterClass(hab, INFOZONE_CLASS, fnInfoZone, CS_SYNCPAINT, 0)) return 1;
    PlatAcceptFromProcesses(AcceptedFromOtherProcesses);

    if (options.action == OPTIONS_ACTION::REMOTE) return RemoteControl(hab, options);

    HWND* hwndCurSession = nullptr;
    APIRET rc = OpenInstanceBlock(&hwndCurSession);

    if (rc == NO_ERROR && cFiles > 0) return HandOff(hab, hwndCurSession, options.files);
    if (rc == NO_ERROR && cFiles == 0) return ShowInstance(hab, hwndCurSession);
    if (rc != NO_ERROR && rc != ERROR_FILE_NOT_FOUND && PlatSharedNamesProblem()) {
        std::fprintf(stderr, "tunedeck: %s\n", PlatSharedNamesProblem());
        RegisterResources();
        ErrorBox(PlatSharedNamesProblem());
        return kExitStartFailed;
    }
    if (rc != ERROR_FILE_NOT_FOUND) {
        RegisterResources();
        char szText[64];
        std::snprintf(szText, sizeof szText, TR("Internal API error!\nReturn Code = %u"),
                      static_cast<unsigned>(rc));
        ErrorBox(szText);
        return kExitStartFailed;
    }

    // The first instance.
    RegisterResources();
    LoadINI();
    AddKnownPlayers();

    rc = DosAllocSharedMem(reinterpret_cast<PPVOID>(&SharedHwnd), kInstanceBlock, kInstanceBlockSize,
                           PAG_COMMIT | PAG_WRITE);
    if (rc == ERROR_ALREADY_EXISTS) {
        // Another start made the block in the meantime: it is the instance,
        // and this start hands its file over instead.
        if (OpenInstanceBlock(&hwndCurSession) == NO_ERROR) {
            return cFiles == 0 ? ShowInstance(hab, hwndCurSession) : HandOff(hab, hwndCurSession, options.files);
        }
        if (cFiles == 0) return 1;
    }
    if (rc != NO_ERROR) {
        ErrorBox(TR("Shared memory error!"));
        WinDestroyMsgQueue(hmq);
        WinTerminate(hab);
        return kExitStartFailed;
    }

    HWND hwndMain = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, fnTunedeck, NULLHANDLE, DLG_MAIN, nullptr);
    if (hwndMain == NULLHANDLE) {
        ErrorBox(TR("The main window could not be created!\nTunedeck ends."));
        DosFreeMem(SharedHwnd);
        SharedHwnd = nullptr;
        WinDestroyMsgQueue(hmq);
        WinTerminate(hab);
        return 1;
    }
    // The kept queue is read, and its record open, before other processes
    // can hand anything over.
    RestoreQueue(hwndMain);
    PlatKeepFromProcesses(KeepGivenPaths);
    *SharedHwnd = hwndMain;

    TakeUpKeptPlayer(hwndMain);
    if (cFiles > 0) QueueArguments(hwndMain, options.files);

    ReportProfileProblem(hwndMain);
    ReportUnsavedSettings(hwndMain);

    QMSG qmsg;
    while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0)) WinDispatchMsg(hab, &qmsg);
    CloseQueue();
    KeepPlayerMembers(pidSession);
    EndSongInfo();

    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return 0;
}
