/*
 * Blocks until an already running player's session reports its end, then closes the queue and
 * drops the player's record before posting WM_SONGDONE, so both are gone when the main window
 * hears of it.
 */
#include "player/adopted_song.h"

#include "player/launcher.h"
#include "player/player_record.h"

void KeepAdoptedSong(void* pAdopt_in) {
    const ADOPTDATA& adopt = *static_cast<const ADOPTDATA*>(pAdopt_in);
    const HWND hwndMain = adopt.hwndMain;
    const HQUEUE hqTerm = adopt.hqTerm;
    const PROCESSIDENTITY player = adopt.player;

    REQUESTDATA request{};
    ULONG cbData = 0;
    PVOID pData = nullptr;
    BYTE bPriority = 0;
    DosReadQueue(hqTerm, &request, &cbData, &pData, 0, DCWW_WAIT, &bPriority, NULLHANDLE);
    if (pData) DosFreeMem(pData);
    DosCloseQueue(hqTerm);
    ForgetPlayerRecord(player.pid);
    WinPostMsg(hwndMain, WM_SONGDONE, 0, 0);
}
