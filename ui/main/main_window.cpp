#include "ui/main/main_window.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "app/Tunedeck.h"
#include "app/globals.h"
#include "queue/controller.h"
#include "queue/song_list.h"
#include "settings/notebook/notebook.h"
#include "settings/settings.h"
#include "ui/display/info_zone.h"
#include "ui/main/media_commands.h"
#include "ui/main/placement.h"
#include "ui/main/remote_requests.h"
#include "ui/main/song_folder.h"

namespace {

constexpr const char* kErrorTitle = "Tunedeck: Error!";
constexpr const char* kWarningTitle = "Tunedeck: Warning!";

// The window always has this size, whatever its template says; its dialog
// border is 3 pixels wide.
constexpr LONG WINDOW_CX = 326;
constexpr LONG WINDOW_CY = 110;
constexpr LONG BORDER = 3;

// A queue entry string: the double quote, a path of up to CCHMAXPATH bytes,
// the zero.
constexpr size_t CB_ENTRY = CCHMAXPATH + 2;

// The background bitmap, loaded once; it lives as long as the process.
HBITMAP hbmp = NULLHANDLE;
// Set once the window has saved its position and asked to quit, so that a
// second WM_CLOSE already queued does not close the profile twice.
BOOL fClosed = FALSE;

void ErrorBox(HWND hwnd, const char* pszText) {
    WinMessageBox(HWND_DESKTOP, hwnd, pszText, kErrorTitle, 0, MB_OK | MB_MOVEABLE);
}

// A path longer than an entry holds is refused: a cut path names another file.
void RefuseTooLong(HWND hwnd, const char* pszName) {
    const std::string text = "The file name is too long to be queued:\n" + std::string(pszName) +
                             "\n(Move the file to a folder with a shorter path.)";
    ErrorBox(hwnd, text.c_str());
}

// Queues a song the user opened or dropped.
void SendAdd(HWND hwnd, const char* pszEntry) {
    RememberSongFolder(pszEntry + 1);
    WinSendMsg(hwnd, WM_QUEUECMD, MPFROMP(pszEntry), MPFROMSHORT(QCMD_ADD));
}

void QueuePath(HWND hwnd, const char* pszPath) {
    const size_t cch = std::strlen(pszPath);
    if (cch > CCHMAXPATH) {
        RefuseTooLong(hwnd, FNOnly(pszPath));
        return;
    }
    CHAR szEntry[CB_ENTRY];
    szEntry[0] = '"';
    std::memcpy(szEntry + 1, pszPath, cch + 1);
    SendAdd(hwnd, szEntry);
}

// A dropped item's path is its container name (a directory ending in '/')
// followed directly by its source name.
void QueueDragItem(HWND hwnd, const DRAGITEM* pditem) {
    const uint64_t cchDir = DrgQueryStrNameLen(pditem->hstrContainerName);
    const uint64_t cchName = DrgQueryStrNameLen(pditem->hstrSourceName);
    if (cchDir + cchName > CCHMAXPATH) {
        std::string name(cchName + 1, '\0');
        DrgQueryStrName(pditem->hstrSourceName, static_cast<ULONG>(name.size()), name.data());
        RefuseTooLong(hwnd, name.c_str());
        return;
    }
    CHAR szEntry[CB_ENTRY];
    szEntry[0] = '"';
    ULONG cch = 1;
    cch += DrgQueryStrName(pditem->hstrContainerName, sizeof szEntry - cch, szEntry + cch);
    DrgQueryStrName(pditem->hstrSourceName, sizeof szEntry - cch, szEntry + cch);
    SendAdd(hwnd, szEntry);
}

void Drop(HWND hwnd, PDRAGINFO pdinfo) {
    if (!DrgAccessDraginfo(pdinfo)) return;
    ULONG cItems = DrgQueryDragitemCount(pdinfo);
    // Without queuing each song replaces the queue, so only the first counts.
    if (GenOptions.fNewAction == 0) cItems = std::min<ULONG>(cItems, 1);
    for (ULONG i = 0; i < cItems; ++i) {
        const DRAGITEM* pditem = DrgQueryDragitemPtr(pdinfo, i);
        if (pditem) QueueDragItem(hwnd, pditem);
    }
    DrgFreeDraginfo(pdinfo);
}

// Appends the patterns of one player's list ("*.MP3;*.WAV;") to strPattern,
// joined by ';'. False at the first pattern that would make it longer than
// cchMax: patterns are left out whole rather than cut, since a cut pattern
// would filter for another extension.
bool AppendPatterns(std::string& strPattern, std::string_view list, size_t cchMax) {
    while (!list.empty()) {
        const size_t end = std::min(list.find(';'), list.size());
        const std::string_view item = list.substr(0, end);
        list.remove_prefix(std::min(end + 1, list.size()));
        if (item.empty()) continue;
        const size_t cchNew = strPattern.size() + (strPattern.empty() ? 0 : 1) + item.size();
        if (cchNew > cchMax) return false;
        if (!strPattern.empty()) strPattern += ';';
        strPattern += item;
    }
    return true;
}

// The open dialog's initial folder and patterns: where the songs are, then
// every player's patterns, in list order.
void BuildPattern(CHAR* pszFullFile, size_t cbFullFile) {
    const std::string strFolder = SongFolder();
    std::string strPattern = strFolder == "/" ? "/" : strFolder + "/";
    if (strPattern.size() >= cbFullFile) strPattern.clear();
    const size_t cchFolder = strPattern.size();
    std::string strPatterns;
    for (const PROG_DATA* pPlayer = PlayersInfo; pPlayer; pPlayer = pPlayer->next) {
        if (pPlayer->pszExtentions &&
            !AppendPatterns(strPatterns, pPlayer->pszExtentions, cbFullFile - 1 - cchFolder))
            break;
    }
    strPattern += strPatterns;
    std::memcpy(pszFullFile, strPattern.c_str(), strPattern.size() + 1);
}

void OpenFiles(HWND hwnd) {
    static CHAR szFDlgTitle[] = "Select a song";
    FILEDLG FileDlgData = {};
    FileDlgData.cbSize = sizeof FileDlgData;
    FileDlgData.pszTitle = szFDlgTitle;
    BuildPattern(FileDlgData.szFullFile, sizeof FileDlgData.szFullFile);
    FileDlgData.fl = FDS_CENTER | FDS_OPEN_DIALOG;
    if (GenOptions.fNewAction != 0) FileDlgData.fl |= FDS_MULTIPLESEL;

    if (!WinFileDlg(HWND_DESKTOP, hwnd, &FileDlgData) || FileDlgData.lReturn != DID_OK) return;
    if (!FileDlgData.papszFQFilename) {
        QueuePath(hwnd, FileDlgData.szFullFile);
        return;
    }
    for (ULONG i = 0; i < FileDlgData.ulFQFCount; ++i) QueuePath(hwnd, FileDlgData.papszFQFilename[i]);
    WinFreeFileDlgList(FileDlgData.papszFQFilename);
}

void DeleteCurrentSong(HWND hwnd) {
    const char* pszCurrent = static_cast<const char*>(LoadSongList(hwnd, nullptr, QCMD_CURRENT));
    if (!pszCurrent) {
        ErrorBox(hwnd, "Like DUH!!\nThere is no file to delete!");
        return;
    }
    // A copy: the queue may change, and free its string, while a box is open.
    const std::string strEntry = pszCurrent;

    ULONG ulAnswer = MBID_YES;
    if (ConfirmDelOn()) {
        const std::string text =
            "Delete the song!\n" + std::string(FNOnly(strEntry.c_str())) + "\nAre you sure?";
        ulAnswer = WinMessageBox(HWND_DESKTOP, hwnd, text.c_str(), kWarningTitle, 0, MB_YESNO | MB_MOVEABLE);
    }
    if (ulAnswer != MBID_YES) return;

    const char* pszPath = strEntry.c_str();
    if (*pszPath == '"') ++pszPath;
    // To the Trash, where the user can get it back; deleted outright only
    // where no trash takes it and the user says so.
    APIRET rc = PlatMoveToTrash(pszPath);
    if (rc == ERROR_NO_TRASH) {
        const std::string text = "The song cannot be moved to the Trash:\n" + std::string(FNOnly(pszPath)) +
                                 "\nDelete it for good?";
        if (WinMessageBox(HWND_DESKTOP, hwnd, text.c_str(), kWarningTitle, 0, MB_YESNO | MB_MOVEABLE) != MBID_YES)
            return;
        rc = DosDelete(pszPath);
    }
    if (rc == ERROR_SHARING_VIOLATION) {
        ErrorBox(hwnd, "Unable to delete, file is locked..\n(Common for MP3 players!)");
    } else if (rc != NO_ERROR) {
        char szText[128];
        std::snprintf(szText, sizeof szText,
                      "Unable to delete, delete error = %u..\n(Have you deleted the file already?)",
                      static_cast<unsigned>(rc));
        ErrorBox(hwnd, szText);
    }
}

void QueueCommand(HWND hwnd, ULONG cmd) { WinSendMsg(hwnd, WM_QUEUECMD, nullptr, MPFROMLONG(cmd)); }

void Command(HWND hwnd, USHORT id) {
    switch (id) {
        case PB_CLOSE:
            WinPostMsg(hwnd, WM_CLOSE, nullptr, nullptr);
            break;
        case PB_SETTINGS:
            WinDlgBox(HWND_DESKTOP, hwnd, fnNoteBook, NULLHANDLE, DLG_NOTEBOOK, nullptr);
            // The window keeps what it drew: a background option changed in
            // the notebook shows only through a new paint.
            WinInvalidateRect(hwnd, nullptr, TRUE);
            break;
        case PB_STOP:
            QueueCommand(hwnd, QCMD_STOP);
            break;
        case PB_PREV:
            QueueCommand(hwnd, QCMD_PREV);
            break;
        case PB_NEXT:
            QueueCommand(hwnd, QCMD_NEXT);
            break;
        case PB_PLAY:
            QueueCommand(hwnd, QCMD_PLAY);
            break;
        case PB_DELETE:
            DeleteCurrentSong(hwnd);
            break;
        case PB_OPEN:
            OpenFiles(hwnd);
            break;
    }
}

// The buttons show only bitmaps: their tool tips, and what a screen reader
// calls them.
struct BUTTON_HINT {
    USHORT id;
    const char* pszName;
    const char* pszToolTip;
};
constexpr BUTTON_HINT aButtonHints[] = {
    {PB_PREV, "Previous", "Previous song (media key Previous)"},
    {PB_PLAY, "Play", "Play the current song (media key Play; P or media key Pause pauses and resumes)"},
    {PB_STOP, "Stop", "Stop playing (press again to empty the queue; media key Stop)"},
    {PB_NEXT, "Next", "Next song (media key Next)"},
    {PB_DELETE, "Delete", "Move the current song's file to the Trash"},
    {PB_SETTINGS, "Settings", "Settings: players and options"},
    {PB_OPEN, "Open", "Open songs"},
    {PB_CLOSE, "Close", "Close Tunedeck (a playing song goes on)"},
};

void Initialise(HWND hwnd) {
    fClosed = FALSE;
    WinCreateWindow(hwnd, INFOZONE_CLASS, nullptr, WS_VISIBLE, 6, 42, 313, 62, hwnd, HWND_TOP, ID_INFOZONE,
                    nullptr, nullptr);
    for (const BUTTON_HINT& hint : aButtonHints) {
        PlatSetWindowHint(WinWindowFromID(hwnd, hint.id), hint.pszToolTip, hint.pszName, hint.pszToolTip);
    }
    // Only the saved place is used, and only where the whole window shows
    // (panels, a smaller or another screen); the size is always the same.
    RECTL arclAreas[16];
    const ULONG cAreas = std::min<ULONG>(PlatQueryWorkAreas(arclAreas, 16), 16);
    const POINTL ptlPlace = FitInWorkArea(swpWinPos.x, swpWinPos.y, WINDOW_CX, WINDOW_CY, arclAreas, cAreas);
    WinSetWindowPos(hwnd, HWND_TOP, ptlPlace.x, ptlPlace.y, WINDOW_CX, WINDOW_CY,
                    SWP_SIZE | SWP_MOVE | SWP_SHOW | SWP_ACTIVATE);
    if (!hbmp) {
        HPS hps = WinGetPS(hwnd);
        hbmp = GpiLoadBitmap(hps, NULLHANDLE, BMP_BACKGROUND, 0, 0);
        WinReleasePS(hps);
    }
    WinInvalidateRect(hwnd, nullptr, TRUE);
    PlatOfferMediaControls(hwnd, WM_MEDIACMD, "tunedeck", "Tunedeck");
}

// The bitmap lies with its lower left corner on the window's, and only the
// part inside the dialog border is drawn.
MRESULT Paint(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    if (!BitmapBackgroundOn()) return WinDefDlgProc(hwnd, WM_PAINT, mp1, mp2);
    RECTL rect;
    HPS hps = WinBeginPaint(hwnd, NULLHANDLE, &rect);
    rect.xLeft = std::max(rect.xLeft, BORDER);
    rect.yBottom = std::max(rect.yBottom, BORDER);
    rect.xRight = std::min(rect.xRight, WINDOW_CX - BORDER);
    rect.yTop = std::min(rect.yTop, WINDOW_CY - BORDER);
    if (rect.xLeft < rect.xRight && rect.yBottom < rect.yTop) {
        const POINTL pnt = {rect.xLeft, rect.yBottom};
        WinDrawBitmap(hps, hbmp, &rect, &pnt, 0, 0, DBM_NORMAL);
    }
    WinEndPaint(hps);
    WinSendMsg(hwnd, WM_ACTIVATE, MPFROMSHORT(1), MPFROMHWND(hwnd));
    return nullptr;
}

// A held player would stay held once Tunedeck is gone, so it is stopped,
// which lets it end; a playing one goes on.
void EndPausedSong(HWND hwnd) {
    if (SongPaused()) LoadSongList(hwnd, nullptr, QCMD_STOP);
}

void Close(HWND hwnd) {
    if (fClosed) return;
    EndPausedSong(hwnd);
    fClosed = TRUE;
    WinQueryWindowPos(hwnd, &swpWinPos);
    PrfWriteProfileData(hINIFile, "Tunedeck", "WinPos", &swpWinPos, sizeof swpWinPos);
    PrfCloseProfile(hINIFile);
    hINIFile = NULLHANDLE;
    if (SharedHwnd) DosFreeMem(SharedHwnd);
    SharedHwnd = nullptr;
    WinPostMsg(hwnd, WM_QUIT, nullptr, nullptr);
}

}  // namespace

MRESULT fnTunedeck(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG:
            Initialise(hwnd);
            break;
        case WM_PAINT:
            return Paint(hwnd, mp1, mp2);
        case WM_BUTTON1DOWN:
        case WM_BUTTON2DOWN:
            WinPostMsg(hwnd, WM_TRACKFRAME, MPFROMSHORT(TF_MOVE), nullptr);
            break;
        case WM_COMMAND:
            // Every command is handled here: the default would dismiss the
            // window (Escape sends DID_CANCEL) and leave the program running
            // with no window.
            Command(hwnd, SHORT1FROMMP(mp1));
            return nullptr;
        case DM_DRAGOVER:
            return MRFROM2SHORT(DOR_DROP, DO_UNKNOWN);
        case DM_DROP:
            Drop(hwnd, static_cast<PDRAGINFO>(mp1));
            break;
        case WM_CLOSE:
            Close(hwnd);
            break;
        case WM_QUEUECMD:
            // A player's end is reported only by WM_SONGDONE, so that no
            // other process can make the queue start a second player. Once
            // closed, the program only ends: the queue takes nothing more.
            if (!fClosed && LONGFROMMP(mp2) != QCMD_ENDED) {
                LoadSongList(hwnd, static_cast<const char*>(mp1), LONGFROMMP(mp2));
            }
            break;
        case WM_SHOWSELF:
            if (!fClosed) WinSetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER | SWP_ACTIVATE | SWP_SHOW);
            return nullptr;
        case WM_QUEUEFILES:
            if (!fClosed) QueueGivenEntries(hwnd, mp1);
            return nullptr;
        case WM_QUERYSTATUS:
            WriteStatus(hwnd, mp1);
            return nullptr;
        case WM_REMOTECLOSE:
            WinPostMsg(hwnd, WM_CLOSE, nullptr, nullptr);
            return nullptr;
        case WM_SONGDONE:
            if (!fClosed) LoadSongList(hwnd, static_cast<const char*>(mp1), QCMD_ENDED);
            break;
        case WM_MEDIACMD:
            if (!fClosed) MediaCommand(hwnd, LONGFROMMP(mp1));
            return nullptr;
        case WM_CHAR:
            if (!fClosed && MediaKey(hwnd, mp1, mp2)) return MRFROMLONG(TRUE);
            break;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}
