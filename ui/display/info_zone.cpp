#include "ui/display/info_zone.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "queue/song_info.h"
#include "ui/display/draw_time.h"

namespace {

// Both idle texts fit the 18-byte buffers the display was laid out for.
static_assert(sizeof(IZ_IDLE_TITLE) <= 18 && sizeof(IZ_IDLE_CREDIT) <= 18);

// Layout in display pixels from its lower left corner; rectangles are
// left, bottom, right, top.
const POINTL pntBdrBL = {0, 0};
const POINTL pntBdrBR = {312, 0};
const POINTL pntBdrTR = {312, 61};
const POINTL pntBdrTL = {0, 61};
const RECTL posSong = {3, 35, 310, 58};
const RECTL posPlayer = {3, 3, 160, 25};
const POINTL pntStatus = {162, 18};
const POINTL pntQueSlash = {182, 3};
// Where the queue's position and length show; a click there opens the
// queue window.
const RECTL rclQueueNumbers = {160, 0, 214, 30};

// Values of seconds below zero.
constexpr LONG SECONDS_IDLE = -3;     // idle or stopped: not counting
constexpr LONG SECONDS_STARTED = -2;  // a song started: 0:00 shows at the second tick

constexpr SHORT STATUS_BLANK = 0;
constexpr SHORT STATUS_PLAYING = 1;
constexpr SHORT STATUS_STOPPED = 2;
constexpr SHORT STATUS_PAUSED = 3;

// The display's state: one display per process, main thread only.
LONG seconds = SECONDS_IDLE;  // set through Count
SHORT sStatus = STATUS_BLANK;
SHORT sQueCur = 0;
SHORT sQueTot = 0;
char* pszFileName = nullptr;  // the song area's text; never null once the display exists
std::string songPath;         // the song shown, "" for the idle texts
char* pszPlayer = nullptr;
ULONG flModes = 0;  // IZ_MODE_ flags of the modes that are on
GLYPHS glyphs = {};
BOOL fGlyphsLoaded = FALSE;
// The first paint, once the display shows, draws it whole; a change before
// it only sets the state, so that the start draws nothing twice.
BOOL fPainted = FALSE;

// Where a change is drawn: nowhere before the first paint.
HPS DrawingPS(HWND hwnd) { return fPainted ? WinGetPS(hwnd) : NULLHANDLE; }

// Replaces a text buffer's content; when memory runs out the old text stays.
void SetText(char*& pszText, const char* pszNew) {
    const size_t cb = std::strlen(pszNew) + 1;
    char* p = static_cast<char*>(std::realloc(pszText, cb));
    if (!p) return;
    std::memcpy(p, pszNew, cb);
    pszText = p;
}

// What a screen reader reads of the display: the same as it shows, in words.
void Describe(HWND hwnd) {
    std::string text = pszFileName;
    if (*pszPlayer) text += std::string(", ") + pszPlayer;
    if (sStatus == STATUS_PLAYING) text += TR(", playing");
    if (sStatus == STATUS_STOPPED) text += TR(", stopped");
    if (sStatus == STATUS_PAUSED) text += TR(", paused");
    char szPart[64];
    if (sQueTot > 0) {
        std::snprintf(szPart, sizeof szPart, TR(", song %d of %d"), sQueCur, sQueTot);
    } else {
        std::snprintf(szPart, sizeof szPart, TR(", queue empty"));
    }
    text += szPart;
    if (seconds >= 0) {
        std::snprintf(szPart, sizeof szPart, ", %ld:%02ld", static_cast<long>(seconds / 60),
                      static_cast<long>(seconds % 60));
        text += szPart;
    }
    if (flModes & IZ_MODE_SHUFFLE) text += TR(", shuffle");
    if (flModes & IZ_MODE_REPEAT_ALL) text += TR(", repeat all");
    if (flModes & IZ_MODE_REPEAT_ONE) text += TR(", repeat one");
    if (flModes & IZ_MODE_STOP_AFTER) text += TR(", stop after this song");
    PlatSetWindowHint(hwnd, nullptr, TR_NOOP("Display"), text.c_str());
}

void DrawStatus(HPS hps) {
    HBITMAP hbmp = glyphs.hbmpBlank;
    if (sStatus == STATUS_PLAYING) hbmp = glyphs.hbmpPlaying;
    if (sStatus == STATUS_STOPPED) hbmp = glyphs.hbmpStopped;
    if (sStatus == STATUS_PAUSED) hbmp = glyphs.hbmpPaused;
    WinDrawBitmap(hps, hbmp, nullptr, &pntStatus, 0, 0, DBM_NORMAL);
}

// The marks of the modes that are on, short as an LCD's: they stand at the
// right end of the player's line, which a player's name seldom reaches.
std::string ModeMarks() {
    std::string marks;
    if (flModes & IZ_MODE_SHUFFLE) marks += " SHUF";
    if (flModes & IZ_MODE_REPEAT_ALL) marks += " REP";
    if (flModes & IZ_MODE_REPEAT_ONE) marks += " REP1";
    if (flModes & IZ_MODE_STOP_AFTER) marks += " STOP";
    return marks;
}

void DrawSongText(HPS hps) {
    RECTL rcl = posSong;
    WinDrawText(hps, static_cast<LONG>(std::strlen(pszFileName)), pszFileName, &rcl, CLR_RED, CLR_BLACK,
                DT_LEFT | DT_TOP | DT_ERASERECT);
}

void DrawTexts(HPS hps) {
    DrawSongText(hps);
    RECTL rcl = posPlayer;
    WinDrawText(hps, static_cast<LONG>(std::strlen(pszPlayer)), pszPlayer, &rcl, CLR_RED, CLR_BLACK,
                DT_LEFT | DT_TOP | DT_ERASERECT);
    const std::string marks = ModeMarks();
    rcl = posPlayer;
    WinDrawText(hps, static_cast<LONG>(marks.size()), marks.c_str(), &rcl, CLR_YELLOW, CLR_BLACK,
                DT_RIGHT | DT_BOTTOM);
}

void SetModes(HWND hwnd, ULONG flNew) {
    if (flNew == flModes) return;
    flModes = flNew;
    if (HPS hps = DrawingPS(hwnd)) {
        DrawTexts(hps);
        WinReleasePS(hps);
    }
    Describe(hwnd);
}

// Sets the counter's mode. The one-second timer runs only while a song is
// counted, so that a Tunedeck with nothing playing never wakes; a started
// song restarts it, which puts its ticks one and two seconds after the
// start (nothing, then 0:00).
void Count(HWND hwnd, LONG lSeconds) {
    seconds = lSeconds;
    if (seconds == SECONDS_STARTED) {
        WinStartTimer(WinQueryAnchorBlock(hwnd), hwnd, 0, 1000);
    } else if (seconds == SECONDS_IDLE) {
        WinStopTimer(WinQueryAnchorBlock(hwnd), hwnd, 0);
    }
}

void Create(HWND hwnd) {
    sQueCur = 0;
    sQueTot = 0;
    songPath.clear();
    fPainted = FALSE;
    WatchSongInfo(hwnd, WM_IZ_SONGINFO);
    WinSendMsg(hwnd, WM_IZ_SETSONG, nullptr, nullptr);
    if (!fGlyphsLoaded) {
        HPS hps = WinGetPS(hwnd);
        LoadGlyphs(hps, &glyphs);
        WinReleasePS(hps);
        fGlyphsLoaded = TRUE;
    }
}

// A held song's time stands: its timer stops, so that a paused Tunedeck
// wakes nobody either, and starts again a full second after the resume.
void Pause(HWND hwnd, BOOL fPause) {
    if (fPause) {
        if (sStatus != STATUS_PLAYING) return;
        WinStopTimer(WinQueryAnchorBlock(hwnd), hwnd, 0);
        sStatus = STATUS_PAUSED;
    } else {
        if (sStatus != STATUS_PAUSED) return;
        if (seconds > SECONDS_IDLE) WinStartTimer(WinQueryAnchorBlock(hwnd), hwnd, 0, 1000);
        sStatus = STATUS_PLAYING;
    }
    if (HPS hps = DrawingPS(hwnd)) {
        DrawStatus(hps);
        WinReleasePS(hps);
    }
    Describe(hwnd);
}

// A song that played before the display knew of it (a player taken up from
// an earlier run) counts on from its own time.
void SetTime(HWND hwnd, LONG lSeconds) {
    if (sStatus != STATUS_PLAYING || lSeconds < 0) return;
    seconds = lSeconds;
    if (HPS hps = DrawingPS(hwnd)) {
        DrawColon(hps, seconds, &glyphs);
        DrawTime(hps, seconds, glyphs.hbmpNumber);
        WinReleasePS(hps);
    }
    Describe(hwnd);
}

void Tick(HWND hwnd) {
    if (seconds > SECONDS_IDLE && seconds < std::numeric_limits<LONG>::max()) ++seconds;
    if (seconds < 0) return;
    if (HPS hps = DrawingPS(hwnd)) {
        DrawColon(hps, seconds, &glyphs);
        DrawTime(hps, seconds, glyphs.hbmpNumber);
        WinReleasePS(hps);
    }
    Describe(hwnd);
}

void SetSong(HWND hwnd, const char* pszSong, const char* pszPlayerName) {
    if (!pszSong) {
        Count(hwnd, SECONDS_IDLE);
        songPath.clear();
        SetText(pszFileName, IZ_IDLE_TITLE);
        SetText(pszPlayer, IZ_IDLE_CREDIT);
        sStatus = STATUS_BLANK;
    } else {
        songPath = pszSong;
        SetText(pszFileName, SongTitleText(pszSong).c_str());
        if (pszPlayerName) {
            Count(hwnd, SECONDS_STARTED);
            SetText(pszPlayer, pszPlayerName);
            sStatus = STATUS_PLAYING;
        } else {
            SetText(pszPlayer, "");
        }
    }
    if (HPS hps = DrawingPS(hwnd)) {
        DrawStatus(hps);
        DrawColon(hps, SECONDS_IDLE, &glyphs);  // odd: the unlit colon, whatever the time
        DrawTime(hps, seconds, glyphs.hbmpNumber);
        DrawTexts(hps);
        WinReleasePS(hps);
    }
    Describe(hwnd);
}

// More is known of the songs: only a song named anew is drawn again.
void NameSongAnew(HWND hwnd) {
    if (songPath.empty()) return;
    const std::string text = SongTitleText(songPath.c_str());
    if (text == pszFileName) return;
    SetText(pszFileName, text.c_str());
    if (HPS hps = DrawingPS(hwnd)) {
        DrawSongText(hps);
        WinReleasePS(hps);
    }
    Describe(hwnd);
}

void Paint(HWND hwnd) {
    RECTL rcl;
    HPS hps = WinBeginPaint(hwnd, NULLHANDLE, &rcl);
    fPainted = TRUE;
    WinFillRect(hps, &rcl, CLR_BLACK);

    // White bottom and right edges, dark grey top and left: a sunken panel.
    GpiSetCurrentPosition(hps, &pntBdrBL);
    GpiSetColor(hps, CLR_WHITE);
    GpiLine(hps, &pntBdrBR);
    GpiLine(hps, &pntBdrTR);
    GpiSetColor(hps, CLR_DARKGRAY);
    GpiSetCurrentPosition(hps, &pntBdrTR);
    GpiLine(hps, &pntBdrTL);
    GpiLine(hps, &pntBdrBL);

    DrawStatus(hps);
    WinDrawBitmap(hps, glyphs.hbmpQueSlash, nullptr, &pntQueSlash, 0, 0, DBM_NORMAL);
    DrawTexts(hps);
    DrawTime(hps, seconds, glyphs.hbmpNumber);
    DrawColon(hps, seconds, &glyphs);
    WinEndPaint(hps);

    WinSendMsg(hwnd, WM_IZ_SETQUECUR, MPFROMSHORT(static_cast<USHORT>(sQueCur)), nullptr);
    WinSendMsg(hwnd, WM_IZ_SETQUETOT, MPFROMSHORT(static_cast<USHORT>(sQueTot)), nullptr);
}

void SetCount(HWND hwnd, SHORT& sCount, MPARAM mp1, void (*pfnDraw)(HPS, SHORT, const GLYPHS*)) {
    sCount = static_cast<SHORT>(SHORT1FROMMP(mp1));
    if (HPS hps = DrawingPS(hwnd)) {
        pfnDraw(hps, sCount, &glyphs);
        WinReleasePS(hps);
    }
    Describe(hwnd);
}

// mp1 of a button message: the pointer's place in the display.
bool OnQueueNumbers(MPARAM mp1) {
    const LONG x = static_cast<SHORT>(SHORT1FROMMP(mp1));
    const LONG y = static_cast<SHORT>(SHORT2FROMMP(mp1));
    return x >= rclQueueNumbers.xLeft && x < rclQueueNumbers.xRight && y >= rclQueueNumbers.yBottom &&
           y < rclQueueNumbers.yTop;
}

}  // namespace

MRESULT fnInfoZone(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_CREATE:
            Create(hwnd);
            break;
        case WM_TIMER:
            Tick(hwnd);
            break;
        case WM_PAINT:
            Paint(hwnd);
            return nullptr;
        case WM_IZ_SETSONG:
            SetSong(hwnd, static_cast<const char*>(mp1), static_cast<const char*>(mp2));
            break;
        case WM_IZ_SETQUECUR:
            SetCount(hwnd, sQueCur, mp1, DrawQueCur);
            break;
        case WM_IZ_SETQUETOT:
            SetCount(hwnd, sQueTot, mp1, DrawQueTot);
            break;
        case WM_IZ_PAUSED:
            Pause(hwnd, LONGFROMMP(mp1) != 0);
            break;
        case WM_IZ_SONGINFO:
            NameSongAnew(hwnd);
            return nullptr;
        case WM_IZ_SETTIME:
            SetTime(hwnd, LONGFROMMP(mp1));
            break;
        case WM_IZ_SETMODES:
            SetModes(hwnd, static_cast<ULONG>(LONGFROMMP(mp1)));
            break;
        case WM_IZ_STOPPED:
            Count(hwnd, SECONDS_IDLE);
            sStatus = STATUS_STOPPED;
            Describe(hwnd);
            WinInvalidateRect(hwnd, nullptr, FALSE);
            break;
        case WM_BUTTON1DOWN:
            if (OnQueueNumbers(mp1)) {
                WinSendMsg(WinQueryWindow(hwnd, QW_PARENT), WM_CONTROL,
                           MPFROM2SHORT(WinQueryWindowUShort(hwnd, QWS_ID), IZN_QUEUECLICK), MPFROMHWND(hwnd));
                break;
            }
            WinSendMsg(WinQueryWindow(hwnd, QW_PARENT), msg, mp1, mp2);
            break;
        case WM_BUTTON2DOWN:
        case DM_DROP:
            // The main window moves itself and takes drops for the whole panel.
            WinSendMsg(WinQueryWindow(hwnd, QW_PARENT), msg, mp1, mp2);
            break;
        case DM_DRAGOVER:
            return MRFROM2SHORT(DOR_DROP, DO_UNKNOWN);
        case WM_IZ_QUERYSHOWN:
            *static_cast<IZ_SHOWN*>(mp1) = IZ_SHOWN{seconds, pszPlayer ? pszPlayer : ""};
            return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}
