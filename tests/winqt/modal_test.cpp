// Message boxes and the file dialog: a box asked for on another thread
// shows on the main thread while it goes on dispatching, and the file
// dialog lists, filters and returns what was chosen.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <QApplication>
#include <QFontMetrics>
#include <QScreen>
#include <QWidget>

#include "tests/support/test_support.h"
#include "tests/winqt/winqt_support.h"

namespace {

constexpr ULONG WM_TEST_POSTED = WM_USER + 10;
constexpr ULONG WM_TEST_ASK = WM_USER + 11;

// ---- Message boxes

struct BoxSeen {
    std::string text, caption;
    ULONG style = 0;
    bool onMainThread = false;
    bool postedHandled = false;  // the message posted before the box showed
};

// Set once for the suite on the thread that runs the tests, and compared in AnswerBox with the
// thread that shows the box.
std::thread::id g_mainThread;
std::atomic<bool> g_postedHandled{false};
std::vector<BoxSeen> g_boxes;
ULONG g_answer = MBID_YES;

// Stands in for the user: notes what the box was given and returns the button to press. The posted
// flag is read at this very moment, because afterwards it would no longer show that the message
// was handled before the answer.
ULONG AnswerBox(PCSZ text, PCSZ caption, ULONG style, void*) {
    g_boxes.push_back({text, caption, style, std::this_thread::get_id() == g_mainThread, g_postedHandled.load()});
    return g_answer;
}

MRESULT MainWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_TEST_POSTED) {
        g_postedHandled = true;
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// The worker asks for the box while handling a message that the main thread
// sends it, so the main thread handles the request inside that send, with
// its own posted message still waiting.
std::atomic<ULONG> g_workerAnswer{0};
MRESULT WorkerWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_TEST_ASK) {
        // Runs on the worker thread and blocks until the box is answered. The answer is kept in a
        // global because the message's own result, 1, only says that the request was handled.
        g_workerAnswer = WinMessageBox(HWND_DESKTOP, HWNDFROMMP(mp1), "first line\nsecond line", "Tunedeck: Warning!",
                                       0, MB_YESNO | MB_MOVEABLE);
        return MRFROMLONG(1);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// The test hooks are global, so TearDown removes both and no later test gets its boxes answered by
// an earlier one. FileDialog builds on this class and inherits that.
class Modal : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        winqt::InitMainThread();
        g_mainThread = std::this_thread::get_id();
        WinRegisterClass(0, "WinQtMain", MainWindowProc, 0, 0);
        WinRegisterClass(0, "WinQtWorker", WorkerWindowProc, 0, 0);
    }

    void TearDown() override {
        PlatTestOnMessageBox(nullptr, nullptr);
        PlatTestOnFileDlg(nullptr, nullptr);
    }

    winqt::Watchdog watchdog_;
};

TEST_F(Modal, MessageBoxFromAnotherThreadShowsWhileTheMainThreadDispatches) {
    g_boxes.clear();
    g_postedHandled = false;
    PlatTestOnMessageBox(AnswerBox, nullptr);
    // A presented window makes this the main thread.
    const HWND main = WinCreateWindow(HWND_DESKTOP, "WinQtMain", "", 0, 0, 0, 10, 10, 0, HWND_TOP, 1, nullptr, nullptr);
    ASSERT_NE(main, 0u);

    std::mutex mutex;
    std::condition_variable cv;
    HWND worker = 0;
    // The window is created on the worker because its messages are handled by the thread that made
    // it, and that thread needs a message queue first. The handle is handed over under the mutex;
    // then the loop runs until WM_QUIT ends it.
    std::thread thread([&] {
        WinCreateMsgQueue(WinInitialize(0), 0);
        const HWND own = WinCreateWindow(HWND_OBJECT, "WinQtWorker", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1, nullptr, nullptr);
        {
            std::lock_guard<std::mutex> lock(mutex);
            worker = own;
        }
        cv.notify_all();
        QMSG qmsg;
        while (WinGetMsg(0, &qmsg, 0, 0, 0)) WinDispatchMsg(0, &qmsg);
        WinDestroyWindow(own);
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The condition covers a worker that has notified before this wait begins, as well as a
        // wakeup without cause.
        cv.wait(lock, [&] { return worker != 0; });
    }
    g_workerAnswer = 0;
    // Posted before the send, with no message loop in between, so only the dispatching done for
    // the box can handle it in time for AnswerBox to see it.
    WinPostMsg(main, WM_TEST_POSTED, nullptr, nullptr);
    // Each thread waits for the other here: the main thread for the reply to its message, the
    // worker for the box's answer. It ends only because the main thread takes up the request for
    // the box while it is inside the send.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(worker, WM_TEST_ASK, MPFROMHWND(main), nullptr)), 1u);
    WinPostMsg(worker, WM_QUIT, nullptr, nullptr);
    // The join must be reached on every path, since destroying a thread that is still joinable
    // ends the program. That is why the check on the send is an EXPECT, and a fatal one comes only
    // after this line.
    thread.join();
    const ULONG answer = g_workerAnswer.load();

    EXPECT_EQ(answer, MBID_YES);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].text, "first line\nsecond line");
    EXPECT_EQ(g_boxes[0].caption, "Tunedeck: Warning!");
    EXPECT_EQ(g_boxes[0].style, static_cast<ULONG>(MB_YESNO | MB_MOVEABLE));
    EXPECT_TRUE(g_boxes[0].onMainThread);
    EXPECT_TRUE(g_boxes[0].postedHandled) << "the main thread stopped dispatching while the box was up";
    WinDestroyWindow(main);
}

// A box with a short text is still as wide as its title needs: the title in
// the bold face title bars use, beside the frame's icon and three buttons of
// about a line each. A title wider than the screen is not asked for.
int g_boxWidth = 0;
// Called while the box is up, so the active modal widget is the box. A width of 0 means that none
// was found, and it fails the checks on the width.
ULONG MeasureBox(PCSZ, PCSZ, ULONG, void*) {
    const QWidget* box = QApplication::activeModalWidget();
    g_boxWidth = box ? box->width() : 0;
    return MBID_OK;
}

TEST_F(Modal, AMessageBoxIsAsWideAsItsTitleNeeds) {
    PlatTestOnMessageBox(MeasureBox, nullptr);
    QFont bold = QApplication::font("QMdiSubWindowTitleBar");
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    for (const char* caption :
         {"Tunedeck: Error!", "Tunedeck: Warning!", "Tunedeck: a much longer title than the text"}) {
        SCOPED_TRACE(caption);
        // Cleared for each caption so that the width of the box before cannot pass for this one's.
        g_boxWidth = 0;
        EXPECT_EQ(
            WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "File not found..", caption, 0, MB_OK | MB_MOVEABLE),
            MBID_OK);
        // The four line heights stand for the icon and the three buttons. The message text is
        // short, so for the long title it is the title that sets the width.
        EXPECT_GE(g_boxWidth, metrics.horizontalAdvance(QString::fromUtf8(caption)) + 4 * metrics.height());
    }
    g_boxWidth = 0;
    // Two thousand wide letters need more room than a screen has, so the box has to stop at the
    // width available.
    const std::string endless(2000, 'W');
    WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "File not found..", endless.c_str(), 0, MB_OK | MB_MOVEABLE);
    EXPECT_GT(g_boxWidth, 0);
    EXPECT_LE(g_boxWidth, QApplication::primaryScreen()->availableGeometry().width());
}

// ---- The file dialog

struct FileDialogSeen {
    std::vector<std::string> listed;
    ULONG chooseMax = 0;
};
FileDialogSeen g_seen;
std::vector<std::string> g_choose;

// Plays the user of the file dialog. It keeps the listed names sorted, by character codes, so
// "B.Mp3" comes before "a.mp3". It then hands back at most cChooseMax paths; the pointers lead
// into g_choose, which must stay unchanged until the dialog returns. Choosing none counts as
// cancelling.
ULONG AnswerFileDlg(const FILEDLG*, PCSZ const* listed, ULONG cListed, PCSZ* choose, ULONG cChooseMax, void*) {
    g_seen.listed.assign(listed, listed + cListed);
    std::sort(g_seen.listed.begin(), g_seen.listed.end());
    g_seen.chooseMax = cChooseMax;
    const ULONG n = std::min<ULONG>(cChooseMax, static_cast<ULONG>(g_choose.size()));
    for (ULONG i = 0; i < n; ++i) choose[i] = g_choose[i].c_str();
    return n;
}

struct FileCase {
    const char* name;
    const char* pattern;  // after the directory
    ULONG fl;
    std::vector<std::string> choose;
    std::vector<std::string> listed;  // sorted
    LONG result;
    std::vector<std::string> filters = {};  // named filters offered, the first chosen
};

// The static set-up hides the one in Modal, so it has to call that one itself before it writes the
// files.
class FileDialog : public Modal, public ::testing::WithParamInterface<FileCase> {
protected:
    static void SetUpTestSuite() {
        Modal::SetUpTestSuite();
        // The names differ in case to test the patterns, d.txt fits no song pattern, and the file
        // under "more" makes a directory that is to be listed whatever the pattern.
        for (const char* song : {"a.mp3", "B.Mp3", "c.wav", "d.txt", "more/e.mp3"}) {
            tdtest::WriteFile(winqt::ScratchPath(std::string("songs/") + song), "x");
        }
        for (const char* prog : {"run", "data", "tools/x"}) {
            tdtest::WriteFile(winqt::ScratchPath(std::string("progs/") + prog), "#!/bin/sh\n");
        }
        // The modes are set explicitly because they decide the *.EXE case: "run" is listed as
        // executable, while "data" with the same content is not.
        chmod(winqt::ScratchPath("progs/run").c_str(), 0755);
        chmod(winqt::ScratchPath("progs/data").c_str(), 0644);
    }
};

TEST_P(FileDialog, ListsFiltersAndReturnsTheChoice) {
    const FileCase& c = GetParam();
    g_seen = {};
    g_choose.clear();
    for (const std::string& name : c.choose) g_choose.push_back(winqt::ScratchPath(name));
    PlatTestOnFileDlg(AnswerFileDlg, nullptr);

    FILEDLG fd{};
    fd.cbSize = sizeof fd;
    fd.fl = c.fl;
    char title[] = "Pick";
    fd.pszTitle = title;
    const std::string pattern = winqt::ScratchPath(c.pattern);
    // This field works both ways: it takes the directory and pattern in, and gives the chosen path
    // back when no list is returned.
    std::snprintf(fd.szFullFile, sizeof fd.szFullFile, "%s", pattern.c_str());
    // The dialog takes pointers to writable strings, so the constant case is copied. The pointers
    // are collected once the copy is complete, and a null ends the list.
    std::vector<std::string> filters = c.filters;
    std::vector<PSZ> filterList;
    for (std::string& filter : filters) filterList.push_back(filter.data());
    filterList.push_back(nullptr);
    if (!c.filters.empty()) fd.papszITypeList = filterList.data();
    // The call returns the same value for a cancelled dialog; how it ended is told by lReturn.
    EXPECT_EQ(WinFileDlg(HWND_DESKTOP, HWND_DESKTOP, &fd), HWND_DESKTOP);

    EXPECT_EQ(g_seen.listed, c.listed);
    EXPECT_EQ(g_seen.chooseMax > 1, (c.fl & FDS_MULTIPLESEL) != 0);
    EXPECT_EQ(fd.lReturn, c.result);
    if (c.result != DID_OK) {
        EXPECT_EQ(fd.papszFQFilename, nullptr);
        return;
    }
    std::vector<std::string> chosen;
    // A returned list belongs to the caller: its names are copied first and then it is freed.
    // Without a list the single choice is in szFullFile.
    if (fd.papszFQFilename) {
        chosen.assign(fd.papszFQFilename, fd.papszFQFilename + fd.ulFQFCount);
        WinFreeFileDlgList(fd.papszFQFilename);
    } else {
        chosen.push_back(fd.szFullFile);
    }
    // Compared unsorted, so a multiple choice has to come back in the order it was made: c.wav,
    // a.mp3, then more/e.mp3.
    EXPECT_EQ(chosen, g_choose);
}

// The name of each case becomes part of the test's name, so it must be unique and made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileDialog,
    ::testing::Values(
        FileCase{"PatternsIgnoreCase", "songs/*.MP3;*.WAV", FDS_OPEN_DIALOG | FDS_CENTER, {"songs/B.Mp3"},
                 {"B.Mp3", "a.mp3", "c.wav", "more"}, DID_OK},
        FileCase{"SeveralInTheirOrder", "songs/*.mp3;*.wav", FDS_OPEN_DIALOG | FDS_MULTIPLESEL,
                 {"songs/c.wav", "songs/a.mp3", "songs/more/e.mp3"}, {"B.Mp3", "a.mp3", "c.wav", "more"}, DID_OK},
        FileCase{"Cancelled", "songs/*.WAV", FDS_OPEN_DIALOG, {}, {"c.wav", "more"}, DID_CANCEL},
        FileCase{"ExecutablesForExe", "progs/*.EXE", FDS_OPEN_DIALOG, {"progs/run"}, {"run", "tools"}, DID_OK},
        FileCase{"EverythingWithoutPatterns", "songs/", FDS_OPEN_DIALOG, {"songs/d.txt"},
                 {"B.Mp3", "a.mp3", "c.wav", "d.txt", "more"}, DID_OK},
        FileCase{"NamedFiltersTheFirstChosen", "songs/", FDS_OPEN_DIALOG | FDS_MULTIPLESEL, {"songs/B.Mp3"},
                 {"B.Mp3", "a.mp3", "c.wav", "more"}, DID_OK,
                 {"Songs (*.MP3;*.wav)", "Texts (*.TXT)", "All files (*)"}},
        FileCase{"NamedFiltersAllFiles", "songs/", FDS_OPEN_DIALOG, {"songs/d.txt"},
                 {"B.Mp3", "a.mp3", "c.wav", "d.txt", "more"}, DID_OK,
                 {"All files (*)", "Songs (*.MP3)"}}),
    [](const ::testing::TestParamInfo<FileCase>& caseInfo) { return caseInfo.param.name; });

}  // namespace
