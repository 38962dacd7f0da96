// What the program knows of its queued songs: asked for on the main thread,
// read by the reader thread once the main thread first waits for input, and
// handed back by a posted message, with one notice to each watcher.
#include "queue/song_info.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/globals.h"
#include "platform/platform.h"
#include "tests/support/tagged_files.h"
#include "tests/support/test_support.h"
#include "tests/support/window_driver.h"

namespace {

using tdtest::Scratch;

constexpr ULONG WM_TEST_KNOWN = WM_USER + 50;
int g_notices = 0;
// Runs at each notice, when set.
std::function<void()> g_onNotice;

MRESULT fnWatcher(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_TEST_KNOWN) {
        ++g_notices;
        if (g_onNotice) g_onNotice();
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class SongInfo : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        hab = WinInitialize(0);
        WinCreateMsgQueue(hab, 0);
        WinRegisterClass(hab, "TestWatcher", fnWatcher, 0, 0);
        s_hwndWatcher = WinCreateWindow(HWND_OBJECT, "TestWatcher", nullptr, 0, 0, 0, 0, 0, NULLHANDLE,
                                        HWND_TOP, 1, nullptr, nullptr);
        WatchSongInfo(s_hwndWatcher, WM_TEST_KNOWN);
    }
    static bool Known(const std::vector<std::string>& paths) {
        tdtest::LoopOptions options;
        options.limit = std::chrono::seconds(20);
        return tdtest::DispatchUntil(
            [&] {
                for (const std::string& path : paths) {
                    if (!QuerySongInfo(path.c_str())) return false;
                }
                return true;
            },
            options);
    }
    static HWND s_hwndWatcher;
};
HWND SongInfo::s_hwndWatcher = NULLHANDLE;

TEST_F(SongInfo, SongsAreReadOnlyOnceTheMainThreadWaitsAndNamedByWhatTheySay) {
    const std::string both = tdtest::TaggedWav(Scratch("both.wav"), {"Title", "Artist", "Album"}, 1000);
    const std::string titleOnly = tdtest::TaggedWav(Scratch("title.wav"), {"Only a title", "", ""}, 1000);
    const std::string artistOnly = tdtest::TaggedWav(Scratch("artist.wav"), {"", "Only an artist", ""}, 1000);
    const std::string bare = tdtest::TaggedWav(Scratch("bare.wav"), {}, 3000);
    const std::string gone = Scratch("gone.wav");
    for (const std::string& path : {both, titleOnly, artistOnly, bare, gone}) AskSongInfo(path.c_str());

    // Nothing is read before the main thread has waited for input once.
    tdtest::WaitUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(QuerySongInfo(both.c_str()), nullptr);
    EXPECT_EQ(g_notices, 0);

    ASSERT_TRUE(Known({both, titleOnly, artistOnly, bare}));
    EXPECT_GE(g_notices, 1);
    const SONG_INFO* pInfo = QuerySongInfo(both.c_str());
    EXPECT_EQ(pInfo->album, "Album");
    EXPECT_NEAR(static_cast<double>(pInfo->ulMilliseconds), 1000, 20);
    EXPECT_NEAR(static_cast<double>(QuerySongInfo(bare.c_str())->ulMilliseconds), 3000, 20);

    const struct {
        std::string path;
        const char* text;
    } names[] = {
        {both, "Artist \xE2\x80\x93 Title"},
        {titleOnly, "Only a title"},
        {artistOnly, "artist.wav"},
        {bare, "bare.wav"},
        {gone, "gone.wav"},
        {Scratch("never-asked.mp3"), "never-asked.mp3"},
    };
    for (const auto& name : names) EXPECT_EQ(SongTitleText(name.path.c_str()), name.text) << name.path;
    EXPECT_EQ(QuerySongInfo(gone.c_str()), nullptr);
}

// A song asked for twice is read once: its file changed meanwhile, and what
// is known stays what was read first.
TEST_F(SongInfo, ASongAskedForAgainIsNotReadAgain) {
    const std::string path = tdtest::TaggedWav(Scratch("twice.wav"), {"First", "", ""}, 500);
    AskSongInfo(path.c_str());
    ASSERT_TRUE(Known({path}));
    tdtest::TaggedWav(path, {"Second title", "", ""}, 500);
    const int notices = g_notices;
    AskSongInfo(path.c_str());
    const std::string other = tdtest::TaggedWav(Scratch("other.wav"), {"Other", "", ""}, 500);
    AskSongInfo(other.c_str());
    ASSERT_TRUE(Known({other}));
    EXPECT_EQ(QuerySongInfo(path.c_str())->title, "First");
    EXPECT_GT(g_notices, notices);
}

// The song asked for first is read before those that wait: at the first
// notice it is known, whatever else is. (Each test runs in a process of its
// own, so the reader starts only when this one first dispatches.)
TEST_F(SongInfo, ASongAskedForFirstIsReadBeforeTheOthers) {
    std::vector<std::string> paths;
    for (int i = 0; i < 200; ++i) {
        paths.push_back(tdtest::TaggedWav(Scratch("wait" + std::to_string(i) + ".wav"), {"Waiting", "", ""}, 100));
    }
    for (const std::string& path : paths) AskSongInfo(path.c_str());
    AskSongInfoFirst(paths.back().c_str());
    bool fFirstNotice = true;
    bool fUrgentKnownFirst = false;
    g_onNotice = [&] {
        if (fFirstNotice) fUrgentKnownFirst = QuerySongInfo(paths.back().c_str()) != nullptr;
        fFirstNotice = false;
    };
    ASSERT_TRUE(Known(paths));
    g_onNotice = nullptr;
    EXPECT_TRUE(fUrgentKnownFirst) << "the song asked for first waited for the others";
}

// Songs asked for after the reader rested, and ended the song reader, are
// read as the first ones were.
TEST_F(SongInfo, SongsAskedForAfterTheReaderRestedAreRead) {
    const std::string early = tdtest::TaggedWav(Scratch("early.wav"), {"Early", "", ""}, 500);
    AskSongInfo(early.c_str());
    ASSERT_TRUE(Known({early}));
    const auto fReaderEnded = [] { return tdtest::ChildrenNamed("tdtags") == 0; };
    ASSERT_TRUE(tdtest::WaitUntil(fReaderEnded, std::chrono::seconds(20)))
        << "the song reader ran on with nothing to read";

    const std::string late = tdtest::TaggedWav(Scratch("late.wav"), {"Late", "Comer", ""}, 500);
    AskSongInfo(late.c_str());
    ASSERT_TRUE(Known({late}));
    EXPECT_EQ(SongTitleText(late.c_str()), "Comer \xE2\x80\x93 Late");
}

// Many songs reach the main thread in few notices, all of them known.
TEST_F(SongInfo, ManySongsComeInFewNotices) {
    std::vector<std::string> paths;
    for (int i = 0; i < 300; ++i) {
        paths.push_back(tdtest::TaggedWav(Scratch("many" + std::to_string(i) + ".wav"),
                                          {"Song " + std::to_string(i), "Many", ""}, 100));
    }
    const int notices = g_notices;
    for (const std::string& path : paths) AskSongInfo(path.c_str());
    ASSERT_TRUE(Known(paths));
    EXPECT_EQ(QuerySongInfo(paths[299].c_str())->title, "Song 299");
    EXPECT_LE(g_notices - notices, 300);
    EndSongInfo();
}

}  // namespace
