// The process table that a session's leftovers are looked up in: what
// started before the given time is left out, what started since is read
// afresh at every look, whatever an earlier look remembered.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

#include <gtest/gtest.h>

#include "platform/kernel/process_table.h"

namespace {

std::optional<plat::ProcessEntry> Find(const std::vector<plat::ProcessEntry>& table, pid_t pid) {
    const auto found = std::find_if(table.begin(), table.end(), [pid](const auto& entry) { return entry.pid == pid; });
    return found == table.end() ? std::nullopt : std::optional(*found);
}

TEST(ProcessTable, WhatStartedSinceIsReadAfreshAndWhatStartedBeforeIsLeftOut) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        pause();
        _exit(0);
    }
    const std::optional<plat::ProcessEntry> entry = plat::ReadProcess(child);
    ASSERT_TRUE(entry);

    // Remembered as older than asked for, twice over.
    EXPECT_FALSE(Find(plat::ReadProcessesStartedSince(entry->started + 1), child));
    EXPECT_FALSE(Find(plat::ReadProcessesStartedSince(entry->started + 1), child));

    std::optional<plat::ProcessEntry> seen = Find(plat::ReadProcessesStartedSince(entry->started), child);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->parent, getpid());
    EXPECT_EQ(seen->group, getpgrp());

    // A change of group shows at the next look.
    ASSERT_EQ(setpgid(child, child), 0);
    seen = Find(plat::ReadProcessesStartedSince(entry->started), child);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->group, child);
    for (const plat::ProcessEntry& process : plat::ReadProcessesStartedSince(entry->started)) {
        EXPECT_GE(process.started, entry->started) << "process " << process.pid;
    }

    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_FALSE(Find(plat::ReadProcessesStartedSince(0), child));
}

}  // namespace
