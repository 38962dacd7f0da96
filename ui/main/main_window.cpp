#include "ui/main/main_window.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "player/launcher.h"
#include "queue/controller.h"
#include "queue/song_info.h"
#include "queue/song_list.h"
#include "queue/song_sources.h"
#include "resources/Tunedeck.h"
#include "settings/settings.h"
#include "ui/display/info_zone.h"
#include "ui/main/media_commands.h"
#include "ui/main/placement.h"
#include "ui/main/queue_display.h"
#include "ui/main/remote_requests.h"
#include "ui/main/song_folder.h"
#include "ui/notebook/notebook.h"
#include "ui/queue/queue_window.h"
#include "ui/refused_names.h"

HWND* SharedHwnd = nullptr;

namespace {

constexpr const char* kErrorTitle = TR_NOOP("Tunedeck: Error!");
constexpr const char* kWarningTitle = TR_NOOP("Tunedeck: Warning!");

// The window always has this size, whatever its template says; its dialog
// border is 3 pixels wide.
constexpr LONG WINDOW_CX = 326;
constexpr LONG WINDOW_CY = 110;
constexpr LONG BORDER = 3;

// The background bitmap, loaded once; it lives as long as the process.
HBITMAP hbmp = NULLHANDLE;
// Set once the window has saved its position and asked to quit, so that a
// second WM_CLOSE already queued does not close the profile twice.
BOOL fClosed = FALSE;

void ErrorBox(HWND hwnd, const char* pszText) {
    WinMessageBox(HWND_DESKTOP, hwnd, pszText, kErrorTitle, 0, MB_OK | MB_MOVEABLE);
}

// Queues what the user gave as QueuePaths says, before the song at iBefore
// or, with -1, by the queuing option.
void QueuePathsAt(HWND hwnd, const std::vector<std::string>& paths, SOURCE_SKIPS& skips, LONG iBefore);

// A dropped item's path is its container name (a directory ending in '/')
// followed directly by its source name; one too long for an entry is only
// counted. The files go before the song at iBefore, or with -1 where the
// queuing option puts them.
void Drop(HWND hwnd, PDRAGINFO pdinfo, LONG iBefore) {
    if (!DrgAccessDraginfo(pdinfo)) return;
    const ULONG cItems = DrgQueryDragitemCount(pdinfo);
    std::vector<std::string> paths;
    paths.reserve(cItems);
    SOURCE_SKIPS skips;
    for (ULONG i = 0; i < cItems; ++i) {
        const DRAGITEM* pditem = DrgQueryDragitemPtr(pdinfo, i);
        if (!pditem) continue;
        const uint64_t cchDir = DrgQueryStrNameLen(pditem->hstrContainerName);
        const uint64_t cchName = DrgQueryStrNameLen(pditem->hstrSourceName);
        std::string path(cchDir + cchName + 1, '\0');
        if (cchDir + cchName > CCHMAXPATH) {
            DrgQueryStrName(pditem->hstrSourceName, static_cast<ULONG>(path.size()), path.data());
            CountTooLong(path.c_str(), skips);
            continue;
        }
        const ULONG cch =
            DrgQueryStrName(pditem->hstrContainerName, static_cast<ULONG>(path.size()), path.data());
        DrgQueryStrName(pditem->hstrSourceName, static_cast<ULONG>(path.size() - cch), path.data() + cch);
        path.resize(std::strlen(path.c_str()));
        paths.push_back(std::move(path));
    }
    DrgFreeDraginfo(pdinfo);
    QueuePathsAt(hwnd, paths, skips, iBefore);
}

// The open dialog's initial folder: where the songs are.
void BuildStartFolder(CHAR* pszFullFile, size_t cbFullFile) {
    const std::string strFolder = SongFolder();
    std::string strStart = strFolder == "/" ? "/" : strFolder + "/";
    if (strStart.size() >= cbFullFile) strStart.clear();
    std::memcpy(pszFullFile, strStart.c_str(), strStart.size() + 1);
}

void OpenFiles(HWND hwnd) {
    static CHAR szFDlgTitle[] = TR_NOOP("Select a song");
    FILEDLG FileDlgData = {};
    FileDlgData.cbSize = sizeof FileDlgData;
    FileDlgData.pszTitle = szFDlgTitle;
    BuildStartFolder(FileDlgData.szFullFile, sizeof FileDlgData.szFullFile);
    FILE_FILTERS filters;
    SongFileFilters(filters);
    FileDlgData.papszITypeList = filters.list.data();
    FileDlgData.fl = FDS_CENTER | FDS_OPEN_DIALOG | FDS_FOLDER_TOO;
    if (GenOptions.fNewAction != 0) FileDlgData.fl |= FDS_MULTIPLESEL;

    if (!WinFileDlg(HWND_DESKTOP, hwnd, &FileDlgData)) return;
    if (const std::string text = RefusedNamesText(FileDlgData); !text.empty()) ErrorBox(hwnd, text.c_str());
    if (FileDlgData.lReturn != DID_OK) return;
    std::vector<std::string> paths;
    if (!FileDlgData.papszFQFilename) {
        paths.emplace_back(FileDlgData.szFullFile);
    } else {
        for (ULONG i = 0; i < FileDlgData.ulFQFCount; ++i) paths.emplace_back(FileDlgData.papszFQFilename[i]);
        WinFreeFileDlgList(FileDlgData.papszFQFilename);
    }
    SOURCE_SKIPS skips;
    QueuePaths(hwnd, paths, skips);
}

void DeleteCurrentSong(HWND hwnd) {
    const char* pszCurrent = static_cast<const char*>(LoadSongList(hwnd, nullptr, QCMD_CURRENT));
    if (!pszCurrent) {
        ErrorBox(hwnd, TR("Like DUH!!\nThere is no file to delete!"));
        return;
    }
    // A copy: the queue may change, and free its string, while a box is open.
    const std::string strEntry = pszCurrent;

    ULONG ulAnswer = MBID_YES;
    if (ConfirmDelOn()) {
        const std::string text =
            TR("Delete the song!\n") + std::string(FNOnly(strEntry.c_str())) + TR("\nAre you sure?");
        ulAnswer = WinMessageBox(HWND_DESKTOP, hwnd, text.c_str(), kWarningTitle, 0, MB_YESNO | MB_MOVEABLE);
    }
    if (ulAnswer != MBID_YES) return;

    const char* pszPath = PathOfEntry(strEntry.c_str());
    // To the Trash, where the user can get it back; deleted outright only
    // where no trash takes it and the user says so.
    APIRET rc = PlatMoveToTrash(pszPath);
    if (rc == ERROR_NO_TRASH) {
        const std::string text = TR("The song cannot be moved to the Trash:\n") +
                                 std::string(FNOnly(pszPath)) + TR("\nDelete it for good?");
        if (WinMessageBox(HWND_DESKTOP, hwnd, text.c_str(), kWarningTitle, 0, MB_YESNO | MB_MOVEABLE) != MBID_YES)
            return;
        rc = DosDelete(pszPath);
    }
    if (rc == ERROR_SHARING_VIOLATION) {
        ErrorBox(hwnd, TR("Unable to delete, file is locked..\n(Common for MP3 players!)"));
    } else if (rc != NO_ERROR) {
        char szText[128];
        std::snprintf(szText, sizeof szText,
                      TR("Unable to delete, delete error = %u..\n(Have you deleted the file already?)"),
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
        case PB_SETTINGS: {
            const ULONG fShuffle = GenOptions.fShuffle;
            const ULONG ulRepeat = GenOptions.ulRepeat;
            WinDlgBox(HWND_DESKTOP, hwnd, fnNoteBook, NULLHANDLE, DLG_NOTEBOOK, nullptr);
            // Only a change: showing the modes begins a new shuffled order.
            if (GenOptions.fShuffle != fShuffle || GenOptions.ulRepeat != ulRepeat) ShowModes(hwnd);
            // The window keeps what it drew: a background option changed in
            // the notebook shows only through a new paint.
            WinInvalidateRect(hwnd, nullptr, TRUE);
            break;
        }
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
    {PB_PREV, TR_NOOP("Previous"), TR_NOOP("Previous song (media key Previous)")},
    {PB_PLAY, TR_NOOP("Play"),
     TR_NOOP("Play the current song (media key Play; P or media key Pause pauses and resumes)")},
    {PB_STOP, TR_NOOP("Stop"), TR_NOOP("Stop playing (press again to empty the queue; media key Stop)")},
    {PB_NEXT, TR_NOOP("Next"), TR_NOOP("Next song (media key Next)")},
    {PB_DELETE, TR_NOOP("Delete"), TR_NOOP("Move the current song's file to the Trash")},
    {PB_SETTINGS, TR_NOOP("Settings"), TR_NOOP("Settings: players and options")},
    {PB_OPEN, TR_NOOP("Open"), TR_NOOP("Open songs, a folder or a song list")},
    {PB_CLOSE, TR_NOOP("Close"), TR_NOOP("Close Tunedeck (a playing song goes on)")},
};

void Initialise(HWND hwnd) {
    fClosed = FALSE;
    SetQueueView(&DisplayView);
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
    // The background and the modes are there before the window shows, so
    // that its first paint is its whole first drawing.
    if (!hbmp) {
        HPS hps = WinGetPS(hwnd);
        hbmp = GpiLoadBitmap(hps, NULLHANDLE, BMP_BACKGROUND, 0, 0);
        WinReleasePS(hps);
    }
    ShowModes(hwnd);
    WinSetWindowPos(hwnd, HWND_TOP, ptlPlace.x, ptlPlace.y, WINDOW_CX, WINDOW_CY,
                    SWP_SIZE | SWP_MOVE | SWP_SHOW | SWP_ACTIVATE);
    PlatOfferMediaControls(hwnd, WM_MEDIACMD, "tunedeck", "Tunedeck");
    WatchSongInfo(hwnd, WM_SONGINFO);
    RestoreQueueWindow(hwnd);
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
    SaveWinPos();
    EndQueueWindow();
    CloseINI();
    if (SharedHwnd) DosFreeMem(SharedHwnd);
    SharedHwnd = nullptr;
    WinPostMsg(hwnd, WM_QUIT, nullptr, nullptr);
}

// The entries of the songs that paths stand for, each remembered as where
// the songs are.
std::vector<std::string> SongsOf(const std::vector<std::string>& paths, SOURCE_SKIPS& skips) {
    std::vector<std::string> entries;
    for (const std::string& path : paths) {
        AddSongSource(path.c_str(), entries, skips);
        RememberSongFolder(path.c_str());
    }
    return entries;
}

// Queues the songs that paths stand for before the song at iBefore, or
// with -1 where the queuing option puts them.
void QueuePathsAt(HWND hwnd, const std::vector<std::string>& paths, SOURCE_SKIPS& skips, LONG iBefore) {
    if (fClosed) return;
    const std::vector<std::string> entries = SongsOf(paths, skips);
    if (iBefore < 0) {
        AddSongs(hwnd, entries);
    } else {
        AddSongsAt(hwnd, entries, iBefore);
    }
    if (const std::string text = SourceSkipsText(skips); !text.empty()) ErrorBox(hwnd, text.c_str());
}

// Q, in the main window and the queue window alike, opens and closes the
// queue window.
BOOL QueueWindowKey(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    const USHORT fsFlags = SHORT1FROMMP(mp1);
    if ((fsFlags & KC_KEYUP) || !(fsFlags & KC_CHAR)) return FALSE;
    const USHORT ch = SHORT1FROMMP(mp2);
    if (ch != 'q' && ch != 'Q') return FALSE;
    ToggleQueueWindow(hwnd);
    return TRUE;
}

}  // namespace

void QueuePaths(HWND hwnd, const std::vector<std::string>& paths, SOURCE_SKIPS& skips) {
    QueuePathsAt(hwnd, paths, skips, -1);
}

void QueuePathsAs(HWND hwnd, const std::vector<std::string>& paths, ULONG ulNewAction, SOURCE_SKIPS& skips) {
    if (fClosed) return;
    AddSongsAs(hwnd, SongsOf(paths, skips), ulNewAction);
    if (const std::string text = SourceSkipsText(skips); !text.empty()) ErrorBox(hwnd, text.c_str());
}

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
            Drop(hwnd, static_cast<PDRAGINFO>(mp1), -1);
            NoteChange();
            break;
        case WM_DROPAT:
            Drop(hwnd, static_cast<PDRAGINFO>(mp1), std::max<LONG>(LONGFROMMP(mp2), 0));
            return nullptr;
        case WM_CONTROL:
            // A click on the display's queue numbers.
            if (SHORT1FROMMP(mp1) == ID_INFOZONE && SHORT2FROMMP(mp1) == IZN_QUEUECLICK && !fClosed) {
                ToggleQueueWindow(hwnd);
            }
            return nullptr;
        case WM_CLOSE:
            Close(hwnd);
            break;
        case WM_QUEUECMD:
            // A player's end is reported only by WM_SONGDONE (and a box about
            // its song by WM_SONGHELD), so that no other process can make the
            // queue start a second player. Once closed, the program only
            // ends: the queue takes nothing more.
            if (!fClosed && LONGFROMMP(mp2) != QCMD_ENDED && LONGFROMMP(mp2) != QCMD_HELD) {
                LoadSongList(hwnd, static_cast<const char*>(mp1), LONGFROMMP(mp2));
            }
            NoteChange();
            break;
        case WM_SHOWSELF:
            if (!fClosed) WinSetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER | SWP_ACTIVATE | SWP_SHOW);
            return nullptr;
        case WM_QUEUEFILES:
            if (!fClosed) {
                SOURCE_SKIPS skips;
                if (LONGFROMMP(mp2) == QUEUE_AS_SETTING) {
                    QueuePaths(hwnd, GivenPaths(mp1), skips);
                } else {
                    QueuePathsAs(hwnd, GivenPaths(mp1), QueuingOfHandOff(mp2), skips);
                }
                NoteChange();
            }
            return nullptr;
        case WM_QUERYLIST:
            return MRFROMLONG(WriteQueueList(mp1));
        case WM_QUEUEEDIT:
            if (!fClosed) EditQueue(hwnd, mp1, LONGFROMMP(mp2));
            NoteChange();
            return nullptr;
        case WM_QUERYSTATUS:
            WriteStatus(hwnd, mp1);
            return nullptr;
        case WM_REMOTECLOSE:
            WinPostMsg(hwnd, WM_CLOSE, nullptr, nullptr);
            return nullptr;
        case WM_SONGPLAYER:
            ShowSongPlayer(hwnd, static_cast<const char*>(mp1), static_cast<const char*>(mp2));
            return nullptr;
        case WM_SONGDONE:
            if (!fClosed) LoadSongList(hwnd, static_cast<const char*>(mp1), QCMD_ENDED);
            NoteChange();
            break;
        case WM_SONGHELD:
            if (!fClosed) LoadSongList(hwnd, nullptr, QCMD_HELD);
            return nullptr;
        case WM_PLAYERFAILING:
            // A queue the user stopped meanwhile stays: a Stop of a stopped
            // queue would empty it.
            if (!fClosed && (Status == QSTAT_PLAYING || Status == QSTAT_SWITCHING)) {
                LoadSongList(hwnd, nullptr, QCMD_STOP);
            }
            return nullptr;
        case WM_MEDIACMD:
            if (!fClosed) MediaCommand(hwnd, LONGFROMMP(mp1));
            NoteChange();
            return nullptr;
        case WM_SONGINFO:
            // The current song's title and length may be known now.
            if (!fClosed) PublishNowPlaying(hwnd);
            return nullptr;
        case WM_CHAR:
            if (!fClosed && (QueueWindowKey(hwnd, mp1, mp2) || MediaKey(hwnd, mp1, mp2))) return MRFROMLONG(TRUE);
            break;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}
