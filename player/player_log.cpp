#include "player/player_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <deque>
#include <fstream>

#include "platform/platform.h"

namespace {

// A log past this size is moved aside at the next start, so that the two
// files together stay under twice the cap.
constexpr long long kLogCap = 1024 * 1024;
// What a box shows of one line.
constexpr size_t kLineWidth = 120;
// What is read back of a failed player's output at most.
constexpr long long kTailBytes = 16 * 1024;

// A value on the mark's one line: a backslash and a line break written as
// "\\" and "\n", as the remote control's status writes them.
std::string OneLine(const std::string& text) {
    std::string line;
    for (const char c : text) {
        if (c == '\\') {
            line += "\\\\";
        } else if (c == '\n') {
            line += "\\n";
        } else {
            line += c;
        }
    }
    return line;
}

}  // namespace

std::string PlayerLogMark(std::time_t when, const std::string& player, const std::string& song) {
    std::tm local{};
    localtime_r(&when, &local);
    char szTime[32];
    std::strftime(szTime, sizeof szTime, "%Y-%m-%d %H:%M:%S", &local);
    return "==== " + std::string(szTime) + " " + OneLine(player) + ": " + OneLine(song) + "\n";
}

PLAYER_LOG BeginPlayerOutput(const std::string& player, const std::string& song) {
    PLAYER_LOG log;
    char szDir[CCHMAXPATH];
    if (PlatQueryStateDir(szDir, sizeof szDir) != NO_ERROR) return log;
    log.path = std::string(szDir) + "/players.log";
    struct stat st {};
    if (stat(log.path.c_str(), &st) == 0 && st.st_size > kLogCap) {
        std::rename(log.path.c_str(), (log.path + ".1").c_str());
        st.st_size = 0;
    }
    // The mark goes first, so that what the player writes follows its song's
    // line; the player's own output begins after it.
    const int fd = open(log.path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
        const std::string mark = PlayerLogMark(std::time(nullptr), player, song);
        [[maybe_unused]] const ssize_t written = write(fd, mark.data(), mark.size());
        close(fd);
    }
    log.offsetAtStart = stat(log.path.c_str(), &st) == 0 ? st.st_size : 0;
    return log;
}

std::string LastPlayerLines(const PLAYER_LOG& log, size_t cLines) {
    std::ifstream in(log.path, std::ios::binary);
    if (!in) return {};
    in.seekg(0, std::ios::end);
    const long long end = in.tellg();
    const long long from = std::max(log.offsetAtStart, end - kTailBytes);
    if (end <= from) return {};
    in.seekg(from);
    std::deque<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        if (line.size() > kLineWidth) {
            size_t cut = kLineWidth;
            while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
            line = line.substr(0, cut) + "...";
        }
        lines.push_back(line);
        if (lines.size() > cLines) lines.pop_front();
    }
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
    return text;
}
