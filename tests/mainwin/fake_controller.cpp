#include "tests/mainwin/fake_controller.h"

#include <cstdlib>
#include <cstring>

#include "queue/controller.h"

namespace fakequeue {

namespace {

char* g_pszCurrent = nullptr;
BOOL g_fPaused = FALSE;

}  // namespace

std::vector<Call>& Calls() {
    static std::vector<Call> calls;
    return calls;
}

void SetCurrent(const char* pszEntry) {
    if (g_pszCurrent) {
        std::memset(g_pszCurrent, 'X', std::strlen(g_pszCurrent));
        std::free(g_pszCurrent);
    }
    g_pszCurrent = pszEntry ? strdup(pszEntry) : nullptr;
}

void SetState(ULONG ulStatus, BOOL fPaused) {
    Status = ulStatus;
    g_fPaused = fPaused;
}

void Reset() {
    Calls().clear();
    SetCurrent(nullptr);
    SetState(QSTAT_EMPTY, FALSE);
}

}  // namespace fakequeue

ULONG Status = QSTAT_EMPTY;

BOOL SongPaused() { return fakequeue::g_fPaused; }

void* LoadSongList(HWND hwnd, const char* pszNewSong, ULONG cmd) {
    fakequeue::Calls().push_back({hwnd, pszNewSong != nullptr, pszNewSong ? pszNewSong : "", cmd});
    return cmd == QCMD_CURRENT ? fakequeue::g_pszCurrent : nullptr;
}
