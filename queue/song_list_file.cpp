#include "queue/song_list_file.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string_view>

namespace {

// A larger list is read only this far: no real list comes near it, and a
// runaway file cannot exhaust memory.
constexpr std::streamsize kMostListBytes = 64 << 20;

// Marks the entry that follows as the queue's current song.
constexpr std::string_view kCurrentMark = "#TUNEDECK-CURRENT";

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// The size test must come first, as the subtraction would wrap around for a text shorter than end.
bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Returns a view into the same characters, so the caller's buffer must outlive it. Dropping '\r'
// at the end is what makes CRLF lines work.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// "scheme://", as web addresses and file addresses begin.
bool IsAddress(std::string_view entry) {
    const size_t colon = entry.find("://");
    if (colon == std::string_view::npos || colon == 0) return false;
    if (!std::isalpha(static_cast<unsigned char>(entry[0]))) return false;
    return std::all_of(entry.begin(), entry.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The path of a "file://" address (on this machine: no host, or
// "localhost"); empty for any other address.
std::string LocalFileOf(std::string_view address) {
    if (Lower(address.substr(0, 7)) != "file://") return {};
    address.remove_prefix(7);
    if (Lower(address.substr(0, 9)) == "localhost") address.remove_prefix(9);
    if (address.empty() || address.front() != '/') return {};
    std::string path;
    for (size_t i = 0; i < address.size(); ++i) {
        // "%2F" gives 2 * 16 + 15 = 47, a '/'. A '%' without two hex digits after it is kept as it
        // stands.
        if (address[i] == '%' && i + 2 < address.size() && HexValue(address[i + 1]) >= 0 &&
            HexValue(address[i + 2]) >= 0) {
            path += static_cast<char>(HexValue(address[i + 1]) * 16 + HexValue(address[i + 2]));
            i += 2;
        } else {
            path += address[i];
        }
    }
    return path;
}

// An absolute path without "." and ".." parts, doubled slashes or a trailing
// slash, worked out from its text alone: links are not followed, as the
// file system follows them only when the file is opened.
std::string PlainPath(const std::string& path) {
    std::string plain = std::filesystem::path(path).lexically_normal().string();
    // Linux takes a leading "//" as "/", which the library keeps as it is.
    const size_t slashes = std::min(plain.find_first_not_of('/'), plain.size());
    if (slashes > 1) plain.erase(0, slashes - 1);
    if (plain.size() > 1 && plain.back() == '/') plain.pop_back();
    return plain;
}

// Adds one entry as the list gives it, a relative one after the list's
// folder (with its '/'); false when it was left out.
bool AddEntry(std::string_view entry, const std::string& folder, SONG_LIST& list) {
    std::string path;
    if (IsAddress(entry)) {
        path = LocalFileOf(entry);
        if (path.empty()) {
            ++list.cNotLocal;
            return false;
        }
    } else if (entry.front() == '/') {
        path = entry;
    } else {
        path = folder + std::string(entry);
    }
    path = PlainPath(path);
    if (path.size() > CCHMAXPATH || path.find('\0') != std::string::npos) {
        ++list.cTooLong;
        return false;
    }
    list.paths.push_back(std::move(path));
    return true;
}

void ReadM3U(std::string_view text, const std::string& folder, SONG_LIST& list) {
    // Stays set across further comment lines until the next entry. If that entry is left out, the
    // mark is dropped with it and does not pass to the following song.
    bool fNextIsCurrent = false;
    while (!text.empty()) {
        const size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = Trimmed(text.substr(0, end));
        // The last line may lack a newline; end is then the size, and end + 1 would step past the
        // text.
        text.remove_prefix(std::min(end + 1, text.size()));
        if (line.empty()) continue;
        if (line.front() == '#') {
            fNextIsCurrent = fNextIsCurrent || line == kCurrentMark;
            continue;
        }
        if (AddEntry(line, folder, list) && fNextIsCurrent)
            list.iCurrent = static_cast<LONG>(list.paths.size() - 1);
        fNextIsCurrent = false;
    }
}

// "FileN=entry" lines, taken in the order of their numbers; every other line
// ("TitleN=", "NumberOfEntries=", the section header) says nothing to queue.
void ReadPLS(std::string_view text, const std::string& folder, SONG_LIST& list) {
    // Sorts by number, so File10 follows File2; of two lines with the same number, the first is
    // kept.
    std::map<unsigned long, std::string_view> files;
    while (!text.empty()) {
        const size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = Trimmed(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos || Lower(line.substr(0, 4)) != "file") continue;
        // The first four characters are "file", so the '=' is at 4 or later and equals - 4 cannot
        // wrap.
        const std::string_view number = Trimmed(line.substr(4, equals - 4));
        // Nine digits at most keep std::stoul in range, where a longer number could make it throw.
        if (number.empty() || number.size() > 9 ||
            !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const std::string_view entry = Trimmed(line.substr(equals + 1));
        if (!entry.empty()) files.emplace(std::stoul(std::string(number)), entry);
    }
    for (const auto& [number, entry] : files) AddEntry(entry, folder, list);
}

bool IsPLS(std::string_view text) {
    while (!text.empty()) {
        const size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = Trimmed(text.substr(0, end));
        if (!line.empty()) return Lower(line) == "[playlist]";
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return false;
}

// Whether text is UTF-8 throughout: what an M3U8 line must be.
bool IsUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t more = 0;
        unsigned long least = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if ((lead & 0xE0) == 0xC0) {
            more = 1;
            least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            more = 2;
            least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            more = 3;
            least = 0x10000;
        } else {
            return false;
        }
        if (i + more >= text.size()) return false;
        unsigned long code = lead & (0x3F >> more);
        for (size_t k = 1; k <= more; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = code << 6 | (next & 0x3F);
        }
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += more + 1;
    }
    return true;
}

// A name that an M3U8 line cannot hold as it stands, as a "file://"
// address; a name that is not UTF-8 has every byte past ASCII encoded too,
// so that the list stays UTF-8.
std::string AsAddress(const std::string& path, bool fEncodeHigh) {
    static const char hex[] = "0123456789ABCDEF";
    std::string address = "file://";
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || c == '%' || byte == 0x7F || (fEncodeHigh && byte >= 0x80)) {
            address += '%';
            address += hex[byte >> 4];
            address += hex[byte & 0xF];
        } else {
            address += c;
        }
    }
    return address;
}

}  // namespace

bool IsSongListName(PCSZ pszPath) {
    const std::string name = Lower(pszPath ? pszPath : "");
    return EndsWith(name, ".m3u") || EndsWith(name, ".m3u8") || EndsWith(name, ".pls");
}

BOOL ReadSongList(PCSZ pszFile, SONG_LIST& list) {
    std::ifstream in(pszFile, std::ios::binary);
    if (!in) return FALSE;
    std::string text;
    char chunk[1 << 16];
    while (in && static_cast<std::streamsize>(text.size()) < kMostListBytes) {
        in.read(chunk, sizeof chunk);
        text.append(chunk, static_cast<size_t>(in.gcount()));
    }
    if (in.bad()) return FALSE;
    if (static_cast<std::streamsize>(text.size()) >= kMostListBytes) {
        // Cut back to the last whole line, so that no entry is read short.
        const size_t lastNewline = text.rfind('\n', static_cast<size_t>(kMostListBytes) - 1);
        text.resize(lastNewline == std::string::npos ? 0 : lastNewline);
    }
    ParseSongList(text, pszFile, list);
    return TRUE;
}

void ParseSongList(std::string_view view, PCSZ pszFile, SONG_LIST& list) {
    if (view.substr(0, 3) == "\xEF\xBB\xBF") view.remove_prefix(3);
    const std::string file = pszFile;
    const std::string folder = file.substr(0, file.rfind('/') + 1);
    if (IsPLS(view)) {
        ReadPLS(view, folder, list);
    } else {
        ReadM3U(view, folder, list);
    }
}

void AppendSongListLine(std::string& text, const std::string& path) {
    const bool fUtf8 = IsUtf8(path);
    const bool plain =
        fUtf8 && !path.empty() && path.front() != '#' && !IsAddress(path) &&
        std::none_of(path.begin(), path.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }) &&
        Trimmed(path) == path;
    text += plain ? path : AsAddress(path, !fUtf8);
    text += '\n';
}

std::string FormatSongList(const std::vector<std::string>& paths, LONG iCurrent) {
    std::string text = "#EXTM3U\n";
    for (size_t i = 0; i < paths.size(); ++i) {
        if (static_cast<LONG>(i) == iCurrent) {
            text += kCurrentMark;
            text += '\n';
        }
        AppendSongListLine(text, paths[i]);
    }
    return text;
}

BOOL WriteSongList(PCSZ pszFile, const std::vector<std::string>& paths, LONG iCurrent) {
    // SaveQueue depends on the result: after FALSE it does not record the change as saved, and so
    // writes again at its next look.
    const std::string text = FormatSongList(paths, iCurrent);
    return PlatReplaceFile(pszFile, text.data(), static_cast<ULONG>(text.size()));
}

BOOL SaveSongList(PCSZ pszFile, const std::vector<std::string>& paths) {
    std::vector<std::string> plain;
    plain.reserve(paths.size());
    for (const std::string& path : paths) plain.push_back(path.empty() ? path : PlainPath(path));
    const std::string text = FormatSongList(plain, -1);
    return PlatReplaceDocument(pszFile, text.data(), static_cast<ULONG>(text.size()));
}
