// The information display's states, read back from the screen: what each
// message draws at once, what the ticks of the injected clock draw, and what
// only a repaint shows.
#include "ui/display/info_zone.h"

#include <functional>
#include <string>
#include <vector>

#include "queue/song_info.h"
#include "resources/Tunedeck.h"
#include "tests/support/message_names.h"
#include "tests/support/tagged_files.h"
#include "tests/support/test_support.h"
#include "tests/support/ui_harness.h"
#include "tests/support/window_driver.h"

namespace {

using tdtest::Image;

// The display's layout (left, bottom, right, top).
constexpr RECTL kSong = {3, 35, 310, 58};
constexpr RECTL kPlayer = {3, 3, 160, 25};
constexpr RECTL kLabel = {162, 18, 212, 28};
constexpr RECTL kColon = {258, 3, 268, 28};
constexpr RECTL kMin10 = {216, 3, 237, 28};
constexpr RECTL kMin01 = {237, 3, 258, 28};
constexpr RECTL kSec10 = {268, 3, 289, 28};
constexpr RECTL kSec01 = {289, 3, 310, 28};
// Each counter area is two glyph places of 10 pixels, so the position's digits start at 162 and
// 172 and the length's at 192 and 202.
constexpr RECTL kQueCur = {162, 3, 182, 16};
constexpr RECTL kSlash = {182, 3, 192, 16};
constexpr RECTL kQueTot = {192, 3, 212, 16};
// The five areas touch and together cover 216 to 310, the whole time line. They are kept as one
// list because the messages and ticks that draw the time draw all of it.
const std::vector<RECTL> kTime = {kColon, kMin10, kMin01, kSec10, kSec01};

constexpr ULONG kBlack = 0xFF000000;
constexpr ULONG kWhite = 0xFFFFFFFF;
constexpr ULONG kDarkGray = 0xFF808080;

// Glyph resources.
constexpr ULONG kPlaying = 8027, kStopped = 8028, kNoStatus = 8031, kPaused = 8032;
constexpr ULONG kColonLit = 8003, kColonUnlit = 8004, kSlashGlyph = 8005;
constexpr ULONG kLargeBlank = 8006, kLargeZero = 8030, kSmallBlank = 8016;
// Zero is a case of its own because 8016 - 0 is the small blank; 2 gives 8014.
ULONG LargeDigit(int d) { return d == 0 ? kLargeZero : 8016 - d; }
// For 1 to 9 only: 5 gives 8021. The lit small zero is not in this run.
ULONG SmallDigit(int d) { return 8026 - d; }

// The first list is taken by value, so appending to it leaves the caller's list, such as the
// constant kTime, unchanged.
std::vector<RECTL> With(std::vector<RECTL> a, const std::vector<RECTL>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Each test gets a new host window with one display in it. Time is the injected clock: it moves
// only through Tick, TickAt and PassTimeUntil, and m_tStart is the moment from which Tick counts.
class Display : public ::testing::Test {
protected:
    void SetUp() override {
        m_hwndHost = tdtest::CreateHost(330, 110);
        ASSERT_NE(m_hwndHost, NULLHANDLE);
        m_hwndDisplay = CreateDisplay(INFOZONE_CLASS);
        ASSERT_NE(m_hwndDisplay, NULLHANDLE);
        // As the main window does at its initialisation.
        WinInvalidateRect(m_hwndHost, nullptr, TRUE);
        tdtest::Settle();
    }
    // The host handler goes before the window does: a test's handler may hold references to that
    // test's local variables, which are gone by now, and destroying windows can still send
    // messages. The display is a child of the host and is destroyed with it.
    void TearDown() override {
        tdtest::WatchTimer(NULLHANDLE);
        tdtest::OnHostMessage(nullptr);
        WinDestroyWindow(m_hwndHost);
    }

    // The time is taken before the window exists, so a timer started at creation could not be due
    // earlier than m_t0 plus its period. The class is a parameter because one test needs a display
    // that paints later.
    HWND CreateDisplay(const char* pszClass) {
        m_t0 = tdtest::Now();
        HWND hwnd = WinCreateWindow(m_hwndHost, pszClass, nullptr, WS_VISIBLE, 6, 42, 313, 62, m_hwndHost,
                                    HWND_TOP, ID_INFOZONE, nullptr, nullptr);
        tdtest::WatchTimer(hwnd);
        return hwnd;
    }

    // The k-th tick of the display's timer since the last song started.
    void Tick(int k) { tdtest::TickAt(m_tStart + 1000 * static_cast<uint64_t>(k)); }

    // Nothing is counted: no timer runs, and time passing draws nothing.
    void ExpectClockAtRest(uint64_t tUntil) {
        // Two separate checks: the timer count catches a timer that ticks without drawing, the
        // pictures catch drawing that comes from anywhere else.
        EXPECT_EQ(PlatTestRunningTimers(m_hwndDisplay), 0u) << "a timer runs while nothing is counted";
        const Image before = Marked();
        tdtest::PassTimeUntil(tUntil);
        // With no rectangles given, SameOutside compares the whole display.
        EXPECT_TRUE(tdtest::SameOutside(before, tdtest::Grab(m_hwndDisplay), {})) << "drawn while at rest";
    }

    // Covers the display with a marker colour, so that what a message draws
    // stands out from what it leaves alone.
    Image Marked() {
        tdtest::Fill(m_hwndDisplay, CLR_PINK);
        return tdtest::Grab(m_hwndDisplay);
    }

    // WinSendMsg returns only after the window procedure has handled the message, so a picture
    // taken right afterwards holds what the message itself drew.
    void Send(ULONG msg, MPARAM mp1 = nullptr, MPARAM mp2 = nullptr) {
        WinSendMsg(m_hwndDisplay, msg, mp1, mp2);
    }
    void SetSong(const char* pszSong, const char* pszPlayer) {
        // Only a song with a player starts the clock anew. A text without a player lets the time
        // run on and the idle call stops it, so both keep the old start, and Tick and the rest
        // checks go on counting from there.
        if (pszSong && pszPlayer) m_tStart = tdtest::Now();
        Send(WM_IZ_SETSONG, MPFROMP(pszSong), MPFROMP(pszPlayer));
    }

    // The text as WinDrawText draws it, red on black, in the rectangle of a
    // display-sized canvas.
    Image TextAsDrawn(const char* pszText, const RECTL& rcl) {
        // A host of its own, so that the reference text is never drawn over the display under
        // test.
        HWND hwndHost = tdtest::CreateHost(320, 70);
        HWND hwndCanvas = tdtest::CreateCanvas(hwndHost, 0, 0, 313, 62);
        tdtest::Settle();
        tdtest::Fill(hwndCanvas, CLR_BLACK);
        HPS hps = WinGetPS(hwndCanvas);
        // WinDrawText takes a pointer it may write through, so it gets a copy of the constant
        // rectangle.
        RECTL r = rcl;
        WinDrawText(hps, -1, pszText, &r, CLR_RED, CLR_BLACK, DT_ERASERECT);
        WinReleasePS(hps);
        Image img = tdtest::Grab(hwndCanvas);
        WinDestroyWindow(hwndHost);
        return img;
    }

    void ExpectText(const Image& img, const char* pszText, const RECTL& rcl) {
        const Image drawn = TextAsDrawn(pszText, rcl);
        // A text that draws nothing would make the comparison say nothing.
        if (*pszText) {
            // This ASSERT leaves only this helper; the calling test goes on, already marked as
            // failed.
            ASSERT_FALSE(tdtest::AllInside(drawn, rcl, kBlack)) << "no pixels for " << pszText;
        }
        // The whole rectangle is compared, background included, so remains of an earlier text fail
        // too. For an empty text the expected area is plain black.
        EXPECT_TRUE(tdtest::SameInside(img, drawn, rcl)) << "text " << pszText;
    }
    void ExpectTexts(const Image& img, const char* pszSong, const char* pszPlayer) {
        ExpectText(img, pszSong, kSong);
        ExpectText(img, pszPlayer, kPlayer);
    }

    // Large glyph resources for the four time places, or blanks.
    void ExpectTime(const Image& img, ULONG idMin10, ULONG idMin01, ULONG idSec10, ULONG idSec01,
                    ULONG idColon) {
        EXPECT_TRUE(tdtest::ShowsAt(img, tdtest::ResourceImage(idMin10), 216, 3)) << "tens of minutes";
        EXPECT_TRUE(tdtest::ShowsAt(img, tdtest::ResourceImage(idMin01), 237, 3)) << "minutes";
        EXPECT_TRUE(tdtest::ShowsAt(img, tdtest::ResourceImage(idColon), 258, 3)) << "colon";
        EXPECT_TRUE(tdtest::ShowsAt(img, tdtest::ResourceImage(idSec10), 268, 3)) << "tens of seconds";
        EXPECT_TRUE(tdtest::ShowsAt(img, tdtest::ResourceImage(idSec01), 289, 3)) << "seconds";
    }
    // A blank time goes with the unlit colon, not with a blank colon place.
    void ExpectBlankTime(const Image& img) {
        ExpectTime(img, kLargeBlank, kLargeBlank, kLargeBlank, kLargeBlank, kColonUnlit);
    }
    void ExpectLabel(const Image& img, ULONG idLabel) {
        EXPECT_TRUE(tdtest::ShowsAt(img, tdtest::ResourceImage(idLabel), 162, 18)) << "status label";
    }
    // The slash is checked too, and a counter message draws only its own counter, so this fits
    // only after a paint of the whole panel.
    void ExpectCounters(const Image& img, ULONG idCur10, ULONG idCur01, ULONG idTot10, ULONG idTot01) {
        EXPECT_TRUE(tdtest::ShowsAt(img, tdtest::ResourceImage(idCur10), 162, 3)) << "position tens";
        EXPECT_TRUE(tdtest::ShowsAt(img, tdtest::ResourceImage(idCur01), 172, 3)) << "position ones";
        EXPECT_TRUE(tdtest::ShowsAt(img, tdtest::ResourceImage(kSlashGlyph), 182, 3)) << "slash";
        EXPECT_TRUE(tdtest::ShowsAt(img, tdtest::ResourceImage(idTot10), 192, 3)) << "length first place";
        EXPECT_TRUE(tdtest::ShowsAt(img, tdtest::ResourceImage(idTot01), 202, 3)) << "length second place";
    }
    // A whole painted panel: the sunken border, and black wherever nothing
    // is drawn.
    void ExpectPanel(const Image& img) {
        // The corners are shared out so that the checks do not contradict each other: the white
        // edges meet at the lower right, and the dark ones take the upper left and both corners
        // where dark meets white.
        EXPECT_TRUE(tdtest::AllInside(img, {1, 0, 312, 1}, kWhite)) << "bottom edge";
        EXPECT_TRUE(tdtest::AllInside(img, {312, 0, 313, 61}, kWhite)) << "right edge";
        EXPECT_TRUE(tdtest::AllInside(img, {0, 61, 313, 62}, kDarkGray)) << "top edge";
        EXPECT_TRUE(tdtest::AllInside(img, {0, 0, 1, 62}, kDarkGray)) << "left edge";
        // A copy of the picture gives the right size; painted black, it is what the panel must
        // equal outside the areas listed below, which have checks of their own.
        Image black = img;
        std::fill(black.pixels.begin(), black.pixels.end(), kBlack);
        EXPECT_TRUE(tdtest::SameOutside(black, img,
                                        With({kSong,
                                              kPlayer,
                                              kLabel,
                                              kQueCur,
                                              kSlash,
                                              kQueTot,
                                              {0, 0, 313, 1},
                                              {312, 0, 313, 62},
                                              {0, 61, 313, 62},
                                              {0, 0, 1, 62}},
                                             kTime)));
    }

    tdtest::Watchdog m_watchdog;
    HWND m_hwndHost = NULLHANDLE;
    HWND m_hwndDisplay = NULLHANDLE;
    uint64_t m_t0 = 0;
    uint64_t m_tStart = 0;
};

// What a screen reader gets of the display follows what it shows: the
// song, the player, the state, the position in the queue and the time.
TEST_F(Display, AScreenReaderReadsWhatItShows) {
    // The steps run in order on one display, and each builds on the state the one before left
    // behind.
    struct Step {
        const char* what;
        std::function<void()> act;
        std::string description;
    };
    // The time is missing until the second tick, then reads 0:00, and 0:01 at the third. Pausing
    // and a song without a player both keep 0:01; stopping drops the time but keeps the song and
    // the counters.
    const std::vector<Step> steps = {
        {"idle", [] {}, IZ_IDLE_TITLE ", " IZ_IDLE_CREDIT ", queue empty"},
        {"a song starts",
         [&] {
             Send(WM_IZ_SETQUECUR, MPFROMLONG(2));
             Send(WM_IZ_SETQUETOT, MPFROMLONG(3));
             SetSong("song.mp3", "fake player");
         },
         "song.mp3, fake player, playing, song 2 of 3"},
        {"the clock shows 0:00",
         [&] {
             Tick(1);
             Tick(2);
         },
         "song.mp3, fake player, playing, song 2 of 3, 0:00"},
        {"and counts on", [&] { Tick(3); }, "song.mp3, fake player, playing, song 2 of 3, 0:01"},
        {"paused", [&] { Send(WM_IZ_PAUSED, MPFROMLONG(TRUE)); }, "song.mp3, fake player, paused, song 2 of 3, 0:01"},
        {"playing again", [&] { Send(WM_IZ_PAUSED, MPFROMLONG(FALSE)); },
         "song.mp3, fake player, playing, song 2 of 3, 0:01"},
        {"a song without a player", [&] { SetSong("other.xyz", nullptr); },
         "other.xyz, playing, song 2 of 3, 0:01"},
        {"stopped", [&] { Send(WM_IZ_STOPPED); }, "other.xyz, stopped, song 2 of 3"},
        {"the queue empties",
         [&] {
             Send(WM_IZ_SETQUECUR, MPFROMLONG(0));
             Send(WM_IZ_SETQUETOT, MPFROMLONG(0));
             SetSong(nullptr, nullptr);
         },
         IZ_IDLE_TITLE ", " IZ_IDLE_CREDIT ", queue empty"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        tdtest::Settle();
        const std::optional<tdtest::Hint> hint = tdtest::ReadHint(m_hwndDisplay);
        // Must be an ASSERT: the lines below dereference the optional.
        ASSERT_TRUE(hint);
        EXPECT_EQ(hint->name, "Display");
        EXPECT_EQ(hint->description, step.description);
    }
}

// A song is named "artist – title" where its file says so, at once when
// that is known and as soon as it becomes known while it shows; else by its
// file name. Only the song area is drawn again.
TEST_F(Display, NamesASongByWhatItsFileSays) {
    const std::string later =
        tdtest::TaggedWav(tdtest::Scratch("later.wav"), {"Late Title", "Late Artist", ""}, 500);
    const std::string known = tdtest::TaggedWav(tdtest::Scratch("known.wav"), {"Known Title", "", ""}, 500);
    const std::string bare = tdtest::TaggedWav(tdtest::Scratch("bare.wav"), {}, 500);
    // Asking for these two now and waiting for the answers makes their names known before they are
    // shown. The third file is not asked for, so the display has to start with its file name.
    AskSongInfo(known.c_str());
    AskSongInfo(bare.c_str());
    // An answer comes for the file without tags as well; it is not null, only without a title to
    // use.
    tdtest::RunLoopUntil([&] { return QuerySongInfo(known.c_str()) && QuerySongInfo(bare.c_str()); });

    SetSong(later.c_str(), "fake player");
    tdtest::Settle();
    // A full path goes in, and only the file name is shown.
    ExpectTexts(tdtest::Grab(m_hwndDisplay), "later.wav", "fake player");

    const Image before = Marked();
    AskSongInfo(later.c_str());
    // The answer can be there before the display has drawn it, hence the Settle after the wait.
    tdtest::RunLoopUntil([&] { return QuerySongInfo(later.c_str()) != nullptr; });
    tdtest::Settle();
    const Image img = tdtest::Grab(m_hwndDisplay);
    // The three bytes are the UTF-8 form of the en dash between artist and title.
    ExpectText(img, "Late Artist \xE2\x80\x93 Late Title", kSong);
    EXPECT_TRUE(tdtest::SameOutside(before, img, {kSong})) << "more than the song area drawn";
    const std::optional<tdtest::Hint> hint = tdtest::ReadHint(m_hwndDisplay);
    ASSERT_TRUE(hint);
    // rfind with position 0 finds the text only at the very start, so this tests the beginning and
    // leaves the queue position and time open.
    EXPECT_EQ(hint->description.rfind("Late Artist \xE2\x80\x93 Late Title, fake player, playing", 0), 0u)
        << hint->description;

    SetSong(known.c_str(), nullptr);
    tdtest::Settle();
    // With a title but no artist, the title stands alone, without the dash.
    ExpectTexts(tdtest::Grab(m_hwndDisplay), "Known Title", "");
    SetSong(bare.c_str(), nullptr);
    tdtest::Settle();
    ExpectTexts(tdtest::Grab(m_hwndDisplay), "bare.wav", "");
}

TEST_F(Display, ShowsTheIdlePictureAfterItsFirstPaint) {
    const Image img = tdtest::Grab(m_hwndDisplay);
    ExpectPanel(img);
    ExpectTexts(img, IZ_IDLE_TITLE, IZ_IDLE_CREDIT);
    ExpectLabel(img, kNoStatus);
    ExpectCounters(img, kSmallBlank, kSmallBlank, kSmallBlank, kSmallBlank);
    ExpectBlankTime(img);

    // Idle, the clock does not run.
    ExpectClockAtRest(m_t0 + 2500);
}

TEST_F(Display, StartedSongShowsZeroAtTheSecondTickAndCountsOn) {
    Image before = Marked();
    SetSong("song.mp3", "fake player");
    Image img = tdtest::Grab(m_hwndDisplay);
    ExpectLabel(img, kPlaying);
    ExpectBlankTime(img);
    ExpectTexts(img, "song.mp3", "fake player");
    EXPECT_TRUE(tdtest::SameOutside(before, img, With({kLabel, kSong, kPlayer}, kTime)));

    // Covered again before each tick, because otherwise an unchanged glyph left from the last step
    // could pass for a new one.
    before = Marked();
    Tick(1);
    EXPECT_TRUE(tdtest::SameOutside(before, tdtest::Grab(m_hwndDisplay), {}))
        << "the first tick draws nothing";

    before = Marked();
    Tick(2);
    img = tdtest::Grab(m_hwndDisplay);
    // Two seconds after the start the display reads 0:00, so it runs two ticks behind: tick k
    // shows k - 2 seconds, and the colon is lit when that is even.
    ExpectTime(img, kLargeBlank, LargeDigit(0), LargeDigit(0), LargeDigit(0), kColonLit);
    EXPECT_TRUE(tdtest::SameOutside(before, img, kTime));

    before = Marked();
    Tick(3);
    img = tdtest::Grab(m_hwndDisplay);
    ExpectTime(img, kLargeBlank, LargeDigit(0), LargeDigit(0), LargeDigit(1), kColonUnlit);
    EXPECT_TRUE(tdtest::SameOutside(before, img, kTime));
}

TEST_F(Display, TextWithoutPlayerKeepsTheTimeRunningAndEmptiesThePlayerArea) {
    SetSong("first.mp3", "fake player");
    Tick(1);
    Tick(2);
    Tick(3);

    const Image before = Marked();
    SetSong("second.mp3", nullptr);
    Image img = tdtest::Grab(m_hwndDisplay);
    ExpectLabel(img, kPlaying);
    // Black and not the pink marker: the area must be erased, not merely left undrawn.
    EXPECT_TRUE(tdtest::AllInside(img, kPlayer, kBlack)) << "player area";
    ExpectTexts(img, "second.mp3", "");
    EXPECT_TRUE(tdtest::SameOutside(before, img, With({kLabel, kSong, kPlayer}, kTime)));

    // SetSong left m_tStart at the first song's start, so this is the tick 4000 ms after it and
    // shows 4 - 2 = 2 seconds.
    Tick(4);
    ExpectTime(tdtest::Grab(m_hwndDisplay), kLargeBlank, LargeDigit(0), LargeDigit(0), LargeDigit(2),
               kColonLit);
}

TEST_F(Display, StoppedShowsAtTheRepaintAndStopsTheClock) {
    Send(WM_IZ_SETQUECUR, MPFROMLONG(2));
    Send(WM_IZ_SETQUETOT, MPFROMLONG(3));
    SetSong("song.mp3", "fake player");
    Tick(1);
    Tick(2);

    // The display's class paints at once when it is invalidated.
    Send(WM_IZ_STOPPED);
    Image img = tdtest::Grab(m_hwndDisplay);
    ExpectPanel(img);
    ExpectLabel(img, kStopped);
    ExpectBlankTime(img);
    ExpectTexts(img, "song.mp3", "fake player");
    // Position 2 stands right-aligned and length 3 left-aligned, so both lie against the slash and
    // the outer places are blank.
    ExpectCounters(img, kSmallBlank, SmallDigit(2), SmallDigit(3), kSmallBlank);

    // From the second tick to 4500 ms, two more ticks would have fallen due, at 3000 and 4000.
    ExpectClockAtRest(m_tStart + 4500);
}

// A pause shows PAUSED at once and holds the time: no timer runs, a repaint
// shows the held time, and playing again counts on from it a second later.
TEST_F(Display, PausedHoldsTheTimeUntilPlayingAgain) {
    SetSong("song.mp3", "fake player");
    Tick(1);
    Tick(2);
    Tick(3);

    Image before = Marked();
    Send(WM_IZ_PAUSED, MPFROMLONG(TRUE));
    Image img = tdtest::Grab(m_hwndDisplay);
    ExpectLabel(img, kPaused);
    EXPECT_TRUE(tdtest::SameOutside(before, img, {kLabel})) << "a pause draws only the label";
    ExpectClockAtRest(m_tStart + 7500);

    // The rest check has left the panel pink, so the label and time seen below can only come from
    // this repaint.
    WinInvalidateRect(m_hwndDisplay, nullptr, FALSE);
    img = tdtest::Grab(m_hwndDisplay);
    ExpectLabel(img, kPaused);
    ExpectTime(img, kLargeBlank, LargeDigit(0), LargeDigit(0), LargeDigit(1), kColonUnlit);

    // The timer starts afresh on resuming: after a pause held until 7500 ms, the next tick is due
    // at 8500, off the grid that Tick counts on. That is why TickAt is used with this moment.
    const uint64_t tResumed = tdtest::Now();
    Send(WM_IZ_PAUSED, MPFROMLONG(FALSE));
    ExpectLabel(tdtest::Grab(m_hwndDisplay), kPlaying);
    EXPECT_EQ(PlatTestRunningTimers(m_hwndDisplay), 1u);
    tdtest::TickAt(tResumed + 1000);
    ExpectTime(tdtest::Grab(m_hwndDisplay), kLargeBlank, LargeDigit(0), LargeDigit(0), LargeDigit(2),
               kColonLit);

    // Stopped while paused: STOPPED and a blank time, and a pause asked for
    // then changes nothing.
    Send(WM_IZ_PAUSED, MPFROMLONG(TRUE));
    // The order matters: the stop comes while paused, so the resume after it finds nothing to go
    // on with and must not start a timer.
    Send(WM_IZ_STOPPED);
    Send(WM_IZ_PAUSED, MPFROMLONG(FALSE));
    img = tdtest::Grab(m_hwndDisplay);
    ExpectLabel(img, kStopped);
    ExpectBlankTime(img);
    EXPECT_EQ(PlatTestRunningTimers(m_hwndDisplay), 0u);
}

// A song started later, at any moment of the old tick's second, counts from
// its own start: nothing at the first tick, 0:00 with the lit colon at the
// second, 0:01 at the third.
TEST_F(Display, EachStartCountsFromItsOwnMoment) {
    struct Case {
        const char* name;
        bool stopFirst;
        uint64_t startAfterMs;  // from the first song's start
    };
    // Two ticks have run before the second start, so the times lie past 2000 ms. 2001 is just
    // after the second tick; 2999 is 1 ms before the third, when a timer left over from the first
    // song would tick almost at once.
    const Case cases[] = {
        {"after a stop", true, 3500},
        {"after a stop, just after the last tick", true, 2001},
        {"while counting", false, 2300},
        {"while counting, just before the next tick", false, 2999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetSong("first.mp3", "fake player");
        // Kept aside because the next SetSong moves m_tStart to the second song.
        const uint64_t tFirst = m_tStart;
        Tick(1);
        Tick(2);
        if (c.stopFirst) Send(WM_IZ_STOPPED);
        tdtest::PassTimeUntil(tFirst + c.startAfterMs);

        SetSong("second.mp3", "fake player");
        // Exactly one: the new start replaces the running timer and does not add a second.
        EXPECT_EQ(PlatTestRunningTimers(m_hwndDisplay), 1u);
        // Taken after the song has started, so its label, texts and blank time do not count as
        // drawn by the first tick.
        Image before = Marked();
        Tick(1);
        EXPECT_TRUE(tdtest::SameOutside(before, tdtest::Grab(m_hwndDisplay), {}))
            << "the first tick draws nothing";
        Tick(2);
        ExpectTime(tdtest::Grab(m_hwndDisplay), kLargeBlank, LargeDigit(0), LargeDigit(0), LargeDigit(0),
                   kColonLit);
        Tick(3);
        ExpectTime(tdtest::Grab(m_hwndDisplay), kLargeBlank, LargeDigit(0), LargeDigit(0), LargeDigit(1),
                   kColonUnlit);

        Send(WM_IZ_STOPPED);
        ExpectClockAtRest(m_tStart + 3500);
    }
}

TEST_F(Display, StoppedDrawsNothingBeforeThePaint) {
    // The display from SetUp is replaced by one whose class leaves painting to the message loop,
    // which parts what the message draws from what the paint draws.
    WinDestroyWindow(m_hwndDisplay);
    m_hwndDisplay = CreateDisplay(tdtest::kDeferredDisplayClass);
    ASSERT_NE(m_hwndDisplay, NULLHANDLE);
    tdtest::Settle();
    SetSong("song.mp3", "fake player");
    Tick(1);
    Tick(2);

    const Image before = Marked();
    Send(WM_IZ_STOPPED);
    // No Settle before this picture: running the loop would let the pending paint through.
    EXPECT_TRUE(tdtest::SameOutside(before, tdtest::Grab(m_hwndDisplay), {}));

    tdtest::Settle();
    const Image img = tdtest::Grab(m_hwndDisplay);
    ExpectPanel(img);
    ExpectLabel(img, kStopped);
    ExpectBlankTime(img);
}

TEST_F(Display, ShorterTextLeavesNothingOfALongerOne) {
    // The song text is wider than its area, so it fills the area up to the edge and the short one
    // has the most to erase.
    SetSong("A long song title that runs well past the end of the panel, WWWWWWWWWW.mp3",
            "A player with a long name, WWWWWWWW");
    SetSong("i.mp3", "p");
    ExpectTexts(tdtest::Grab(m_hwndDisplay), "i.mp3", "p");
}

TEST_F(Display, CountersDrawAtOnceAndAtEveryPaint) {
    Image before = Marked();
    // 0x10005 is 65541; its low 16 bits are 5, so the display shows a blank and 5, not the 99 that
    // larger values give.
    Send(WM_IZ_SETQUECUR, MPFROMLONG(0x10005));  // only the low 16 bits count
    Image img = tdtest::Grab(m_hwndDisplay);
    EXPECT_TRUE(tdtest::ShowsAt(img, tdtest::ResourceImage(kSmallBlank), 162, 3));
    EXPECT_TRUE(tdtest::ShowsAt(img, tdtest::ResourceImage(SmallDigit(5)), 172, 3));
    EXPECT_TRUE(tdtest::SameOutside(before, img, {kQueCur}));

    before = Marked();
    Send(WM_IZ_SETQUETOT, MPFROMLONG(12));
    img = tdtest::Grab(m_hwndDisplay);
    EXPECT_TRUE(tdtest::ShowsAt(img, tdtest::ResourceImage(SmallDigit(1)), 192, 3));
    EXPECT_TRUE(tdtest::ShowsAt(img, tdtest::ResourceImage(SmallDigit(2)), 202, 3));
    EXPECT_TRUE(tdtest::SameOutside(before, img, {kQueTot}));

    // Only the covering is wanted here, not the picture: whatever the repaint fails to draw stays
    // pink and fails ExpectPanel or ExpectCounters.
    Marked();
    WinInvalidateRect(m_hwndDisplay, nullptr, FALSE);
    tdtest::Settle();
    img = tdtest::Grab(m_hwndDisplay);
    ExpectPanel(img);
    ExpectCounters(img, kSmallBlank, SmallDigit(5), SmallDigit(1), SmallDigit(2));
}

TEST_F(Display, IdleTextsComeBackAndTheClockStops) {
    SetSong("song.mp3", "fake player");
    Tick(1);
    Tick(2);
    // Two null pointers mean that no song is shown; the display returns to its idle texts and a
    // blank status label, without a paint being asked for.
    SetSong(nullptr, nullptr);
    Image img = tdtest::Grab(m_hwndDisplay);
    ExpectLabel(img, kNoStatus);
    ExpectBlankTime(img);
    ExpectTexts(img, IZ_IDLE_TITLE, IZ_IDLE_CREDIT);

    ExpectClockAtRest(m_tStart + 3500);
}

TEST_F(Display, PassesPressesAndDropsToItsParent) {
    struct Seen {
        HWND hwnd;
        ULONG msg;
        std::vector<std::string> names;
    };
    std::vector<Seen> seen;
    // The handler refers to the local vector, which is why TearDown removes it before destroying
    // the windows.
    tdtest::OnHostMessage([&seen](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM) {
        Seen s{hwnd, msg, {}};
        if (msg == DM_DROP) {
            // The names are copied out while the drop is being handled and pdinfo itself is not
            // kept, so nothing of the drag is used after the message returns.
            PDRAGINFO pdinfo = static_cast<PDRAGINFO>(mp1);
            for (ULONG i = 0; i < DrgQueryDragitemCount(pdinfo); ++i) {
                const DRAGITEM* pditem = DrgQueryDragitemPtr(pdinfo, i);
                char szDir[CCHMAXPATH], szName[CCHMAXPATH];
                DrgQueryStrName(pditem->hstrContainerName, sizeof szDir, szDir);
                DrgQueryStrName(pditem->hstrSourceName, sizeof szName, szName);
                // Joined without a separator: the container name has to end with its own '/' for
                // the result to equal the path that was dropped.
                s.names.push_back(std::string(szDir) + szName);
            }
        }
        seen.push_back(s);
    });

    for (ULONG button : {1u, 2u}) {
        SCOPED_TRACE(testing::Message() << "button " << button);
        seen.clear();
        PlatTestMouseDown(m_hwndDisplay, button, 20, 20);
        // The press reaches the host through the message loop, so the test runs the loop until
        // something has arrived.
        tdtest::RunLoopUntil([&seen] { return !seen.empty(); });
        PlatTestMouseUp(m_hwndDisplay, button, 20, 20);
        tdtest::Settle();
        // Counted after the release as well, so a press passed on twice would show. It is an
        // ASSERT because seen[0] is read next.
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].hwnd, m_hwndHost);
        EXPECT_EQ(tdtest::MessageName(seen[0].msg), button == 1 ? "WM_BUTTON1DOWN" : "WM_BUTTON2DOWN");
    }

    EXPECT_EQ(LONGFROMMR(WinSendMsg(m_hwndDisplay, DM_DRAGOVER, nullptr, nullptr)), 0xBFFF0001u);
    seen.clear();
    const std::string a = tdtest::WriteFile(tdtest::Scratch("songs/a.mp3"), "a");
    const std::string b = tdtest::WriteFile(tdtest::Scratch("songs/b.ogg"), "b");
    PCSZ paths[] = {a.c_str(), b.c_str()};
    EXPECT_TRUE(PlatTestDropFiles(m_hwndDisplay, paths, 2));
    tdtest::RunLoopUntil([&seen] { return !seen.empty(); });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].hwnd, m_hwndHost);
    EXPECT_EQ(tdtest::MessageName(seen[0].msg), "DM_DROP");
    // The order is compared too: the files must arrive in the order in which they were dropped.
    EXPECT_EQ(seen[0].names, (std::vector<std::string>{a, b}));
}

}  // namespace
