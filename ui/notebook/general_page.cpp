// The General page (dialog 600): the mixer path, the queuing option, the
// five switches of GenOptions and the playing modes (shuffle, repeat, keep
// played songs). The controls show the options when the notebook opens (the
// switches and modes again whenever the page is activated: the keyboard or
// the remote control may have changed a mode meanwhile) and go back into
// them whenever the page is deactivated.
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "resources/Tunedeck.h"
#include "settings/settings.h"
#include "ui/notebook/notebook.h"
#include "ui/notebook/page_helpers.h"

namespace {

char szFDlgTitle[] = TR_NOOP("Select the Mixers EXE file");

// The queuing buttons in fNewAction order.
const ULONG aidQueuing[] = {RB_NO_QUEUING, RB_APPEND, RB_INSERT};

struct SWITCH_DEF {
    ULONG id;
    ULONG GEN_OPTIONS::*pField;
    bool (*IsOn)();
};
const SWITCH_DEF aSwitches[] = {
    {CB_AUTOPLAY, &GEN_OPTIONS::fAutoPlay, AutoPlayOn},
    {CB_CONFIRM_DEL, &GEN_OPTIONS::fConfirmDel, ConfirmDelOn},
    {CB_BMP_BG, &GEN_OPTIONS::fBMP_BG, BitmapBackgroundOn},
    {CB_KEEP_QUEUE, &GEN_OPTIONS::fKeepQueue, KeepQueueOn},
    {CB_NOTIFY, &GEN_OPTIONS::fNotify, NotifyOn},
    {CB_SHUFFLE, &GEN_OPTIONS::fShuffle, ShuffleOn},
    {CB_KEEP_PLAYED, &GEN_OPTIONS::fKeepPlayed, KeepPlayedOn},
};

// The repeat buttons in ulRepeat order (REPEAT_OFF, REPEAT_ALL, REPEAT_ONE).
const ULONG aidRepeat[] = {RB_REPEAT_OFF, RB_REPEAT_ALL, RB_REPEAT_ONE};

void SetMixerExe(PCSZ pszPath) {
    size_t cb = std::strlen(pszPath) + 1;
    if (char* psz = static_cast<char*>(std::realloc(GenOptions.pszMixerExe, cb))) {
        std::memcpy(psz, pszPath, cb);
        GenOptions.pszMixerExe = psz;
    }
}

// Checked exactly when the rest of the program takes the switch or the mode
// as on.
void ShowSwitchesAndModes(HWND hwnd) {
    for (const SWITCH_DEF& sw : aSwitches) {
        WinSendDlgItemMsg(hwnd, sw.id, BM_SETCHECK, MPFROMSHORT(sw.IsOn() ? 1 : 0), nullptr);
    }
    for (ULONG i = 0; i < std::size(aidRepeat); ++i) {
        WinSendDlgItemMsg(hwnd, aidRepeat[i], BM_SETCHECK, MPFROMSHORT(RepeatMode() == i ? 1 : 0), nullptr);
    }
}

void ShowOptions(HWND hwnd) {
    // The field's default limit would cut most paths.
    WinSendDlgItemMsg(hwnd, EF_MIXER, EM_SETTEXTLIMIT, MPFROMSHORT(CCHMAXPATH - 1), nullptr);
    if (GenOptions.pszMixerExe) {
        WinSetDlgItemText(hwnd, EF_MIXER, GenOptions.pszMixerExe);
    }
    if (GenOptions.fNewAction < std::size(aidQueuing)) {
        WinSendDlgItemMsg(hwnd, aidQueuing[GenOptions.fNewAction], BM_SETCHECK, MPFROMSHORT(1), nullptr);
    }
    ShowSwitchesAndModes(hwnd);
}

// Each control is looked up first: a page whose controls are already gone
// keeps the options as they are.
void StoreOptions(HWND hwnd) {
    if (HWND hwndMixer = WinWindowFromID(hwnd, EF_MIXER)) {
        LONG cch = WinQueryWindowTextLength(hwndMixer);
        if (char* psz = static_cast<char*>(std::realloc(GenOptions.pszMixerExe, cch + 1))) {
            WinQueryWindowText(hwndMixer, cch + 1, psz);
            GenOptions.pszMixerExe = psz;
        }
    }
    // The group that the group box begins counts the box as 0, so the three
    // buttons answer 1 to 3. No checked button (a damaged profile held
    // another value) keeps the value as it was.
    if (HWND hwndFirst = WinWindowFromID(hwnd, aidQueuing[0])) {
        SHORT sIndex =
            static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(hwndFirst, BM_QUERYCHECKINDEX, nullptr, nullptr)));
        if (sIndex >= 1 && sIndex <= static_cast<SHORT>(std::size(aidQueuing))) {
            GenOptions.fNewAction = static_cast<ULONG>(sIndex - 1);
        }
    }
    for (ULONG i = 0; i < std::size(aidRepeat); ++i) {
        HWND hwndButton = WinWindowFromID(hwnd, aidRepeat[i]);
        if (hwndButton && SHORT1FROMMR(WinSendMsg(hwndButton, BM_QUERYCHECK, nullptr, nullptr))) {
            GenOptions.ulRepeat = i;
        }
    }
    for (const SWITCH_DEF& sw : aSwitches) {
        if (HWND hwndBox = WinWindowFromID(hwnd, sw.id)) {
            GenOptions.*sw.pField = SHORT1FROMMR(WinSendMsg(hwndBox, BM_QUERYCHECK, nullptr, nullptr));
        }
    }
}

void FindMixer(HWND hwnd) {
    CHAR szChosen[CCHMAXPATH];
    if (ChooseProgram(hwnd, szFDlgTitle, szChosen)) {
        WinSetDlgItemText(hwnd, EF_MIXER, szChosen);
        SetMixerExe(szChosen);
    }
}

}  // namespace

MRESULT fnGenSetup(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG:
            ShowOptions(hwnd);
            break;
        case WM_ACTIVATE:
            if (SHORT1FROMMP(mp1)) {
                ShowSwitchesAndModes(hwnd);
            } else {
                StoreOptions(hwnd);
            }
            break;
        case WM_COMMAND:
            if (SHORT1FROMMP(mp1) == PB_MIXER_FIND) {
                FindMixer(hwnd);
            }
            return 0;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}
