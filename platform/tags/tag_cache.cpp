// The cache of what was read of songs: one SQLite table in
// $XDG_CACHE_HOME/tunedeck/tags.sqlite (by default ~/.cache/tunedeck),
// keyed by path, with the file's size and time. An index looks a file up
// without reading the rest, so the memory it costs does not grow with all
// the songs ever read. Losing it loses nothing: a file that cannot be
// opened as the cache is set aside and made anew, and where no cache can
// be made the songs are simply read each time.
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/tags/tags_internal.h"

namespace plat::tags {

namespace {

constexpr char kSchema[] =
    "CREATE TABLE IF NOT EXISTS songs (path BLOB PRIMARY KEY, size INTEGER NOT NULL, mtime INTEGER NOT NULL,"
    " title TEXT NOT NULL, artist TEXT NOT NULL, album TEXT NOT NULL, ms INTEGER NOT NULL,"
    " tunes INTEGER NOT NULL) WITHOUT ROWID";

bool MakeFolders(const std::string& path) {
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string CacheFolder() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    if (cache && cache[0] == '/') return std::string(cache) + "/tunedeck";
    if (home && home[0] == '/') return std::string(home) + "/.cache/tunedeck";
    return "";
}

struct Cache {
    sqlite3* db = nullptr;
    sqlite3_stmt* lookUp = nullptr;
    sqlite3_stmt* store = nullptr;

    void Close() {
        sqlite3_finalize(lookUp);
        sqlite3_finalize(store);
        sqlite3_close(db);
        *this = {};
    }

    bool Open(const std::string& file) {
        if (sqlite3_open_v2(file.c_str(), &db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            Close();
            return false;
        }
        // Another instance may be writing; what is lost on a crash is
        // only read again.
        sqlite3_busy_timeout(db, 2000);
        const bool ok =
            sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=OFF", nullptr, nullptr, nullptr) ==
                SQLITE_OK &&
            sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) == SQLITE_OK &&
            sqlite3_prepare_v2(
                db, "SELECT size, mtime, title, artist, album, ms, tunes FROM songs WHERE path = ?", -1,
                &lookUp, nullptr) == SQLITE_OK &&
            sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO songs VALUES (?, ?, ?, ?, ?, ?, ?, ?)", -1, &store,
                               nullptr) == SQLITE_OK;
        if (!ok) Close();
        return ok;
    }
};

std::mutex g_mutex;

// The open cache, opened on first use; null where none can be.
Cache* TheCacheLocked() {
    static Cache cache;
    static bool tried = false;
    if (tried) return cache.db ? &cache : nullptr;
    tried = true;
    const std::string folder = CacheFolder();
    if (folder.empty() || !MakeFolders(folder)) return nullptr;
    const std::string file = folder + "/tags.sqlite";
    if (cache.Open(file)) return &cache;
    // Damaged, or not a database: start a new one.
    unlink(file.c_str());
    unlink((file + "-wal").c_str());
    unlink((file + "-shm").c_str());
    return cache.Open(file) ? &cache : nullptr;
}

std::string Column(sqlite3_stmt* statement, int i) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement, i))) : "";
}

}  // namespace

bool LookUpCache(const std::string& path, const FileStamp& stamp, Tags& tags) {
    std::lock_guard<std::mutex> lock(g_mutex);
    Cache* cache = TheCacheLocked();
    if (!cache) return false;
    sqlite3_stmt* s = cache->lookUp;
    sqlite3_bind_blob(s, 1, path.data(), static_cast<int>(path.size()), SQLITE_STATIC);
    bool found = false;
    if (sqlite3_step(s) == SQLITE_ROW && sqlite3_column_int64(s, 0) == stamp.size &&
        sqlite3_column_int64(s, 1) == stamp.mtimeNs) {
        tags.title = Column(s, 2);
        tags.artist = Column(s, 3);
        tags.album = Column(s, 4);
        tags.milliseconds = static_cast<uint32_t>(sqlite3_column_int64(s, 5));
        tags.tunes = static_cast<uint32_t>(sqlite3_column_int64(s, 6));
        found = true;
    }
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    return found;
}

void StoreInCache(const std::string& path, const FileStamp& stamp, const Tags& tags) {
    std::lock_guard<std::mutex> lock(g_mutex);
    Cache* cache = TheCacheLocked();
    if (!cache) return;
    sqlite3_stmt* s = cache->store;
    sqlite3_bind_blob(s, 1, path.data(), static_cast<int>(path.size()), SQLITE_STATIC);
    sqlite3_bind_int64(s, 2, stamp.size);
    sqlite3_bind_int64(s, 3, stamp.mtimeNs);
    sqlite3_bind_text(s, 4, tags.title.data(), static_cast<int>(tags.title.size()), SQLITE_STATIC);
    sqlite3_bind_text(s, 5, tags.artist.data(), static_cast<int>(tags.artist.size()), SQLITE_STATIC);
    sqlite3_bind_text(s, 6, tags.album.data(), static_cast<int>(tags.album.size()), SQLITE_STATIC);
    sqlite3_bind_int64(s, 7, tags.milliseconds);
    sqlite3_bind_int64(s, 8, tags.tunes);
    sqlite3_step(s);
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
}

}  // namespace plat::tags
