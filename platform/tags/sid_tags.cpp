// SID tunes: the PSID or RSID header's title, author and number of tunes,
// and the length of the start tune from the collection's Songlengths.md5
// (HVSC keeps it in C64Music/DOCUMENTS/), found in a folder above the
// tune's. The database's key is the MD5 of the whole file; its lines read
// "<md5>=m:ss m:ss.mmm …", one time per tune, after a "[Database]" line,
// with comments after ';'.
#include <nettle/md5.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/tags/tags_internal.h"

namespace plat::tags {

namespace {

// Header fields, big-endian, from the file's start.
constexpr size_t kHeaderSize = 0x76;
constexpr size_t kTunesAt = 0x0E;
constexpr size_t kStartTuneAt = 0x10;
constexpr size_t kTitleAt = 0x16;
constexpr size_t kAuthorAt = 0x36;
constexpr size_t kTextSize = 32;
// SID files are a few kilobytes; the format cannot address more.
constexpr long kLargestSid = 1024L * 1024;

using Md5 = std::array<uint8_t, MD5_DIGEST_SIZE>;

// One loaded Songlengths.md5: each tune file's times, by its MD5.
struct LengthEntry {
    Md5 md5;
    uint32_t offset;
    uint32_t length;
    bool operator<(const LengthEntry& other) const { return md5 < other.md5; }
};
struct LengthDatabase {
    std::string path;
    int64_t size = -1;
    int64_t mtimeNs = -1;
    std::vector<LengthEntry> entries;  // sorted by md5
    std::string times;
};

unsigned Word(const std::string& data, size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(data[at]) << 8 |
                                 static_cast<unsigned char>(data[at + 1]));
}

// The header's texts are Latin-1, padded with zero bytes.
std::string HeaderText(const std::string& data, size_t at) {
    std::string text;
    for (size_t i = at; i < at + kTextSize && data[i] != '\0'; ++i) {
        const auto c = static_cast<unsigned char>(data[i]);
        if (c < 0x80) {
            text += static_cast<char>(c);
        } else {
            text += static_cast<char>(0xC0 | c >> 6);
            text += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    // HVSC marks an unknown title or author with "<?>".
    return text == "<?>" ? "" : text;
}

bool ReadWhole(const std::string& path, std::string& data) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) return false;
    char buffer[8192];
    size_t cb = 0;
    while ((cb = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
        data.append(buffer, cb);
        if (data.size() > static_cast<size_t>(kLargestSid)) return false;
    }
    return !std::ferror(file.get());
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool ParseMd5(const std::string& line, Md5& md5) {
    if (line.size() < 2 * md5.size()) return false;
    for (size_t i = 0; i < md5.size(); ++i) {
        const int high = HexValue(line[2 * i]);
        const int low = HexValue(line[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        md5[i] = static_cast<uint8_t>(high << 4 | low);
    }
    return true;
}

bool LoadDatabase(const std::string& path, const struct stat& st, LengthDatabase& db) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    db = {};
    db.path = path;
    db.size = static_cast<int64_t>(st.st_size);
    db.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        Md5 md5;
        const size_t equals = line.find('=');
        if (equals != 2 * md5.size() || !ParseMd5(line, md5)) continue;
        const std::string times = line.substr(equals + 1);
        db.entries.push_back(
            {md5, static_cast<uint32_t>(db.times.size()), static_cast<uint32_t>(times.size())});
        db.times += times;
    }
    std::sort(db.entries.begin(), db.entries.end());
    return true;
}

// The times of the tune file with this MD5 in the database at dbPath, or
// "" when it has none. The last database loaded stays loaded.
std::string TimesFor(const std::string& dbPath, const struct stat& st, const Md5& md5) {
    static std::mutex mutex;
    static LengthDatabase db;
    std::lock_guard<std::mutex> lock(mutex);
    const int64_t mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    if (db.path != dbPath || db.size != static_cast<int64_t>(st.st_size) || db.mtimeNs != mtimeNs) {
        if (!LoadDatabase(dbPath, st, db)) {
            db = {};
            return "";
        }
    }
    LengthEntry key{md5, 0, 0};
    const auto it = std::lower_bound(db.entries.begin(), db.entries.end(), key);
    if (it == db.entries.end() || it->md5 != md5) return "";
    return db.times.substr(it->offset, it->length);
}

// The nearest Songlengths.md5 above the tune's folder, in a DOCUMENTS
// folder or beside the tunes.
bool FindDatabase(const std::string& tunePath, std::string& dbPath, struct stat& st) {
    std::string dir = tunePath.substr(0, tunePath.rfind('/') == std::string::npos ? 0 : tunePath.rfind('/'));
    for (;;) {
        for (const char* place : {"/DOCUMENTS/Songlengths.md5", "/Songlengths.md5"}) {
            const std::string candidate = dir + place;
            if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
                dbPath = candidate;
                return true;
            }
        }
        const size_t slash = dir.rfind('/');
        if (slash == std::string::npos || dir.empty()) return false;
        dir.resize(slash);
    }
}

// "m:ss" or "m:ss.mmm", perhaps followed by an attribute in brackets.
bool ParseTime(const std::string& text, uint32_t& ms) {
    unsigned minutes = 0, seconds = 0;
    int used = 0;
    if (std::sscanf(text.c_str(), "%u:%u%n", &minutes, &seconds, &used) != 2 || minutes > 60000) return false;
    uint32_t fraction = 0;
    if (static_cast<size_t>(used) < text.size() && text[used] == '.') {
        uint32_t scale = 100;
        for (size_t i = used + 1; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, scale /= 10) {
            fraction += static_cast<uint32_t>(text[i] - '0') * scale;
        }
    }
    ms = (minutes * 60 + seconds) * 1000 + fraction;
    return true;
}

// The time of tune number `tune` (from 1) in the database's times.
uint32_t TuneLength(const std::string& times, unsigned tune) {
    std::vector<std::string> words;
    size_t at = 0;
    while ((at = times.find_first_not_of(" \t", at)) != std::string::npos) {
        const size_t end = times.find_first_of(" \t", at);
        words.push_back(times.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end;
    }
    uint32_t ms = 0;
    if (tune >= 1 && tune <= words.size() && ParseTime(words[tune - 1], ms)) return ms;
    return 0;
}

}  // namespace

bool ReadSidTags(const std::string& path, Tags& tags) {
    char magic[4] = {};
    {
        std::ifstream in(path, std::ios::binary);
        if (!in.read(magic, sizeof magic)) return false;
    }
    if ((magic[0] != 'P' && magic[0] != 'R') || magic[1] != 'S' || magic[2] != 'I' || magic[3] != 'D')
        return false;
    std::string data;
    if (!ReadWhole(path, data) || data.size() < kHeaderSize) return false;
    tags.title = HeaderText(data, kTitleAt);
    tags.artist = HeaderText(data, kAuthorAt);
    tags.tunes = Word(data, kTunesAt);
    std::string dbPath;
    struct stat st {};
    if (!FindDatabase(path, dbPath, st)) return true;
    md5_ctx context;
    md5_init(&context);
    md5_update(&context, data.size(), reinterpret_cast<const uint8_t*>(data.data()));
    Md5 md5;
    md5_digest(&context, md5.size(), md5.data());
    const unsigned startTune = std::max(1u, Word(data, kStartTuneAt));
    tags.milliseconds = TuneLength(TimesFor(dbPath, st, md5), startTune);
    return true;
}

}  // namespace plat::tags
