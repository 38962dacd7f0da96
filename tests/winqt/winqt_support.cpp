/*
 * Sets up the main thread's message queue for the window tests, builds bitmaps and a resource
 * table in memory, and runs the message loop until a condition holds or the recorded messages stop
 * coming. The tests' window procedures append to one shared list, which Settle watches and
 * CountRecorded searches. InitMainThread comes before a test creates windows, and UseResources
 * before it loads a template or bitmap by id.
 */
#include "tests/winqt/winqt_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <deque>

#include "tests/support/message_names.h"
#include "tests/support/test_support.h"
#include "tests/support/window_driver.h"

namespace winqt {

namespace {

void PutLE(std::vector<BYTE>& out, ULONG value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<BYTE>(value >> (8 * i)));
}

}  // namespace

void InitMainThread() {
    static const bool done = [] {
        const HAB hab = WinInitialize(0);
        return WinCreateMsgQueue(hab, 0) != 0;
    }();
    ASSERT_TRUE(done);
}

std::vector<BYTE> MakeBmp(LONG cx, LONG cy, const std::function<ULONG(LONG, LONG)>& rgb) {
    // Rows are padded to a multiple of four bytes: 5 pixels take 15 bytes, rounded to 16, so 4
    // rows make 64 bytes and a file of 118.
    const ULONG rowBytes = (static_cast<ULONG>(cx) * 3 + 3) & ~3u;
    const ULONG imageBytes = rowBytes * static_cast<ULONG>(cy);
    std::vector<BYTE> out;
    out.push_back('B');
    out.push_back('M');
    PutLE(out, 54 + imageBytes, 4);
    PutLE(out, 0, 4);
    PutLE(out, 54, 4);
    PutLE(out, 40, 4);
    PutLE(out, static_cast<ULONG>(cx), 4);
    PutLE(out, static_cast<ULONG>(cy), 4);  // positive: rows from the bottom
    PutLE(out, 1, 2);
    PutLE(out, 24, 2);
    PutLE(out, 0, 4);
    PutLE(out, imageBytes, 4);
    PutLE(out, 2835, 4);
    PutLE(out, 2835, 4);
    PutLE(out, 0, 4);
    PutLE(out, 0, 4);
    for (LONG y = 0; y < cy; ++y) {
        for (LONG x = 0; x < cx; ++x) {
            const ULONG c = rgb(x, y);
            out.push_back(static_cast<BYTE>(c));
            out.push_back(static_cast<BYTE>(c >> 8));
            out.push_back(static_cast<BYTE>(c >> 16));
        }
        for (ULONG pad = static_cast<ULONG>(cx) * 3; pad < rowBytes; ++pad) out.push_back(0);
    }
    return out;
}

void UseResources(std::vector<const DLGTEMPLATE_DEF*> dialogs,
                  std::vector<std::pair<ULONG, std::vector<BYTE>>> bitmaps) {
    struct Held {
        std::vector<const DLGTEMPLATE_DEF*> dialogs;
        std::deque<std::vector<BYTE>> data;
        std::vector<BITMAP_RESOURCE> bitmaps;
        RESOURCE_TABLE table{};
    };
    // Never freed, because the table handed to PlatSetResources points into it. A second call
    // replaces the dialogs but adds to the bitmaps.
    static auto* held = new Held;
    held->dialogs = std::move(dialogs);
    for (auto& [id, bytes] : bitmaps) {
        held->data.push_back(std::move(bytes));
        held->bitmaps.push_back({id, held->data.back().data(), static_cast<ULONG>(held->data.back().size())});
    }
    // Taken after the loop, since push_back may move the bitmaps array.
    held->table.ppDialogs = held->dialogs.data();
    held->table.cDialogs = static_cast<ULONG>(held->dialogs.size());
    held->table.pBitmaps = held->bitmaps.data();
    held->table.cBitmaps = static_cast<ULONG>(held->bitmaps.size());
    PlatSetResources(&held->table);
}

// Woken every 10 ms: Settle counts rounds of the loop.
bool RunUntil(const std::function<bool()>& done) {
    tdtest::LoopOptions loop;
    loop.wake = std::chrono::milliseconds(10);
    return tdtest::DispatchUntil(done, loop);
}

void Settle() {
    int quietTicks = 0;
    size_t seen = Recorded().size();
    RunUntil([&] {
        if (Recorded().size() != seen) {
            seen = Recorded().size();
            quietTicks = 0;
        }
        // Ends on the 21st check in a row without a change in the number of recorded messages,
        // about 0.2 seconds when only the 10 ms wake drives the loop. Windows that record nothing
        // get just this wait.
        return ++quietTicks > 20;
    });
}

std::vector<Message>& Recorded() {
    static std::vector<Message> recorded;
    return recorded;
}

void PrintTo(const Message& m, std::ostream* os) {
    *os << "{hwnd " << m.hwnd << ", " << tdtest::MessageName(m.msg) << ", " << m.mp1 << ", " << m.mp2 << "}";
}

// A zero hwnd counts the message for every window.
size_t CountRecorded(ULONG msg, HWND hwnd) {
    size_t n = 0;
    for (const Message& m : Recorded()) {
        if (m.msg == msg && (hwnd == 0 || m.hwnd == hwnd)) ++n;
    }
    return n;
}

std::string ScratchPath(const std::string& name) { return tdtest::Scratch(name); }

}  // namespace winqt
