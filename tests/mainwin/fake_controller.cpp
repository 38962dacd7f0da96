#include "tests/mainwin/fake_controller.h"

#include <cstdlib>
#include <cstring>

#include "queue/controller.h"

namespace fakequeue {

namespace {

char* g_pszCurrent = nullptr;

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

void Reset() {
    Calls().clear();
    SetCurrent(nullptr);
}

}  // namespace fakequeue

void* LoadSongList(HWND hwnd, const char* pszNewSong, ULONG cmd) {
    fakequeue::Calls().push_back({hwnd, pszNewSong != nullptr, pszNewSong ? pszNewSong : "", cmd});
    return cmd == QCMD_CURRENT ? fakequeue::g_pszCurrent : nullptr;
}

void AddSongs(HWND hwnd, const std::vector<std::string>& entries) {
    for (const std::string& entry : entries) fakequeue::Calls().push_back({hwnd, true, entry, QCMD_ADD});
}

void SetQueue(HWND hwnd, const std::vector<std::string>& entries, LONG iCurrent) {
    const std::string what = std::to_string(entries.size()) + "@" + std::to_string(iCurrent);
    fakequeue::Calls().push_back({hwnd, false, what, fakequeue::SET_QUEUE});
}
