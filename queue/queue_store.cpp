#include "queue/queue_store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "queue/controller.h"
#include "queue/song_list.h"
#include "queue/song_list_file.h"
#include "settings/settings.h"

namespace {

constexpr char kQueueFile[] = "/queue.m3u8";

// The changes the file holds; one less than the first, so that the first
// look writes.
ULONG ulSavedChanges = ~0u;
bool fStoreOn = false;
// The queue belongs to the main thread; another thread that waits for
// input runs the idle hooks too, and leaves the queue alone.
std::thread::id idMainThread;
// What the file holds while the setting is off: nothing (it was removed).
bool fForgotten = false;
// A write that failed is said once, and tried again at the next look.
bool fFailureSaid = false;

std::string QueueFile() {
    CHAR szDir[CCHMAXPATH];
    if (PlatQueryStateDir(szDir, sizeof szDir) != NO_ERROR) return {};
    return std::string(szDir) + kQueueFile;
}

void SayFailure(const std::string& file) {
    if (fFailureSaid) return;
    fFailureSaid = true;
    std::fprintf(
        stderr,
        "tunedeck: the queue could not be kept in %s; it will be lost when Tunedeck ends. Check that "
        "the folder can be written (or set XDG_STATE_HOME to one that can).\n",
        file.empty() ? "the state folder ($XDG_STATE_HOME/tunedeck)" : file.c_str());
}

}  // namespace

void RestoreQueue(HWND hwnd) {
    fStoreOn = true;
    idMainThread = std::this_thread::get_id();
    PlatAddIdleHook(SaveQueue);
    if (!KeepQueueOn()) return;
    const std::string file = QueueFile();
    if (file.empty()) return;
    // Without a file the empty queue has nothing to write: the start need
    // not wait for the disk before its first drawing.
    struct stat st {};
    if (stat(file.c_str(), &st) != 0 && errno == ENOENT) {
        ulSavedChanges = ulQueueChanges;
        return;
    }
    SONG_LIST list;
    if (!ReadSongList(file.c_str(), list)) return;
    if (!list.paths.empty()) {
        std::vector<std::string> entries;
        entries.reserve(list.paths.size());
        for (const std::string& path : list.paths) entries.push_back(EntryOfPath(path));
        SetQueue(hwnd, entries, list.iCurrent);
    }
    ulSavedChanges = ulQueueChanges;
}

void SaveQueue() {
    if (!fStoreOn || std::this_thread::get_id() != idMainThread) return;
    if (!KeepQueueOn()) {
        if (fForgotten) return;
        const std::string file = QueueFile();
        if (!file.empty() && (unlink(file.c_str()) == 0 || errno == ENOENT)) fForgotten = true;
        ulSavedChanges = ulQueueChanges - 1;
        return;
    }
    fForgotten = false;
    if (ulSavedChanges == ulQueueChanges) return;
    std::vector<std::string> paths;
    paths.reserve(static_cast<size_t>(sQueSize > 0 ? sQueSize : 0));
    LONG iCurrent = -1;
    for (const LIST_DATA* p = rootSong; p; p = p->Next) {
        if (p == pCurSong) iCurrent = static_cast<LONG>(paths.size());
        paths.emplace_back(PathOfEntry(p->pszFile));
    }
    const std::string file = QueueFile();
    if (file.empty() || !WriteSongList(file.c_str(), paths, iCurrent)) {
        SayFailure(file);
        return;
    }
    fFailureSaid = false;
    ulSavedChanges = ulQueueChanges;
}
