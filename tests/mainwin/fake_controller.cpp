/*
 * Implements the controller's functions and globals without a queue behind them. Requests to add,
 * jump, remove or set entries are appended as Call records to one list, while questions about the
 * state are answered from variables that a test sets beforehand. Some calls, such as MoveSongs,
 * leave no record. Records and state last as long as the process, so a test starts with Reset.
 */
#include "tests/mainwin/fake_controller.h"

#include <cstdlib>
#include <cstring>

#include "queue/controller.h"

namespace fakequeue {

namespace {

// Owned here, allocated by strdup. LoadSongList hands out this very pointer, which is valid until
// the next SetCurrent.
char* g_pszCurrent = nullptr;
BOOL g_fPaused = FALSE;
const QUEUE_VIEW* g_pView = nullptr;

}  // namespace

int g_cShowModes = 0;

// The reference stays good for the whole process, but a reference to an element does not survive
// the next recorded call.
std::vector<Call>& Calls() {
    static std::vector<Call> calls;
    return calls;
}

void SetCurrent(const char* pszEntry) {
    if (g_pszCurrent) {
        // Overwritten before the free, so that a caller who kept the pointer across a change does
        // not quietly find the old path.
        std::memset(g_pszCurrent, 'X', std::strlen(g_pszCurrent));
        std::free(g_pszCurrent);
    }
    g_pszCurrent = pszEntry ? strdup(pszEntry) : nullptr;
}

void SetState(ULONG ulStatus, BOOL fPaused) {
    Status = ulStatus;
    g_fPaused = fPaused;
}

const QUEUE_VIEW* View() { return g_pView; }

// The view and g_cShowModes are left as they are, so a test compares that counter with its earlier
// value.
void Reset() {
    Calls().clear();
    SetCurrent(nullptr);
    SetState(QSTAT_EMPTY, FALSE);
}

}  // namespace fakequeue

// The controller's state, which the main window reads only to answer
// `tunedeck --status`: an empty queue.
ULONG Status = QSTAT_EMPTY;
LIST_DATA* pSongList = nullptr;
LIST_DATA* pCurSong = nullptr;
LONG sQueSize = 0;
LONG sQueCur = 0;

void SetQueueView(const QUEUE_VIEW* pView) { fakequeue::g_pView = pView; }

BOOL SongPaused() { return fakequeue::g_fPaused; }

BOOL SongHeld() { return FALSE; }

const LIST_DATA* ShownSong() { return pCurSong; }

BOOL StopAfterOn() { return FALSE; }

void ShowModes(HWND) { ++fakequeue::g_cShowModes; }

void* LoadSongList(HWND hwnd, const char* pszNewSong, ULONG cmd) {
    // fString keeps a missing string apart from an empty one, as both are recorded with an empty
    // song.
    fakequeue::Calls().push_back({hwnd, pszNewSong != nullptr, pszNewSong ? pszNewSong : "", cmd});
    return cmd == QCMD_CURRENT ? fakequeue::g_pszCurrent : nullptr;
}

void AddSongs(HWND hwnd, const std::vector<std::string>& entries) {
    for (const std::string& entry : entries) fakequeue::Calls().push_back({hwnd, true, entry, QCMD_ADD});
}

void AddSongsAs(HWND hwnd, const std::vector<std::string>& entries, ULONG ulNewAction) {
    for (const std::string& entry : entries) {
        fakequeue::Calls().push_back({hwnd, true, entry, QCMD_ADD + 100 + ulNewAction});
    }
}

void JumpTo(HWND hwnd, LONG iEntry) {
    fakequeue::Calls().push_back({hwnd, false, std::to_string(iEntry), fakequeue::JUMP_TO});
}

void RemoveEntries(HWND hwnd, std::vector<LONG> positions) {
    std::string what;
    for (LONG position : positions) what += std::to_string(position) + " ";
    fakequeue::Calls().push_back({hwnd, false, what, fakequeue::REMOVE_ENTRIES});
}

void SetQueue(HWND hwnd, const std::vector<std::string>& entries, LONG iCurrent) {
    const std::string what = std::to_string(entries.size()) + "@" + std::to_string(iCurrent);
    fakequeue::Calls().push_back({hwnd, false, what, fakequeue::SET_QUEUE});
}

// Nothing plays in the fake queue, and there is nothing to tell the desktop.
LONG PlayedMs() { return -1; }
void PublishNowPlaying(HWND) {}

ULONG ulQueueChanges = 0;

void AddSongsAt(HWND hwnd, const std::vector<std::string>& entries, LONG iBefore) {
    // iBefore is not advanced from song to song: adding a and b before 3 records "a@3" and "b@3".
    for (const std::string& entry : entries) {
        fakequeue::Calls().push_back({hwnd, true, entry + "@" + std::to_string(iBefore), fakequeue::ADD_AT});
    }
}
void MoveSongs(HWND, LONG, LONG, LONG) {}
void RemoveSongs(HWND, LONG, LONG) {}
void PlaySongAt(HWND, LONG) {}
void WatchQueue(HWND, ULONG) {}
const QUEUE_EDIT& LastQueueEdit() {
    // Static because the caller gets a reference, which must outlive the call.
    static const QUEUE_EDIT none = {};
    return none;
}
