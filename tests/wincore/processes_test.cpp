// Messages between processes: a child hands a string over in a given block,
// bad or hostile connections leave the receiver working, a request whose
// sender gave up is not delivered, and a send to an ended process fails at
// once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/kernel/shared_memory_internal.h"
#include "platform/remote/remote_protocol.h"
#include "platform/window.h"
#include "tests/support/child_process.h"
#include "tests/support/test_support.h"
#include "tests/wincore/wincore_test_support.h"

using namespace wctest;
using namespace plat::core::remote;

namespace {

// Tests the sending and the receiving end of messages between processes. Child processes send
// through the public calls, while Connect, Frame and SendBytes write hand-made requests to this
// process's own socket and Await reads the answer. The receiving window lives on a thread of its
// own; its procedure notes hand-offs in the shared TheReceiver under a mutex and passes other
// messages to the recorder. The fixture puts the window's handle at the start of a named shared
// block, where the children look for it. A test that calls Hold must call Release, or the window's
// thread stays blocked.
constexpr ULONG WM_HANDOFF = WM_USER + 1;
// Parks the window's thread inside its procedure until Release, so that later requests have to
// wait.
constexpr ULONG WM_HOLD = WM_USER + 2;
constexpr ULONG WM_PROBE = WM_USER + 3;
constexpr ULONG WM_AFTER = WM_USER + 4;
// Handed to the children as their NAME argument.
constexpr char kInstanceName[] = "\\SHAREMEM\\WINCORE_TEST";

// The receiving window: records handed-over strings, and can be held busy.
struct Receiver {
    // Guards every field below: the window's thread writes the lists, the test's thread reads and
    // clears them.
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<std::string> strings;
    std::vector<ULONG> sizes;    // of each block, from where mp1 points
    std::vector<bool> writable;  // whether the receiver may write in it
    // Set and cleared by the test: while it is true, WM_HOLD doesn't return.
    bool holding = false;
    // Set by the window's thread once it is inside WM_HOLD, which is what Hold waits for.
    bool held = false;
};
// One object for the whole program, so its contents outlive a test and SetUp has to clear the
// lists.
Receiver& TheReceiver() {
    static Receiver r;
    return r;
}

MRESULT ReceiverProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Receiver& r = TheReceiver();
    switch (msg) {
        case WM_HANDOFF: {
            std::lock_guard<std::mutex> lock(r.mutex);
            // The text is copied here, because the block need not outlast the message.
            r.strings.emplace_back(mp1 ? static_cast<const char*>(mp1) : "(null)");
            ULONG cb = 0;
            ULONG fl = 0;
            const bool fBlock = mp1 && DosQueryMem(mp1, &cb, &fl) == NO_ERROR;
            // A value goes in even when mp1 points into no block, which keeps the three lists in
            // step: entry i of each belongs to the same message.
            r.sizes.push_back(fBlock ? cb : 0);
            r.writable.push_back(fBlock && (fl & PAG_WRITE));
            // A child prints this as 4660, the decimal form of 0x1234.
            return MRFROMLONG(0x1234);
        }
        case WM_HOLD: {
            std::unique_lock<std::mutex> lock(r.mutex);
            r.held = true;
            r.cv.notify_all();
            // Waiting gives up the mutex, so the test can take it to change holding. The condition
            // guards against stray wakeups, and it lets the procedure through at once if holding
            // is already false.
            r.cv.wait(lock, [&] { return !r.holding; });
            r.held = false;
            return nullptr;
        }
        default:
            return RecordingProc(hwnd, msg, mp1, mp2);
    }
}

// Runs the peer without any display: no DISPLAY, WAYLAND_DISPLAY or
// QT_QPA_PLATFORM.
tdtest::Child Spawn(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {WINCORE_PEER_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    tdtest::ChildSetup setup;
    setup.env = {
        {"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"QT_QPA_PLATFORM", std::nullopt}};
    // Both streams are piped, as tests read the result line from one and the error text from the
    // other.
    setup.out = tdtest::Stream::Pipe;
    setup.err = tdtest::Stream::Pipe;
    tdtest::Child child(argv, setup);
    EXPECT_TRUE(child.started()) << child.startError();
    return child;
}

// An ended or silent child gives an empty string, which then fails the comparison with the
// expected line.
std::string ReadLine(tdtest::Child& child) { return child.ReadLine().value_or(""); }

// -1 stands for a child without an exit code, and no test expects that value.
int Wait(tdtest::Child& child) { return child.Wait().value_or(-1); }

// A connection to this process's own message socket, as any local process
// of this user could make it.
int Connect() {
    sockaddr_un addr;
    socklen_t len;
    int dirFd;
    // The directory descriptor is closed below whether connecting worked or not. The caller gets
    // just the socket and has to close it.
    if (!MakeAddress(SocketPath(static_cast<PID>(getpid())), addr, len, dirFd)) return -1;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int rc = connect(fd, reinterpret_cast<const sockaddr*>(&addr), len);
    if (dirFd >= 0) close(dirFd);
    if (rc != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool SendBytes(int fd, const void* data, size_t size, const std::vector<int>& fds = {}) {
    return plat::core::remote::SendFrame(fd, data, size, fds);
}

// What the receiver does with the connection: a reply, or closing it.
struct Outcome {
    bool replied = false;
    Reply reply{};
};
// Waits up to ten seconds. A closed connection also ends the poll; recv then returns 0 and replied
// stays false, as it does when time runs out. Fewer bytes than a whole Reply don't count as a
// reply either.
Outcome Await(int fd) {
    pollfd p{fd, POLLIN, 0};
    Outcome o;
    if (poll(&p, 1, 10000) != 1) return o;
    o.replied = recv(fd, &o.reply, sizeof o.reply, MSG_WAITALL) == static_cast<ssize_t>(sizeof o.reply);
    return o;
}

// A valid request without a block, its remaining fields zero. The tests change single fields of
// it, so that a refusal can be put down to that change. The deadline is a point on the monotonic
// clock, not a duration.
Request Frame(HWND hwnd, ULONG msg) {
    Request r{};
    r.magic = kRequestMagic;
    r.version = kVersion;
    r.hwnd = hwnd;
    r.msg = msg;
    r.deadlineMs = MonotonicMs() + kSendTimeoutMs;
    return r;
}

class ProcessesTest : public ::testing::Test {
protected:
    void SetUp() override {
        WinInitialize(0);
        hmq_ = WinCreateMsgQueue(0, 0);
        RegisterRecordingClasses();
        WinRegisterClass(0, "Receiver", ReceiverProc, 0, 0);
        // The windows are created on the thread that will run their messages, so they can answer
        // while the test's thread is blocked waiting for a child.
        receiver_ = std::make_unique<LoopThread>([] {
            const HWND top = WinCreateWindow(HWND_OBJECT, "Receiver", "", 0, 0, 0, 0, 0, 0, HWND_BOTTOM, 0, nullptr,
                                             nullptr);
            // The ChildWindow case finds this one by its id, 8002.
            WinCreateWindow(top, "Receiver", "", 0, 0, 0, 0, 0, 0, HWND_BOTTOM, 8002, nullptr, nullptr);
            return top;
        });
        hwnd_ = receiver_->window();
        ASSERT_EQ(DosAllocSharedMem(reinterpret_cast<PPVOID>(&instance_), kInstanceName, 1024,
                                    PAG_COMMIT | PAG_WRITE),
                  static_cast<APIRET>(NO_ERROR));
        *instance_ = hwnd_;
        TheRecorder().Take();
        std::lock_guard<std::mutex> lock(TheReceiver().mutex);
        TheReceiver().strings.clear();
        TheReceiver().sizes.clear();
        TheReceiver().writable.clear();
    }
    // The window's thread ends before the block with its handle is freed and the queue destroyed.
    void TearDown() override {
        receiver_.reset();
        DosFreeMem(instance_);
        WinDestroyMsgQueue(hmq_);
    }

    // Returns a copy made under the lock, so the caller can compare it while the window's thread
    // goes on.
    std::vector<std::string> Strings() {
        std::lock_guard<std::mutex> lock(TheReceiver().mutex);
        return TheReceiver().strings;
    }

    // A child's hand-off of text; returns its exit code and output.
    int HandOff(const std::string& text, std::string* output = nullptr) {
        tdtest::Child child = Spawn({"handoff", kInstanceName, text});
        const std::string line = ReadLine(child);
        if (output) *output = line;
        return Wait(child);
    }

    // Returns once the window's thread is stuck in WM_HOLD. The flag must be set before the
    // message is posted, or the procedure could find it false and pass straight through. The
    // message is posted because a send would not return before Release.
    void Hold() {
        {
            std::lock_guard<std::mutex> lock(TheReceiver().mutex);
            TheReceiver().holding = true;
        }
        WinPostMsg(hwnd_, WM_HOLD, nullptr, nullptr);
        std::unique_lock<std::mutex> lock(TheReceiver().mutex);
        TheReceiver().cv.wait(lock, [] { return TheReceiver().held; });
    }
    // Changing the flag under the mutex keeps the waiting thread from missing the wakeup between
    // its check and its wait.
    void Release() {
        std::lock_guard<std::mutex> lock(TheReceiver().mutex);
        TheReceiver().holding = false;
        TheReceiver().cv.notify_all();
    }

    HMQ hmq_ = 0;
    HWND hwnd_ = 0;
    HWND* instance_ = nullptr;
    std::unique_ptr<LoopThread> receiver_;
    Watchdog watchdog_{60};
};

TEST_F(ProcessesTest, AChildHandsAStringOverInAGivenBlockWithoutLoadingTheToolkit) {
    std::string output;
    const int code = HandOff("/music/a song.mp3", &output);
    // Exit code 3 has a check of its own, so that a loaded toolkit is named as the cause rather
    // than showing up as a plain wrong code.
    EXPECT_NE(code, 3) << "the hand-off path loaded Qt";
    EXPECT_EQ(code, 0) << output;
    EXPECT_EQ(output, "result 4660 error 0");
    // The opening quote is put there by the child and is not part of its argument.
    EXPECT_EQ(Strings(), std::vector<std::string>{"\"/music/a song.mp3"});
}

// Bytes sent as a copy reach the window as a block of their size, one that
// another process may only read, whether they travel in the message itself
// or, when they are too many for it, in a block made for them; from this
// process too.
TEST_F(ProcessesTest, BytesSentAsACopyArriveAsABlockToRead) {
    struct Case {
        const char* name;
        size_t cchText;  // the block is '"', the text and its terminator
        bool fFromChild;
    };
    // The sizes sit around the limit: with kMaxInlineBlock - 2 characters, the quote and the
    // terminator make the block exactly kMaxInlineBlock bytes, and one character more takes it
    // over.
    const Case cases[] = {
        {"AFewBytes", 16, true},
        {"AsManyAsTheMessageCarries", kMaxInlineBlock - 2, true},
        {"OneMore", kMaxInlineBlock - 1, true},
        {"ManyMore", 3 * kMaxInlineBlock, true},
        {"ToAWindowOfThisProcess", 16, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard<std::mutex> lock(TheReceiver().mutex);
            TheReceiver().strings.clear();
            TheReceiver().sizes.clear();
            TheReceiver().writable.clear();
        }
        const std::string text(c.cchText, 'a');
        if (c.fFromChild) {
            tdtest::Child child = Spawn({"copy", kInstanceName, text});
            const std::string output = ReadLine(child);
            EXPECT_EQ(Wait(child), 0) << output;
            EXPECT_EQ(output, "result 4660 error 0");
        } else {
            const std::string block = "\"" + text;
            // Reading the last error also resets it, so the check after the send can't see an
            // older one.
            WinGetLastError(0);
            EXPECT_EQ(LONGFROMMR(PlatSendMsgWithCopy(hwnd_, WM_HANDOFF, block.c_str(),
                                                     static_cast<ULONG>(block.size() + 1), nullptr)),
                      0x1234);
            EXPECT_EQ(WinGetLastError(0), 0u);
        }
        std::lock_guard<std::mutex> lock(TheReceiver().mutex);
        EXPECT_EQ(TheReceiver().strings, std::vector<std::string>{"\"" + text});
        // The quote and the terminator count too: 16 characters make a block of 18 bytes.
        EXPECT_EQ(TheReceiver().sizes, std::vector<ULONG>{static_cast<ULONG>(c.cchText + 2)});
        // Whether the bytes are read-only is checked just for those that come from another
        // process.
        if (c.fFromChild) {
            EXPECT_EQ(TheReceiver().writable, std::vector<bool>{false});
        }
    }
}

TEST_F(ProcessesTest, MalformedAndSilentConnectionsAreDroppedAndOthersGoOn) {
    // The malformed frames are copies of this one. It carries WM_PROBE, so a frame accepted by
    // mistake would show in the recorder at the end.
    const Request good = Frame(hwnd_, WM_PROBE);
    Request badMagic = good;
    badMagic.magic ^= 1;
    Request badVersion = good;
    badVersion.version = kVersion + 1;
    Request blockWithoutFd = good;
    blockWithoutFd.hasBlock = 1;
    // A whole valid request with eight more bytes behind it, which no block flag accounts for.
    std::vector<char> oversized(sizeof good + 8, 0);
    std::memcpy(oversized.data(), &good, sizeof good);
    // Any open descriptor will do, since the frame is wrong for bringing descriptors it doesn't
    // announce.
    const int extraFd = open("/dev/null", O_RDONLY | O_CLOEXEC);

    struct Case {
        const char* name;
        const void* data;
        size_t size;
        std::vector<int> fds;
        bool thenClose;  // the sender hangs up; else it stays silent
    };
    const Case cases[] = {
        {"WrongMagic", &badMagic, sizeof badMagic, {}, false},
        {"WrongVersion", &badVersion, sizeof badVersion, {}, false},
        {"BlockFlagWithoutDescriptor", &blockWithoutFd, sizeof blockWithoutFd, {}, false},
        {"Oversized", oversized.data(), oversized.size(), {}, false},
        {"TwoDescriptors", &good, sizeof good, {extraFd, extraFd}, false},
        {"HalfAFrameThenClose", &good, sizeof good / 2, {}, true},
    };
    // Kept open until the hand-off below is done, so that the receiver has to cope with them at
    // the same time.
    std::vector<int> dropped;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int fd = Connect();
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(SendBytes(fd, c.data, c.size, c.fds));
        if (c.thenClose) {
            close(fd);
        } else {
            dropped.push_back(fd);
        }
    }
    // These stay open and silent while the rest goes on.
    const int silent = Connect();
    const int halfSilent = Connect();
    // Ten bytes are less than a request, so the receiver is left waiting for the rest.
    ASSERT_TRUE(SendBytes(halfSilent, &good, 10));

    std::string output;
    // This succeeds while the two silent connections are still open, which shows that they don't
    // hold up other senders.
    EXPECT_EQ(HandOff("after the noise", &output), 0) << output;
    EXPECT_EQ(Strings(), std::vector<std::string>{"\"after the noise"});
    for (int fd : dropped) {
        const Outcome o = Await(fd);
        EXPECT_FALSE(o.replied);
        close(fd);
    }
    // The silent ones are cut off after their read deadline.
    EXPECT_FALSE(Await(halfSilent).replied);
    EXPECT_FALSE(Await(silent).replied);
    close(silent);
    close(halfSilent);
    close(extraFd);
    EXPECT_TRUE(TheRecorder().Only({WM_PROBE}).empty());
}

TEST_F(ProcessesTest, RequestsThatMustNotBeTakenGetARefusal) {
    PVOID block = nullptr;
    ASSERT_EQ(DosAllocSharedMem(&block, nullptr, 64, OBJ_GIVEABLE | PAG_COMMIT | PAG_WRITE),
              static_cast<APIRET>(NO_ERROR));
    // Given to this very process, so that FindGivenBlock can supply the descriptor a foreign
    // sender would pass along.
    ASSERT_EQ(DosGiveSharedMem(block, static_cast<PID>(getpid()), PAG_WRITE), static_cast<APIRET>(NO_ERROR));
    std::memset(block, 'x', 64);
    // The one zero in 64 bytes, at offset 20. A string from offset 10 ends there and has ten
    // characters; from offset 21 on there is no zero before the end of the block.
    static_cast<char*>(block)[20] = '\0';
    plat::GivenBlockRef ref;
    ASSERT_TRUE(plat::FindGivenBlock(block, static_cast<PID>(getpid()), ref));
    const HWND child = WinWindowFromID(hwnd_, 8002);
    ASSERT_NE(child, 0u);

    struct Case {
        const char* name;
        Request req;
        bool withBlock;
        Status expected;
    };
    auto frame = [&](auto change) {
        Request r = Frame(hwnd_, WM_PROBE);
        change(r);
        return r;
    };
    // Each request has one thing wrong. 0x10000 is the first mp2 that doesn't fit into 16 bits.
    // The missing window's handle has this process's id above its low ten bits, so it names the
    // right process but a window that isn't there. Unlike the malformed frames of the test before,
    // these are well formed and must get a reply with a status.
    const Case cases[] = {
        {"SystemMessage", frame([](Request& r) { r.msg = WM_CLOSE; }), false, kRefused},
        {"WideMp2", frame([](Request& r) { r.mp2 = 0x10000; }), false, kRefused},
        {"PointerWithoutBlock", frame([](Request& r) { r.mp1 = 0x7fff0000; }), false, kRefused},
        {"ChildWindow", frame([&](Request& r) { r.hwnd = child; }), false, kNoWindow},
        {"NoSuchWindow", frame([](Request& r) { r.hwnd = static_cast<HWND>(getpid()) << 10 | 1000; }), false,
         kNoWindow},
        {"DeadlinePassed", frame([](Request& r) { r.deadlineMs = MonotonicMs() - 1; }), false, kDropped},
        {"NoZeroAfterTheOffset", frame([](Request& r) { r.hasBlock = 1, r.blockOffset = 21; }), true, kRefused},
        {"OffsetOutsideTheBlock", frame([](Request& r) { r.hasBlock = 1, r.blockOffset = 1 << 20; }), true,
         kRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int fd = Connect();
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(SendBytes(fd, &c.req, sizeof c.req, c.withBlock ? std::vector<int>{ref.fd} : std::vector<int>{}));
        const Outcome o = Await(fd);
        close(fd);
        ASSERT_TRUE(o.replied);
        EXPECT_EQ(o.reply.magic, kReplyMagic);
        EXPECT_EQ(o.reply.status, static_cast<uint32_t>(c.expected));
    }
    // The same block with the string inside it goes through.
    const int fd = Connect();
    Request ok = Frame(hwnd_, WM_HANDOFF);
    ok.hasBlock = 1;
    ok.blockOffset = 10;
    ASSERT_TRUE(SendBytes(fd, &ok, sizeof ok, {ref.fd}));
    const Outcome o = Await(fd);
    close(fd);
    ASSERT_TRUE(o.replied);
    EXPECT_EQ(o.reply.status, static_cast<uint32_t>(kDelivered));
    EXPECT_EQ(o.reply.result, 0x1234u);
    EXPECT_EQ(Strings(), std::vector<std::string>{"xxxxxxxxxx"});
    // The refused requests carried these two messages, so neither may have reached the window.
    EXPECT_TRUE(TheRecorder().Only({WM_PROBE, WM_CLOSE}).empty());
    DosFreeMem(block);
}

// A small block given only to read may come as its bytes right after the
// request: it is checked as a mapped block is, and a request that announces
// more or other than it brings is dropped.
TEST_F(ProcessesTest, ABlockSentInlineIsCheckedAsAMappedOne) {
    std::string bytes(64, 'x');
    bytes[20] = '\0';
    const int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
    struct Case {
        const char* name;
        uint32_t version;
        uint64_t offset;
        uint32_t announced;  // inlineSize
        size_t sent;         // bytes of the block that follow
        bool withFd;
        bool replied;
        Status expected;
    };
    // Offset 64 is the first one outside a block of 64 bytes. Where replied is false the
    // connection is closed without an answer, and the status in the last column is not compared.
    const Case cases[] = {
        {"TheStringInsideIt", kVersion, 10, 64, 64, false, true, kDelivered},
        {"NoZeroAfterTheOffset", kVersion, 21, 64, 64, false, true, kRefused},
        {"OffsetOutsideTheBlock", kVersion, 64, 64, 64, false, true, kRefused},
        {"NothingAnnounced", kVersion, 0, 0, 0, false, false, kRefused},
        {"MoreThanAnInlineBlock", kVersion, 0, kMaxInlineBlock + 1, 64, false, false, kRefused},
        {"MoreBytesThanAnnounced", kVersion, 10, 32, 64, false, false, kRefused},
        {"ADescriptorAsWell", kVersion, 10, 64, 64, true, false, kRefused},
        {"AnOldVersion", 1, 10, 64, 64, false, false, kRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Request req = Frame(hwnd_, WM_HANDOFF);
        req.version = c.version;
        // 2 announces that the block's bytes follow the request, where 1 announces a descriptor.
        req.hasBlock = 2;
        // Not a usable address, yet the window reads its string through mp1, so the receiver must
        // replace it with the place of the offset in its own copy.
        req.mp1 = 1;
        req.blockOffset = c.offset;
        req.inlineSize = c.announced;
        // Request and bytes go out in one send, as a single frame.
        std::vector<char> frame(sizeof req + c.sent);
        std::memcpy(frame.data(), &req, sizeof req);
        std::memcpy(frame.data() + sizeof req, bytes.data(), c.sent);
        const int fd = Connect();
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(SendBytes(fd, frame.data(), frame.size(), c.withFd ? std::vector<int>{devNull} : std::vector<int>{}));
        const Outcome o = Await(fd);
        close(fd);
        ASSERT_EQ(o.replied, c.replied);
        if (c.replied) {
            EXPECT_EQ(o.reply.status, static_cast<uint32_t>(c.expected));
        }
    }
    close(devNull);
    // One string from eight cases: just the first was delivered.
    EXPECT_EQ(Strings(), std::vector<std::string>{"xxxxxxxxxx"});
}

// Hand-offs are answered without waiting for the window; other messages take the usual way.
ULONG TakeHandOffsAtOnce(ULONG msg, BOOL, MPARAM) { return msg == WM_HANDOFF ? REMOTE_TAKE_AT_ONCE : REMOTE_TAKE; }

// A message the process takes at once is answered while its window is still
// busy, and delivered once it is free.
TEST_F(ProcessesTest, AMessageTakenAtOnceIsAnsweredBeforeItsWindowHandlesIt) {
    // Holds for the process and not just this test, so it is taken back at the end.
    PlatAcceptFromProcesses(TakeHandOffsAtOnce);
    Hold();
    std::string output;
    EXPECT_EQ(HandOff("while busy", &output), 0) << output;
    // The result is 0 and not 4660, because the answer goes out before the window has handled the
    // message.
    EXPECT_EQ(output, "result 0 error 0");
    EXPECT_TRUE(Strings().empty());
    Release();
    // After Release the delivery happens on the window's thread at its own time, so the test has
    // to wait for it.
    EXPECT_TRUE(tdtest::WaitUntil([&] { return Strings() == std::vector<std::string>{"\"while busy"}; }));
    PlatAcceptFromProcesses(nullptr);
}

// How the sender of a waiting request gives up.
enum class GiveUp { HangsUp, DeadlinePasses };

// Keeps the fixture's receiver and its Hold and Release, and runs the test once for each way of
// giving up.
class GaveUpTest : public ProcessesTest, public ::testing::WithParamInterface<GiveUp> {};

TEST_P(GaveUpTest, ARequestWhoseSenderGaveUpIsNotDelivered) {
    Hold();
    const int fd = Connect();
    ASSERT_GE(fd, 0);
    Request req = Frame(hwnd_, WM_PROBE);
    // Long enough for the request to be queued behind the held window while it is still valid,
    // which the wait below relies on.
    if (GetParam() == GiveUp::DeadlinePasses) req.deadlineMs = MonotonicMs() + 1500;
    ASSERT_TRUE(SendBytes(fd, &req, sizeof req));
    // The sender may give up only once the request is waiting for the window; earlier, the test
    // would cover a request that never got that far.
    ASSERT_TRUE(tdtest::WaitUntil([&] { return PendingSendsFor(hwnd_) == 1; }));
    if (GetParam() == GiveUp::HangsUp) {
        close(fd);
    } else {
        ASSERT_TRUE(tdtest::WaitUntil([&] { return MonotonicMs() > req.deadlineMs; }));
    }
    Release();
    // A send from here queues behind the dropped one.
    WinSendMsg(hwnd_, WM_AFTER, nullptr, nullptr);
    // The WM_AFTER send has returned by now, so the request queued before it has been dealt with,
    // and its absence means it was dropped rather than late.
    EXPECT_TRUE(TheRecorder().Only({WM_PROBE}).empty());
    EXPECT_EQ(TheRecorder().Only({WM_AFTER}).size(), 1u);
    // With HangsUp the connection is already closed, so a reply can be read in this case alone.
    if (GetParam() == GiveUp::DeadlinePasses) {
        const Outcome o = Await(fd);
        close(fd);
        ASSERT_TRUE(o.replied);
        EXPECT_EQ(o.reply.status, static_cast<uint32_t>(kDropped));
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, GaveUpTest, ::testing::Values(GiveUp::HangsUp, GiveUp::DeadlinePasses));

TEST_F(ProcessesTest, SendsToAnotherProcessAreCheckedThenFailAtOnceWhenItHasEnded) {
    tdtest::Child child = Spawn({"window", "wait"});
    const pid_t peer = child.pid();
    const HWND remote = static_cast<HWND>(std::stoul(ReadLine(child)));
    PID pid = 0;
    // Starts at 1, so that the 0 expected below shows the call wrote it.
    TID tid = 1;
    ASSERT_TRUE(WinQueryWindowProcess(remote, &pid, &tid));
    EXPECT_EQ(pid, static_cast<PID>(peer));
    EXPECT_EQ(tid, 0u);

    // The peer answers a plain private message...
    WinGetLastError(0);
    // The peer's default procedure answers with a null result, which a failed send gives as well.
    // The last error is what tells them apart.
    EXPECT_EQ(WinSendMsg(remote, WM_USER + 7, nullptr, MPFROMSHORT(3)), nullptr);
    EXPECT_EQ(WinGetLastError(0), 0u);
    // ...but nothing that would mean a pointer or a system message there.
    int local = 0;
    const struct {
        const char* name;
        ULONG msg;
        MPARAM mp1;
        MPARAM mp2;
    } refused[] = {
        {"LocalPointer", WM_USER + 7, &local, nullptr},
        {"SystemMessage", WM_CLOSE, nullptr, nullptr},
        {"WideMp2", WM_USER + 7, nullptr, MPFROMLONG(0x10000)},
    };
    // The peer is still running here, so the error comes from the check of the message and not
    // from a missing receiver.
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(WinSendMsg(remote, r.msg, r.mp1, r.mp2), nullptr);
        EXPECT_EQ(WinGetLastError(0), static_cast<ERRORID>(PMERR_INVALID_PARAMETER));
    }

    // Killed: the socket file stays behind, but nobody listens. Still a
    // zombie, so the process id is taken.
    kill(peer, SIGKILL);
    // In /proc/PID/stat the state letter follows the program name in parentheses. That name may
    // hold a ")" itself, so the search starts from the end; two characters on, past the
    // parenthesis and the space, stands "Z" for a zombie.
    ASSERT_TRUE(tdtest::WaitUntil([&] {
        const std::string stat = tdtest::ReadFile("/proc/" + std::to_string(peer) + "/stat");
        const size_t paren = stat.rfind(')');
        return paren != std::string::npos && stat.compare(paren + 2, 1, "Z") == 0;
    }));
    EXPECT_EQ(WinSendMsg(remote, WM_USER + 7, nullptr, nullptr), nullptr);
    EXPECT_EQ(WinGetLastError(0), static_cast<ERRORID>(PMERR_INVALID_HWND));
    // Collects the zombie, which frees the process id; the same send must then fail in the same
    // way.
    Wait(child);
    // Gone altogether.
    EXPECT_EQ(WinSendMsg(remote, WM_USER + 7, nullptr, nullptr), nullptr);
    EXPECT_EQ(WinGetLastError(0), static_cast<ERRORID>(PMERR_INVALID_HWND));

    // A process that ended normally takes its socket with it.
    tdtest::Child ended = Spawn({"window", "exit"});
    const pid_t endedPid = ended.pid();
    const HWND gone = static_cast<HWND>(std::stoul(ReadLine(ended)));
    EXPECT_EQ(Wait(ended), 0);
    // access gives -1 when the path is not there, so the socket file is gone, unlike after the
    // kill above.
    EXPECT_EQ(access(SocketPath(static_cast<PID>(endedPid)).c_str(), F_OK), -1);
    EXPECT_EQ(WinSendMsg(gone, WM_USER + 7, nullptr, nullptr), nullptr);
    EXPECT_EQ(WinGetLastError(0), static_cast<ERRORID>(PMERR_INVALID_HWND));
}

TEST(ToolkitLoader, WithoutADisplayAPresentedWindowEndsTheProgramWithOneLine) {
    tdtest::Child child = Spawn({"present"});
    EXPECT_EQ(Wait(child), 1);
    const std::string err = child.err();
    // One line that says what happened and what to do (the module may be
    // missing in a build without it; otherwise the display is).
    const std::string program = std::filesystem::path(WINCORE_PEER_PATH).filename();
    // Searching backwards from position 0 can match just at the start, so this checks that the
    // text begins with the program's name.
    EXPECT_EQ(err.rfind(program + ": cannot ", 0), 0u) << err;
    // The line break at the end is the one counted, so a second line of output would fail this.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

}  // namespace
