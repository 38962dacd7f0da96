// Sends one queue command to the running instance's main window, as a
// hand-off sends its file: td_send_command play|stop|next|prev.
#include <cstring>
#include <string>

#include "bench/common/bench_util.h"
#include "platform/platform.h"
#include "queue/controller.h"

// Maps the one argument to a queue command, finds the main window's handle through named shared
// memory, and sends the command there. The word is matched before the window system is set up, so
// an unknown one never reaches the instance.
int main(int argc, char** argv) {
    if (argc != 2) tdbench::Fail("usage: td_send_command play|stop|next|prev");
    const std::string name = argv[1];
    ULONG cmd = 0;
    if (name == "play") {
        cmd = QCMD_PLAY;
    } else if (name == "stop") {
        cmd = QCMD_STOP;
    } else if (name == "next") {
        cmd = QCMD_NEXT;
    } else if (name == "prev") {
        cmd = QCMD_PREV;
    } else {
        tdbench::Fail("unknown command " + name);
    }
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    HWND* phwnd = nullptr;
    if (DosGetNamedSharedMem(reinterpret_cast<PPVOID>(&phwnd), "\\SHAREMEM\\TD_HWND", PAG_READ) != NO_ERROR) {
        tdbench::Fail("no Tunedeck instance runs");
    }
    WinSendMsg(*phwnd, WM_QUEUECMD, nullptr, MPFROMSHORT(cmd));
    // Read before the teardown, because the calls below could replace the error and WinTerminate
    // ends the use of hab.
    const ERRORID error = WinGetLastError(hab);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    if (error != 0) tdbench::Fail("the instance did not take the command");
    return 0;
}
