// The Song Lists page (dialog 700): the queue as a list that the user edits
// (adds songs after the selection, removes and moves the selected ones,
// opens and saves list files) and that the notebook's OK makes the queue.
// The About page (816) shares the procedure and leaves everything to the
// default procedure.
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "queue/controller.h"
#include "queue/song_list.h"
#include "queue/song_list_file.h"
#include "queue/song_sources.h"
#include "resources/Tunedeck.h"
#include "ui/notebook/notebook.h"
#include "ui/notebook/page_helpers.h"
#include "ui/notebook/song_names.h"
#include "ui/refused_names.h"

namespace {

// One entry of the list being edited.
struct LIST_ITEM {
    std::string strEntry;  // the queue entry string
    bool fWasCurrent;      // it is the queue's current song as the page opened
};

// The list the page edits, from the opening of the notebook to its OK.
// Main thread.
std::vector<LIST_ITEM> aItems;
bool fEdited = false;
// Set while the page itself selects items, so that their notifications do
// not each look at the whole list.
bool fShowing = false;

// Each selected item costs the list box a look at all items: a block added
// by ADD is selected whole only up to this size, else only its last entry.
constexpr size_t kMostSelectedAdded = 1000;

char szAddTitle[] = TR_NOOP("Add songs to the list");
char szOpenTitle[] = TR_NOOP("Open a song list");
char szSaveTitle[] = TR_NOOP("Save the song list as");
constexpr char kListPatterns[] = "*.M3U;*.M3U8;*.PLS";

bool IsSongListPage(HWND hwnd) { return WinWindowFromID(hwnd, LB_SL_FILES) != NULLHANDLE; }

std::vector<LONG> Selected(HWND hwnd) {
    std::vector<LONG> selected;
    for (LONG i = LIT_FIRST;;) {
        i = LONGFROMMR(WinSendDlgItemMsg(hwnd, LB_SL_FILES, LM_QUERYSELECTION,
                                         MPFROMSHORT(static_cast<SHORT>(i)), nullptr));
        if (i == LIT_NONE) return selected;
        selected.push_back(i);
    }
}

std::vector<bool> SelectionMask(HWND hwnd) {
    std::vector<bool> mask(aItems.size(), false);
    for (LONG i : Selected(hwnd)) {
        if (i >= 0 && static_cast<size_t>(i) < mask.size()) mask[static_cast<size_t>(i)] = true;
    }
    return mask;
}

void EnableButton(HWND hwnd, ULONG id, bool fOn) {
    WinEnableWindow(WinWindowFromID(hwnd, id), fOn ? TRUE : FALSE);
}

// Each button is enabled exactly when pressing it does something.
void UpdateButtons(HWND hwnd) {
    const std::vector<bool> mask = SelectionMask(hwnd);
    bool fUp = false;
    bool fDown = false;
    for (size_t i = 0; i < mask.size(); ++i) {
        fUp = fUp || (mask[i] && i > 0 && !mask[i - 1]);
        fDown = fDown || (mask[i] && i + 1 < mask.size() && !mask[i + 1]);
    }
    EnableButton(hwnd, PB_SL_ADD, true);
    EnableButton(hwnd, PB_SL_OPEN, true);
    EnableButton(hwnd, PB_SL_SAVE, !aItems.empty());
    EnableButton(hwnd, PB_SL_REMOVE, std::find(mask.begin(), mask.end(), true) != mask.end());
    EnableButton(hwnd, PB_SL_UP, fUp);
    EnableButton(hwnd, PB_SL_DOWN, fDown);
}

// Shows the items with the selected ones selected; the list box takes them
// all in one change, so that a long queue shows at once.
void ShowList(HWND hwnd, const std::vector<bool>& selected) {
    std::vector<std::string> entries;
    entries.reserve(aItems.size());
    for (const LIST_ITEM& item : aItems) entries.push_back(item.strEntry);
    const std::vector<std::string> names = ReadableNames(entries);
    std::vector<PCSZ> texts;
    texts.reserve(names.size());
    for (const std::string& name : names) texts.push_back(name.c_str());
    WinSendDlgItemMsg(hwnd, LB_SL_FILES, LM_DELETEALL, nullptr, nullptr);
    LBOXINFO info = {LIT_END, static_cast<ULONG>(texts.size()), 0, 0};
    WinSendDlgItemMsg(hwnd, LB_SL_FILES, LM_INSERTMULTITEMS, MPFROMP(&info), MPFROMP(texts.data()));
    fShowing = true;
    for (size_t i = 0; i < selected.size() && i < aItems.size(); ++i) {
        if (selected[i]) {
            WinSendDlgItemMsg(hwnd, LB_SL_FILES, LM_SELECTITEM, MPFROMSHORT(static_cast<SHORT>(i)),
                              MPFROMSHORT(TRUE));
        }
    }
    fShowing = false;
    UpdateButtons(hwnd);
}

void LoadQueue(HWND hwnd) {
    aItems.clear();
    fEdited = false;
    const char* pszCurrent = static_cast<const char*>(LoadSongList(NULLHANDLE, nullptr, QCMD_CURRENT));
    std::vector<bool> selected;
    for (const LIST_DATA* p = rootSong; p; p = p->Next) {
        aItems.push_back({p->pszFile, p->pszFile == pszCurrent});
        selected.push_back(p->pszFile == pszCurrent);
    }
    WinSendDlgItemMsg(hwnd, EF_SL_FILENAME, EM_SETTEXTLIMIT, MPFROMSHORT(CCHMAXPATH - 1), nullptr);
    ShowList(hwnd, selected);
}

// Where the file dialogs start: the folder of the last selected song, else
// of the last song, else the home folder.
std::string StartFolder(HWND hwnd) {
    const std::vector<LONG> selected = Selected(hwnd);
    const LIST_ITEM* pItem = !selected.empty() ? &aItems[static_cast<size_t>(selected.back())]
                             : !aItems.empty() ? &aItems.back()
                                               : nullptr;
    if (pItem) {
        const std::string path = PathOfEntry(pItem->strEntry.c_str());
        const size_t slash = path.rfind('/');
        if (slash != std::string::npos) return path.substr(0, slash + 1);
    }
    const char* pszHome = std::getenv("HOME");
    return pszHome && *pszHome == '/' ? std::string(pszHome) + "/" : "/";
}

// The files chosen in a file dialog (with the filters given, or none); none
// when it was cancelled.
std::vector<std::string> AskForFiles(HWND hwnd, PSZ pszTitle, ULONG fl, const std::string& strStart,
                                     FILE_FILTERS* pFilters = nullptr) {
    FILEDLG fd{};
    fd.cbSize = sizeof fd;
    fd.fl = FDS_CENTER | fl;
    fd.pszTitle = pszTitle;
    if (pFilters) fd.papszITypeList = pFilters->list.data();
    const std::string strFull = strStart.size() < sizeof fd.szFullFile ? strStart : std::string();
    std::memcpy(fd.szFullFile, strFull.c_str(), strFull.size() + 1);
    std::vector<std::string> chosen;
    if (!WinFileDlg(HWND_DESKTOP, hwnd, &fd)) return chosen;
    if (const std::string text = RefusedNamesText(fd); !text.empty()) ShowSetupError(hwnd, text.c_str());
    if (fd.lReturn != DID_OK) return chosen;
    if (!fd.papszFQFilename) {
        chosen.emplace_back(fd.szFullFile);
        return chosen;
    }
    for (ULONG i = 0; i < fd.ulFQFCount; ++i) chosen.emplace_back(fd.papszFQFilename[i]);
    WinFreeFileDlgList(fd.papszFQFilename);
    return chosen;
}

void SayWhatWasSkipped(HWND hwnd, const SOURCE_SKIPS& skips) {
    if (const std::string text = SourceSkipsText(skips); !text.empty()) ShowSetupError(hwnd, text.c_str());
}

// ADD: the chosen songs (a folder's songs, a list's entries) go after the
// last selected entry, or at the end, and become the selection (a long
// block only its last entry).
void AddToList(HWND hwnd) {
    FILE_FILTERS filters;
    SongFileFilters(filters);
    const std::vector<std::string> chosen = AskForFiles(
        hwnd, szAddTitle, FDS_OPEN_DIALOG | FDS_MULTIPLESEL | FDS_FOLDER_TOO, StartFolder(hwnd), &filters);
    if (chosen.empty()) return;
    std::vector<std::string> entries;
    SOURCE_SKIPS skips;
    for (const std::string& path : chosen) AddSongSource(path.c_str(), entries, skips);
    const std::vector<LONG> selected = Selected(hwnd);
    const size_t at = selected.empty() ? aItems.size() : static_cast<size_t>(selected.back()) + 1;
    std::vector<LIST_ITEM> added;
    for (const std::string& entry : entries) added.push_back({entry, false});
    aItems.insert(aItems.begin() + static_cast<std::ptrdiff_t>(at), added.begin(), added.end());
    std::vector<bool> mask(aItems.size(), false);
    const size_t first = added.size() <= kMostSelectedAdded ? at : at + added.size() - 1;
    std::fill(mask.begin() + static_cast<std::ptrdiff_t>(first),
              mask.begin() + static_cast<std::ptrdiff_t>(at + added.size()), true);
    fEdited = fEdited || !added.empty();
    ShowList(hwnd, mask);
    SayWhatWasSkipped(hwnd, skips);
}

// Remove: the selected entries go; the entry that takes the first one's
// place is selected, so that Remove can be pressed again.
void RemoveSongs(HWND hwnd) {
    const std::vector<bool> mask = SelectionMask(hwnd);
    const auto first = std::find(mask.begin(), mask.end(), true);
    if (first == mask.end()) return;
    const size_t iFirst = static_cast<size_t>(first - mask.begin());
    std::vector<LIST_ITEM> kept;
    for (size_t i = 0; i < aItems.size(); ++i) {
        if (!mask[i]) kept.push_back(std::move(aItems[i]));
    }
    aItems = std::move(kept);
    fEdited = true;
    std::vector<bool> next(aItems.size(), false);
    if (!aItems.empty()) next[std::min(iFirst, aItems.size() - 1)] = true;
    ShowList(hwnd, next);
}

// Up (step -1) and Down (+1): each selected entry moves one place past an
// unselected neighbour; a selected block at the end stays where it is.
void MoveSongs(HWND hwnd, int step) {
    std::vector<bool> mask = SelectionMask(hwnd);
    const size_t n = aItems.size();
    bool fMoved = false;
    for (size_t k = 0; k + 1 < n; ++k) {
        const size_t i = step < 0 ? k + 1 : n - 2 - k;
        const size_t j = step < 0 ? i - 1 : i + 1;
        if (mask[i] && !mask[j]) {
            std::swap(aItems[i], aItems[j]);
            mask[i] = false;
            mask[j] = true;
            fMoved = true;
        }
    }
    if (!fMoved) return;
    fEdited = true;
    ShowList(hwnd, mask);
}

std::string FieldText(HWND hwnd) {
    CHAR szName[CCHMAXPATH] = "";
    WinQueryDlgItemText(hwnd, EF_SL_FILENAME, sizeof szName, szName);
    return szName;
}

// The list file the field names, or one the user chooses when it is empty;
// empty when there is none. A name that is not a full path is refused.
std::string ListFileName(HWND hwnd, PSZ pszTitle, ULONG fl, const std::string& strPattern) {
    std::string name = FieldText(hwnd);
    if (name.empty()) {
        const std::vector<std::string> chosen =
            AskForFiles(hwnd, pszTitle, fl, StartFolder(hwnd) + strPattern);
        if (chosen.empty()) return {};
        name = chosen.front();
        WinSetDlgItemText(hwnd, EF_SL_FILENAME, name.c_str());
    }
    if (name.front() != '/') {
        ShowSetupError(hwnd, (TR("The list file must be given by its full path, beginning with /:\n") + name +
                              TR("\nType the full path, or empty the field to choose the file."))
                                 .c_str());
        return {};
    }
    return name;
}

// Open: the list file's entries replace the list.
void OpenList(HWND hwnd) {
    const std::string name = ListFileName(hwnd, szOpenTitle, FDS_OPEN_DIALOG, kListPatterns);
    if (name.empty()) return;
    struct stat st {};
    if (!IsSongListName(name.c_str())) {
        ShowSetupError(hwnd, (TR("This is not a song list:\n") + name +
                              TR("\nOpen reads .m3u, .m3u8 and .pls files. To add songs, use ADD."))
                                 .c_str());
        return;
    }
    if (stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        ShowSetupError(hwnd, (TR("The song list could not be read:\n") + name +
                              TR("\nCheck that the file exists and that you may read it."))
                                 .c_str());
        return;
    }
    std::vector<std::string> entries;
    SOURCE_SKIPS skips;
    AddSongSource(name.c_str(), entries, skips);
    aItems.clear();
    for (const std::string& entry : entries) aItems.push_back({entry, false});
    fEdited = true;
    ShowList(hwnd, {});
    SayWhatWasSkipped(hwnd, skips);
}

// Whether an existing file may be written over: a song list by its name,
// and text by its content (a binary file that took such a name is not).
bool IsListFile(const std::string& name) {
    if (!IsSongListName(name.c_str())) return false;
    std::ifstream in(name, std::ios::binary);
    char buffer[4096];
    in.read(buffer, sizeof buffer);
    return std::find(buffer, buffer + in.gcount(), '\0') == buffer + in.gcount();
}

bool EndsInM3U(const std::string& name) {
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return lower.size() >= 4 && (lower.compare(lower.size() - 4, 4, ".m3u") == 0 ||
                                 (lower.size() >= 5 && lower.compare(lower.size() - 5, 5, ".m3u8") == 0));
}

// Save: the list as M3U8, to the file named (with ".m3u8" added to a name
// without an extension), never over a file that is not a list.
void SaveList(HWND hwnd) {
    std::string name = ListFileName(hwnd, szSaveTitle, FDS_SAVEAS_DIALOG, "*.M3U8");
    if (name.empty()) return;
    if (std::string(FNOnly(name.c_str())).find('.') == std::string::npos) {
        name += ".m3u8";
        WinSetDlgItemText(hwnd, EF_SL_FILENAME, name.c_str());
    }
    struct stat st {};
    const bool fThere = stat(name.c_str(), &st) == 0;
    if (fThere && (!S_ISREG(st.st_mode) || !IsListFile(name))) {
        ShowSetupError(hwnd, (TR("This file is not a song list, so Tunedeck does not write over it:\n") +
                              name + TR("\nChoose another name."))
                                 .c_str());
        return;
    }
    if (!EndsInM3U(name)) {
        ShowSetupError(
            hwnd, (TR("Song lists are saved as M3U8: give the list a name that ends in .m3u8 (or .m3u).\n") +
                   name + TR("\nwas not written."))
                      .c_str());
        return;
    }
    std::vector<std::string> paths;
    for (const LIST_ITEM& item : aItems) paths.push_back(PathOfEntry(item.strEntry.c_str()));
    if (!SaveSongList(name.c_str(), paths)) {
        ShowSetupError(hwnd, (TR("The song list could not be written:\n") + name +
                              TR("\nCheck that its folder exists and that you may write there."))
                                 .c_str());
    }
}

}  // namespace

void ApplySongList(HWND hwndMain) {
    if (!fEdited) return;
    fEdited = false;
    // The queue may have moved on while the notebook was open: the song
    // current now is looked for, the one the page opened with first.
    const char* pszCurrent = static_cast<const char*>(LoadSongList(hwndMain, nullptr, QCMD_CURRENT));
    const std::string strCurrent = pszCurrent ? pszCurrent : "";
    LONG iCurrent = -1;
    std::vector<std::string> entries;
    entries.reserve(aItems.size());
    for (const LIST_ITEM& item : aItems) {
        const bool fSame = pszCurrent && item.strEntry == strCurrent;
        if (fSame &&
            (iCurrent < 0 || (item.fWasCurrent && !aItems[static_cast<size_t>(iCurrent)].fWasCurrent)))
            iCurrent = static_cast<LONG>(entries.size());
        entries.push_back(item.strEntry);
    }
    aItems.clear();
    SetQueue(hwndMain, entries, iCurrent);
}

MRESULT fnSongList(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (!IsSongListPage(hwnd)) return WinDefDlgProc(hwnd, msg, mp1, mp2);
    switch (msg) {
        case WM_INITDLG:
            LoadQueue(hwnd);
            break;
        case WM_CONTROL:
            if (SHORT1FROMMP(mp1) == LB_SL_FILES && SHORT2FROMMP(mp1) == LN_SELECT) {
                if (!fShowing) UpdateButtons(hwnd);
                return 0;
            }
            break;
        case WM_COMMAND:
            switch (SHORT1FROMMP(mp1)) {
                case PB_SL_ADD:
                    AddToList(hwnd);
                    return 0;
                case PB_SL_REMOVE:
                    RemoveSongs(hwnd);
                    return 0;
                case PB_SL_UP:
                    MoveSongs(hwnd, -1);
                    return 0;
                case PB_SL_DOWN:
                    MoveSongs(hwnd, +1);
                    return 0;
                case PB_SL_OPEN:
                    OpenList(hwnd);
                    return 0;
                case PB_SL_SAVE:
                    SaveList(hwnd);
                    return 0;
            }
            break;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}
