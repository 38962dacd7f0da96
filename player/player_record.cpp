/*
 * Keeps one small text file that ties a playing player to the process that started it, so that a
 * later run can take the player up. Each line is a key, a blank and a value; the writer builds the
 * whole text in memory and swaps it in by rename, and the reader takes the lines in whatever order
 * they stand. Adding members and forgetting a player both read the file back first, to check that
 * it is still about the right process. Without a state folder the path is empty, and all four
 * public functions return without touching a file.
 */
#include "player/player_record.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

constexpr char kRecordFile[] = "/player";

std::string RecordFile() {
    CHAR szDir[CCHMAXPATH];
    if (PlatQueryStateDir(szDir, sizeof szDir) != NO_ERROR) return {};
    return std::string(szDir) + kRecordFile;
}

// A value on one line: a backslash and a newline are written "\\" and "\n".
std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out;
}

std::string Unescaped(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash that ends the text has nothing after it to decode and is kept as it is.
        if (text[i] == '\\' && i + 1 < text.size()) {
            out += text[++i] == 'n' ? '\n' : text[i];
        } else {
            out += text[i];
        }
    }
    return out;
}

// The order of the fields is the one ReadIdentity reads back, split at blanks.
std::string IdentityText(const PROCESSIDENTITY& identity) {
    return std::to_string(identity.pid) + " " + std::to_string(identity.pgid) + " " +
           std::to_string(identity.ullStarted) + " " + identity.szBoot;
}

bool ReadIdentity(const std::string& text, PROCESSIDENTITY& identity) {
    std::istringstream in(text);
    std::string boot;
    identity = PROCESSIDENTITY{};
    if (!(in >> identity.pid >> identity.pgid >> identity.ullStarted >> boot)) return false;
    // A boot text as long as the array would leave no room for its closing null, so it is refused.
    if (boot.size() >= sizeof identity.szBoot) return false;
    std::memcpy(identity.szBoot, boot.c_str(), boot.size() + 1);
    return identity.pid != 0;
}

bool ReadRecord(const std::string& file, PLAYER_RECORD& record) {
    std::ifstream in(file);
    bool fPlayer = false, fOwner = false, fSong = false;
    for (std::string line; std::getline(in, line);) {
        // Only the first blank splits the line, so "song /music/a b.mp3" gives the value "/music/a
        // b.mp3".
        const size_t blank = line.find(' ');
        if (blank == std::string::npos) continue;
        const std::string key = line.substr(0, blank), value = line.substr(blank + 1);
        if (key == "player") fPlayer = ReadIdentity(value, record.player);
        if (key == "owner") fOwner = ReadIdentity(value, record.owner);
        PROCESSIDENTITY member;
        if (key == "member" && ReadIdentity(value, member)) record.members.push_back(member);
        if (key == "name") record.name = Unescaped(value);
        if (key == "song") {
            record.song = Unescaped(value);
            fSong = !record.song.empty();
        }
    }
    // Player, owner and a song that is not empty are required; a record without name or members
    // still counts.
    return fPlayer && fOwner && fSong;
}

}  // namespace

void KeepPlayerRecord(PID pidPlayer, const std::string& song, const std::string& name,
                      const std::vector<PROCESSIDENTITY>& members) {
    const std::string file = RecordFile();
    PLAYER_RECORD record{{}, {}, song, name, members};
    if (file.empty() || PlatQueryProcessIdentity(pidPlayer, &record.player) != NO_ERROR ||
        PlatQueryProcessIdentity(0, &record.owner) != NO_ERROR) {
        return;
    }
    std::string text =
        "player " + IdentityText(record.player) + "\nowner " + IdentityText(record.owner) + "\n";
    for (const PROCESSIDENTITY& member : record.members) text += "member " + IdentityText(member) + "\n";
    text += "name " + Escaped(record.name) + "\nsong " + Escaped(record.song) + "\n";
    // Whole or not at all: a new file under another name takes the old one's place.
    const std::string temporary = file + ".new";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << text;
        // Flushing here brings a failed write to light before the rename, while the old record is
        // still in place.
        if (!out.flush()) {
            std::remove(temporary.c_str());
            return;
        }
    }
    if (std::rename(temporary.c_str(), file.c_str()) != 0) std::remove(temporary.c_str());
}

void ForgetPlayerRecord(PID pidPlayer) {
    const std::string file = RecordFile();
    PLAYER_RECORD record;
    // A record that already names another player stays.
    if (file.empty() || !ReadRecord(file, record) || record.player.pid != pidPlayer) return;
    std::remove(file.c_str());
}

void KeepPlayerMembers(ULONG idSession) {
    const std::string file = RecordFile();
    PLAYER_RECORD record;
    PROCESSIDENTITY self;
    // The start time is compared as well as the pid, since the system may give an ended process's
    // pid to a new one.
    if (file.empty() || !ReadRecord(file, record) || PlatQueryProcessIdentity(0, &self) != NO_ERROR ||
        self.pid != record.owner.pid || self.ullStarted != record.owner.ullStarted) {
        return;
    }
    std::vector<PROCESSIDENTITY> members(64);
    const ULONG cMembers =
        PlatQuerySessionMembers(idSession, members.data(), static_cast<ULONG>(members.size()));
    if (cMembers == 0) return;
    // At most 64 members are kept: a count of 70 is cut to 64.
    members.resize(std::min<size_t>(cMembers, members.size()));
    KeepPlayerRecord(record.player.pid, record.song, record.name, members);
}

bool ReadLivePlayerRecord(PLAYER_RECORD& record) {
    const std::string file = RecordFile();
    if (file.empty() || access(file.c_str(), F_OK) != 0) return false;
    // The Tunedeck that started it still runs (another one with a runtime
    // folder of its own): the player is still that one's.
    const bool fLive = ReadRecord(file, record) && PlatProcessLives(&record.player, nullptr);
    // The record stays on disk here, as its owner still needs it.
    if (fLive && PlatProcessLives(&record.owner, nullptr)) return false;
    if (!fLive) std::remove(file.c_str());
    return fLive;
}
