// The settings store. Player records and their strings are allocated with
// malloc (calloc, strdup) and released with free, only here.

#include "settings/settings.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

PROG_DATA* PlayersInfo = nullptr;
GEN_OPTIONS GenOptions = {0, 1, 1, 1, nullptr, 1, 0, REPEAT_OFF, 0, 0};
SWP swpWinPos = {};
QUEUE_WINDOW_PLACE queueWinPlace = {};
// The folder of the song last opened or dropped; main thread only.
std::string strLastFolder;
HINI hINIFile = NULLHANDLE;

namespace {

std::mutex g_playersMutex;

// What LoadINI found wrong with the profile, until it is shown.
PRFOPENRESULT g_profileOpened = {};
// The players whose stored parameters were too long, until it is shown.
std::string g_strLongParams;
// Whether the user has been told that the settings cannot be saved.
bool g_toldUnsaved = false;

constexpr char kProfileName[] = "Tunedeck.INI";
constexpr char kMainApp[] = "Tunedeck";
constexpr char kLastFolder[] = "LastFolder";
// Room for the longest path and one more byte, to tell a value that fits
// from one that is too long.
constexpr ULONG kPathProbe = CCHMAXPATH + 1;

ULONG GetLittleEndian(const BYTE* pb) {
    return static_cast<ULONG>(pb[0]) | static_cast<ULONG>(pb[1]) << 8 | static_cast<ULONG>(pb[2]) << 16 |
           static_cast<ULONG>(pb[3]) << 24;
}

void PutLittleEndian(BYTE* pb, ULONG ul) {
    for (int i = 0; i < 4; ++i) pb[i] = static_cast<BYTE>(ul >> (8 * i));
}

// The window position's fields in the order "WinPos" keeps them, each as 4
// bytes little-endian, read and written alike.
constexpr size_t kWinPosFields = sizeof(SWP) / 4;
std::array<ULONG*, kWinPosFields> WinPosFields(SWP& swp) {
    return {&swp.fl,
            reinterpret_cast<ULONG*>(&swp.cy),
            reinterpret_cast<ULONG*>(&swp.cx),
            reinterpret_cast<ULONG*>(&swp.y),
            reinterpret_cast<ULONG*>(&swp.x),
            &swp.hwndInsertBehind,
            &swp.hwnd,
            &swp.ulReserved1,
            &swp.ulReserved2};
}

// Reads a 4-byte value over *pul: a missing key leaves it as it is, and a
// shorter stored value replaces only its low bytes.
void QueryULong(PCSZ pszApp, PCSZ pszKey, ULONG* pul) {
    BYTE ab[4];
    PutLittleEndian(ab, *pul);
    ULONG cb = sizeof ab;
    if (PrfQueryProfileData(hINIFile, pszApp, pszKey, ab, &cb)) *pul = GetLittleEndian(ab);
}

void WriteULong(PCSZ pszApp, PCSZ pszKey, ULONG ul) {
    BYTE ab[4];
    PutLittleEndian(ab, ul);
    PrfWriteProfileData(hINIFile, pszApp, pszKey, ab, sizeof ab);
}

void WriteModes() {
    WriteULong(kMainApp, "Shuffle", GenOptions.fShuffle);
    WriteULong(kMainApp, "Repeat", GenOptions.ulRepeat);
}

// Reads a path value into szPath (kPathProbe bytes). A value too long for a
// path buffer reads as absent (empty): cut, it would name another file.
void QueryPath(PCSZ pszApp, PCSZ pszKey, char* szPath) {
    PrfQueryProfileString(hINIFile, pszApp, pszKey, "", szPath, kPathProbe);
    if (std::strlen(szPath) >= CCHMAXPATH) szPath[0] = '\0';
}

// Reads a string value whole, however long: an extension list grows with
// every extension added, and a cut one would lose extensions.
char* QueryWholeString(PCSZ pszApp, PCSZ pszKey) {
    ULONG cb = 0;
    if (!PrfQueryProfileSize(hINIFile, pszApp, pszKey, &cb)) cb = 0;
    auto* psz = static_cast<char*>(std::malloc(cb + 1));
    if (psz) PrfQueryProfileString(hINIFile, pszApp, pszKey, "", psz, cb + 1);
    return psz;
}

// The record of the player application pszApp, whose "Program" is
// pszProgram; null when memory runs out. Parameters too long to keep are
// not used, and the player is noted for the user.
PROG_DATA* LoadPlayer(PCSZ pszApp, PCSZ pszProgram) {
    char szPath[kPathProbe];
    QueryPath(pszApp, "Path", szPath);
    char szParams[PLAYER_PARAMS_MAX + 2];
    PrfQueryProfileString(hINIFile, pszApp, "Params", "", szParams, sizeof szParams);
    if (std::strlen(szParams) > PLAYER_PARAMS_MAX) {
        g_strLongParams += std::string("\n") + pszProgram + " (" + pszApp + ")";
        szParams[0] = '\0';
    }
    char* pszExtentions = QueryWholeString(pszApp, "Extentions");
    PROG_DATA* pPlayer = pszExtentions ? NewPlayer(pszProgram, szPath, szParams, pszExtentions) : nullptr;
    std::free(pszExtentions);
    if (!pPlayer) return nullptr;
    ULONG ulOptions = 0;
    QueryULong(pszApp, "Options", &ulOptions);
    pPlayer->ulfOptions = ulOptions;
    return pPlayer;
}

// Params into the record's own buffer; FALSE, and the record as it was,
// when they do not fit.
BOOL CopyParams(PROG_DATA* pPlayer, PCSZ pszParams) {
    const size_t cbParams = strnlen(pszParams, PLAYER_PARAMS_MAX + 1);
    if (cbParams > PLAYER_PARAMS_MAX) return FALSE;
    std::memcpy(pPlayer->szParams, pszParams, cbParams + 1);
    return TRUE;
}

// Where the link to pPlayer is kept: PlayersInfo or a record's next; the
// closing null link when pPlayer is not in the list.
PROG_DATA** LinkTo(const PROG_DATA* pPlayer) {
    PROG_DATA** ppLink = &PlayersInfo;
    while (*ppLink && *ppLink != pPlayer) ppLink = &(*ppLink)->next;
    return ppLink;
}

// Tells the user, once, which players' stored parameters were too long to
// use.
void ReportLongParams(HWND hwndOwner, const std::string& file) {
    if (g_strLongParams.empty()) return;
    const std::string text =
        TR("The parameters of these players in the settings file are longer than ") +
        std::to_string(PLAYER_PARAMS_MAX) + TR(" bytes:\n") + file + g_strLongParams +
        TR("\nTunedeck does not cut them, so it starts these players without parameters until "
           "you give them shorter ones on the Players page of the settings and press OK.");
    g_strLongParams.clear();
    WinMessageBox(HWND_DESKTOP, hwndOwner, text.c_str(), TR_NOOP("Tunedeck: Warning!"), 0,
                  MB_OK | MB_MOVEABLE);
}

}  // namespace

PROG_DATA* NewPlayer(PCSZ pszPlayer, PCSZ pszPath, PCSZ pszParams, PCSZ pszExtentions) {
    auto* pPlayer = static_cast<PROG_DATA*>(std::calloc(1, sizeof(PROG_DATA)));
    if (!pPlayer) return nullptr;
    pPlayer->pszPlayer = strdup(pszPlayer);
    pPlayer->pszPath = strdup(pszPath);
    pPlayer->pszExtentions = strdup(pszExtentions);
    if (!CopyParams(pPlayer, pszParams) || !pPlayer->pszPlayer || !pPlayer->pszPath ||
        !pPlayer->pszExtentions) {
        FreePlayers(pPlayer);
        return nullptr;
    }
    return pPlayer;
}

void AppendPlayer(PROG_DATA* pPlayer) {
    PROG_DATA** ppLink = LinkTo(nullptr);
    LockPlayers();
    *ppLink = pPlayer;
    UnlockPlayers();
}

void DeletePlayer(PROG_DATA* pPlayer) {
    PROG_DATA** ppLink = LinkTo(pPlayer);
    if (!*ppLink) return;
    LockPlayers();
    *ppLink = pPlayer->next;
    UnlockPlayers();
    pPlayer->next = nullptr;
    FreePlayers(pPlayer);
}

void ClearPlayers() {
    LockPlayers();
    PROG_DATA* pOld = PlayersInfo;
    PlayersInfo = nullptr;
    UnlockPlayers();
    FreePlayers(pOld);
}

void FreePlayers(PROG_DATA* pPlayer) {
    while (pPlayer) {
        PROG_DATA* pNext = pPlayer->next;
        std::free(pPlayer->pszPlayer);
        std::free(pPlayer->pszPath);
        std::free(pPlayer->pszExtentions);
        std::free(pPlayer);
        pPlayer = pNext;
    }
}

namespace {

// What a file's player is looked up by: the extension of its file name,
// from the last dot, upper case (".MP3"); empty when the name has none.
std::string ExtensionKey(PCSZ pszPath) {
    const std::string_view path = pszPath ? pszPath : "";
    const std::string_view name = path.substr(path.rfind('/') + 1);
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return "";
    std::string key(name.substr(dot));
    for (char& c : key) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return key;
}

// The first player whose extension list holds key; the players lock held.
const PROG_DATA* FirstPlayerForLocked(const std::string& key) {
    const PROG_DATA* p = PlayersInfo;
    while (p && !(p->pszExtentions && std::strstr(p->pszExtentions, key.c_str()))) p = p->next;
    return p;
}

}  // namespace

bool HasPlayer(PCSZ pszPath) {
    const std::string key = ExtensionKey(pszPath);
    if (key.empty()) return false;
    std::lock_guard lock(g_playersMutex);
    return FirstPlayerForLocked(key) != nullptr;
}

PROG_DATA* PlayerFor(PCSZ pszPath) {
    const std::string key = ExtensionKey(pszPath);
    if (key.empty()) return nullptr;
    std::lock_guard lock(g_playersMutex);
    const PROG_DATA* p = FirstPlayerForLocked(key);
    if (!p) return nullptr;
    PROG_DATA* pCopy = NewPlayer(p->pszPlayer ? p->pszPlayer : "", p->pszPath ? p->pszPath : "", "",
                                 p->pszExtentions);
    if (pCopy) {
        std::memcpy(pCopy->szParams, p->szParams, sizeof pCopy->szParams);
        pCopy->ulfOptions = p->ulfOptions;
    }
    return pCopy;
}

BOOL SetPlayerProgram(PROG_DATA* pPlayer, PCSZ pszPlayer, PCSZ pszPath) {
    char* pszNewPlayer = strdup(pszPlayer);
    char* pszNewPath = strdup(pszPath);
    if (!pszNewPlayer || !pszNewPath) {
        std::free(pszNewPlayer);
        std::free(pszNewPath);
        return FALSE;
    }
    LockPlayers();
    std::swap(pPlayer->pszPlayer, pszNewPlayer);
    std::swap(pPlayer->pszPath, pszNewPath);
    UnlockPlayers();
    std::free(pszNewPlayer);
    std::free(pszNewPath);
    return TRUE;
}

BOOL SetPlayerExtentions(PROG_DATA* pPlayer, PCSZ pszExtentions) {
    char* pszNew = strdup(pszExtentions);
    if (!pszNew) return FALSE;
    LockPlayers();
    std::swap(pPlayer->pszExtentions, pszNew);
    UnlockPlayers();
    std::free(pszNew);
    return TRUE;
}

BOOL SetPlayerParams(PROG_DATA* pPlayer, PCSZ pszParams) {
    std::lock_guard lock(g_playersMutex);
    return CopyParams(pPlayer, pszParams);
}

void CutPlayerExtention(PROG_DATA* pPlayer, size_t iItem) {
    std::lock_guard lock(g_playersMutex);
    char* pszItem = pPlayer->pszExtentions + iItem;
    char* pszSemicolon = std::strchr(pszItem, ';');
    if (!pszSemicolon) {
        *pszItem = '\0';
        return;
    }
    std::memmove(pszItem, pszSemicolon + 1, std::strlen(pszSemicolon + 1) + 1);
}

void LockPlayers() { g_playersMutex.lock(); }
void UnlockPlayers() { g_playersMutex.unlock(); }

bool AutoPlayOn() { return GenOptions.fAutoPlay != 0; }
bool ConfirmDelOn() { return GenOptions.fConfirmDel == 1; }
bool BitmapBackgroundOn() { return GenOptions.fBMP_BG == 1; }
bool KeepQueueOn() { return GenOptions.fKeepQueue != 0; }
bool ShuffleOn() { return GenOptions.fShuffle == 1; }
bool KeepPlayedOn() { return GenOptions.fKeepPlayed == 1; }
ULONG RepeatMode() { return GenOptions.ulRepeat <= REPEAT_ONE ? GenOptions.ulRepeat : REPEAT_OFF; }
bool NotifyOn() { return GenOptions.fNotify == 1; }

void LoadINI() {
    GenOptions.fNewAction = 0;
    GenOptions.fAutoPlay = 1;
    GenOptions.fConfirmDel = 1;
    GenOptions.fBMP_BG = 1;
    GenOptions.fKeepQueue = 1;
    GenOptions.fShuffle = 0;
    GenOptions.ulRepeat = REPEAT_OFF;
    GenOptions.fKeepPlayed = 0;
    GenOptions.fNotify = 0;
    std::free(GenOptions.pszMixerExe);
    GenOptions.pszMixerExe = nullptr;
    swpWinPos = SWP{};
    strLastFolder.clear();
    ClearPlayers();
    g_strLongParams.clear();

    hINIFile = PrfOpenProfileChecked(WinQueryAnchorBlock(HWND_DESKTOP), kProfileName, &g_profileOpened);

    BYTE abWinPos[kWinPosFields * 4] = {};
    ULONG cb = sizeof abWinPos;
    PrfQueryProfileData(hINIFile, kMainApp, "WinPos", abWinPos, &cb);
    const std::array<ULONG*, kWinPosFields> fields = WinPosFields(swpWinPos);
    for (size_t i = 0; i < kWinPosFields; ++i) *fields[i] = GetLittleEndian(abWinPos + 4 * i);

    queueWinPlace = QUEUE_WINDOW_PLACE{};
    ULONG ulQueueOpen = 0;
    QueryULong(kMainApp, "QueueWinOpen", &ulQueueOpen);
    queueWinPlace.fOpen = ulQueueOpen == 1;
    BYTE abQueuePos[16] = {};
    cb = sizeof abQueuePos;
    if (PrfQueryProfileData(hINIFile, kMainApp, "QueueWinPos", abQueuePos, &cb) && cb == sizeof abQueuePos) {
        queueWinPlace.x = static_cast<LONG>(GetLittleEndian(abQueuePos + 0));
        queueWinPlace.y = static_cast<LONG>(GetLittleEndian(abQueuePos + 4));
        queueWinPlace.cx = static_cast<LONG>(GetLittleEndian(abQueuePos + 8));
        queueWinPlace.cy = static_cast<LONG>(GetLittleEndian(abQueuePos + 12));
        // A size no window could have (a hand-edited value) reads as never placed.
        if (queueWinPlace.cx <= 0 || queueWinPlace.cy <= 0 || queueWinPlace.cx > 100000 ||
            queueWinPlace.cy > 100000) {
            queueWinPlace.x = queueWinPlace.y = queueWinPlace.cx = queueWinPlace.cy = 0;
        }
    }

    char szMixer[kPathProbe];
    QueryPath(kMainApp, "ExtMixer", szMixer);
    if (szMixer[0]) GenOptions.pszMixerExe = strdup(szMixer);
    char szFolder[kPathProbe];
    QueryPath(kMainApp, kLastFolder, szFolder);
    strLastFolder = szFolder;

    QueryULong(kMainApp, "NewAction", &GenOptions.fNewAction);
    QueryULong(kMainApp, "AutoPlay", &GenOptions.fAutoPlay);
    QueryULong(kMainApp, "ConfirmDel", &GenOptions.fConfirmDel);
    QueryULong(kMainApp, "BMP_BackGround", &GenOptions.fBMP_BG);
    QueryULong(kMainApp, "KeepQueue", &GenOptions.fKeepQueue);
    QueryULong(kMainApp, "Shuffle", &GenOptions.fShuffle);
    QueryULong(kMainApp, "Repeat", &GenOptions.ulRepeat);
    QueryULong(kMainApp, "KeepPlayed", &GenOptions.fKeepPlayed);
    QueryULong(kMainApp, "Notify", &GenOptions.fNotify);

    // The list ends at the first player application without a "Program".
    PROG_DATA* pFirst = nullptr;
    PROG_DATA** ppLink = &pFirst;
    char szApp[16];
    char szProgram[kPathProbe];
    int iNumber = 1;
    std::snprintf(szApp, sizeof szApp, "Prog%d", iNumber++);
    QueryPath(szApp, "Program", szProgram);
    for (int cPlayers = 0; szProgram[0] && cPlayers < MAX_PLAYERS; ++cPlayers) {
        PROG_DATA* pPlayer = LoadPlayer(szApp, szProgram);
        if (!pPlayer) break;
        *ppLink = pPlayer;
        ppLink = &pPlayer->next;
        std::snprintf(szApp, sizeof szApp, "Prog%d", iNumber++);
        QueryPath(szApp, "Program", szProgram);
    }

    LockPlayers();
    PlayersInfo = pFirst;
    UnlockPlayers();
}

void SaveWinPos() {
    BYTE abWinPos[kWinPosFields * 4];
    const std::array<ULONG*, kWinPosFields> fields = WinPosFields(swpWinPos);
    for (size_t i = 0; i < kWinPosFields; ++i) PutLittleEndian(abWinPos + 4 * i, *fields[i]);
    PrfWriteProfileData(hINIFile, kMainApp, "WinPos", abWinPos, sizeof abWinPos);
}

void CloseINI() {
    if (!strLastFolder.empty()) PrfWriteProfileString(hINIFile, kMainApp, kLastFolder, strLastFolder.c_str());
    PrfCloseProfile(hINIFile);
    hINIFile = NULLHANDLE;
}

std::string QueryLastFolder() { return strLastFolder; }

void KeepLastFolder(const std::string& folder) {
    if (folder.size() < CCHMAXPATH) strLastFolder = folder;
}

void ReportProfileProblem(HWND hwndOwner) {
    const PRFOPENRESULT& opened = g_profileOpened;
    const std::string file = opened.szFile;
    const std::string cut = TR("The settings file is too large to be read whole:\n") + file +
                            TR("\nTunedeck read only its beginning, so some settings may be missing");
    std::string text;
    const char* pszTitle = TR_NOOP("Tunedeck: Error!");
    if (opened.ulResult == PRF_UNREADABLE) {
        text =
            TR("The settings file cannot be read:\n") + file +
            TR("\nIt is a folder, or you may not read it. Tunedeck goes on with the default settings and "
               "leaves the file as it is, so no setting is saved.\nMake it a file you may read and write, or "
               "move it away, then start Tunedeck again.");
    } else if (opened.ulResult == PRF_READ_CUT && opened.szKept[0]) {
        pszTitle = TR_NOOP("Tunedeck: Warning!");
        text =
            cut + TR(". The whole file is kept as\n") + opened.szKept +
            TR("\nCheck the settings in the settings notebook; what is missing can be copied from the kept "
               "file.");
    } else if (opened.ulResult == PRF_READ_CUT) {
        text =
            cut +
            TR(", and it could not keep the whole file under another name, so no setting is saved over it.\n"
               "Move the file away, then start Tunedeck again.");
    }
    if (!text.empty()) {
        g_profileOpened.ulResult = PRF_READ_WHOLE;
        WinMessageBox(HWND_DESKTOP, hwndOwner, text.c_str(), pszTitle, 0, MB_OK | MB_MOVEABLE);
    }
    ReportLongParams(hwndOwner, file);
}

void ReportUnsavedSettings(HWND hwndOwner) {
    PRFWRITEFAILURE failure{};
    if (g_toldUnsaved || !PrfQueryWriteFailure(hINIFile, &failure)) return;
    g_toldUnsaved = true;
    const std::string text =
        std::string(TR("Tunedeck cannot save its settings in\n")) + failure.szFile + "\n" + failure.szWhere +
        ": " + failure.szReason +
        TR(".\nWhat is set up in this run (the players found on the first start among it) lasts only until "
           "Tunedeck ends, and the first start's search for players is made again at the next start.\nMake "
           "that folder one you may write to (or the settings file a link into one of your own), then start "
           "Tunedeck again.");
    WinMessageBox(HWND_DESKTOP, hwndOwner, text.c_str(), TR_NOOP("Tunedeck: Error!"), 0, MB_OK | MB_MOVEABLE);
}

BOOL SaveModes() {
    if (hINIFile == NULLHANDLE) return FALSE;
    WriteModes();
    return PrfCommitProfile(hINIFile);
}

BOOL SaveQueueWindowPlace() {
    if (hINIFile == NULLHANDLE) return FALSE;
    WriteULong(kMainApp, "QueueWinOpen", queueWinPlace.fOpen ? 1 : 0);
    BYTE abQueuePos[16];
    PutLittleEndian(abQueuePos + 0, static_cast<ULONG>(queueWinPlace.x));
    PutLittleEndian(abQueuePos + 4, static_cast<ULONG>(queueWinPlace.y));
    PutLittleEndian(abQueuePos + 8, static_cast<ULONG>(queueWinPlace.cx));
    PutLittleEndian(abQueuePos + 12, static_cast<ULONG>(queueWinPlace.cy));
    return PrfWriteProfileData(hINIFile, kMainApp, "QueueWinPos", abQueuePos, sizeof abQueuePos);
}

BOOL SaveINI() {
    if (hINIFile == NULLHANDLE) return FALSE;

    ULONG cbApps = 0;
    if (!PrfQueryProfileSize(hINIFile, nullptr, nullptr, &cbApps)) cbApps = 0;

    PrfWriteProfileString(hINIFile, kMainApp, "ExtMixer", GenOptions.pszMixerExe);
    WriteULong(kMainApp, "NewAction", GenOptions.fNewAction);
    WriteULong(kMainApp, "AutoPlay", GenOptions.fAutoPlay);
    WriteULong(kMainApp, "ConfirmDel", GenOptions.fConfirmDel);
    WriteULong(kMainApp, "BMP_BackGround", GenOptions.fBMP_BG);
    WriteULong(kMainApp, "KeepQueue", GenOptions.fKeepQueue);
    WriteULong(kMainApp, "Notify", GenOptions.fNotify);
    if (!strLastFolder.empty()) PrfWriteProfileString(hINIFile, kMainApp, kLastFolder, strLastFolder.c_str());
    WriteULong(kMainApp, "KeepPlayed", GenOptions.fKeepPlayed);
    WriteModes();

    // The player applications there are now, estimated from the size of the
    // name list: "Tunedeck" with its zero and the list's closing zero, then
    // six bytes per "ProgN" (never below the true count, so every stale one
    // is reached; the extra removals find nothing).
    long long lEstimate =
        (static_cast<long long>(cbApps) - static_cast<long long>(std::strlen(kMainApp) + 2)) / 6;
    char szApp[16];
    PROG_DATA* pPlayer = PlayersInfo;
    for (int iNumber = 1; pPlayer || lEstimate > 0; ++iNumber, --lEstimate) {
        std::snprintf(szApp, sizeof szApp, "Prog%d", iNumber);
        if (pPlayer) {
            PrfWriteProfileString(hINIFile, szApp, "Program", pPlayer->pszPlayer);
            PrfWriteProfileString(hINIFile, szApp, "Path", pPlayer->pszPath);
            PrfWriteProfileString(hINIFile, szApp, "Params", pPlayer->szParams);
            WriteULong(szApp, "Options", pPlayer->ulfOptions);
            if (pPlayer->pszExtentions)
                PrfWriteProfileString(hINIFile, szApp, "Extentions", pPlayer->pszExtentions);
            pPlayer = pPlayer->next;
        } else {
            PrfWriteProfileData(hINIFile, szApp, nullptr, nullptr, 0);
        }
    }
    return PrfCommitProfile(hINIFile);
}
