#include "queue/kept_queue.h"

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>

#include "queue/song_list_file.h"
#include "queue/song_list.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr char kListName[] = "queue.m3u8";
constexpr char kLockName[] = "queue.lock";
constexpr char kMarkCurrent[] = "#TUNEDECK-CURRENT";
// The text of an empty queue's list, which a missing list stands for.
constexpr char kEmptyList[] = "#EXTM3U\n";

// No real queue comes near this (some 15 million songs); a file past it is
// no queue Tunedeck wrote, and is kept aside rather than read.
constexpr off_t kMostKeptBytes = off_t{1} << 30;

// The list is written again once changes to its songs have rested this
// long, at most once a second, or at once when the journal has grown past
// the list. A change of the current song alone stays in the journal until
// then: writing the whole list for it would make each song change cost as
// much as the queue is long.
constexpr auto kSettle = 300ms;
constexpr auto kFoldEvery = 1s;
constexpr size_t kFoldBytes = 1 << 20;
// Written records reach the disk itself within a second.
constexpr auto kSyncEvery = 1s;

// Records: a 32-bit length, a 32-bit check of the body, the body. The first
// byte of the body says what it is.
enum : char {
    REC_HEADER = 'H',   // generation (64), the list's check (32) and length (64) it goes on from
    REC_BATCH = 'B',    // one commit's changes
    REC_HANDOFF = 'O',  // a hand-off: its number (64), count (32), paths
    REC_LISTED = 'L',   // the list was written: a missing list was removed on purpose
};
// The changes in a batch.
enum : char {
    OP_CLEAR = 'C',
    OP_APPEND = 'A',   // path
    OP_INSERT = 'I',   // index (32), path
    OP_CURRENT = 'P',  // index (32, signed)
    OP_REMOVE = 'R',   // index (32), count (32)
    OP_MOVE = 'M',     // index (32), count (32), the index it goes before (32)
    OP_TAKEN = 'T',    // a hand-off's number (64): queued by this batch
};

uint32_t Check(std::string_view bytes) {
    uint32_t h = 2166136261u;
    for (const char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h;
}

void Put32(std::string& out, uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); }
void Put64(std::string& out, uint64_t v) { out.append(reinterpret_cast<const char*>(&v), 8); }
void PutText(std::string& out, std::string_view text) {
    Put32(out, static_cast<uint32_t>(text.size()));
    out.append(text);
}

std::string Framed(std::string_view body) {
    std::string out;
    Put32(out, static_cast<uint32_t>(body.size()));
    Put32(out, Check(body));
    out.append(body);
    return out;
}

// Reads what the body holds, in order; Ok() says whether all of it was there.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    bool Ok() const { return ok_; }
    bool AtEnd() const { return bytes_.empty(); }
    char Byte() {
        if (bytes_.empty()) return Fail(), 0;
        const char c = bytes_.front();
        bytes_.remove_prefix(1);
        return c;
    }
    uint32_t U32() { return Fixed<uint32_t>(); }
    uint64_t U64() { return Fixed<uint64_t>(); }
    std::string Text() {
        const uint32_t n = U32();
        if (!ok_ || n > bytes_.size()) return Fail(), std::string();
        std::string text(bytes_.substr(0, n));
        bytes_.remove_prefix(n);
        return text;
    }

private:
    template <typename T>
    T Fixed() {
        T v{};
        if (bytes_.size() < sizeof v) return Fail(), v;
        std::memcpy(&v, bytes_.data(), sizeof v);
        bytes_.remove_prefix(sizeof v);
        return v;
    }
    void Fail() {
        ok_ = false;
        bytes_ = {};
    }
    std::string_view bytes_;
    bool ok_ = true;
};

// A queue as the records build it: a list with a cursor, since changes
// happen around the current song, so that an insert costs a short walk.
class Replay {
public:
    // The current song is told apart, after the changes of a commit.
    void Clear() {
        songs_.clear();
        at_ = songs_.end();
        atIndex_ = 0;
    }
    void Append(std::string path) {
        songs_.push_back(std::move(path));
        if (at_ == songs_.end()) atIndex_ = songs_.size();
    }
    void Insert(size_t index, std::string path) {
        auto it = Seek(std::min(index, songs_.size()));
        at_ = songs_.insert(it, std::move(path));
        atIndex_ = std::min(index, songs_.size() - 1);
    }
    // A run that does not lie in the queue changes nothing, as in the
    // controller.
    void Remove(size_t index, size_t count) {
        if (count == 0 || index > songs_.size() || count > songs_.size() - index) return;
        auto first = Seek(index);
        auto last = std::next(first, static_cast<std::ptrdiff_t>(count));
        at_ = songs_.erase(first, last);
        atIndex_ = index;
    }
    void Move(size_t index, size_t count, size_t before) {
        if (count == 0 || index > songs_.size() || count > songs_.size() - index) return;
        if (before > songs_.size() || (before >= index && before <= index + count)) return;
        auto to = Seek(before);
        auto first = Seek(index);
        auto last = std::next(first, static_cast<std::ptrdiff_t>(count));
        songs_.splice(to, songs_, first, last);
        at_ = songs_.begin();
        atIndex_ = 0;
    }
    void SetCurrent(int32_t index) { current_ = index; }
    void Assign(const std::vector<std::string>& paths, LONG iCurrent) {
        Clear();
        for (const std::string& path : paths) Append(path);
        current_ = iCurrent;
    }
    size_t Size() const { return songs_.size(); }
    LONG Current() const {
        return current_ >= 0 && static_cast<size_t>(current_) < songs_.size() ? current_ : -1;
    }
    std::vector<std::string> Paths() const { return {songs_.begin(), songs_.end()}; }
    // The list's text; a journal that goes on from it names it by its check.
    std::string Text() const {
        std::string text = kEmptyList;
        LONG i = 0;
        const LONG iCurrent = Current();
        for (const std::string& path : songs_) {
            if (i++ == iCurrent) {
                text += kMarkCurrent;
                text += '\n';
            }
            AppendSongListLine(text, path);
        }
        return text;
    }

private:
    std::list<std::string>::iterator Seek(size_t index) {
        // From the cursor, or from whichever end is nearer.
        const size_t n = songs_.size();
        const size_t fromCursor = index > atIndex_ ? index - atIndex_ : atIndex_ - index;
        if (index < fromCursor) {
            at_ = songs_.begin();
            atIndex_ = 0;
        } else if (n - index < fromCursor) {
            at_ = songs_.end();
            atIndex_ = n;
        }
        while (atIndex_ < index) ++at_, ++atIndex_;
        while (atIndex_ > index) --at_, --atIndex_;
        return at_;
    }
    std::list<std::string> songs_;
    std::list<std::string>::iterator at_ = songs_.end();
    size_t atIndex_ = 0;
    int32_t current_ = -1;
};

// Applies one batch's changes; the hand-offs it queued go into taken.
void ApplyBatch(Reader& r, Replay& queue, std::set<uint64_t>& taken) {
    while (r.Ok() && !r.AtEnd()) {
        switch (r.Byte()) {
            case OP_CLEAR:
                queue.Clear();
                break;
            case OP_APPEND:
                if (std::string path = r.Text(); r.Ok()) queue.Append(std::move(path));
                break;
            case OP_INSERT: {
                const uint32_t index = r.U32();
                if (std::string path = r.Text(); r.Ok()) queue.Insert(index, std::move(path));
                break;
            }
            case OP_CURRENT:
                queue.SetCurrent(static_cast<int32_t>(r.U32()));
                break;
            case OP_REMOVE: {
                const uint32_t index = r.U32();
                const uint32_t count = r.U32();
                if (r.Ok()) queue.Remove(index, count);
                break;
            }
            case OP_MOVE: {
                const uint32_t index = r.U32();
                const uint32_t count = r.U32();
                const uint32_t before = r.U32();
                if (r.Ok()) queue.Move(index, count, before);
                break;
            }
            case OP_TAKEN:
                taken.insert(r.U64());
                break;
            default:
                return;
        }
    }
}

// A batch's body, checked whole before any of it is applied.
bool BatchIsWhole(std::string_view body) {
    Reader r(body);
    while (r.Ok() && !r.AtEnd()) {
        switch (r.Byte()) {
            case OP_CLEAR:
                break;
            case OP_APPEND:
                r.Text();
                break;
            case OP_INSERT:
                r.U32();
                r.Text();
                break;
            case OP_CURRENT:
                r.U32();
                break;
            case OP_REMOVE:
                r.U32();
                r.U32();
                break;
            case OP_MOVE:
                r.U32();
                r.U32();
                r.U32();
                break;
            case OP_TAKEN:
                r.U64();
                break;
            default:
                return false;
        }
    }
    return r.Ok();
}

struct JOURNAL_HEADER {
    uint64_t generation = 0;
    uint32_t listCheck = 0;
    uint64_t listBytes = 0;
};

std::string HeaderRecord(const JOURNAL_HEADER& h) {
    std::string body(1, REC_HEADER);
    Put64(body, h.generation);
    Put32(body, h.listCheck);
    Put64(body, h.listBytes);
    return Framed(body);
}

std::string HandOffRecord(uint64_t id, const std::vector<std::string>& paths) {
    std::string body(1, REC_HANDOFF);
    Put64(body, id);
    Put32(body, static_cast<uint32_t>(paths.size()));
    for (const std::string& path : paths) PutText(body, path);
    return Framed(body);
}

// What a journal file holds, read up to its first record that is not whole
// (the end of a write that a crash cut short).
struct JOURNAL {
    JOURNAL_HEADER header;
    std::vector<std::string> bodies;  // the records after the header
    off_t wholeBytes = 0;             // where the whole records end
    bool fChanges = false;            // it holds batches
    bool fListed = false;             // the list was written while it was the journal
};

bool ParseJournal(std::string_view bytes, JOURNAL& journal) {
    off_t offset = 0;
    bool fHeader = false;
    while (bytes.size() >= 8) {
        uint32_t length = 0;
        uint32_t check = 0;
        std::memcpy(&length, bytes.data(), 4);
        std::memcpy(&check, bytes.data() + 4, 4);
        if (length == 0 || length > bytes.size() - 8) break;
        const std::string_view body = bytes.substr(8, length);
        if (Check(body) != check) break;
        if (!fHeader) {
            Reader r(body);
            if (r.Byte() != REC_HEADER) return false;
            journal.header.generation = r.U64();
            journal.header.listCheck = r.U32();
            journal.header.listBytes = r.U64();
            if (!r.Ok()) return false;
            fHeader = true;
        } else {
            if (body[0] == REC_BATCH && !BatchIsWhole(body.substr(1))) break;
            journal.fChanges = journal.fChanges || body[0] == REC_BATCH;
            journal.fListed = journal.fListed || body[0] == REC_LISTED;
            journal.bodies.emplace_back(body);
        }
        bytes.remove_prefix(8 + length);
        offset += 8 + length;
    }
    journal.wholeBytes = offset;
    return fHeader;
}

struct STAMP {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = -1;
    timespec mtime{};
    bool operator==(const STAMP& o) const {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec;
    }
};

std::optional<STAMP> StampOf(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return std::nullopt;
    return STAMP{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

bool ReadWhole(int fd, std::string& out);

// Whether the file's text is other than known (nothing known: any file
// there is other); a missing file is no change to keep.
bool TextDiffers(const std::string& path, const std::optional<std::pair<uint32_t, size_t>>& known) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::string text;
    const bool fRead = ReadWhole(fd, text);
    ::close(fd);
    return !fRead || !known || known->second != text.size() || known->first != Check(text);
}

// Moves a file (or whatever holds its name) to a second name beside it
// ("NAME.SUFFIX", or with a number when that is taken); the new name, or
// empty when it could not be moved.
std::string KeepAside(const std::string& path, const char* pszSuffix) {
    for (int n = 1; n <= 100; ++n) {
        const std::string kept = path + "." + pszSuffix + (n == 1 ? "" : "-" + std::to_string(n));
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, kept.c_str(), RENAME_NOREPLACE) == 0) return kept;
        if (errno != EEXIST) break;
    }
    return "";
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

bool ReadWhole(int fd, std::string& out) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return false;
    out.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < out.size()) {
        const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    out.resize(got);
    return true;
}

// One commit of the main thread, on its way to the journal.
struct BATCH {
    std::string record;
    std::vector<uint64_t> taken;
    bool fSongs = false;  // it changes the songs, not only the current one
};

// Everything the threads share, under mu.
struct KEEPER {
    std::mutex mu;
    std::condition_variable wake;
    std::string dir;
    int journalFd = -1;
    uint64_t generation = 0;
    off_t journalBytes = 0;  // past the header and the hand-offs it starts with
    bool songsChanged = false;  // the journal changes the list's songs
    bool dirty = false;         // written since the last sync
    std::deque<BATCH> batches;
    // Hand-offs recorded and not yet queued, by number, and their keys.
    std::map<uint64_t, std::vector<std::string>> pending;
    std::unordered_map<const void*, uint64_t> keys;
    uint64_t nextHandOff = 1;
    bool closing = false;
    Clock::time_point lastBatch{};
    // The list to write, for the folding thread.
    std::optional<std::string> foldText;
    uint64_t foldGeneration = 0;
    bool folding = false;
    // queue.m3u8 as Tunedeck last read or wrote it: its text's check and
    // length, and the file's stamp, which tells cheaply when to look again.
    std::optional<std::pair<uint32_t, size_t>> listKnown;
    std::optional<STAMP> listStamp;
    std::string problem;
    bool fWriteFailed = false;  // said once, until a write succeeds again
    std::thread writer;
    std::thread folder;
};

KEEPER& Keeper() {
    static KEEPER* keeper = new KEEPER;
    return *keeper;
}

std::atomic<bool> fKeeping{false};

// The main thread's commit being built, and the current song it last told.
std::string batchOps;
std::vector<uint64_t> batchTaken;
bool batchSongs = false;
LONG iToldCurrent = -2;

std::string ListPath(const KEEPER& k) { return k.dir + "/" + kListName; }
std::string JournalPath(const KEEPER& k, uint64_t generation) {
    return k.dir + "/queue-" + std::to_string(generation) + ".journal";
}

// The generations of the journals in the folder.
std::vector<uint64_t> JournalGenerations(const std::string& dir) {
    std::vector<uint64_t> found;
    DIR* d = opendir(dir.c_str());
    if (!d) return found;
    while (const dirent* e = readdir(d)) {
        unsigned long long generation = 0;
        int length = 0;
        if (std::sscanf(e->d_name, "queue-%llu.journal%n", &generation, &length) == 1 &&
            static_cast<size_t>(length) == std::strlen(e->d_name) && generation > 0 &&
            std::to_string(generation) == std::string(e->d_name + 6, e->d_name + length - 8)) {
            found.push_back(generation);
        }
    }
    closedir(d);
    std::sort(found.begin(), found.end());
    return found;
}

std::atomic<PFNKEPTPROBLEM> pfnProblem{nullptr};

void SayProblemLocked(KEEPER& k, const std::string& text) {
    if (!k.problem.empty()) k.problem += "\n\n";
    k.problem += text;
    if (const PFNKEPTPROBLEM pfn = pfnProblem.load()) pfn();
}

void WriteFailedLocked(KEEPER& k, const std::string& file, int error) {
    if (k.fWriteFailed) return;
    k.fWriteFailed = true;
    SayProblemLocked(k,
                     TR("The queue could not be kept in\n") + file + "\n(" + std::strerror(error) +
                         TR("). It will be lost when Tunedeck ends.\nCheck that the folder can be written and "
                         "has room (or set XDG_STATE_HOME to one that can)."));
}

// Starts journal `generation` (going on from the list text, or from the
// journal before it when text is null) and makes it the one written to.
// The hand-offs not yet queued are recorded in it again, so that the older
// journals can go once the list is written. Under mu.
bool StartJournalLocked(KEEPER& k, uint64_t generation, const std::string* text) {
    JOURNAL_HEADER header;
    header.generation = generation;
    if (text) {
        header.listCheck = Check(*text);
        header.listBytes = text->size();
    }
    std::string bytes = HeaderRecord(header);
    for (const auto& [id, paths] : k.pending) bytes += HandOffRecord(id, paths);
    const std::string path = JournalPath(k, generation);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0 || !WriteAll(fd, bytes)) {
        const int error = errno;
        if (fd >= 0) ::close(fd);
        WriteFailedLocked(k, path, error);
        return false;
    }
    if (k.journalFd >= 0) ::close(k.journalFd);
    k.journalFd = fd;
    k.generation = generation;
    k.journalBytes = 0;
    k.songsChanged = false;
    k.dirty = true;
    return true;
}

// The folding thread: writes the newest list it is given, keeping aside a
// list that was changed by hand since Tunedeck last wrote or read it, then
// removes the journals that the list makes needless.
void FoldLoop(KEEPER& k) {
    std::unique_lock lock(k.mu);
    for (;;) {
        k.wake.wait(lock, [&] { return k.foldText.has_value() || (k.closing && !k.folding); });
        if (!k.foldText) return;
        std::string text = std::move(*k.foldText);
        const uint64_t generation = k.foldGeneration;
        k.foldText.reset();
        k.folding = true;
        const std::optional<std::pair<uint32_t, size_t>> known = k.listKnown;
        lock.unlock();

        const std::string list = ListPath(k);
        const bool fEdited = TextDiffers(list, known);
        const std::string keptAside = fEdited ? KeepAside(list, "edited") : "";
        const bool fWritten = PlatReplaceFile(list.c_str(), text.data(), static_cast<ULONG>(text.size()));
        const int error = errno;
        const size_t written = text.size();
        const uint32_t check = Check(text);
        std::string().swap(text);
        if (written >= kFoldBytes) ::malloc_trim(0);
        if (fWritten) {
            for (const uint64_t old : JournalGenerations(k.dir)) {
                if (old < generation) ::unlink(JournalPath(k, old).c_str());
            }
        }

        lock.lock();
        k.folding = false;
        if (fWritten) {
            k.listKnown = std::make_pair(check, written);
            k.listStamp = StampOf(list);
            k.fWriteFailed = false;
            if (k.journalFd >= 0) WriteAll(k.journalFd, Framed(std::string(1, REC_LISTED)));
        } else {
            WriteFailedLocked(k, list, error);
        }
        if (fEdited) {
            SayProblemLocked(
                k, keptAside.empty()
                       ? TR("The kept queue ") + list +
                             TR(" was changed by another program while Tunedeck ran, and could not be "
                             "kept under another name; Tunedeck's own queue is written in its place.")
                       : TR("The kept queue ") + list +
                             TR(" was changed by another program while Tunedeck ran. Tunedeck's own "
                             "queue is written in its place, and the changed file is kept as\n") +
                             keptAside + TR("\nOpen it on the Song Lists page to take its songs in."));
        }
        k.wake.notify_all();
    }
}

// Writes what the main thread committed, syncs what was written, and hands
// the list to the folding thread when changes to its songs have settled, or
// when the journal has grown past it.
void WriteLoop(KEEPER& k, Replay& mirror) {
    std::unique_lock lock(k.mu);
    auto lastSync = Clock::now();
    auto lastFold = Clock::now() - kFoldEvery;
    const auto large = [&] {
        return k.journalBytes >= static_cast<off_t>(std::max<size_t>(kFoldBytes, mirror.Size() * 64));
    };
    for (;;) {
        if (k.closing && k.batches.empty()) break;
        if (k.batches.empty()) {
            // Idle, with nothing to sync or fold, the thread sleeps until a
            // change comes: a hand edit of the list is looked for before the
            // list is written again (and at close), so it is never lost.
            std::optional<Clock::time_point> until;
            if (k.dirty) until = lastSync + kSyncEvery;
            if (k.songsChanged || large()) {
                const auto fold = std::max(k.lastBatch + kSettle, lastFold + kFoldEvery);
                until = until ? std::min(*until, fold) : fold;
            }
            if (until) {
                k.wake.wait_until(lock, *until);
            } else {
                k.wake.wait(lock);
            }
            if (!k.batches.empty() || k.closing) continue;
        }
        // Write every batch there is, in one write.
        std::deque<BATCH> batches = std::move(k.batches);
        k.batches.clear();
        if (!batches.empty()) {
            std::string bytes;
            for (const BATCH& b : batches) bytes += b.record;
            if (k.journalFd >= 0) {
                if (WriteAll(k.journalFd, bytes)) {
                    k.journalBytes += static_cast<off_t>(bytes.size());
                    k.songsChanged = k.songsChanged || std::any_of(batches.begin(), batches.end(),
                                                                   [](const BATCH& b) { return b.fSongs; });
                    k.dirty = true;
                } else {
                    WriteFailedLocked(k, JournalPath(k, k.generation), errno);
                }
            }
            for (const BATCH& b : batches) {
                for (const uint64_t id : b.taken) k.pending.erase(id);
            }
            k.lastBatch = Clock::now();
            lock.unlock();
            size_t applied = 0;
            for (const BATCH& b : batches) {
                Reader r(std::string_view(b.record).substr(9));
                std::set<uint64_t> taken;
                ApplyBatch(r, mirror, taken);
                applied += b.record.size();
            }
            batches.clear();
            // A large addition leaves its passing copies behind as free
            // memory of this thread: it goes back to the system.
            if (applied >= kFoldBytes) ::malloc_trim(0);
            lock.lock();
        }
        const auto then = Clock::now();
        if (k.dirty && then - lastSync >= kSyncEvery && k.journalFd >= 0) {
            const int fd = k.journalFd;
            k.dirty = false;
            lock.unlock();
            ::fdatasync(fd);
            lock.lock();
            lastSync = Clock::now();
        }
        const bool fSettled = k.songsChanged && then - k.lastBatch >= kSettle;
        if ((fSettled || large()) && then - lastFold >= kFoldEvery && !k.closing) {
            lastFold = then;
            // The mirror stands where the journal ends: the new journal goes
            // on from its text.
            lock.unlock();
            std::string text = mirror.Text();
            lock.lock();
            if (StartJournalLocked(k, k.generation + 1, &text)) {
                k.foldText = std::move(text);
                k.foldGeneration = k.generation;
                k.wake.notify_all();
            }
        }
    }
}

// The threads, started once the record is open.
Replay* pMirror = nullptr;

void StartThreads(KEEPER& k) {
    if (k.writer.joinable()) return;
    k.writer = std::thread([&k] { WriteLoop(k, *pMirror); });
    k.folder = std::thread([&k] { FoldLoop(k); });
}

void StopThreads(KEEPER& k) {
    {
        std::lock_guard lock(k.mu);
        k.closing = true;
    }
    k.wake.notify_all();
    if (k.writer.joinable()) k.writer.join();
    if (k.folder.joinable()) k.folder.join();
    std::lock_guard lock(k.mu);
    k.closing = false;
}

// Reads the list kept, or keeps it aside when it cannot be read whole.
bool ReadList(KEEPER& k, std::string& text, std::string& problem) {
    const std::string path = ListPath(k);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) return false;
    struct stat st {};
    const bool fTooLarge = fd >= 0 && fstat(fd, &st) == 0 && st.st_size > kMostKeptBytes;
    const bool fRead = fd >= 0 && S_ISREG(st.st_mode) && !fTooLarge && ReadWhole(fd, text);
    if (fd >= 0) ::close(fd);
    if (fRead) {
        k.listKnown = std::make_pair(Check(text), text.size());
        k.listStamp = StampOf(path);
        return true;
    }
    const std::string kept = KeepAside(path, "damaged");
    problem =
        (fTooLarge ? TR("The kept queue is too large to be a queue Tunedeck wrote:\n")
                   : TR("The kept queue cannot be read:\n")) +
        path +
        (kept.empty() ? TR("\nIt could not be kept under another name either. Tunedeck starts with an empty "
                        "queue and keeps no queue over it; move the file away, then start Tunedeck again.")
                      : TR("\nIt is kept as\n") + kept + TR("\nand Tunedeck starts with an empty queue."));
    if (kept.empty()) k.dir.clear();
    text.clear();
    return false;
}

}  // namespace

std::string KeptQueueFile() {
    CHAR szDir[CCHMAXPATH];
    if (PlatQueryStateDir(szDir, sizeof szDir) != NO_ERROR) return {};
    return std::string(szDir) + "/" + kListName;
}

namespace {

// Finds the state folder and takes its queue's lock, once.
int lockFd = -1;

KEPT_OPEN LockFolder(KEEPER& k) {
    if (lockFd >= 0) return KEPT_OPEN::KEEPING;
    CHAR szDir[CCHMAXPATH];
    if (PlatQueryStateDir(szDir, sizeof szDir) != NO_ERROR) return KEPT_OPEN::NO_FOLDER;
    k.dir = szDir;
    lockFd = ::open((k.dir + "/" + kLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd < 0) return KEPT_OPEN::NO_FOLDER;
    // A filesystem without locks keeps no one out; one that reports the lock
    // held has another running Tunedeck on it.
    if (::flock(lockFd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::close(lockFd);
        lockFd = -1;
        return KEPT_OPEN::HELD_ELSEWHERE;
    }
    return KEPT_OPEN::KEEPING;
}

}  // namespace

KEPT_OPEN OpenKeptQueue(KEPT_QUEUE& kept) {
    KEEPER& k = Keeper();
    if (const KEPT_OPEN locked = LockFolder(k); locked != KEPT_OPEN::KEEPING) return locked;

    std::string listText;
    std::string problem;
    const bool fList = ReadList(k, listText, problem);
    if (k.dir.empty()) {
        kept.problem = problem;
        return KEPT_OPEN::NO_FOLDER;
    }
    SONG_LIST list;
    if (fList) ParseSongList(listText, ListPath(k).c_str(), list);
    // A missing list is an empty queue's.
    const std::string_view listed = fList ? std::string_view(listText) : std::string_view(kEmptyList);
    auto* mirror = new Replay;
    mirror->Assign(list.paths, list.iCurrent);

    // The journals: the newest that goes on from this very list starts the
    // record, and each later one goes on from the one before it. Older ones
    // the list holds already; one that fits nowhere holds changes of a list
    // that is no longer there (one changed by another program).
    std::map<uint64_t, JOURNAL> journals;
    std::vector<std::string> unreadable;
    for (const uint64_t generation : JournalGenerations(k.dir)) {
        const std::string path = JournalPath(k, generation);
        std::string bytes;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        JOURNAL journal;
        const bool fRead = fd >= 0 && ReadWhole(fd, bytes) && ParseJournal(bytes, journal);
        if (fd >= 0) ::close(fd);
        if (fRead) {
            journals.emplace(generation, std::move(journal));
        } else if (!bytes.empty() || fd < 0) {
            unreadable.push_back(path);
        } else {
            ::unlink(path.c_str());  // made, and cut short before its header
        }
    }
    // A list that is missing once it was written was removed on purpose.
    const bool fRemoved = !fList && std::any_of(journals.begin(), journals.end(),
                                                [](const auto& j) { return j.second.fListed; });
    uint64_t first = 0;
    for (const auto& [generation, journal] : journals) {
        if (journal.header.listCheck == Check(listed) && journal.header.listBytes == listed.size() &&
            !fRemoved) {
            first = generation;
        }
    }
    const uint64_t newest = journals.empty() ? 0 : journals.rbegin()->first;
    uint64_t last = first;
    while (first != 0 && journals.count(last + 1)) ++last;

    std::vector<std::string> asideJournals = unreadable;
    bool fHadChanges = false;
    std::set<uint64_t> taken;
    std::map<uint64_t, std::vector<std::string>> handOffs;
    for (const auto& [generation, journal] : journals) {
        const bool fInRecord = first != 0 && generation >= first && generation <= last;
        const bool fHeld = first != 0 && generation < first;
        // Without a list, one was removed on purpose: so are its changes.
        if (!fInRecord && !fHeld && journal.fChanges && fList)
            asideJournals.push_back(JournalPath(k, generation));
        for (const std::string& body : journal.bodies) {
            Reader r(std::string_view(body).substr(1));
            if (body[0] == REC_HANDOFF) {
                const uint64_t id = r.U64();
                const uint32_t count = r.U32();
                std::vector<std::string> paths;
                for (uint32_t i = 0; i < count && r.Ok(); ++i) paths.push_back(r.Text());
                if (r.Ok()) handOffs.emplace(id, std::move(paths));
            } else if (body[0] == REC_BATCH && fInRecord) {
                ApplyBatch(r, *mirror, taken);
                fHadChanges = true;
            } else if (body[0] == REC_BATCH && fHeld) {
                // Its changes are in the list, and so are the hand-offs it queued.
                Replay scratch;
                ApplyBatch(r, scratch, taken);
            }
        }
        if (fHeld) ::unlink(JournalPath(k, generation).c_str());
    }
    for (const std::string& path : asideJournals) {
        const std::string aside = KeepAside(path, "damaged");
        if (!problem.empty()) problem += "\n\n";
        problem +=
            TR("A record of the kept queue's last changes does not fit the kept queue (it was changed by "
            "another program, or the record cannot be read), so those changes were left out. The "
            "record is kept as\n") +
            (aside.empty() ? path : aside);
    }
    for (const auto& [generation, journal] : journals) {
        const bool fInRecord = first != 0 && generation >= first && generation <= last;
        if (!fInRecord && (!journal.fChanges || !fList) && generation >= first) {
            ::unlink(JournalPath(k, generation).c_str());
        }
    }
    const off_t lastWhole = first != 0 ? journals.at(last).wholeBytes : 0;
    const uint64_t lastRead = first != 0 && first == last ? last : 0;

    for (auto& [id, paths] : handOffs) {
        if (taken.count(id)) continue;
        k.pending.emplace(id, paths);
    }
    for (const auto& [id, paths] : k.pending) k.nextHandOff = std::max(k.nextHandOff, id + 1);
    for (const uint64_t id : taken) k.nextHandOff = std::max(k.nextHandOff, id + 1);

    kept.paths = mirror->Paths();
    kept.iCurrent = mirror->Current();
    kept.problem = problem;
    kept.handOffs.clear();
    kept.handOffs.reserve(k.pending.size());
    for (const auto& [id, paths] : k.pending) kept.handOffs.push_back(paths);
    {
        std::lock_guard lock(k.mu);
        for (size_t i = 0; i < kept.handOffs.size(); ++i) {
            k.keys[&kept.handOffs[i]] = std::next(k.pending.begin(), static_cast<std::ptrdiff_t>(i))->first;
        }
        // A journal that goes on from the list with nothing but hand-offs in
        // it is written on; otherwise a new one starts from what was read,
        // and the list is written again.
        const bool fGoOn = lastRead != 0 && !fHadChanges && asideJournals.empty();
        if (fGoOn) {
            const std::string path = JournalPath(k, lastRead);
            const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
            if (fd >= 0 && ::ftruncate(fd, lastWhole) == 0) {
                k.journalFd = fd;
                k.generation = lastRead;
                k.journalBytes = 0;
            } else if (fd >= 0) {
                ::close(fd);
            }
        }
        if (k.journalFd < 0) {
            std::string text = mirror->Text();
            // A list that already says what the queue holds, with no record
            // beside it, is not written again: a start with nothing kept
            // touches no file but its new record.
            const bool fListCurrent = journals.empty() && text == listed;
            if (StartJournalLocked(k, newest + 1, &text) && !fListCurrent) {
                k.foldText = std::move(text);
                k.foldGeneration = k.generation;
            }
        }
    }
    delete pMirror;
    pMirror = mirror;
    StartThreads(k);
    k.wake.notify_all();
    return KEPT_OPEN::KEEPING;
}

void StartRecording(LONG iCurrent) {
    iToldCurrent = iCurrent;
    fKeeping = true;
}

bool KeepingQueue() { return fKeeping.load(std::memory_order_relaxed); }

void KeptCleared() {
    if (!KeepingQueue()) return;
    batchOps += OP_CLEAR;
    batchSongs = true;
}

void KeptAppended(const char* pszEntry) {
    if (!KeepingQueue()) return;
    batchOps += OP_APPEND;
    PutText(batchOps, PathOfEntry(pszEntry));
    batchSongs = true;
}

void KeptInserted(ULONG iIndex, const char* pszEntry) {
    if (!KeepingQueue()) return;
    batchOps += OP_INSERT;
    Put32(batchOps, iIndex);
    PutText(batchOps, PathOfEntry(pszEntry));
    batchSongs = true;
}

void KeptRemoved(ULONG iFirst, ULONG cSongs) {
    if (!KeepingQueue()) return;
    batchOps += OP_REMOVE;
    Put32(batchOps, iFirst);
    Put32(batchOps, cSongs);
    batchSongs = true;
}

void KeptMoved(ULONG iFirst, ULONG cSongs, ULONG iBefore) {
    if (!KeepingQueue()) return;
    batchOps += OP_MOVE;
    Put32(batchOps, iFirst);
    Put32(batchOps, cSongs);
    Put32(batchOps, iBefore);
    batchSongs = true;
}

void KeptCommit(LONG iCurrent) {
    if (!KeepingQueue()) return;
    if (iCurrent != iToldCurrent) {
        batchOps += OP_CURRENT;
        Put32(batchOps, static_cast<uint32_t>(iCurrent));
        iToldCurrent = iCurrent;
    }
    for (const uint64_t id : batchTaken) {
        batchOps += OP_TAKEN;
        Put64(batchOps, id);
    }
    if (batchOps.empty()) return;
    BATCH batch{Framed(std::string(1, REC_BATCH) + batchOps), std::move(batchTaken), batchSongs};
    batchOps.clear();
    batchTaken.clear();
    batchSongs = false;
    KEEPER& k = Keeper();
    {
        std::lock_guard lock(k.mu);
        k.batches.push_back(std::move(batch));
    }
    k.wake.notify_all();
}

void KeepHandOff(const void* pKey, const std::vector<std::string>& paths) {
    if (!KeepingQueue() || paths.empty()) return;
    KEEPER& k = Keeper();
    std::lock_guard lock(k.mu);
    if (k.journalFd < 0) return;
    const uint64_t id = k.nextHandOff++;
    if (!WriteAll(k.journalFd, HandOffRecord(id, paths))) {
        WriteFailedLocked(k, JournalPath(k, k.generation), errno);
        return;
    }
    k.pending.emplace(id, paths);
    k.keys[pKey] = id;
    k.dirty = true;
}

void KeptHandOffTaken(const void* pKey) {
    if (!KeepingQueue()) return;
    KEEPER& k = Keeper();
    std::lock_guard lock(k.mu);
    const auto it = k.keys.find(pKey);
    if (it == k.keys.end()) return;
    batchTaken.push_back(it->second);
    k.keys.erase(it);
}

void StopKeeping() {
    fKeeping = false;
    batchOps.clear();
    batchTaken.clear();
    batchSongs = false;
    KEEPER& k = Keeper();
    StopThreads(k);
    if (LockFolder(k) != KEPT_OPEN::KEEPING) return;
    std::lock_guard lock(k.mu);
    if (k.journalFd >= 0) ::close(k.journalFd);
    k.journalFd = -1;
    k.pending.clear();
    k.keys.clear();
    k.foldText.reset();
    for (const uint64_t generation : JournalGenerations(k.dir)) ::unlink(JournalPath(k, generation).c_str());
    ::unlink(ListPath(k).c_str());
    k.listStamp.reset();
    k.listKnown.reset();
    // Keeping nothing, it keeps no other instance from keeping its queue.
    ::close(lockFd);
    lockFd = -1;
}

KEPT_OPEN KeepFromNow(const std::vector<std::string>& paths, LONG iCurrent) {
    KEEPER& k = Keeper();
    if (const KEPT_OPEN locked = LockFolder(k); locked != KEPT_OPEN::KEEPING) return locked;
    if (!pMirror) pMirror = new Replay;
    pMirror->Assign(paths, iCurrent);
    {
        std::lock_guard lock(k.mu);
        const std::vector<uint64_t> generations = JournalGenerations(k.dir);
        const uint64_t generation =
            (generations.empty() ? k.generation : std::max(k.generation, generations.back())) + 1;
        std::string text = pMirror->Text();
        if (StartJournalLocked(k, generation, &text)) {
            k.foldText = std::move(text);
            k.foldGeneration = generation;
        }
    }
    StartThreads(k);
    k.wake.notify_all();
    StartRecording(iCurrent);
    return KEPT_OPEN::KEEPING;
}

BOOL CloseKeptQueue(const std::vector<std::string>& paths, LONG iCurrent) {
    KEEPER& k = Keeper();
    KeptCommit(iCurrent);
    fKeeping = false;
    StopThreads(k);
    std::lock_guard lock(k.mu);
    if (k.dir.empty() || k.journalFd < 0) return FALSE;
    Replay final;
    final.Assign(paths, iCurrent);
    const uint64_t generation = k.generation + 1;
    const std::string text = final.Text();
    if (!StartJournalLocked(k, generation, &text)) return FALSE;
    const std::string list = ListPath(k);
    if (TextDiffers(list, k.listKnown)) {
        const std::string aside = KeepAside(list, "edited");
        SayProblemLocked(
            k, TR("The kept queue ") + list +
                   TR(" was changed by another program while Tunedeck ran; the changed file is kept as ") +
                   (aside.empty() ? std::string(TR("(it could not be kept)")) : aside) + ".");
    }
    if (!PlatReplaceFile(list.c_str(), text.data(), static_cast<ULONG>(text.size()))) {
        WriteFailedLocked(k, list, errno);
        return FALSE;
    }
    k.listKnown = std::make_pair(Check(text), text.size());
    k.listStamp = StampOf(list);
    WriteAll(k.journalFd, Framed(std::string(1, REC_LISTED)));
    for (const uint64_t old : JournalGenerations(k.dir)) {
        if (old < generation) ::unlink(JournalPath(k, old).c_str());
    }
    ::fdatasync(k.journalFd);
    return TRUE;
}

void TellKeptProblems(PFNKEPTPROBLEM pfn) { pfnProblem = pfn; }

std::string TakeKeptProblem() {
    KEEPER& k = Keeper();
    std::lock_guard lock(k.mu);
    return std::exchange(k.problem, std::string());
}
