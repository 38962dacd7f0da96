// The Players page (dialog 200) and its warning dialog (300): the player
// associations of PlayersInfo and the extensions each plays. Every change
// acts on the records at once, through the settings store's functions,
// which hold the players lock for the launchers that read them.
#include <cstdio>
#include <cstring>
#include <string>

#include "resources/Tunedeck.h"
#include "settings/settings.h"
#include "ui/notebook/notebook.h"
#include "ui/notebook/page_helpers.h"

namespace {

// An item as Add makes it: "*." and at most nine typed characters.
constexpr int cchTypedMax = 9;
constexpr int cchItemMax = 11;
// Items read back from the extension list; one from a hand-edited profile
// can be as long as a whole stored list.
constexpr int cbListItem = 200;

PROG_DATA* Player;  // the current player, or null; kept between openings
std::string strStartArg;  // the conflicting player's name while the warning shows
char szFDlgTitle[] = TR_NOOP("Select the players EXE file");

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

// A program's full name split at its last '/' into the player's name and
// directory; a program in "/" gets an empty directory.
struct SPLIT_PROGRAM {
    std::string player;
    std::string path;
};

SPLIT_PROGRAM SplitProgram(const std::string& full) {
    const size_t iSlash = full.rfind('/');
    if (iSlash == std::string::npos) return {full, ""};
    return {full.substr(iSlash + 1), full.substr(0, iSlash)};
}

// The first item of a list string that is exactly pszItem, or null.
PCSZ FindItem(PCSZ pszList, PCSZ pszItem) {
    size_t cch = std::strlen(pszItem);
    if (cch == 0) {
        return nullptr;
    }
    for (PCSZ psz = pszList; *psz;) {
        PCSZ pszEnd = std::strchr(psz, ';');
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

// Said when the parameters would grow past what the record keeps: they are
// refused, never cut.
void ReportLongParams(HWND hwnd) {
    const std::string text = TR("A player's parameters can be at most ") + std::to_string(PLAYER_PARAMS_MAX) +
                             TR(" bytes, so what would have made them longer was not taken.\n"
                                "Shorten them to make room.");
    ShowSetupError(hwnd, text.c_str());
}

void StoreParams(HWND hwnd) {
    HWND hwndField = WinWindowFromID(hwnd, EF_PARAMETERS);
    if (!Player || !hwndField) {
        return;
    }
    // One byte more than fits, to tell text that is too long.
    char szParams[PLAYER_PARAMS_MAX + 2];
    WinQueryWindowText(hwndField, sizeof szParams, szParams);
    if (!SetPlayerParams(Player, szParams)) {
        ReportLongParams(hwnd);
    }
}

void AddPlayer(HWND hwnd) {
    if (CountPlayers() >= MAX_PLAYERS) {
        char szText[300];
        std::snprintf(szText, sizeof szText,
                      TR("No player can be added: Tunedeck keeps at most %d players, and the list is full.\n"
                         "Remove a player that you no longer use, then add the new one."),
                      MAX_PLAYERS);
        ShowSetupError(hwnd, szText);
        return;
    }
    CHAR szChosen[CCHMAXPATH];
    if (!ChooseProgram(hwnd, szFDlgTitle, szChosen)) {
        return;
    }
    const SPLIT_PROGRAM program = SplitProgram(szChosen);
    PROG_DATA* pNew = NewPlayer(program.player.c_str(), program.path.c_str(), "", "");
    if (!pNew) {
        return;
    }
    AppendPlayer(pNew);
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
    if (!ChooseProgram(hwnd, szFDlgTitle, szChosen)) {
        return;
    }
    const SPLIT_PROGRAM program = SplitProgram(szChosen);
    if (!SetPlayerProgram(pChanged, program.player.c_str(), program.path.c_str())) {
        return;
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
    if (PROG_DATA* pGone = NthPlayer(index)) {
        if (Player == pGone) {
            Player = nullptr;
        }
        DeletePlayer(pGone);
    }
    WinSendDlgItemMsg(hwnd, LB_PLAYERS, LM_DELETEITEM, MPFROMSHORT(static_cast<USHORT>(index)), nullptr);
    if (PlayersInfo) {
        WinSendDlgItemMsg(hwnd, LB_PLAYERS, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
    }
    ShowSelectedPlayer(hwnd);
}

BOOL AskToMoveItem(HWND hwnd, PCSZ pszHolder) {
    strStartArg = pszHolder;
    ULONG ulAnswer = WinDlgBox(HWND_DESKTOP, hwnd, fnWarning, NULLHANDLE, DLG_WARNING, nullptr);
    strStartArg.clear();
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
        if (PCSZ pszAt = std::strstr(p->pszExtentions, szLBItem)) {
            CutPlayerExtention(p, static_cast<size_t>(pszAt - p->pszExtentions));
        }
        break;
    }
    PCSZ pszOld = Player->pszExtentions ? Player->pszExtentions : "";
    const std::string strNew = std::string(pszOld) + szLBItem + ";";
    if (!SetPlayerExtentions(Player, strNew.c_str())) {
        return;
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
    if (PCSZ pszAt = FindItem(Player->pszExtentions, szLBItem)) {
        CutPlayerExtention(Player, static_cast<size_t>(pszAt - Player->pszExtentions));
    }
}

}  // namespace

MRESULT fnSetup(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG:
            // The field takes exactly what the record keeps.
            WinSendDlgItemMsg(hwnd, EF_PARAMETERS, EM_SETTEXTLIMIT, MPFROMSHORT(PLAYER_PARAMS_MAX), nullptr);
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
            if (SHORT1FROMMP(mp1) == EF_PARAMETERS && SHORT2FROMMP(mp1) == EN_OVERFLOW) {
                ReportLongParams(hwnd);
                return 0;
            }
            break;
        case WM_COMMAND:
            switch (SHORT1FROMMP(mp1)) {
                case PB_PLAYER_NEW:
                    AddPlayer(hwnd);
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
            WinSetDlgItemText(hwnd, ST_WARN_PLAYER, strStartArg.c_str());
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
