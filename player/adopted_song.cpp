#include "player/adopted_song.h"

#include "app/Tunedeck.h"
#include "app/messages.h"
#include "player/player_record.h"
#include "ui/display/info_zone.h"

void KeepAdoptedSong(void* pAdopt_in) {
    const ADOPTDATA& adopt = *static_cast<const ADOPTDATA*>(pAdopt_in);
    const HWND hwndMain = adopt.hwndMain;
    const HQUEUE hqTerm = adopt.hqTerm;
    const PROCESSIDENTITY player = adopt.player;
    const std::string song = adopt.pszSong;
    const std::string name = adopt.pszPlayer;
    const HAB habKeeper = WinInitialize(0);
    const HMQ hmq = WinCreateMsgQueue(habKeeper, 0);

    // The display counts from the player's start, as it would have had this
    // Tunedeck started it.
    const HWND hwndDisplay = WinWindowFromID(hwndMain, ID_INFOZONE);
    const std::string file = song.substr(song.rfind('/') + 1);
    WinSendMsg(hwndDisplay, WM_IZ_SETSONG, MPFROMP(file.c_str()), MPFROMP(name.c_str()));
    ULONG ulPlayed = 0;
    if (PlatProcessLives(&player, &ulPlayed)) WinSendMsg(hwndDisplay, WM_IZ_SETTIME, MPFROMLONG(ulPlayed), 0);

    REQUESTDATA request{};
    ULONG cbData = 0;
    PVOID pData = nullptr;
    BYTE bPriority = 0;
    DosReadQueue(hqTerm, &request, &cbData, &pData, 0, DCWW_WAIT, &bPriority, NULLHANDLE);
    if (pData) DosFreeMem(pData);
    DosCloseQueue(hqTerm);
    ForgetPlayerRecord(player.pid);

    WinDestroyMsgQueue(hmq);
    WinTerminate(habKeeper);
    WinPostMsg(hwndMain, WM_SONGDONE, 0, 0);
}
