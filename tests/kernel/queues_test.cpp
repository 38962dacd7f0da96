/*
 * Exercises queues from creation to close and checks return codes, element order and who owns an
 * element's data. Writers reach a queue by name through plat::WriteQueue, while reading and
 * closing go by handle. Reads pass through ReadOne, which copies an element out and frees it. The
 * tests share one queue name, so a queue left open by one test would make the next create fail.
 */
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/kernel.h"
#include "platform/kernel/queues_internal.h"

namespace {

constexpr const char* kName = "\\QUEUES\\KTEST.QUE";

struct Read {
    APIRET rc = 0;
    REQUESTDATA request{};
    std::string data;
    BYTE priority = 0;
};

// A successful read hands over memory that the reader must release with DosFreeMem. The bytes are
// copied first, because the pointer is dead after the first free; the second free has to be
// refused. On failure only rc means anything.
Read ReadOne(HQUEUE hq, BOOL wait) {
    Read read;
    ULONG length = 0;
    PVOID data = nullptr;
    read.rc = DosReadQueue(hq, &read.request, &length, &data, 0, wait, &read.priority, 0);
    if (read.rc == NO_ERROR) {
        read.data.assign(static_cast<const char*>(data), length);
        EXPECT_EQ(DosFreeMem(data), NO_ERROR);
        EXPECT_NE(DosFreeMem(data), NO_ERROR) << "element data freed twice";
    }
    return read;
}

TEST(Queues, AnOpenNameCannotBeCreatedAgain) {
    HQUEUE first = 0, second = 0;
    ASSERT_EQ(DosCreateQueue(&first, QUE_FIFO, kName), NO_ERROR);
    EXPECT_EQ(DosCreateQueue(&second, QUE_FIFO, kName), ERROR_QUE_DUPLICATE);
    // Names match without regard to case, so the lower-case spelling counts as a duplicate too.
    EXPECT_EQ(DosCreateQueue(&second, QUE_FIFO, "\\queues\\ktest.que"), ERROR_QUE_DUPLICATE);
    ASSERT_EQ(DosCloseQueue(first), NO_ERROR);
    ASSERT_EQ(DosCreateQueue(&second, QUE_FIFO, kName), NO_ERROR);
    // The new queue must not get the old handle value, or the stale handle below would reach it
    // instead of being refused.
    EXPECT_NE(second, first);
    EXPECT_EQ(ReadOne(first, DCWW_NOWAIT).rc, ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosCloseQueue(first), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosCloseQueue(second), NO_ERROR);
}

TEST(Queues, NamesOutsideTheQueueSpaceAreRefused) {
    for (PCSZ name : {static_cast<PCSZ>(nullptr), "", "\\QUEUES\\", "KTEST.QUE", "\\SHAREMEM\\KTEST.QUE"}) {
        SCOPED_TRACE(name ? name : "(null)");
        HQUEUE hq = 0;
        EXPECT_EQ(DosCreateQueue(&hq, QUE_FIFO, name), ERROR_INVALID_PARAMETER);
    }
}

TEST(Queues, ElementsCarryTheirDataAndComeInTheQueuesOrder) {
    struct Write {
        const char* data;
        BYTE priority;
    };
    const std::vector<Write> writes = {{"a", 0}, {"b", 5}, {"c", 5}, {"", 1}, {"e", 0}};
    struct Case {
        ULONG order;
        std::vector<std::string> expected;
    };
    // Priority order puts higher numbers first and keeps equal ones in the order written: b and c
    // (5), the empty element (1), then a and e (0).
    const std::vector<Case> cases = {
        {QUE_FIFO, {"a", "b", "c", "", "e"}},
        {QUE_LIFO, {"e", "", "c", "b", "a"}},
        {QUE_PRIORITY, {"b", "c", "", "a", "e"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        HQUEUE hq = 0;
        // The extra flag is combined with the order and must not disturb it.
        ASSERT_EQ(DosCreateQueue(&hq, c.order | QUE_NOCONVERT_ADDRESS, kName), NO_ERROR);
        for (size_t i = 0; i < writes.size(); ++i) {
            ASSERT_TRUE(plat::WriteQueue("\\queues\\KTest.que", static_cast<ULONG>(100 + i), writes[i].data,
                                         static_cast<ULONG>(std::string(writes[i].data).size()),
                                         writes[i].priority));
        }
        std::vector<std::string> got;
        for (size_t i = 0; i < writes.size(); ++i) {
            Read read = ReadOne(hq, DCWW_NOWAIT);
            ASSERT_EQ(read.rc, NO_ERROR);
            EXPECT_EQ(read.request.pid, static_cast<PID>(getpid()));
            // ulData carries 100 plus the index of the write, so 103 leads back to writes[3], the
            // empty element.
            const size_t written = read.request.ulData - 100;
            ASSERT_LT(written, writes.size());
            EXPECT_EQ(read.data, writes[written].data);
            EXPECT_EQ(read.priority, writes[written].priority);
            got.push_back(read.data);
        }
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(ReadOne(hq, DCWW_NOWAIT).rc, ERROR_QUE_EMPTY);
        EXPECT_EQ(DosCloseQueue(hq), NO_ERROR);
    }
}

TEST(Queues, WritesToAQueueThatIsNotOpenAreDropped) {
    EXPECT_FALSE(plat::WriteQueue(kName, 0, "x", 1, 0));
    HQUEUE hq = 0;
    ASSERT_EQ(DosCreateQueue(&hq, QUE_FIFO, kName), NO_ERROR);
    // The write made before the queue existed was not kept for it.
    EXPECT_EQ(ReadOne(hq, DCWW_NOWAIT).rc, ERROR_QUE_EMPTY);
    // Unread elements go with the queue (the leak checker sees it otherwise).
    EXPECT_TRUE(plat::WriteQueue(kName, 0, "unread", 6, 0));
    EXPECT_EQ(DosCloseQueue(hq), NO_ERROR);
    EXPECT_FALSE(plat::WriteQueue(kName, 0, "x", 1, 0));
}

TEST(Queues, AWaitingReaderWakesForAnElementAndForTheClose) {
    HQUEUE hq = 0;
    ASSERT_EQ(DosCreateQueue(&hq, QUE_FIFO, kName), NO_ERROR);
    auto reader = std::async(std::launch::async, [hq] { return ReadOne(hq, DCWW_WAIT); });
    // The write may come before or after the reader begins to wait; both must deliver the element.
    ASSERT_TRUE(plat::WriteQueue(kName, 9, "wake", 4, 0));
    ASSERT_EQ(reader.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    Read read = reader.get();
    EXPECT_EQ(read.rc, NO_ERROR);
    EXPECT_EQ(read.data, "wake");

    reader = std::async(std::launch::async, [hq] { return ReadOne(hq, DCWW_WAIT); });
    EXPECT_EQ(DosCloseQueue(hq), NO_ERROR);
    ASSERT_EQ(reader.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    // A reader that arrives after the close gets the same code as one woken by it, so the timing
    // does not matter.
    EXPECT_EQ(reader.get().rc, ERROR_INVALID_HANDLE);
}

TEST(Queues, FreeMemRefusesWhatItDidNotHandOut) {
    int local = 0;
    EXPECT_EQ(DosFreeMem(&local), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosFreeMem(nullptr), ERROR_INVALID_PARAMETER);
}

}  // namespace
