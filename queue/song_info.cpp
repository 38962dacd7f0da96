#include "queue/song_info.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <iterator>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "queue/song_list.h"

namespace {

constexpr char SONGINFO_CLASS[] = "TDSongInfo";
// Posted by the reader to the unit's object window: results are waiting.
constexpr ULONG WM_SONGINFO_READ = WM_USER + 1;
// Enough for TagLib and libopenmpt on any file.
constexpr ULONG kReaderStack = 1024 * 1024;
// Songs asked of the song reader together: the one asked for first among
// waiting songs waits for at most this many before it.
constexpr size_t kReadTogether = 32;
// With nothing more asked for this long, the song reader is ended: an idle
// program keeps nothing of it. Short enough that this happens soon after
// the last song came, long enough that a run of hand-offs finds it there.
constexpr auto kReaderLinger = std::chrono::milliseconds(500);

struct KNOWN {
    BOOL fRead = FALSE;
    SONG_INFO info = {};
};

struct READ_RESULT {
    std::string path;
    BOOL fRead;
    SONG_INFO info;
};

struct WATCHER {
    HWND hwnd;
    ULONG msg;
};

// Main thread: every song asked for, read or not.
std::unordered_map<std::string, KNOWN> known;
std::vector<WATCHER> watchers;
HWND hwndReadNotice = NULLHANDLE;  // the object window the reader posts to
std::thread::id idMainThread;
BOOL fReaderStarted = FALSE;

// Shared with the reader, under its mutex. It is never destroyed: the
// reader may still wait on it while the process ends.
struct READER_SHARED {
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<std::string> toRead;
    std::vector<READ_RESULT> readDone;
    bool fEnding = false;
    bool fReaderEnded = false;
};
READER_SHARED& Shared() {
    static auto* pShared = new READER_SHARED;
    return *pShared;
}

SONG_INFO InfoOf(const SONGTAGS& tags) {
    return SONG_INFO{tags.szTitle, tags.szArtist, tags.szAlbum, tags.ulMilliseconds, tags.cTunes};
}

void ReadSongs(void*) {
    READER_SHARED& shared = Shared();
    bool fAsked = false;  // since the song reader was last ended
    std::vector<std::string> paths;
    std::vector<PCSZ> pointers;
    std::vector<SONGTAGS> tags;
    std::vector<APIRET> codes;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(shared.mutex);
            const auto fWork = [&] { return shared.fEnding || !shared.toRead.empty(); };
            if (fAsked && !shared.cv.wait_for(lock, kReaderLinger, fWork)) {
                lock.unlock();
                PlatReleaseSongTags();
                fAsked = false;
                continue;
            }
            shared.cv.wait(lock, fWork);
            if (shared.fEnding) break;
            paths.clear();
            while (paths.size() < kReadTogether && !shared.toRead.empty()) {
                paths.push_back(std::move(shared.toRead.front()));
                shared.toRead.pop_front();
            }
        }
        pointers.clear();
        for (const std::string& path : paths) pointers.push_back(path.c_str());
        tags.resize(paths.size());
        codes.resize(paths.size());
        PlatQuerySongTagsMany(pointers.data(), static_cast<ULONG>(paths.size()), tags.data(), codes.data());
        fAsked = true;
        bool fFirst = false;
        {
            std::lock_guard<std::mutex> lock(shared.mutex);
            fFirst = shared.readDone.empty();
            for (size_t i = 0; i < paths.size(); ++i) {
                const BOOL fRead = codes[i] == NO_ERROR;
                shared.readDone.push_back(
                    {std::move(paths[i]), fRead, fRead ? InfoOf(tags[i]) : SONG_INFO{}});
            }
        }
        // One notice at a time: the main thread takes all that is waiting.
        if (fFirst) WinPostMsg(hwndReadNotice, WM_SONGINFO_READ, nullptr, nullptr);
    }
    PlatReleaseSongTags();
    std::lock_guard<std::mutex> lock(shared.mutex);
    shared.fReaderEnded = true;
    shared.cv.notify_all();
}

void TellWatchers() {
    std::vector<WATCHER> now;
    for (const WATCHER& w : watchers) {
        if (WinIsWindow(WinQueryAnchorBlock(HWND_DESKTOP), w.hwnd)) now.push_back(w);
    }
    watchers = now;
    for (const WATCHER& w : now) WinSendMsg(w.hwnd, w.msg, nullptr, nullptr);
}

void TakeReadSongs() {
    READER_SHARED& shared = Shared();
    std::vector<READ_RESULT> results;
    {
        std::lock_guard<std::mutex> lock(shared.mutex);
        results.swap(shared.readDone);
    }
    bool fNews = false;
    for (READ_RESULT& result : results) {
        KNOWN& entry = known[result.path];
        if (!result.fRead) continue;
        entry.fRead = TRUE;
        entry.info = std::move(result.info);
        fNews = true;
    }
    if (fNews) TellWatchers();
}

MRESULT fnSongInfo(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_SONGINFO_READ) {
        TakeReadSongs();
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// The reader starts when the main thread first waits for input, after
// what start-up queued has been drawn.
void StartReader() {
    READER_SHARED& shared = Shared();
    if (fReaderStarted || std::this_thread::get_id() != idMainThread) return;
    {
        std::lock_guard<std::mutex> lock(shared.mutex);
        if (shared.toRead.empty()) return;
    }
    PlatKeepSongTagsEnvironment();
    TID tid = 0;
    if (DosCreateThread(&tid, ReadSongs, nullptr, CREATE_READY, kReaderStack) == NO_ERROR)
        fReaderStarted = TRUE;
}

bool MakeNoticeWindow() {
    if (hwndReadNotice) return true;
    if (!WinRegisterClass(WinQueryAnchorBlock(HWND_DESKTOP), SONGINFO_CLASS, fnSongInfo, 0, 0)) return false;
    hwndReadNotice = WinCreateWindow(HWND_OBJECT, SONGINFO_CLASS, nullptr, 0, 0, 0, 0, 0, NULLHANDLE,
                                     HWND_TOP, 0, nullptr, nullptr);
    idMainThread = std::this_thread::get_id();
    PlatAddIdleHook(StartReader);
    return hwndReadNotice != NULLHANDLE;
}

}  // namespace

const SONG_INFO* QuerySongInfo(const char* pszPath) {
    if (!pszPath) return nullptr;
    const auto it = known.find(pszPath);
    return it != known.end() && it->second.fRead ? &it->second.info : nullptr;
}

void AskSongInfo(const char* pszPath) {
    READER_SHARED& shared = Shared();
    if (!pszPath || !*pszPath) return;
    if (!known.try_emplace(pszPath).second) return;
    if (!MakeNoticeWindow()) return;
    {
        std::lock_guard<std::mutex> lock(shared.mutex);
        shared.toRead.emplace_back(pszPath);
    }
    shared.cv.notify_one();
}

void AskSongInfoFirst(const char* pszPath) {
    if (!pszPath || !*pszPath) return;
    const auto it = known.find(pszPath);
    if (it == known.end()) {
        AskSongInfo(pszPath);
    } else if (it->second.fRead) {
        return;
    }
    READER_SHARED& shared = Shared();
    {
        std::lock_guard<std::mutex> lock(shared.mutex);
        // Moved to the front; found near the back when it was just asked.
        const auto waiting = std::find(shared.toRead.rbegin(), shared.toRead.rend(), pszPath);
        if (waiting == shared.toRead.rend()) return;  // being read now, or read
        shared.toRead.erase(std::next(waiting).base());
        shared.toRead.emplace_front(pszPath);
    }
    shared.cv.notify_one();
}

void WatchSongInfo(HWND hwnd, ULONG msg) {
    for (WATCHER& w : watchers) {
        if (w.hwnd == hwnd) {
            w.msg = msg;
            return;
        }
    }
    watchers.push_back({hwnd, msg});
}

std::string SongTitleText(const char* pszPath) {
    if (!pszPath) return "";
    const SONG_INFO* pInfo = QuerySongInfo(pszPath);
    if (!pInfo || pInfo->title.empty()) return FNOnly(pszPath);
    if (pInfo->artist.empty()) return pInfo->title;
    return pInfo->artist + " \xE2\x80\x93 " + pInfo->title;
}

void EndSongInfo() {
    READER_SHARED& shared = Shared();
    std::unique_lock<std::mutex> lock(shared.mutex);
    shared.fEnding = true;
    shared.cv.notify_all();
    if (fReaderStarted) shared.cv.wait(lock, [&] { return shared.fReaderEnded; });
}
