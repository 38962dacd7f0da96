/*
 * Joins the play queue to its kept record for one run of the program. RestoreQueue fills the queue
 * from the record and then starts recording; SaveQueue, hung on the idle hook, starts or stops
 * recording as the setting changes; CloseQueue hands over the final queue. Problems gather in one
 * text, which SaveQueue shows in a box. RestoreQueue must come first, since the other two do
 * nothing until it has set fStoreOn.
 */
#include "queue/queue_store.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "queue/controller.h"
#include "queue/kept_queue.h"
#include "queue/song_sources.h"
#include "queue/song_list.h"
#include "settings/settings.h"

namespace {

constexpr char kCaption[] = TR_NOOP("Tunedeck: Warning!");

HWND hwndOwner = NULLHANDLE;
bool fStoreOn = false;
// Another running Tunedeck keeps its queue in the state folder, or there is
// none: this one's queue is not kept.
bool fKeptElsewhere = false;
// A box is open: what goes wrong meanwhile waits for it.
bool fSaying = false;
std::string unsaid;

std::vector<std::string> QueueAsPaths(LONG& iCurrent) {
    std::vector<std::string> paths;
    paths.reserve(static_cast<size_t>(sQueSize > 0 ? sQueSize : 0));
    for (const LIST_DATA* p = rootSong; p; p = p->Next)
        paths.emplace_back(PathOfEntry(p->pszFile));
    // sQueCur counts from 1 and the record from 0: 3 becomes 2, and 0 becomes -1, no current song.
    iCurrent = sQueCur - 1;
    return paths;
}

void Say(const std::string& text) {
    if (text.empty()) return;
    std::fprintf(stderr, "tunedeck: %s\n", text.c_str());
    if (!unsaid.empty()) unsaid += "\n\n";
    unsaid += text;
}

void SayUnsaid() {
    if (fSaying || unsaid.empty()) return;
    fSaying = true;
    // Emptied before the box opens, so that a problem said while it stands starts a fresh text for
    // a later call and this one is not shown twice.
    const std::string text = std::exchange(unsaid, std::string());
    WinMessageBox(HWND_DESKTOP, hwndOwner, text.c_str(), kCaption, 0, MB_OK | MB_MOVEABLE);
    fSaying = false;
}

// Wakes the main thread, whose wait for input then says the problem.
void WakeToSay() { WinPostMsg(hwndOwner, WM_NULL, nullptr, nullptr); }

}  // namespace

void RestoreQueue(HWND hwnd) {
    fStoreOn = true;
    hwndOwner = hwnd;
    // Hooked before the setting is looked at, so that turning it on later in the run is noticed
    // even if it is off now.
    PlatAddIdleHook(SaveQueue);
    TellKeptProblems(WakeToSay);
    if (!KeepQueueOn()) {
        StopKeeping();
        return;
    }
    KEPT_QUEUE kept;
    switch (OpenKeptQueue(kept)) {
        case KEPT_OPEN::KEEPING:
            break;
        case KEPT_OPEN::HELD_ELSEWHERE:
            fKeptElsewhere = true;
            Say(TR("Another Tunedeck that is running (on this computer, or on another that shares this home "
                "folder) "
                "keeps its queue in\n") +
                KeptQueueFile() +
                TR("\nThis Tunedeck leaves that queue alone: it starts with an empty queue of its own, which is "
                "not "
                "kept when it ends."));
            return;
        case KEPT_OPEN::NO_FOLDER:
            fKeptElsewhere = true;
            Say(kept.problem.empty()
                    ? TR("There is no state folder that can be written ($XDG_STATE_HOME/tunedeck, or "
                      "~/.local/state/tunedeck), so the queue will not be kept when Tunedeck ends.")
                    : kept.problem);
            return;
    }
    Say(kept.problem);
    std::vector<std::string> entries;
    entries.reserve(kept.paths.size());
    for (const std::string& path : kept.paths) entries.push_back(EntryOfPath(path));
    // Done before StartRecording, so that the restored songs are not recorded again as new
    // changes.
    if (!entries.empty()) SetQueue(hwnd, entries, kept.iCurrent);
    // The record's current song becomes the one the queue stands at.
    StartRecording(kept.iCurrent);
    KeptCommit(sQueCur - 1);
    // What was handed over and answered, but never queued, is queued now.
    for (const std::vector<std::string>& handOff : kept.handOffs) {
        // The key is the address of the element in kept.handOffs, so the loop must go by
        // reference. Named before the commit below, the hand-off is marked done in the same record
        // that holds its songs; a crash in between leaves neither.
        KeptHandOffTaken(&handOff);
        std::vector<std::string> added;
        SOURCE_SKIPS skips;
        for (const std::string& path : handOff) AddSongSource(path.c_str(), added, skips);
        AddSongs(hwnd, added);
        KeptCommit(sQueCur - 1);
    }
}

void SaveQueue() {
    if (!fStoreOn) return;
    if (!fKeptElsewhere) {
        if (!KeepQueueOn() && KeepingQueue()) {
            StopKeeping();
        } else if (KeepQueueOn() && !KeepingQueue()) {
            // Turned on while running: the record starts from the queue as
            // it stands.
            LONG iCurrent = -1;
            const std::vector<std::string> paths = QueueAsPaths(iCurrent);
            if (KeepFromNow(paths, iCurrent) != KEPT_OPEN::KEEPING) {
                // Stays set for the rest of the run, so that the attempt and its message are not
                // repeated at each idle wait.
                fKeptElsewhere = true;
                Say(TR("The queue cannot be kept: there is no state folder that can be written, or another "
                    "running "
                    "Tunedeck keeps its queue in\n") +
                    KeptQueueFile());
            }
        }
    }
    Say(TakeKeptProblem());
    SayUnsaid();
}

void CloseQueue() {
    if (!fStoreOn) return;
    // Cleared first, so that a later idle call or a second close does nothing.
    fStoreOn = false;
    if (!KeepingQueue()) return;
    LONG iCurrent = -1;
    const std::vector<std::string> paths = QueueAsPaths(iCurrent);
    CloseKeptQueue(paths, iCurrent);
    const std::string problem = TakeKeptProblem();
    if (!problem.empty()) std::fprintf(stderr, "tunedeck: %s\n", problem.c_str());
}
