/*
 * Starts sessions and helper processes for the kernel tests and tells, from /proc and a
 * termination queue, what became of them. StartSession names TermQueue::kName as the queue for the
 * record, so a test opens a TermQueue before it starts a session and then calls Next to wait for
 * the end. RecordsBeforeSentinel ties the two together: it starts a session of its own and takes
 * that session's record as the end mark. ScopedEnv changes this process's environment, so it has
 * to be in place before the start it is meant for.
 */
#include "tests/kernel/kernel_test_support.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>

namespace ktest {

std::string HelperPath() { return KERNEL_HELPER_PATH; }
std::string FakePlayerPath() { return FAKE_PLAYER_PATH; }

tdtest::Child SpawnChild(const std::vector<std::string>& argv, const tdtest::Env& env) {
    tdtest::ChildSetup setup;
    setup.env = env;
    setup.in = tdtest::Stream::Pipe;
    setup.out = tdtest::Stream::Pipe;
    setup.err = tdtest::Stream::Inherit;
    return tdtest::Child(argv, setup);
}

namespace {

// State letter and parent of a process, from /proc/PID/stat; state 0 when
// it is gone.
std::pair<char, long> StateOf(const std::string& pid) {
    // For a process that is gone the file does not open, stat stays empty and the search for ')'
    // finds nothing, which leads to the {0, 0} below.
    std::ifstream in("/proc/" + pid + "/stat");
    std::string stat;
    std::getline(in, stat);
    // The command name stands in parentheses and may itself hold blanks or a ')', so the fields
    // are read from behind the last one: "12 (a) b) S 7" gives 'S' and 7.
    const size_t close = stat.rfind(')');
    char state = 0;
    long parent = 0;
    if (close == std::string::npos || std::sscanf(stat.c_str() + close + 1, " %c %ld", &state, &parent) != 2) {
        return {0, 0};
    }
    return {state, parent};
}

}  // namespace

bool ProcessEnded(long pid) {
    const char state = StateOf(std::to_string(pid)).first;
    return state == 0 || state == 'Z' || state == 'X';
}

std::vector<long> ZombieChildren() {
    std::vector<long> zombies;
    DIR* proc = opendir("/proc");
    if (!proc) return zombies;
    while (dirent* entry = readdir(proc)) {
        // Only the entries that begin with a digit are processes; the rest of /proc is passed
        // over.
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        auto [state, parent] = StateOf(entry->d_name);
        if (state == 'Z' && parent == getpid()) zombies.push_back(std::atol(entry->d_name));
    }
    closedir(proc);
    return zombies;
}

// The old value is copied before setenv, which may invalidate the pointer from getenv. Give a name
// only once: a second entry would save the value that the first had just set.
ScopedEnv::ScopedEnv(std::initializer_list<std::pair<std::string, std::string>> vars) {
    for (auto& [name, value] : vars) {
        const char* old = std::getenv(name.c_str());
        saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        setenv(name.c_str(), value.c_str(), 1);
    }
}

ScopedEnv::~ScopedEnv() {
    for (auto& [name, value] : saved_) {
        // A variable that was unset is removed again, not left as an empty string, which a program
        // could tell apart.
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }
}

TermQueue::TermQueue() { open_ = DosCreateQueue(&hq_, QUE_FIFO | QUE_NOCONVERT_ADDRESS, kName) == NO_ERROR; }

TermQueue::~TermQueue() {
    if (open_) DosCloseQueue(hq_);
}

std::optional<TERMINATION_RECORD> TermQueue::Next(std::chrono::seconds timeout) {
    if (!open_) return std::nullopt;
    // The read blocks without a limit of its own, so it runs on another thread and the limit is
    // kept by wait_for. The handle is captured by value, so the thread does not touch the object's
    // members.
    auto reader = std::async(std::launch::async, [hq = hq_]() -> std::optional<TERMINATION_RECORD> {
        REQUESTDATA request{};
        ULONG length = 0;
        PVOID data = nullptr;
        BYTE priority = 0;
        if (DosReadQueue(hq, &request, &length, &data, 0, DCWW_WAIT, &priority, 0) != NO_ERROR) {
            return std::nullopt;
        }
        std::optional<TERMINATION_RECORD> record;
        // The size is checked before the copy, so an element of another length yields nullopt.
        // Either way the element's memory is freed here, after the copy.
        if (length == sizeof(TERMINATION_RECORD)) {
            record.emplace();
            std::memcpy(&*record, data, sizeof(TERMINATION_RECORD));
        }
        DosFreeMem(data);
        return record;
    });
    // Closing the queue is what ends the blocked read; without it get() would wait for the reader
    // with no limit. Clearing open_ keeps the destructor from closing the queue twice and makes
    // later calls return at once.
    if (reader.wait_for(timeout) != std::future_status::ready) {
        DosCloseQueue(hq_);
        open_ = false;
    }
    return reader.get();
}

std::vector<ULONG> TermQueue::RecordsBeforeSentinel() {
    // The sentinel must end at once whatever the calling test has set for its own players, so
    // these settings are overridden until the function returns.
    ScopedEnv quick({{"FAKE_PLAYER_MS", "0"},
                     {"FAKE_PLAYER_CHILD", "0"},
                     {"FAKE_PLAYER_DAEMON", "0"},
                     {"FAKE_PLAYER_IGNORE_TERM", "0"},
                     {"FAKE_PLAYER_OPEN", "0"}});
    const StartResult sentinel = StartSession(FakePlayerPath(), {"sentinel"});
    std::vector<ULONG> before;
    if (sentinel.rc != NO_ERROR) return before;
    // With records 4 and 5 queued and a sentinel session 6, the result is {4, 5}. A nullopt from
    // Next ends the loop too.
    while (auto record = Next()) {
        if (record->idSession == sentinel.idSession) break;
        before.push_back(record->idSession);
    }
    return before;
}

StartResult StartSession(const std::string& program, const std::vector<std::string>& args,
                         ULONG objectBuffLen, const std::string& dir) {
    // The pointers borrow from args, which outlives the call below; the null marks the end of the
    // list.
    std::vector<PCSZ> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    argv.push_back(nullptr);
    // Sixteen guard bytes follow the length that is passed on: with 8, bytes 8 to 23 must still be
    // '#' afterwards. The zero in front makes a buffer that was not written to read as empty.
    std::vector<char> objectBuffer(objectBuffLen + 16, '#');
    objectBuffer[0] = '\0';
    STARTDATA sd{};
    sd.Length = sizeof sd;
    sd.Related = SSF_RELATED_CHILD;
    sd.FgBg = SSF_FGBG_BACK;
    sd.TraceOpt = SSF_TRACEOPT_NONE;
    sd.PgmTitle = "test";
    sd.PgmName = program.c_str();
    sd.PgmArgs = argv.data();
    sd.PgmDir = dir.empty() ? nullptr : dir.c_str();
    sd.TermQ = TermQueue::kName;
    sd.InheritOpt = SSF_INHERTOPT_PARENT;
    sd.SessionType = SSF_TYPE_DEFAULT;
    sd.PgmControl = SSF_CONTROL_MINIMIZE;
    sd.ObjectBuffer = objectBuffer.data();
    sd.ObjectBuffLen = objectBuffLen;
    StartResult result;
    result.rc = DosStartSession(&sd, &result.idSession, &result.pid);
    // Whatever lies beyond ObjectBuffLen must be untouched.
    for (size_t i = objectBuffLen; i < objectBuffer.size(); ++i) {
        if (objectBuffer[i] != '#') result.objectBuffer = "<overrun>";
    }
    // An overrun found above takes precedence over the text in the buffer, so a test that compares
    // the text fails on it.
    if (result.objectBuffer.empty()) result.objectBuffer = objectBuffer.data();
    return result;
}

}  // namespace ktest
