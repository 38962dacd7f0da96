#include "tests/support/main_window_instance.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "app/globals.h"
#include "queue/song_info.h"
#include "resources/Tunedeck.h"
#include "settings/settings.h"
#include "tests/support/ui_harness.h"
#include "ui/main/main_window.h"

namespace tdtest {

namespace {

// As the program's end does: the song reader stops before the process
// ends, so that exit never frees what a file being read still uses.
class SongReaderEnd : public ::testing::Environment {
public:
    void TearDown() override { EndSongInfo(); }
};

::testing::Environment* const g_songReaderEnd = ::testing::AddGlobalTestEnvironment(new SongReaderEnd);

}  // namespace

void UseFakePlayer(const char* pszExtensions) {
    const std::filesystem::path player = FAKE_PLAYER_PATH;
    // Each test's set-up calls this again: the record it made before goes.
    ClearPlayers();
    AppendPlayer(NewPlayer(player.filename().c_str(), player.parent_path().c_str(), "", pszExtensions));
}

HWND OpenMainWindow() {
    hINIFile = PrfOpenProfile(hab, "Tunedeck.INI");
    PVOID pvBlock = nullptr;
    const APIRET rc = DosAllocSharedMem(&pvBlock, "\\SHAREMEM\\TD_HWND", 1024, PAG_COMMIT | PAG_WRITE);
    if (rc != NO_ERROR) {
        ADD_FAILURE() << "the instance block could not be made: " << rc;
        return NULLHANDLE;
    }
    SharedHwnd = static_cast<HWND*>(pvBlock);
    const HWND hwndMain = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, fnTunedeck, NULLHANDLE, DLG_MAIN, nullptr);
    if (hwndMain == NULLHANDLE) {
        ADD_FAILURE() << "the main window could not be made";
        return NULLHANDLE;
    }
    *SharedHwnd = hwndMain;
    tdtest::Settle();
    return hwndMain;
}

}  // namespace tdtest
