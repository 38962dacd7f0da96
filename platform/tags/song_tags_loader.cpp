// Asking the song reader (tags_reader.cpp), a program beside
// libtdplatform.so, started on the first question, so that TagLib,
// libopenmpt and SQLite are loaded only by a process that asks, and never by
// the instance itself; and ended when the asking is over, so that an idle
// program keeps nothing of them.
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/kernel/private_files.h"
#include "platform/song_tags.h"
#include "platform/tags/tags_protocol.h"

extern char** environ;

namespace {

using plat::tags::ANSWER;

// Questions sent before the first answer is waited for; their answers fit
// in the socket's buffer, so that the reader never waits for this thread.
constexpr ULONG kAskedTogether = 32;

// One question at a time; the reader is the questions'.
std::mutex g_mutex;
pid_t g_pid = -1;
int g_fd = -1;           // the instance's end of the reader's socket
bool g_fFailed = false;  // said once; not tried again
// The environment the reader runs in, taken once, as the asking thread may
// not read the process's own while another thread changes it.
std::vector<std::string> g_environment;
bool g_fEnvironmentTaken = false;

void TakeEnvironmentLocked() {
    if (g_fEnvironmentTaken) return;
    for (char** entry = environ; *entry; ++entry) g_environment.emplace_back(*entry);
    g_fEnvironmentTaken = true;
}

// Songs are then known by their file names only.
void SayFailedLocked(const char* pszWhy) {
    g_fFailed = true;
    std::fprintf(stderr,
                 "%s: cannot start the program that reads song titles: %s. Songs are shown by their file "
                 "names; reinstall the program or rebuild it.\n",
                 program_invocation_short_name, pszWhy);
}

bool StartLocked() {
    const std::string path = plat::PrivateFilePath(plat::tags::kReaderName);
    if (path.empty()) {
        SayFailedLocked("it cannot be found");
        return false;
    }
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    char* argv[] = {const_cast<char*>(plat::tags::kReaderName), nullptr};
    TakeEnvironmentLocked();
    std::vector<char*> envp;
    for (std::string& entry : g_environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (error != 0) {
        ::close(fds[0]);
        SayFailedLocked(std::strerror(error));
        return false;
    }
    g_pid = pid;
    g_fd = fds[0];
    return true;
}

// Closing its socket ends the reader; it is waited for, so that no reader
// outlives the asking. Whether it could not run at all: the dynamic loader
// ends a program whose libraries are missing with 127.
bool StopLocked() {
    if (g_pid < 0) return false;
    ::close(g_fd);
    int status = 0;
    while (waitpid(g_pid, &status, 0) < 0 && errno == EINTR) {
    }
    g_pid = -1;
    g_fd = -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 127;
}

bool SendAll(const void* p, size_t cb) {
    const auto* at = static_cast<const char*>(p);
    while (cb > 0) {
        const ssize_t put = send(g_fd, at, cb, MSG_NOSIGNAL);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        at += put;
        cb -= static_cast<size_t>(put);
    }
    return true;
}

bool ReceiveAll(void* p, size_t cb) {
    auto* at = static_cast<char*>(p);
    while (cb > 0) {
        const ssize_t got = recv(g_fd, at, cb, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        at += got;
        cb -= static_cast<size_t>(got);
    }
    return true;
}

}  // namespace

APIRET PlatQuerySongTags(PCSZ pszPath, SONGTAGS* pTags) {
    if (!pszPath || !pTags) return ERROR_INVALID_PARAMETER;
    APIRET rc = NO_ERROR;
    PlatQuerySongTagsMany(&pszPath, 1, pTags, &rc);
    return rc;
}

void PlatQuerySongTagsMany(const PCSZ* apszPaths, ULONG cPaths, SONGTAGS* aTags, APIRET* aRc) {
    std::lock_guard<std::mutex> lock(g_mutex);
    ULONG done = 0;
    while (done < cPaths) {
        const ULONG end = std::min(cPaths, done + kAskedTogether);
        std::string questions;
        std::vector<ULONG> asked;
        for (ULONG i = done; i < end; ++i) {
            std::memset(&aTags[i], 0, sizeof aTags[i]);
            const size_t cb = apszPaths[i] ? std::strlen(apszPaths[i]) : 0;
            aRc[i] = cb == 0 || cb > plat::tags::kLongestPath ? ERROR_FILE_NOT_FOUND : ERROR_MOD_NOT_FOUND;
            if (aRc[i] == ERROR_FILE_NOT_FOUND) continue;
            const uint32_t cbPath = static_cast<uint32_t>(cb);
            questions.append(reinterpret_cast<const char*>(&cbPath), sizeof cbPath);
            questions.append(apszPaths[i], cb);
            asked.push_back(i);
        }
        if (asked.empty()) {
            done = end;
            continue;
        }
        if (g_fFailed || (g_pid < 0 && !StartLocked())) return;  // the rest stay ERROR_MOD_NOT_FOUND
        // All in one write, so that the reader goes from one to the next
        // without waiting for this thread, and wakes once for them.
        size_t answered = 0;
        if (SendAll(questions.data(), questions.size())) {
            ANSWER answer{};
            while (answered < asked.size() && ReceiveAll(&answer, sizeof answer)) {
                aTags[asked[answered]] = answer.tags;
                aRc[asked[answered]] = answer.rc;
                ++answered;
            }
        }
        if (answered == asked.size()) {
            done = end;
            continue;
        }
        // The reader ended on the first file it did not answer, which is then
        // one that cannot be read, and the others are asked of another;
        // unless it could not run.
        if (StopLocked()) SayFailedLocked("its libraries cannot be loaded");
        done = asked[answered] + 1;
    }
}

void PlatKeepSongTagsEnvironment() {
    std::lock_guard<std::mutex> lock(g_mutex);
    TakeEnvironmentLocked();
}

void PlatReleaseSongTags() {
    std::lock_guard<std::mutex> lock(g_mutex);
    StopLocked();
}
