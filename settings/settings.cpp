// The settings store. Player records and their strings are allocated with
// malloc (calloc, strdup) and released with free, by whoever unlinks them.

#include "settings/settings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "app/globals.h"

PROG_DATA* PlayersInfo = nullptr;
GEN_OPTIONS GenOptions = {0, 1, 1, 1, nullptr};
SWP swpWinPos = {};
HINI hINIFile = NULLHANDLE;

namespace {

std::mutex g_playersMutex;

constexpr char kProfileName[] = "Tunedeck.INI";
constexpr char kMainApp[] = "Tunedeck";
// Buffer of the string values that are not paths.
constexpr ULONG kTextBuffer = 200;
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

}  // namespace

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

// The record of the player application pszApp, whose "Program" is
// pszProgram; null when memory runs out.
PROG_DATA* LoadPlayer(PCSZ pszApp, PCSZ pszProgram) {
    auto* pPlayer = static_cast<PROG_DATA*>(std::calloc(1, sizeof(PROG_DATA)));
    if (!pPlayer) return nullptr;
    pPlayer->pszPlayer = strdup(pszProgram);

    char szPath[kPathProbe];
    QueryPath(pszApp, "Path", szPath);
    pPlayer->pszPath = strdup(szPath);

    char szText[kTextBuffer];
    PrfQueryProfileString(hINIFile, pszApp, "Params", "", szText, sizeof szText);
    size_t cchParams = strnlen(szText, PLAYER_PARAMS_MAX);
    std::memcpy(pPlayer->szParams, szText, cchParams);
    pPlayer->szParams[cchParams] = '\0';

    ULONG ulOptions = 0;
    QueryULong(pszApp, "Options", &ulOptions);
    pPlayer->ulfOptions = ulOptions;

    pPlayer->pszExtentions = QueryWholeString(pszApp, "Extentions");

    if (!pPlayer->pszPlayer || !pPlayer->pszPath || !pPlayer->pszExtentions) {
        FreePlayers(pPlayer);
        return nullptr;
    }
    return pPlayer;
}

}  // namespace

void LockPlayers() { g_playersMutex.lock(); }
void UnlockPlayers() { g_playersMutex.unlock(); }

void LoadINI() {
    GenOptions.fNewAction = 0;
    GenOptions.fAutoPlay = 1;
    GenOptions.fConfirmDel = 1;
    GenOptions.fBMP_BG = 1;
    std::free(GenOptions.pszMixerExe);
    GenOptions.pszMixerExe = nullptr;
    swpWinPos = SWP{};
    LockPlayers();
    PROG_DATA* pOld = PlayersInfo;
    PlayersInfo = nullptr;
    UnlockPlayers();
    FreePlayers(pOld);

    hINIFile = PrfOpenProfile(hab, kProfileName);

    BYTE abWinPos[sizeof(SWP)] = {};
    ULONG cb = sizeof abWinPos;
    PrfQueryProfileData(hINIFile, kMainApp, "WinPos", abWinPos, &cb);
    swpWinPos.fl = GetLittleEndian(abWinPos + 0);
    swpWinPos.cy = static_cast<LONG>(GetLittleEndian(abWinPos + 4));
    swpWinPos.cx = static_cast<LONG>(GetLittleEndian(abWinPos + 8));
    swpWinPos.y = static_cast<LONG>(GetLittleEndian(abWinPos + 12));
    swpWinPos.x = static_cast<LONG>(GetLittleEndian(abWinPos + 16));
    swpWinPos.hwndInsertBehind = GetLittleEndian(abWinPos + 20);
    swpWinPos.hwnd = GetLittleEndian(abWinPos + 24);
    swpWinPos.ulReserved1 = GetLittleEndian(abWinPos + 28);
    swpWinPos.ulReserved2 = GetLittleEndian(abWinPos + 32);

    char szMixer[kPathProbe];
    QueryPath(kMainApp, "ExtMixer", szMixer);
    if (szMixer[0]) GenOptions.pszMixerExe = strdup(szMixer);

    QueryULong(kMainApp, "NewAction", &GenOptions.fNewAction);
    QueryULong(kMainApp, "AutoPlay", &GenOptions.fAutoPlay);
    QueryULong(kMainApp, "ConfirmDel", &GenOptions.fConfirmDel);
    QueryULong(kMainApp, "BMP_BackGround", &GenOptions.fBMP_BG);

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

BOOL SaveINI() {
    if (hINIFile == NULLHANDLE) return FALSE;

    ULONG cbApps = 0;
    if (!PrfQueryProfileSize(hINIFile, nullptr, nullptr, &cbApps)) cbApps = 0;

    PrfWriteProfileString(hINIFile, kMainApp, "ExtMixer", GenOptions.pszMixerExe);
    WriteULong(kMainApp, "NewAction", GenOptions.fNewAction);
    WriteULong(kMainApp, "AutoPlay", GenOptions.fAutoPlay);
    WriteULong(kMainApp, "ConfirmDel", GenOptions.fConfirmDel);
    WriteULong(kMainApp, "BMP_BackGround", GenOptions.fBMP_BG);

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
