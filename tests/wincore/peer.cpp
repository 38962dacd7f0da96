// Another process for the cross-process tests.
//
//   wincore_peer handoff NAME TEXT
//       What a second start does: opens the named block NAME, reads the
//       window handle at its start, gives a block holding '"' TEXT to that
//       window's process and sends WM_USER + 1 with it. Prints
//       "result R error E". Exit code 0 when the send succeeded, 2 when it
//       failed, 3 when a Qt library ended up in this process, 4 when NAME
//       cannot be opened.
//   wincore_peer copy NAME TEXT
//       The same with '"' TEXT and its terminator sent as a copy
//       (PlatSendMsgWithCopy) rather than in a block of its own.
//   wincore_peer window exit|wait
//       Makes a top-level object window and prints its handle; then exits
//       at once or waits until it is killed.
//   wincore_peer present
//       Makes a window that must be presented, which needs the toolkit and
//       a display. Exit code 0 when that worked.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/kernel.h"
#include "platform/window.h"

namespace {

bool QtLoaded() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find("libQt") != std::string::npos || line.find("tdplatform_qt") != std::string::npos) return true;
    }
    return false;
}

int HandOff(const char* name, const char* text) {
    const HAB hab = WinInitialize(0);
    const HMQ hmq = WinCreateMsgQueue(hab, 0);
    WinRegisterClass(hab, "PeerClass", WinDefWindowProc, CS_SYNCPAINT, 0);
    PVOID instance = nullptr;
    if (DosGetNamedSharedMem(&instance, name, PAG_READ) != NO_ERROR) return 4;
    const HWND target = *static_cast<HWND*>(instance);
    PID pid = 0;
    TID tid = 0;
    WinQueryWindowProcess(target, &pid, &tid);
    const size_t length = std::strlen(text) + 3;
    PVOID block = nullptr;
    DosAllocSharedMem(&block, nullptr, static_cast<ULONG>(length), OBJ_GIVEABLE | PAG_COMMIT | PAG_WRITE);
    DosGiveSharedMem(block, pid, PAG_WRITE);
    char* s = static_cast<char*>(block);
    s[0] = '"';
    std::strcpy(s + 1, text);
    const MRESULT result = WinSendMsg(target, WM_USER + 1, block, MPFROMSHORT(0));
    const ERRORID error = WinGetLastError(hab);
    std::printf("result %lu error %lu\n", static_cast<unsigned long>(LONGFROMMR(result)),
                static_cast<unsigned long>(error));
    std::fflush(stdout);
    DosFreeMem(block);
    DosFreeMem(instance);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    if (QtLoaded()) return 3;
    return error == 0 ? 0 : 2;
}

int HandOffCopy(const char* name, const char* text) {
    WinInitialize(0);
    PVOID instance = nullptr;
    if (DosGetNamedSharedMem(&instance, name, PAG_READ) != NO_ERROR) return 4;
    const std::string block = std::string("\"") + text;
    const MRESULT result = PlatSendMsgWithCopy(*static_cast<HWND*>(instance), WM_USER + 1, block.c_str(),
                                               static_cast<ULONG>(block.size() + 1), MPFROMSHORT(0));
    const ERRORID error = WinGetLastError(0);
    std::printf("result %lu error %lu\n", static_cast<unsigned long>(LONGFROMMR(result)),
                static_cast<unsigned long>(error));
    std::fflush(stdout);
    DosFreeMem(instance);
    return error == 0 ? 0 : 2;
}

int Window(bool wait) {
    const HAB hab = WinInitialize(0);
    WinCreateMsgQueue(hab, 0);
    WinRegisterClass(hab, "PeerClass", WinDefWindowProc, 0, 0);
    const HWND hwnd =
        WinCreateWindow(HWND_OBJECT, "PeerClass", "", 0, 0, 0, 0, 0, 0, HWND_BOTTOM, 1, nullptr, nullptr);
    std::printf("%lu\n", static_cast<unsigned long>(hwnd));
    std::fflush(stdout);
    if (!wait) return hwnd ? 0 : 1;
    QMSG qmsg;
    while (WinGetMsg(hab, &qmsg, 0, 0, 0)) WinDispatchMsg(hab, &qmsg);
    return 0;
}

int Present() {
    const HAB hab = WinInitialize(0);
    WinCreateMsgQueue(hab, 0);
    WinRegisterClass(hab, "PeerClass", WinDefWindowProc, 0, 0);
    const HWND hwnd =
        WinCreateWindow(HWND_DESKTOP, "PeerClass", "", 0, 0, 0, 10, 10, 0, HWND_TOP, 1, nullptr, nullptr);
    return hwnd ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "handoff") == 0) return HandOff(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "copy") == 0) return HandOffCopy(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "window") == 0) return Window(std::strcmp(argv[2], "wait") == 0);
    if (argc == 2 && std::strcmp(argv[1], "present") == 0) return Present();
    std::fprintf(stderr, "usage: wincore_peer handoff|copy NAME TEXT | window exit|wait | present\n");
    return 64;
}
