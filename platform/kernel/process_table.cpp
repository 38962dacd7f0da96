// Reads /proc/PID/stat of one process or of all.
#include "platform/kernel/process_table.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

namespace plat {

namespace {

// Fields after the command name; starttime is the 22nd field of the line.
constexpr int kStartedField = 22 - 3;

// What a scan remembers of a process: its /proc entry's inode number and its
// start, which never changes.
struct SeenProcess {
    ino_t inode;
    unsigned long long started;
};

// The pids and inode numbers that /proc lists now.
std::vector<std::pair<pid_t, ino_t>> ListProcesses() {
    std::vector<std::pair<pid_t, ino_t>> listed;
    DIR* proc = opendir("/proc");
    if (!proc) return listed;
    while (dirent* entry = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid > 0 && !*end) listed.emplace_back(static_cast<pid_t>(pid), entry->d_ino);
    }
    closedir(proc);
    return listed;
}

}  // namespace

std::optional<ProcessEntry> ReadProcess(pid_t pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    char line[1024];
    const ssize_t got = read(fd, line, sizeof line - 1);
    close(fd);
    if (got <= 0) return std::nullopt;
    line[got] = '\0';
    // The command name in parentheses may hold anything, blanks included.
    const char* end = std::strrchr(line, ')');
    if (!end) return std::nullopt;
    ProcessEntry entry;
    entry.pid = pid;
    const char* p = end + 1;
    for (int field = 0; field <= kStartedField; ++field) {
        while (*p == ' ') ++p;
        if (!*p) return std::nullopt;
        char* next = nullptr;
        switch (field) {
            case 0:
                entry.state = *p++;
                continue;
            case 1:
                entry.parent = static_cast<pid_t>(std::strtol(p, &next, 10));
                break;
            case 2:
                entry.group = static_cast<pid_t>(std::strtol(p, &next, 10));
                break;
            case kStartedField:
                entry.started = std::strtoull(p, &next, 10);
                break;
            default:
                next = const_cast<char*>(std::strchr(p, ' '));
                break;
        }
        if (!next || next == p) return std::nullopt;
        p = next;
    }
    return entry;
}

std::vector<ProcessEntry> ReadProcesses() {
    std::vector<ProcessEntry> table;
    for (const auto& [pid, inode] : ListProcesses()) {
        if (auto process = ReadProcess(pid)) table.push_back(*process);
    }
    return table;
}

std::vector<ProcessEntry> ReadProcessesStartedSince(unsigned long long since) {
    // Never destroyed: session monitors may still look while the program ends.
    static auto* mutex = new std::mutex;
    static auto* seenBefore = new std::unordered_map<pid_t, SeenProcess>;
    std::unordered_map<pid_t, SeenProcess>& seen = *seenBefore;
    const std::vector<std::pair<pid_t, ino_t>> listed = ListProcesses();
    std::vector<ProcessEntry> table;
    std::lock_guard<std::mutex> lock(*mutex);
    std::unordered_map<pid_t, SeenProcess> stillListed;
    stillListed.reserve(listed.size());
    for (const auto& [pid, inode] : listed) {
        const auto known = seen.find(pid);
        if (known != seen.end() && known->second.inode == inode && known->second.started < since) {
            stillListed.emplace(pid, known->second);
            continue;
        }
        const std::optional<ProcessEntry> process = ReadProcess(pid);
        if (!process) continue;
        stillListed.emplace(pid, SeenProcess{inode, process->started});
        if (process->started >= since) table.push_back(*process);
    }
    seen = std::move(stillListed);
    return table;
}

}  // namespace plat
