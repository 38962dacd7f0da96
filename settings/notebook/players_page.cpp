// The Players page (dialog 200) and its warning dialog (300): the player
// associations of PlayersInfo and the extensions each plays. Every change
// acts on the records at once. A launcher reads them on its own thread, so
// each change, link or release of a record or of its strings holds the
// players lock, and only for the change itself.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "app/Tunedeck.h"
#include "settings/notebook/notebook.h"
#include "settings/notebook/page_helpers.h"
#include "settings/settings.h"

namespace {

// An item as Add makes it: "*." and at most nine typed characters.
constexpr int cchTypedMax = 9;
constexpr int cchItemMax = 11;
// Items read back from the extension list; one from a hand-edited profile
// can be as long as a whole stored list.
constexpr int cbListItem = 200;

PROG_DATA* Player;  // the current player, or null; kept between openings
char* pszStartArg;  // the conflicting player's name while the warning shows
char szFDlgTitle[] = "Select the players EXE file";

class PlayersLock {
public:
    PlayersLock() { LockPlayers(); }
    ~PlayersLock() { UnlockPlayers(); }
    PlayersLock(const PlayersLock&) = delete;
    PlayersLock& operator=(const PlayersLock&) = delete;
};

char* CopyString(const char* psz, size_t cch) {
    char* pszCopy = static_cast<char*>(std::malloc(cch + 1));
    if (pszCopy) {
        std::memcpy(pszCopy, psz, cch);
        pszCopy[cch] = '\0';
    }
    return pszCopy;
}

void FreePlayer(PROG_DATA* p) {
    std::free(p->pszPlayer);
    std::free(p->pszPath);
    std::free(p->pszExtentions);
    std::free(p);
}

PROG_DATA* NthPlayer(LONG i) {
    if (i < 0) {
        return nullptr;
    }
    PROG_DATA* p = PlayersInfo;
    for (; p && i > 0; --i) {
        p = p->next;
    }
    return p;
}

ULONG CountPlayers() {
    ULONG c = 0;
    for (PROG_DATA* p = PlayersInfo; p; p = p->next) {
        ++c;
    }
    return c;
}

LONG QuerySelection(HWND hwnd, ULONG idList) {
    return static_cast<SHORT>(SHORT1FROMMR(WinSendDlgItemMsg(
        hwnd, idList, LM_QUERYSELECTION, MPFROMSHORT(static_cast<USHORT>(LIT_FIRST)), nullptr)));
}

LONG InsertItem(HWND hwnd, ULONG idList, LONG index, PCSZ pszText) {
    return static_cast<SHORT>(SHORT1FROMMR(WinSendDlgItemMsg(
        hwnd, idList, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(index)), MPFROMP(pszText))));
}

// Splits a program's full name at its last '/' into the player's name and
// directory; a program in "/" gets an empty directory.
BOOL SplitProgram(PCSZ pszFull, char** ppszPlayer, char** ppszPath) {
    PCSZ pszSlash = std::strrchr(pszFull, '/');
    PCSZ pszName = pszSlash ? pszSlash + 1 : pszFull;
    *ppszPlayer = CopyString(pszName, std::strlen(pszName));
    *ppszPath = CopyString(pszFull, pszSlash ? static_cast<size_t>(pszSlash - pszFull) : 0);
    if (!*ppszPlayer || !*ppszPath) {
        std::free(*ppszPlayer);
        std::free(*ppszPath);
        *ppszPlayer = *ppszPath = nullptr;
        return FALSE;
    }
    return TRUE;
}

// The first item of a list string that is exactly pszItem, or null.
char* FindItem(char* pszList, PCSZ pszItem) {
    size_t cch = std::strlen(pszItem);
    if (cch == 0) {
        return nullptr;
    }
    for (char* psz = pszList; *psz;) {
        char* pszEnd = std::strchr(psz, ';');
        size_t cchHere = pszEnd ? static_cast<size_t>(pszEnd - psz) : std::strlen(psz);
        if (cchHere == cch && std::memcmp(psz, pszItem, cch) == 0) {
            return psz;
        }
        if (!pszEnd) {
            break;
        }
        psz = pszEnd + 1;
    }
    return nullptr;
}

// Cuts from pszAt through the next ';'; an item without its ';' (only a
// hand-edited profile holds one) ends at the end of the string. Players
// lock held.
void CutItemLocked(char* pszAt) {
    char* pszSemicolon = std::strchr(pszAt, ';');
    if (!pszSemicolon) {
        *pszAt = '\0';
        return;
    }
    std::memmove(pszAt, pszSemicolon + 1, std::strlen(pszSemicolon + 1) + 1);
}

void ShowExtensions(HWND hwnd) {
    WinSendDlgItemMsg(hwnd, LB_EXTENSIONS, LM_DELETEALL, nullptr, nullptr);
    if (!Player || !Player->pszExtentions) {
        return;
    }
    std::string strList = Player->pszExtentions;
    size_t iStart = 0;
    while (iStart < strList.size()) {
        size_t iEnd = strList.find(';', iStart);
        if (iEnd == std::string::npos) {
            iEnd = strList.size();
        }
        if (iEnd > iStart) {
            InsertItem(hwnd, LB_EXTENSIONS, LIT_END, strList.substr(iStart, iEnd - iStart).c_str());
        }
        iStart = iEnd + 1;
    }
}

// Makes the selected player current and shows its extensions and parameters.
void ShowSelectedPlayer(HWND hwnd) {
    Player = NthPlayer(QuerySelection(hwnd, LB_PLAYERS));
    ShowExtensions(hwnd);
    WinSetDlgItemText(hwnd, EF_PARAMETERS, Player ? Player->szParams : "");
}

void StoreParams(HWND hwnd) {
    HWND hwndField = WinWindowFromID(hwnd, EF_PARAMETERS);
    if (!Player || !hwndField) {
        return;
    }
    char szParams[PLAYER_PARAMS_MAX + 1];
    WinQueryWindowText(hwndField, sizeof szParams, szParams);
    PlayersLock lock;
    std::strcpy(Player->szParams, szParams);
}

void NewPlayer(HWND hwnd) {
    if (CountPlayers() >= MAX_PLAYERS) {
        char szText[300];
        std::snprintf(szText, sizeof szText,
                      "No player can be added: Tunedeck keeps at most %d players, and the list is full.\n"
                      "Remove a player that you no longer use, then add the new one.",
                      MAX_PLAYERS);
        ShowSetupError(hwnd, szText);
        return;
    }
    CHAR szChosen[CCHMAXPATH];
    if (!ChooseProgram(hwnd, szFDlgTitle, szChosen)) {
        return;
    }
    PROG_DATA* pNew = static_cast<PROG_DATA*>(std::calloc(1, sizeof(PROG_DATA)));
    if (!pNew) {
        return;
    }
    pNew->pszExtentions = CopyString("", 0);
    if (!pNew->pszExtentions || !SplitProgram(szChosen, &pNew->pszPlayer, &pNew->pszPath)) {
        FreePlayer(pNew);
        return;
    }
    {
        PlayersLock lock;
        PROG_DATA** ppLink = &PlayersInfo;
        while (*ppLink) {
            ppLink = &(*ppLink)->next;
        }
        *ppLink = pNew;
    }
    LONG index = InsertItem(hwnd, LB_PLAYERS, LIT_END, pNew->pszPlayer);
    WinSendDlgItemMsg(hwnd, LB_PLAYERS, LM_SELECTITEM, MPFROMSHORT(static_cast<USHORT>(index)),
                      MPFROMSHORT(TRUE));
}

// The re-inserted item is not selected, so a second Change does nothing.
void ChangePlayer(HWND hwnd) {
    LONG index = QuerySelection(hwnd, LB_PLAYERS);
    PROG_DATA* pChanged = NthPlayer(index);
    if (!pChanged) {
        return;
    }
    CHAR szChosen[CCHMAXPATH];
    char* pszPlayer;
    char* pszPath;
    if (!ChooseProgram(hwnd, szFDlgTitle, szChosen) || !SplitProgram(szChosen, &pszPlayer, &pszPath)) {
        return;
    }
    {
        PlayersLock lock;
        std::swap(pChanged->pszPlayer, pszPlayer);
        std::swap(pChanged->pszPath, pszPath);
        std::free(pszPlayer);
        std::free(pszPath);
    }
    WinSendDlgItemMsg(hwnd, LB_PLAYERS, LM_DELETEITEM, MPFROMSHORT(static_cast<USHORT>(index)), nullptr);
    InsertItem(hwnd, LB_PLAYERS, index, pChanged->pszPlayer);
}

void RemovePlayer(HWND hwnd) {
    LONG index = QuerySelection(hwnd, LB_PLAYERS);
    if (index < 0) {
        return;
    }
    // The record goes before the list item does, so that a selection the
    // list box reports meanwhile already counts without it.
    {
        PlayersLock lock;
        PROG_DATA** ppLink = &PlayersInfo;
        for (LONG i = 0; *ppLink && i < index; ++i) {
            ppLink = &(*ppLink)->next;
        }
        if (PROG_DATA* pGone = *ppLink) {
            *ppLink = pGone->next;
            if (Player == pGone) {
                Player = nullptr;
            }
            FreePlayer(pGone);
        }
    }
    WinSendDlgItemMsg(hwnd, LB_PLAYERS, LM_DELETEITEM, MPFROMSHORT(static_cast<USHORT>(index)), nullptr);
    if (PlayersInfo) {
        WinSendDlgItemMsg(hwnd, LB_PLAYERS, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
    }
    ShowSelectedPlayer(hwnd);
}

BOOL AskToMoveItem(HWND hwnd, PCSZ pszHolder) {
    pszStartArg = CopyString(pszHolder, std::strlen(pszHolder));
    if (!pszStartArg) {
        return FALSE;
    }
    ULONG ulAnswer = WinDlgBox(HWND_DESKTOP, hwnd, fnWarning, NULLHANDLE, DLG_WARNING, nullptr);
    std::free(pszStartArg);
    pszStartArg = nullptr;
    return ulAnswer == PB_WARN_CONTINUE;
}

void AddExtension(HWND hwnd) {
    char szTyped[cchTypedMax + 1];
    WinQueryDlgItemText(hwnd, EF_EXTENSION, sizeof szTyped, szTyped);
    if (!szTyped[0] || !Player) {
        return;
    }
    char szLBItem[cchItemMax + 1];
    std::snprintf(szLBItem, sizeof szLBItem, szTyped[0] == '*' ? "%s" : "*.%s", szTyped);
    for (char* psz = szLBItem; *psz; ++psz) {
        if (*psz >= 'a' && *psz <= 'z') {
            *psz = static_cast<char>(*psz - 'a' + 'A');
        }
    }
    // The first player whose list holds the item, even as part of a longer
    // one, gives it up only if the user agrees.
    for (PROG_DATA* p = PlayersInfo; p; p = p->next) {
        if (!p->pszExtentions || !std::strstr(p->pszExtentions, szLBItem)) {
            continue;
        }
        if (!AskToMoveItem(hwnd, p->pszPlayer)) {
            return;
        }
        PlayersLock lock;
        if (char* pszAt = std::strstr(p->pszExtentions, szLBItem)) {
            CutItemLocked(pszAt);
        }
        break;
    }
    PCSZ pszOld = Player->pszExtentions ? Player->pszExtentions : "";
    std::string strNew = std::string(pszOld) + szLBItem + ";";
    char* pszNew = CopyString(strNew.c_str(), strNew.size());
    if (!pszNew) {
        return;
    }
    {
        PlayersLock lock;
        std::swap(Player->pszExtentions, pszNew);
        std::free(pszNew);
    }
    // Shown afresh from the record, so that an item cut from the current
    // player's own list does not stay in the list box.
    ShowExtensions(hwnd);
    WinSetDlgItemText(hwnd, EF_EXTENSION, "");
}

// Removes the selected item as a whole: a shortened item or a mere part of
// one could name another extension.
void RemoveExtension(HWND hwnd) {
    LONG index = QuerySelection(hwnd, LB_EXTENSIONS);
    if (index < 0) {
        return;
    }
    char szLBItem[cbListItem];
    szLBItem[0] = '\0';
    WinSendDlgItemMsg(hwnd, LB_EXTENSIONS, LM_QUERYITEMTEXT,
                      MPFROM2SHORT(static_cast<USHORT>(index), static_cast<USHORT>(sizeof szLBItem)),
                      MPFROMP(szLBItem));
    WinSendDlgItemMsg(hwnd, LB_EXTENSIONS, LM_DELETEITEM, MPFROMSHORT(static_cast<USHORT>(index)), nullptr);
    if (!Player || !Player->pszExtentions) {
        return;
    }
    PlayersLock lock;
    if (char* pszAt = FindItem(Player->pszExtentions, szLBItem)) {
        CutItemLocked(pszAt);
    }
}

}  // namespace

MRESULT fnSetup(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG:
            for (PROG_DATA* p = PlayersInfo; p; p = p->next) {
                InsertItem(hwnd, LB_PLAYERS, LIT_END, p->pszPlayer);
            }
            Player = nullptr;
            if (PlayersInfo) {
                WinSendDlgItemMsg(hwnd, LB_PLAYERS, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
            }
            break;
        case WM_CONTROL:
            if (SHORT1FROMMP(mp1) == LB_PLAYERS && SHORT2FROMMP(mp1) == LN_SELECT) {
                ShowSelectedPlayer(hwnd);
                return 0;
            }
            if (SHORT1FROMMP(mp1) == EF_PARAMETERS && SHORT2FROMMP(mp1) == EN_KILLFOCUS) {
                StoreParams(hwnd);
                return 0;
            }
            break;
        case WM_COMMAND:
            switch (SHORT1FROMMP(mp1)) {
                case PB_PLAYER_NEW:
                    NewPlayer(hwnd);
                    return 0;
                case PB_PLAYER_CHANGE:
                    ChangePlayer(hwnd);
                    return 0;
                case PB_PLAYER_REMOVE:
                    RemovePlayer(hwnd);
                    return 0;
                case PB_EXT_ADD:
                    AddExtension(hwnd);
                    return 0;
                case PB_EXT_REMOVE:
                    RemoveExtension(hwnd);
                    return 0;
            }
            break;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

MRESULT fnWarning(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG:
            WinSetDlgItemText(hwnd, ST_WARN_PLAYER, pszStartArg);
            WinAlarm(HWND_DESKTOP, WA_NOTE);
            break;
        case WM_COMMAND:
            if (SHORT1FROMMP(mp1) == PB_WARN_CONTINUE || SHORT1FROMMP(mp1) == PB_WARN_CANCEL) {
                WinDismissDlg(hwnd, SHORT1FROMMP(mp1));
                return 0;
            }
            break;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}
