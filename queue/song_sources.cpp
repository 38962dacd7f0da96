/*
 * Turns a path into queue entry strings, appended to the caller's vector. AddSongSource looks at
 * the path with stat and picks one of three ways: a directory is walked by AddFolder, a song list
 * is read by AddList, and anything else is taken as a single file. All three end in AddEntry,
 * which applies the length limit. Counts of what was left out add up in a SOURCE_SKIPS, which can
 * serve several calls before SourceSkipsText words it. The player list is also turned into the
 * patterns and filters of the open dialogs.
 */
#include "queue/song_sources.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string_view>
#include <utility>

#include "queue/song_list.h"
#include "queue/song_list_file.h"
#include "settings/settings.h"

namespace {

// IsSongListName tests for the same three endings on its own, so a new list format has to be added
// in both places.
constexpr char kListPatterns[] = "*.M3U;*.M3U8;*.PLS";

// Folds ASCII letters only, whatever the locale, so the bytes of a UTF-8 character pass through
// unchanged.
char Folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// -1, 0 or 1 as a goes before, with or after b; equal names by their bytes
// only when nothing else tells them apart.
int NaturalCompare(std::string_view a, std::string_view b) {
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        // Digit runs are compared as text, never converted, so a run of any length cannot
        // overflow. With leading zeros skipped, the longer run is the larger number: "2" against
        // "10" is 1 digit against 2 and goes first. Runs of equal length compare digit by digit.
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            size_t ia = i;
            size_t jb = j;
            while (ia < a.size() && a[ia] == '0') ++ia;
            while (jb < b.size() && b[jb] == '0') ++jb;
            size_t ea = ia;
            size_t eb = jb;
            while (ea < a.size() && IsDigit(a[ea])) ++ea;
            while (eb < b.size() && IsDigit(b[eb])) ++eb;
            if (ea - ia != eb - jb) return ea - ia < eb - jb ? -1 : 1;
            if (const int c = a.substr(ia, ea - ia).compare(b.substr(jb, eb - jb)); c != 0)
                return c < 0 ? -1 : 1;
            i = ea;
            j = eb;
            continue;
        }
        const char ca = Folded(a[i]);
        const char cb = Folded(b[j]);
        // Compared as unsigned, so that bytes past ASCII sort after the ASCII letters even where
        // char is signed.
        if (ca != cb) return static_cast<unsigned char>(ca) < static_cast<unsigned char>(cb) ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size()) return i < a.size() ? 1 : -1;
    // Reached when the names differ at most in case or leading zeros, as "a01" and "a1" do. The
    // byte order then puts "a01" first, so only identical names compare equal and the sorted order
    // is always the same.
    const int c = a.compare(b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

}  // namespace

void CountTooLong(const std::string& path, SOURCE_SKIPS& skips) {
    // The count before the increment is tested, so a later path raises the count but does not
    // replace the name.
    if (skips.cTooLong++ == 0) skips.strTooLong = path;
}

namespace {

void CountUnreadable(const std::string& path, SOURCE_SKIPS& skips) {
    if (skips.cUnreadable++ == 0) skips.strUnreadable = path;
}

void AddEntry(const std::string& path, std::vector<std::string>& entries, SOURCE_SKIPS& skips) {
    // The limit is inclusive: a path of exactly CCHMAXPATH bytes is still queued.
    if (path.size() > CCHMAXPATH) {
        CountTooLong(path, skips);
        return;
    }
    entries.push_back(EntryOfPath(path));
}

// The folders a walk has been in, so that a link back up cannot make it
// endless.
using VISITED = std::set<std::pair<dev_t, ino_t>>;

// The songs in a folder and its subfolders, depth first, each folder's
// names in natural order. Hidden names (a leading dot) are left out, as file
// managers leave them out; links are followed, each folder walked once.
void AddFolder(const std::string& folder, VISITED& visited, std::vector<std::string>& entries,
               SOURCE_SKIPS& skips) {
    DIR* dir = opendir(folder.c_str());
    struct stat stFolder {};
    // The status is taken from the open handle, so it belongs to the very folder being read, even
    // if the path is changed meanwhile.
    if (!dir || fstat(dirfd(dir), &stFolder) != 0) {
        if (dir) closedir(dir);
        CountUnreadable(folder, skips);
        return;
    }
    // Inode numbers repeat between file systems, so the device is part of the key. A folder met
    // again is left quietly and not counted as skipped.
    if (!visited.insert({stFolder.st_dev, stFolder.st_ino}).second) {
        closedir(dir);
        return;
    }
    struct NAME {
        std::string name;
        bool fFolder;
    };
    std::vector<NAME> names;
    const std::string prefix = folder == "/" ? "/" : folder + "/";
    while (const dirent* entry = readdir(dir)) {
        // This also drops "." and "..", the latter of which would lead the walk up into the parent
        // folder.
        if (entry->d_name[0] == '.') continue;
        bool fFolder = entry->d_type == DT_DIR;
        // Some file systems give no type, and a link's own type says nothing about its target, so
        // stat, which follows links, decides. A link whose target is gone is passed over
        // uncounted.
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat st {};
            if (stat((prefix + entry->d_name).c_str(), &st) != 0) continue;
            fFolder = S_ISDIR(st.st_mode);
        }
        if (fFolder || HasPlayer(entry->d_name)) names.push_back({entry->d_name, fFolder});
    }
    // Closed before the recursion, so a deep tree holds only one directory handle open at a time.
    closedir(dir);
    std::sort(names.begin(), names.end(),
              [](const NAME& a, const NAME& b) { return NaturalCompare(a.name, b.name) < 0; });
    for (const NAME& name : names) {
        // Folders and files were sorted together, so a subfolder's songs land where its name falls
        // among the files.
        if (name.fFolder) {
            AddFolder(prefix + name.name, visited, entries, skips);
        } else {
            AddEntry(prefix + name.name, entries, skips);
        }
    }
}

void AddList(const std::string& file, std::vector<std::string>& entries, SOURCE_SKIPS& skips) {
    SONG_LIST list;
    if (!ReadSongList(file.c_str(), list)) {
        CountUnreadable(file, skips);
        return;
    }
    skips.cNotLocal += list.cNotLocal;
    skips.cTooLong += list.cTooLong;
    entries.reserve(entries.size() + list.paths.size());
    for (const std::string& path : list.paths) AddEntry(path, entries, skips);
}

std::string Plural(ULONG n, const char* pszOne, const char* pszMany) {
    return std::to_string(n) + " " + (n == 1 ? pszOne : pszMany);
}

}  // namespace

bool NaturalLess(const std::string& a, const std::string& b) { return NaturalCompare(a, b) < 0; }

void AddSongSource(PCSZ pszPath, std::vector<std::string>& entries, SOURCE_SKIPS& skips) {
    // "/music//" becomes "/music", while "/" stays. AddFolder relies on this when it joins names
    // with a single slash.
    std::string path = pszPath ? pszPath : "";
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    struct stat st {};
    const bool fThere = !path.empty() && stat(path.c_str(), &st) == 0;
    if (fThere && S_ISDIR(st.st_mode)) {
        // The set lives for one call: a folder given in two calls is queued twice.
        VISITED visited;
        AddFolder(path, visited, entries, skips);
    } else if (fThere && S_ISREG(st.st_mode) && IsSongListName(path.c_str())) {
        AddList(path, entries, skips);
    } else {
        AddEntry(pszPath ? pszPath : "", entries, skips);
    }
}

std::string SourceSkipsText(const SOURCE_SKIPS& skips) {
    std::string text;
    if (skips.cNotLocal) {
        text += skips.cNotLocal == 1
                    ? std::string(
                          TR("1 entry of the song list was left out: it is a web address, not a file on this "
                             "computer. Tunedeck queues only files.\n"))
                    : std::to_string(skips.cNotLocal) + TR(" entries of the song lists were left out: they "
                                                           "are web addresses, not files on this "
                                                           "computer. Tunedeck queues only files.\n");
    }
    if (skips.cTooLong) {
        const std::string name = FNOnly(skips.strTooLong.c_str());
        text += skips.cTooLong == 1
                    ? TR("The file name is too long to be queued:\n") + name +
                          TR("\n(Move the file to a folder with a shorter path.)\n")
                    : Plural(skips.cTooLong, TR("file name is"), TR("file names are")) +
                          TR(" too long to be queued, ") + name +
                          TR(" among them.\n(Move the files to a folder with a shorter path.)\n");
    }
    if (skips.cUnreadable) {
        text += TR("This could not be read, so nothing in it was queued:\n") + skips.strUnreadable +
                (skips.cUnreadable > 1
                     ? TR("\n(and ") + Plural(skips.cUnreadable - 1, TR("other"), TR("others")) + ")"
                     : "") +
                TR("\nCheck that it exists and that you may read it.\n");
    }
    // Each part above ends with a line break; the last one is dropped here.
    if (!text.empty()) text.pop_back();
    return text;
}

std::string SongFilePatterns() {
    std::string patterns;
    std::set<std::string> seen;
    for (const PROG_DATA* pPlayer = PlayersInfo; pPlayer; pPlayer = pPlayer->next) {
        std::string_view list = pPlayer->pszExtentions ? pPlayer->pszExtentions : "";
        while (!list.empty()) {
            const size_t end = std::min(list.find(';'), list.size());
            const std::string item(list.substr(0, end));
            list.remove_prefix(std::min(end + 1, list.size()));
            // The folded copy serves only as the key: with "*.MP3" from one player and "*.mp3"
            // from a later one, the first spelling stays.
            std::string folded = item;
            for (char& c : folded) c = Folded(c);
            if (item.empty() || !seen.insert(folded).second) continue;
            if (!patterns.empty()) patterns += ';';
            patterns += item;
        }
    }
    return patterns;
}

void SongFileFilters(FILE_FILTERS& filters) {
    const std::string songs = SongFilePatterns();
    filters.names = {TR("Songs (") + (songs.empty() ? "" : songs + ";") + kListPatterns + ")",
                     std::string(TR("Song lists (")) + kListPatterns + ")", TR("All files (*)")};
    filters.list.clear();
    // These pointers lead into the strings of names, so names must be complete before this loop
    // and unchanged after it. A copied FILE_FILTERS would still point into the original.
    for (std::string& name : filters.names) filters.list.push_back(name.data());
    filters.list.push_back(nullptr);
}
