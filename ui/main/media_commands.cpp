/*
 * Turns the desktop's media actions and key presses into queue commands. MediaCommand picks a
 * command by the queue's state, and MediaKey maps keys either to those actions or straight to
 * commands, leaving what it does not know to ModeKey. No state is kept here: the current status is
 * read anew for each action. The key functions return TRUE for a key they took, and FALSE lets the
 * caller pass it on.
 */
#include "ui/main/media_commands.h"

#include "queue/controller.h"
#include "ui/main/main_window.h"

namespace {

// Goes through the window's own message, so its check for a closed window and its change note
// apply here too. The command has been handled when this returns.
void QueueCommand(HWND hwnd, ULONG cmd) { WinSendMsg(hwnd, WM_QUEUECMD, nullptr, MPFROMLONG(cmd)); }

}  // namespace

// An action without a case is ignored.
void MediaCommand(HWND hwnd, ULONG ulAction) {
    const BOOL fPlaying = Status == QSTAT_PLAYING;
    switch (ulAction) {
        case MEDIA_PLAY:
            // Play goes on with a held song, as the desktop's Play means.
            QueueCommand(hwnd, SongPaused() ? QCMD_PAUSE : QCMD_PLAY);
            break;
        case MEDIA_PAUSE:
            // QCMD_PAUSE also resumes a held song, so a Pause that arrives while one is held must
            // send nothing.
            if (fPlaying && !SongPaused()) QueueCommand(hwnd, QCMD_PAUSE);
            break;
        case MEDIA_PLAYPAUSE:
            QueueCommand(hwnd, fPlaying ? QCMD_PAUSE : QCMD_PLAY);
            break;
        case MEDIA_STOP:
            // Only a playing song stops: a Stop while stopped would empty
            // the queue, which no desktop's Stop means.
            if (fPlaying || Status == QSTAT_SWITCHING) QueueCommand(hwnd, QCMD_STOP);
            break;
        case MEDIA_NEXT:
            QueueCommand(hwnd, QCMD_NEXT);
            break;
        case MEDIA_PREVIOUS:
            QueueCommand(hwnd, QCMD_PREV);
            break;
        case MEDIA_RAISE:
            WinSendMsg(hwnd, WM_SHOWSELF, nullptr, nullptr);
            break;
        case MEDIA_QUIT:
            // Posted, not sent: the message being handled now finishes before the window closes.
            WinPostMsg(hwnd, WM_CLOSE, nullptr, nullptr);
            break;
        case MEDIA_SHUFFLE_ON:
            QueueCommand(hwnd, QCMD_SHUFFLE_ON);
            break;
        case MEDIA_SHUFFLE_OFF:
            QueueCommand(hwnd, QCMD_SHUFFLE_OFF);
            break;
        case MEDIA_REPEAT_OFF:
            QueueCommand(hwnd, QCMD_REPEAT_OFF);
            break;
        case MEDIA_REPEAT_ALL:
            QueueCommand(hwnd, QCMD_REPEAT_ALL);
            break;
        case MEDIA_REPEAT_ONE:
            QueueCommand(hwnd, QCMD_REPEAT_ONE);
            break;
    }
}

BOOL MediaKey(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    const USHORT fsFlags = SHORT1FROMMP(mp1);
    if (fsFlags & KC_KEYUP) return FALSE;
    // A virtual key not listed here falls through to the character test.
    if (fsFlags & KC_VIRTUALKEY) {
        switch (SHORT2FROMMP(mp2)) {
            case VK_MEDIA_PLAY:
                MediaCommand(hwnd, MEDIA_PLAYPAUSE);
                return TRUE;
            case VK_MEDIA_PAUSE:
                // Unlike MEDIA_PAUSE, this key toggles: a second press resumes.
                QueueCommand(hwnd, QCMD_PAUSE);
                return TRUE;
            case VK_MEDIA_STOP:
                // The key counts as taken even when nothing plays and no command is sent.
                MediaCommand(hwnd, MEDIA_STOP);
                return TRUE;
            case VK_MEDIA_NEXT:
                MediaCommand(hwnd, MEDIA_NEXT);
                return TRUE;
            case VK_MEDIA_PREV:
                MediaCommand(hwnd, MEDIA_PREVIOUS);
                return TRUE;
        }
    }
    if (fsFlags & KC_CHAR) {
        const USHORT ch = SHORT1FROMMP(mp2);
        // Matches both cases of the letter: 'p' (112) - 97 + 65 gives 80, 'P'.
        if (ch == PAUSE_KEY || ch == PAUSE_KEY - 'a' + 'A') {
            QueueCommand(hwnd, QCMD_PAUSE);
            return TRUE;
        }
    }
    return ModeKey(hwnd, mp1, mp2);
}

BOOL ModeKey(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    const USHORT fsFlags = SHORT1FROMMP(mp1);
    if ((fsFlags & KC_KEYUP) || !(fsFlags & KC_CHAR)) return FALSE;
    switch (SHORT1FROMMP(mp2)) {
        case 's':
        case 'S':
            QueueCommand(hwnd, QCMD_SHUFFLE_TOGGLE);
            return TRUE;
        case 'r':
        case 'R':
            QueueCommand(hwnd, QCMD_REPEAT_CYCLE);
            return TRUE;
        case 'a':
        case 'A':
            QueueCommand(hwnd, QCMD_STOP_AFTER_TOGGLE);
            return TRUE;
        default:
            return FALSE;
    }
}
