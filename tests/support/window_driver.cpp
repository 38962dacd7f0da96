/*
 * Scripts the user's side of a UI test and pumps the calling thread's messages. The two Answer...
 * installers hook callbacks into the platform layer; each callback records what was shown in a
 * process-wide log, then takes the next queued answer from that same log, so tests queue answers
 * before the code that opens the dialog runs. DispatchUntil drives that code, with a helper thread
 * posting wake-ups so its condition is rechecked even when no other message arrives.
 */
#include "tests/support/window_driver.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "tests/support/testing.h"

namespace tdtest {

namespace {

constexpr char kWakeClass[] = "TdTestLoopWake";
constexpr ULONG WM_WAKE = WM_USER + 0x700;

MRESULT WakeProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) { return WinDefWindowProc(hwnd, msg, mp1, mp2); }

// An object window of the calling thread that the waker posts to.
HWND WakeWindow() {
    // One window per thread, made on that thread's first call, because posted messages go to the
    // queue of the thread that created the window. DispatchUntil therefore fetches it before
    // starting the waker.
    thread_local HWND hwnd = [] {
        WinRegisterClass(0, kWakeClass, WakeProc, 0, 0);
        return WinCreateWindow(HWND_OBJECT, kWakeClass, "", 0, 0, 0, 0, 0, NULLHANDLE, HWND_BOTTOM, 1, nullptr,
                               nullptr);
    }();
    return hwnd;
}

ULONG AnswerBox(PCSZ pszText, PCSZ pszCaption, ULONG flStyle, void*) {
    MessageBoxes& boxes = Boxes();
    boxes.shown.push_back({pszText ? pszText : "", pszCaption ? pszCaption : "", flStyle});
    // Runs after the box is recorded and before an answer is taken, so the callback can inspect
    // shown.back() and still queue this box's answer.
    if (boxes.onShow) boxes.onShow();
    if (!boxes.answers.empty()) {
        const ULONG answer = boxes.answers.front();
        boxes.answers.pop_front();
        return answer;
    }
    return boxes.whenNoneLeft ? boxes.whenNoneLeft(flStyle) : DefaultBoxAnswer(flStyle);
}

ULONG AnswerFileDlg(const FILEDLG* pfd, PCSZ const*, ULONG, PCSZ* papszChoose, ULONG cChooseMax, void*) {
    // The names must live until the dialog has taken them.
    static std::vector<std::string> chosen;
    FileDialogs& dlgs = FileDlgs();
    std::vector<std::string> filters;
    for (PAPSZ p = pfd->papszITypeList; p && *p; ++p) filters.emplace_back(*p);
    dlgs.shown.push_back({pfd->pszTitle ? pfd->pszTitle : "", pfd->szFullFile, std::move(filters), pfd->fl});
    chosen.clear();
    // A queued empty list is used up and cancels the dialog; whenNoneLeft is asked only when the
    // queue itself is empty.
    if (!dlgs.answers.empty()) {
        chosen = std::move(dlgs.answers.front());
        dlgs.answers.pop_front();
    } else if (dlgs.whenNoneLeft) {
        chosen = dlgs.whenNoneLeft();
    }
    const ULONG n = std::min<ULONG>(cChooseMax, static_cast<ULONG>(chosen.size()));
    for (ULONG i = 0; i < n; ++i) papszChoose[i] = chosen[i].c_str();
    return n;
}

}  // namespace

ULONG DefaultBoxAnswer(ULONG style) { return (style & 0xF) == MB_YESNO ? MBID_NO : MBID_OK; }

MessageBoxes& Boxes() {
    static MessageBoxes boxes;
    return boxes;
}

void AnswerBoxes() { PlatTestOnMessageBox(AnswerBox, nullptr); }

FileDialogs& FileDlgs() {
    static FileDialogs dlgs;
    return dlgs;
}

void AnswerFileDialogs() { PlatTestOnFileDlg(AnswerFileDlg, nullptr); }

bool DispatchUntil(const std::function<bool()>& done, const LoopOptions& options) {
    const HWND wake = WakeWindow();
    std::atomic<bool> stop{false};
    std::thread waker([&] {
        while (!stop.load()) {
            std::this_thread::sleep_for(options.wake);
            WinPostMsg(wake, WM_WAKE, nullptr, nullptr);
        }
    });
    const bool limited = options.limit != std::chrono::milliseconds::max();
    // Adding milliseconds::max() to the current time would overflow the clock's finer count, so no
    // limit gets its own far deadline.
    const auto deadline = limited ? std::chrono::steady_clock::now() + options.limit
                                  : std::chrono::steady_clock::time_point::max();
    bool held = false;
    QMSG qmsg{};
    for (;;) {
        // Tested before the deadline, so a condition that holds just as time runs out still counts
        // as met.
        if (done()) {
            held = true;
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) break;
        if (!WinGetMsg(0, &qmsg, NULLHANDLE, 0, 0)) {
            if (options.onQuit && options.onQuit()) continue;
            break;
        }
        if (options.onMessage) options.onMessage(qmsg);
        WinDispatchMsg(0, &qmsg);
    }
    stop.store(true);
    // The waker uses this function's locals by reference, so it must end before they go; the wait
    // lasts about one wake interval at most.
    waker.join();
    return held;
}

std::string WindowText(HWND hwnd) {
    const LONG cch = WinQueryWindowTextLength(hwnd);
    // One extra byte for the terminating null, cut off again below: 5 characters need a buffer of
    // 6.
    std::string text(static_cast<size_t>(cch) + 1, '\0');
    WinQueryWindowText(hwnd, cch + 1, text.data());
    text.resize(static_cast<size_t>(cch));
    return text;
}

std::vector<std::string> ListItems(HWND hwndList) {
    std::vector<std::string> items;
    // Read as signed, so a reply of 0xFFFF becomes -1 and yields no items.
    const LONG c = static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(hwndList, LM_QUERYITEMCOUNT, nullptr, nullptr)));
    for (LONG i = 0; i < c; ++i) {
        char sz[256] = "";
        WinSendMsg(hwndList, LM_QUERYITEMTEXT, MPFROM2SHORT(static_cast<USHORT>(i), sizeof sz), MPFROMP(sz));
        items.emplace_back(sz);
    }
    return items;
}

}  // namespace tdtest
