// Reads /proc/PID/stat of one process or of all.
#include "platform/kernel/process_table.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace plat {

namespace {

// Fields after the command name; starttime is the 22nd field of the line.
constexpr int kStartedField = 22 - 3;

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
    DIR* proc = opendir("/proc");
    if (!proc) return table;
    while (dirent* entry = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end) continue;
        if (auto process = ReadProcess(static_cast<pid_t>(pid))) table.push_back(*process);
    }
    closedir(proc);
    return table;
}

}  // namespace plat
