/*
 * Shows the queue in a window whose list is told a row count and then asks for the text of a row
 * with RLN_QUERYROW, which FillRow answers from an index of song pointers. User actions (keys,
 * drags, Enter) become calls on the queue or messages to the main window. A change of the queue
 * comes back as WM_QW_QUEUECHANGED, upon which Renew sets the count again and the index catches up
 * at the next row asked for. One window exists at a time, and its handle, index and last shown
 * song are kept in the statics below.
 */
#include "ui/queue/queue_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ui/main/main_window.h"
#include "queue/controller.h"
#include "queue/song_info.h"
#include "queue/song_list.h"
#include "resources/Tunedeck.h"
#include "settings/settings.h"

namespace {

// The first size, and where it goes: under the main window, as wide.
constexpr LONG FIRST_CX = 326;
constexpr LONG FIRST_CY = 300;

// What the rows say of the current song.
constexpr const char* MARK_PLAYING = "\xE2\x96\xB6";           // ▶
constexpr const char* MARK_PAUSED = "\xE2\x9D\x9A\xE2\x9D\x9A";  // ❚❚
constexpr const char* MARK_WAITING = "\xE2\x96\xB7";           // ▷
constexpr const char* SPOKEN_PLAYING = "playing";
constexpr const char* SPOKEN_PAUSED = "paused";
constexpr const char* SPOKEN_WAITING = "current song";
constexpr const char* LIST_NAME = "Queue";

// NULLHANDLE while no window is open: Initialise sets it and WM_DESTROY clears it, and the
// functions at the end go by it to tell whether to open or close.
HWND hwndQueue = NULLHANDLE;
HWND hwndMainWindow = NULLHANDLE;

// The queue's songs by position, renewed when the queue has changed since
// (ulQueueChanges), so that a row is found at once in a queue of any length.
std::vector<const LIST_DATA*> songsByPosition;
// The value of ulQueueChanges that songsByPosition matches; it means nothing while fIndexed is
// false.
ULONG ulIndexedAt = 0;
bool fIndexed = false;

// The current song as last shown, to bring it into view when it changes.
const LIST_DATA* pShownCurrent = nullptr;
// Counts from 1, as sQueCur does, while list rows count from 0; 0 stands for nothing shown yet.
LONG lShownPosition = 0;

HWND List(HWND hwnd) { return WinWindowFromID(hwnd, RL_QUEUE); }

// A move or a removal right after the last renewal is made in the copy
// itself: moving pointers costs far less than walking a long queue.
bool FollowLastEdit() {
    const QUEUE_EDIT& edit = LastQueueEdit();
    // The copy must be exactly one change behind and the recorded edit must be that change: a copy
    // made at 7 can follow edit 8 when the queue stands at 8. If two changes have passed, one of
    // them is unknown here and the queue must be walked.
    if (!fIndexed || ulIndexedAt + 1 != ulQueueChanges || edit.ulChange != ulQueueChanges) return false;
    auto at = [](LONG i) { return songsByPosition.begin() + i; };
    const LONG cSongs = static_cast<LONG>(songsByPosition.size());
    switch (edit.ulKind) {
        case QCHANGE_NONE:
            return true;
        case QCHANGE_MOVE:
            if (edit.iFirst < 0 || edit.iFirst + edit.cSongs > cSongs || edit.iBefore > cSongs) return false;
            // iBefore is a position counted before the move. Moving 2 songs from position 1 to
            // before 5 turns A B C D E F into A D E B C F; moving 2 songs from 3 to before 1 gives
            // the same result through the other branch.
            if (edit.iBefore > edit.iFirst) {
                std::rotate(at(edit.iFirst), at(edit.iFirst + edit.cSongs), at(edit.iBefore));
            } else {
                std::rotate(at(edit.iBefore), at(edit.iFirst), at(edit.iFirst + edit.cSongs));
            }
            return true;
        case QCHANGE_REMOVE:
            if (edit.iFirst < 0 || edit.iFirst + edit.cSongs > cSongs) return false;
            songsByPosition.erase(at(edit.iFirst), at(edit.iFirst + edit.cSongs));
            return true;
        default:
            return false;
    }
}

// The pointers are the queue's own nodes, so callers should fetch the list anew for each use and
// not keep it across a change of the queue.
const std::vector<const LIST_DATA*>& Songs() {
    // False also comes back when the copy is already up to date, so the test below, not this
    // result, decides whether to walk the queue.
    if (FollowLastEdit()) ulIndexedAt = ulQueueChanges;
    if (!fIndexed || ulIndexedAt != ulQueueChanges) {
        songsByPosition.clear();
        // A negative size would turn into a huge size_t, hence the floor of 0.
        songsByPosition.reserve(static_cast<size_t>(std::max<LONG>(sQueSize, 0)));
        for (const LIST_DATA* p = rootSong; p; p = p->Next) songsByPosition.push_back(p);
        ulIndexedAt = ulQueueChanges;
        fIndexed = true;
    }
    return songsByPosition;
}

std::string LengthText(ULONG ulMilliseconds) {
    if (ulMilliseconds == 0) return "";
    // Rounds to the nearest second: 59600 ms gives 60 and shows as "1:00", and 3725400 ms gives
    // 3725 and shows as "1:02:05". A length of 0 counts as unknown and leaves the text empty.
    const ULONG ulSeconds = (ulMilliseconds + 500) / 1000;
    char sz[32];
    if (ulSeconds >= 3600) {
        std::snprintf(sz, sizeof sz, "%lu:%02lu:%02lu", static_cast<unsigned long>(ulSeconds / 3600),
                      static_cast<unsigned long>(ulSeconds / 60 % 60), static_cast<unsigned long>(ulSeconds % 60));
    } else {
        std::snprintf(sz, sizeof sz, "%lu:%02lu", static_cast<unsigned long>(ulSeconds / 60),
                      static_cast<unsigned long>(ulSeconds % 60));
    }
    return sz;
}

// Copies text into a row's buffer, cut whole characters short of its end.
void PutText(CHAR* pszTo, size_t cbTo, const std::string& text) {
    // cbTo must be at least 1, for the closing zero. The cut steps back while it would fall inside
    // a UTF-8 character: with room for 3 bytes, "ab▶" (5 bytes) is cut to "ab", not to "ab" and a
    // broken first byte.
    size_t cb = std::min(text.size(), cbTo - 1);
    while (cb > 0 && cb < text.size() && (static_cast<unsigned char>(text[cb]) & 0xC0) == 0x80) --cb;
    std::memcpy(pszTo, text.data(), cb);
    pszTo[cb] = '\0';
}

BOOL FillRow(ROWITEM& item) {
    const std::vector<const LIST_DATA*>& songs = Songs();
    // The row asked for may lie outside the queue as it is now; FALSE then leaves the item
    // untouched.
    if (item.lRow < 0 || item.lRow >= static_cast<LONG>(songs.size())) return FALSE;
    const LIST_DATA* pSong = songs[static_cast<size_t>(item.lRow)];
    const char* pszPath = PathOfEntry(pSong->pszFile);
    const SONG_INFO* pInfo = QuerySongInfo(pszPath);
    // The row is filled at once with what is known; when the information arrives, WM_QW_SONGINFO
    // makes the list ask for its rows again.
    if (!pInfo) AskSongInfo(pszPath);
    const std::string title = SongTitleText(pszPath);
    const std::string length = pInfo ? LengthText(pInfo->ulMilliseconds) : "";
    std::string mark;
    std::string state;
    // Compares the queue nodes and not the paths, so that a song queued twice is marked in one row
    // only.
    if (pSong == ShownSong()) {
        item.flRow |= ROWF_MARKED;
        const bool fRuns = Status == QSTAT_PLAYING || Status == QSTAT_SWITCHING;
        mark = !fRuns ? MARK_WAITING : SongPaused() ? MARK_PAUSED : MARK_PLAYING;
        state = !fRuns ? SPOKEN_WAITING : SongPaused() ? SPOKEN_PAUSED : SPOKEN_PLAYING;
    }
    const std::string position = std::to_string(item.lRow + 1);
    PutText(item.aszColumn[0], sizeof item.aszColumn[0], mark.empty() ? position : mark + " " + position);
    PutText(item.aszColumn[1], sizeof item.aszColumn[1], title);
    PutText(item.aszColumn[2], sizeof item.aszColumn[2], length);
    // Gives for example "3, Title, 4:05, playing"; an unknown length or a song that is not current
    // leaves its part out, comma included.
    std::string spoken = position + ", " + title;
    if (!length.empty()) spoken += ", " + length;
    if (!state.empty()) spoken += ", " + state;
    PutText(item.szSpoken, sizeof item.szSpoken, spoken);
    return TRUE;
}

// The selection: a run of rows; false when none is selected.
bool Selection(HWND hwnd, LONG& lFirst, LONG& cRows) {
    lFirst = 0;
    // The list returns the number of rows and writes the first one through the pointer.
    cRows = LONGFROMMR(WinSendMsg(List(hwnd), RLM_QUERYSELECTION, MPFROMP(&lFirst), nullptr));
    return cRows > 0;
}

void Select(HWND hwnd, LONG lFirst, LONG cRows) {
    WinSendMsg(List(hwnd), RLM_SELECTROWS, MPFROMLONG(lFirst), MPFROMLONG(cRows));
}

// The queue changed: the list shows it anew, and a current song that
// changed, or moved, is brought into view.
void Renew(HWND hwnd) {
    const HWND hwndList = List(hwnd);
    // The count is set first, so that the row to be shown below already exists in the list.
    WinSendMsg(hwndList, RLM_SETROWS, MPFROMLONG(sQueSize), nullptr);
    const LIST_DATA* pCurrent = ShownSong();
    // Other changes leave the scroll position alone, so that an edit elsewhere does not pull the
    // user's view back to the current song. The old pointer is compared but never followed, as its
    // song may be gone.
    if (pCurrent && (pCurrent != pShownCurrent || sQueCur != lShownPosition)) {
        WinSendMsg(hwndList, RLM_SHOWROW, MPFROMLONG(sQueCur - 1), nullptr);
    }
    pShownCurrent = pCurrent;
    lShownPosition = sQueCur;
}

void MoveSelection(HWND hwnd, LONG lStep) {
    LONG lFirst = 0;
    LONG cRows = 0;
    if (!Selection(hwnd, lFirst, cRows)) return;
    if (lStep < 0 && lFirst == 0) return;
    if (lStep > 0 && lFirst + cRows >= sQueSize) return;
    // The target is the row to stand before, counted before the move, so one step down needs + 1
    // to pass the next row: rows 2 and 3 go before row 5 and end up as rows 3 and 4.
    MoveSongs(hwndMainWindow, lFirst, cRows, lStep < 0 ? lFirst - 1 : lFirst + cRows + 1);
    Select(hwnd, lFirst + lStep, cRows);
}

void MoveSelectionTo(HWND hwnd, LONG lBefore) {
    LONG lFirst = 0;
    LONG cRows = 0;
    if (!Selection(hwnd, lFirst, cRows)) return;
    // A drop inside the selection or at either edge would change nothing: for rows 2 to 4 that is
    // a target of 2 to 5.
    if (lBefore >= lFirst && lBefore <= lFirst + cRows) return;
    MoveSongs(hwndMainWindow, lFirst, cRows, lBefore);
    // On the way down the moved rows leave a gap above the target, so they land cRows earlier:
    // rows 1 and 2 dropped before row 5 become rows 3 and 4.
    Select(hwnd, lBefore > lFirst ? lBefore - cRows : lBefore, cRows);
}

void RemoveSelection(HWND hwnd) {
    LONG lFirst = 0;
    LONG cRows = 0;
    if (!Selection(hwnd, lFirst, cRows)) return;
    RemoveSongs(hwndMainWindow, lFirst, cRows);
    // sQueSize is read after the removal. The row that moved up is selected, or the new last one:
    // with rows 3 and 4 of five removed, row 2 is selected, so Delete can be pressed again.
    if (sQueSize > 0) Select(hwnd, std::min(lFirst, sQueSize - 1), 1);
}

void PlaySelection(HWND hwnd) {
    LONG lFirst = 0;
    LONG cRows = 0;
    if (Selection(hwnd, lFirst, cRows)) PlaySongAt(hwndMainWindow, lFirst);
}

// The list fills the window.
void Layout(HWND hwnd, LONG cx, LONG cy) { WinSetWindowPos(List(hwnd), HWND_TOP, 0, 0, cx, cy, SWP_MOVE | SWP_SIZE); }

// The part of a screen that holds the point, else the first screen's.
RECTL AreaAt(LONG x, LONG y) {
    RECTL arclAreas[16];
    const ULONG cAreas = std::min<ULONG>(PlatQueryWorkAreas(arclAreas, 16), 16);
    if (cAreas == 0) return RECTL{0, 0, 0, 0};
    for (ULONG i = 0; i < cAreas; ++i) {
        const RECTL& area = arclAreas[i];
        // Right and top edges are outside, so a point on the border of two adjoining screens
        // belongs to one of them.
        if (x >= area.xLeft && x < area.xRight && y >= area.yBottom && y < area.yTop) return area;
    }
    return arclAreas[0];
}

// Where it was, or at first under the main window (above it where there is
// no room below); wholly on a screen either way.
void Place(HWND hwnd) {
    LONG x = queueWinPlace.x;
    LONG y = queueWinPlace.y;
    LONG cx = queueWinPlace.cx;
    LONG cy = queueWinPlace.cy;
    RECTL area{};
    // A saved size of zero or less means that there is no saved place to use.
    if (cx <= 0 || cy <= 0) {
        SWP swpMain = {};
        WinQueryWindowPos(hwndMainWindow, &swpMain);
        area = AreaAt(swpMain.x, swpMain.y);
        cx = FIRST_CX;
        cy = FIRST_CY;
        x = swpMain.x;
        // y counts upwards from the bottom: with the main window at 500 and a height of 300, this
        // window starts at 200. If that falls below the area, it goes above when its top fits
        // there; else the clamping below moves it in.
        y = swpMain.y - cy;
        if (y < area.yBottom && swpMain.y + swpMain.cy + cy <= area.yTop) y = swpMain.y + swpMain.cy;
    } else {
        // The centre decides which screen a saved window belongs to, even if a corner hangs over
        // onto another.
        area = AreaAt(x + cx / 2, y + cy / 2);
    }
    if (area.xRight > area.xLeft && area.yTop > area.yBottom) {
        // The size must be limited before the position: std::clamp needs its upper bound not to be
        // below its lower one, which a window larger than the area would break. An empty area
        // skips all of this.
        cx = std::min(cx, area.xRight - area.xLeft);
        cy = std::min(cy, area.yTop - area.yBottom);
        x = std::clamp(x, area.xLeft, area.xRight - cx);
        y = std::clamp(y, area.yBottom, area.yTop - cy);
    }
    WinSetWindowPos(hwnd, HWND_TOP, x, y, cx, cy, SWP_MOVE | SWP_SIZE);
    Layout(hwnd, cx, cy);
}

void Initialise(HWND hwnd) {
    hwndQueue = hwnd;
    // The statics outlive a window, so what an earlier one left is dropped; with no song noted as
    // shown, the first Renew brings the current one into view.
    fIndexed = false;
    pShownCurrent = nullptr;
    lShownPosition = 0;
    PlatSetWindowHint(List(hwnd), nullptr, LIST_NAME, nullptr);
    Place(hwnd);
    WatchQueue(hwnd, WM_QW_QUEUECHANGED);
    WatchSongInfo(hwnd, WM_QW_SONGINFO);
    Renew(hwnd);
    // Comes after Renew, which gives the list the rows to select from; the window is shown only
    // once it is placed and filled.
    if (ShownSong()) Select(hwnd, sQueCur - 1, 1);
    WinSetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_SHOW | SWP_ACTIVATE | SWP_ZORDER);
    WinSetFocus(HWND_DESKTOP, List(hwnd));
}

void NotePlace(HWND hwnd) {
    SWP swp = {};
    // If the query fails, the place saved before stays.
    if (!WinQueryWindowPos(hwnd, &swp)) return;
    queueWinPlace.x = swp.x;
    queueWinPlace.y = swp.y;
    queueWinPlace.cx = swp.cx;
    queueWinPlace.cy = swp.cy;
}

// fKeepOpen: Tunedeck closes, and the window opens again at the next start.
void Close(HWND hwnd, bool fKeepOpen) {
    // The place must be read while the window still exists; hwndQueue is cleared later, by
    // WM_DESTROY.
    NotePlace(hwnd);
    queueWinPlace.fOpen = fKeepOpen;
    SaveQueueWindowPlace();
    WinDestroyWindow(hwnd);
}

// Keys of the window's own. Every other key goes to the main window, whose
// one key handler (Q, P, the media keys, and whatever keys it gains) thus
// serves both windows alike.
MRESULT Key(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    const USHORT fsFlags = SHORT1FROMMP(mp1);
    if (fsFlags & KC_KEYUP) return MRFROMLONG(FALSE);
    if (fsFlags & KC_VIRTUALKEY) {
        const bool fCtrl = fsFlags & KC_CTRL;
        switch (SHORT2FROMMP(mp2)) {
            case VK_DELETE:
                RemoveSelection(hwnd);
                return MRFROMLONG(TRUE);
            // Up and Down count as handled with or without Ctrl, so plain arrows do not reach the
            // main window's key handler.
            case VK_UP:
                if (fCtrl) MoveSelection(hwnd, -1);
                return MRFROMLONG(TRUE);
            case VK_DOWN:
                if (fCtrl) MoveSelection(hwnd, +1);
                return MRFROMLONG(TRUE);
            case VK_ESC:
                Close(hwnd, false);
                return MRFROMLONG(TRUE);
        }
    }
    return WinSendMsg(hwndMainWindow, WM_CHAR, mp1, mp2);
}

MRESULT Control(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    if (SHORT1FROMMP(mp1) != RL_QUEUE) return nullptr;
    switch (SHORT2FROMMP(mp1)) {
        case RLN_QUERYROW:
            return MRFROMLONG(FillRow(*static_cast<ROWITEM*>(mp2)));
        case RLN_ENTER:
            PlaySelection(hwnd);
            break;
        case RLN_DRAGMOVE:
            // The list knows the row under the drop, so it is asked before the selection moves.
            MoveSelectionTo(hwnd, LONGFROMMR(WinSendMsg(List(hwnd), RLM_QUERYDROPROW, nullptr, nullptr)));
            break;
    }
    return nullptr;
}

}  // namespace

MRESULT fnQueueWindow(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG:
            Initialise(hwnd);
            return nullptr;
        case WM_SIZE:
            Layout(hwnd, SHORT1FROMMP(mp2), SHORT2FROMMP(mp2));
            return nullptr;
        case WM_QW_QUEUECHANGED:
            Renew(hwnd);
            return nullptr;
        case WM_QW_SONGINFO:
            // Titles and lengths became known: the rows are asked for anew.
            WinSendMsg(List(hwnd), RLM_SETROWS, MPFROMLONG(sQueSize), nullptr);
            return nullptr;
        case WM_CONTROL:
            return Control(hwnd, mp1, mp2);
        case WM_CHAR:
            return Key(hwnd, mp1, mp2);
        case DM_DRAGOVER:
            return MRFROM2SHORT(DOR_DROP, DO_UNKNOWN);
        case DM_DROP:
            // The main window takes the drop itself; this one adds the row at which it fell.
            WinSendMsg(hwndMainWindow, WM_DROPAT, mp1,
                       MPFROMLONG(LONGFROMMR(WinSendMsg(List(hwnd), RLM_QUERYDROPROW, nullptr, nullptr))));
            return nullptr;
        case WM_COMMAND:
            // Escape outside the list; nothing else commands this window.
            Close(hwnd, false);
            return nullptr;
        case WM_SYSCOMMAND:
            if (SHORT1FROMMP(mp1) == SC_CLOSE) {
                Close(hwnd, false);
                return nullptr;
            }
            break;
        case WM_CLOSE:
            Close(hwnd, false);
            return nullptr;
        case WM_DESTROY:
            WatchQueue(NULLHANDLE, 0);
            // Clears the handle only if it is this window's own.
            if (hwndQueue == hwnd) hwndQueue = NULLHANDLE;
            songsByPosition.clear();
            fIndexed = false;
            break;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

void ToggleQueueWindow(HWND hwndMain) {
    if (hwndQueue) {
        Close(hwndQueue, false);
        return;
    }
    // Must be set before the dialog is loaded: WM_INITDLG runs during the load, and Place reads
    // the main window's position.
    hwndMainWindow = hwndMain;
    WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, fnQueueWindow, NULLHANDLE, DLG_QUEUE, nullptr);
}

void RestoreQueueWindow(HWND hwndMain) {
    if (queueWinPlace.fOpen && !hwndQueue) ToggleQueueWindow(hwndMain);
}

void EndQueueWindow() {
    // An open window is closed with fOpen kept true, which RestoreQueueWindow looks at; without
    // one, false is saved so that none opens at the next start.
    if (hwndQueue) {
        Close(hwndQueue, true);
    } else {
        queueWinPlace.fOpen = FALSE;
        SaveQueueWindowPlace();
    }
}

HWND QueueWindow() { return hwndQueue; }
