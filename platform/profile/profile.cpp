// Profiles: each open handle holds the whole file in memory; the write calls
// change memory and mark it dirty, and a commit replaces the file atomically.

#include "platform/profile.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/window/idle.h"
#include "platform/profile/profile_format.h"

namespace {

// A larger file is read only this far (up to its last whole line there):
// enough for any real profile, and a runaway file cannot exhaust memory.
constexpr size_t kMaxProfileFileBytes = 64u << 20;

// Where and why a write failed.
struct WriteFailure {
    std::string where;
    int error = 0;
};

struct Profile {
    std::string path;            // absolute
    bool makeDirectory = false;  // a bare name: its directory is made on the first write
    bool writable = true;        // false for a file read in part that has no second name

    // Serialises commits, so that the file always holds the latest one.
    // Taken before dataMutex, never inside it.
    std::mutex commitMutex;
    std::mutex dataMutex;
    plat::ProfileContents contents;
    uint64_t generation = 0;              // counts the changes
    uint64_t committedGeneration = 0;     // the generation on disk
    std::optional<WriteFailure> failure;  // why the last commit failed
};

struct Registry {
    std::mutex mutex;
    std::map<HINI, std::shared_ptr<Profile>> profiles;
    HINI nextHandle = 1;  // handles are never reused, so a stale one finds nothing
};

Registry& Profiles() {
    static Registry registry;
    return registry;
}

std::shared_ptr<Profile> FindProfile(HINI hini) {
    Registry& registry = Profiles();
    std::lock_guard<std::mutex> lock(registry.mutex);
    auto it = registry.profiles.find(hini);
    return it == registry.profiles.end() ? nullptr : it->second;
}

// ---- Where a profile lives ----

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string ConfigDirectory() {
    std::string base = Env("XDG_CONFIG_HOME");
    if (base.empty() || base.front() != '/') {
        std::string home = Env("HOME");
        if (home.empty() || home.front() != '/') {
            std::vector<char> buffer(16384);
            passwd entry{};
            passwd* found = nullptr;
            if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
                !found->pw_dir || found->pw_dir[0] != '/') {
                return "";
            }
            home = found->pw_dir;
        }
        base = home + "/.config";
    }
    return base + "/tunedeck";
}

std::optional<std::string> CurrentDirectory() {
    std::vector<char> buffer(4096);
    while (!getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE) return std::nullopt;
        buffer.resize(buffer.size() * 2);
    }
    return std::string(buffer.data());
}

// Fills path and makeDirectory; false when the name cannot name a file.
bool ResolveLocation(PCSZ pszFileName, Profile& profile) {
    if (!pszFileName || !*pszFileName) return false;
    std::string name = pszFileName;
    if (name.find('/') == std::string::npos) {
        if (name == "." || name == "..") return false;
        std::string directory = ConfigDirectory();
        if (directory.empty()) return false;
        profile.path = directory + "/" + name;
        profile.makeDirectory = true;
        return true;
    }
    if (name.back() == '/') return false;
    if (name.front() != '/') {
        std::optional<std::string> cwd = CurrentDirectory();
        if (!cwd) return false;
        name = (*cwd == "/" ? "" : *cwd) + "/" + name;
    }
    profile.path = name;
    return true;
}

// ---- Files ----

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { Close(); }
    int get() const { return fd_; }
    // Closes now and reports whether the close succeeded.
    bool Close() {
        if (fd_ < 0) return true;
        int result = ::close(fd_);
        fd_ = -1;
        return result == 0;
    }

private:
    int fd_;
};

// The file's text, empty when it does not exist; nullopt when it exists
// but cannot be read (it is then left alone rather than overwritten). cut
// tells whether the file was larger than what was read.
std::optional<std::string> ReadProfileFile(const std::string& path, bool& cut) {
    cut = false;
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return std::string();
        return std::nullopt;
    }
    struct stat info {};
    if (fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;

    std::string text;
    size_t wanted = kMaxProfileFileBytes + 1;
    text.resize(std::min<size_t>(static_cast<size_t>(std::max<off_t>(info.st_size, 0)) + 1, wanted));
    size_t used = 0;
    while (used < wanted) {
        if (used == text.size()) text.resize(std::min(wanted, text.size() * 2));
        ssize_t n = ::read(fd.get(), text.data() + used, text.size() - used);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        used += static_cast<size_t>(n);
    }
    text.resize(used);
    cut = used > kMaxProfileFileBytes;
    if (cut) {
        // Cut back to the last whole line, so that no value is read short.
        size_t lastNewline = text.rfind('\n', kMaxProfileFileBytes - 1);
        text.resize(lastNewline == std::string::npos ? 0 : lastNewline + 1);
    }
    return text;
}

// The file that a write of the profile replaces: the path, or where the
// symbolic links it is lead, so that a linked profile stays linked.
std::string WriteTarget(std::string path) {
    for (int links = 0; links < 40; ++links) {
        std::error_code error;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, error))) break;
        const std::filesystem::path target = std::filesystem::read_symlink(path, error);
        if (error) break;
        path = target.is_absolute() ? target.string()
                                    : (std::filesystem::path(path).parent_path() / target).string();
    }
    return path;
}

// Gives the file a second name beside it ("NAME.damaged", or with a number
// when that is taken), so that it stays whole when the profile is written.
// Empty when no name could be given.
std::string KeepWhole(const std::string& path) {
    for (int n = 1; n <= 100; ++n) {
        const std::string kept = path + ".damaged" + (n == 1 ? "" : "-" + std::to_string(n));
        if (::link(path.c_str(), kept.c_str()) == 0) return kept;
        if (errno != EEXIST) break;
    }
    return "";
}

// Makes every missing directory of an absolute path, private to the user.
bool MakeDirectories(const std::string& directory) {
    for (size_t slash = directory.find('/', 1);; slash = directory.find('/', slash + 1)) {
        std::string prefix = directory.substr(0, slash);
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    struct stat info {};
    return ::stat(directory.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Removes the temporaries that writers killed in the middle of a commit
// left behind. (One still being written by another process makes that
// commit fail, so it stays pending there: nothing is lost.)
void RemoveStaleTemporaries(const std::string& directory, const std::string& prefix) {
    std::error_code error;
    std::vector<std::filesystem::path> stale;
    for (std::filesystem::directory_iterator it(directory, error), end; !error && it != end;
         it.increment(error)) {
        std::string name = it->path().filename().string();
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0) {
            stale.push_back(it->path());
        }
    }
    for (const auto& path : stale) std::filesystem::remove(path, error);
}

// Who may read a file that is written.
enum class FileKind {
    Private,   // Tunedeck's own files: the user only
    Document,  // the user's documents: what the umask leaves of 0666
};

// Makes the temporary named by a template that ends in "XXXXXX", with the
// mode given less the umask (and a folder's default ACL), as open(2) makes
// any new file; mkostemp would always give 0600.
int OpenTemporary(std::string& name, mode_t mode) {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device seed;
    std::mt19937 random(seed());
    std::uniform_int_distribution<size_t> pick(0, sizeof kLetters - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        for (size_t i = name.size() - 6; i < name.size(); ++i) name[i] = kLetters[pick(random)];
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Replaces the file with text: a temporary file beside it, written and
// synced, then renamed over it, so that the file is either the old one or
// the new one, whole. On failure the temporary is removed and *failure
// (when given) says where and why. A regular file keeps its mode; a private
// one written through a link gets the profile's own, and a new file the mode
// of its kind.
bool ReplaceFile(const std::string& profilePath, const std::string& text, bool makeDirectory,
                 FileKind kind = FileKind::Private, WriteFailure* failure = nullptr) {
    const auto fail = [failure](const std::string& where) {
        if (failure) *failure = WriteFailure{where, errno};
        return false;
    };
    const std::string path = WriteTarget(profilePath);
    const bool linked = path != profilePath;
    size_t slash = path.rfind('/');
    std::string directory = slash == 0 ? "/" : path.substr(0, slash);
    std::string base = path.substr(slash + 1);
    if (makeDirectory && !MakeDirectories(directory)) return fail(directory);

    // Keep the temporary's name within NAME_MAX however long the base is.
    const std::string prefix = "." + base.substr(0, 200) + ".tmp-";
    std::string temporary = (directory == "/" ? "" : directory) + "/" + prefix + "XXXXXX";
    FileDescriptor fd(OpenTemporary(temporary, kind == FileKind::Document ? 0666 : 0600));
    if (fd.get() < 0) return fail(directory);
    struct stat old {};
    if ((!linked || kind == FileKind::Document) && ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(fd.get(), old.st_mode & 07777);

    bool written = WriteAll(fd.get(), text) && ::fsync(fd.get()) == 0;
    written = fd.Close() && written;
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        fail(path);
        ::unlink(temporary.c_str());
        return false;
    }
    RemoveStaleTemporaries(directory, prefix);
    // The rename reaches the disk with the directory. Some file systems
    // cannot sync a directory; only a real I/O error counts as a failure.
    FileDescriptor directoryFd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directoryFd.get() >= 0 && ::fsync(directoryFd.get()) != 0 && errno == EIO) return fail(directory);
    return true;
}

bool Commit(Profile& profile) {
    std::lock_guard<std::mutex> commitLock(profile.commitMutex);
    std::string text;
    uint64_t generation;
    {
        std::lock_guard<std::mutex> lock(profile.dataMutex);
        if (profile.generation == profile.committedGeneration) return true;
        if (!profile.writable) return false;
        text = plat::FormatProfile(profile.contents);
        generation = profile.generation;
    }
    WriteFailure failure;
    const bool written = ReplaceFile(profile.path, text, profile.makeDirectory, FileKind::Private, &failure);
    std::lock_guard<std::mutex> lock(profile.dataMutex);
    if (!written) {
        profile.failure = failure;
        return false;
    }
    profile.failure.reset();
    profile.committedGeneration = generation;
    return true;
}

// Idle hook: what the writes changed is on disk before the thread waits.
// A commit that fails stays pending and is tried again the next time.
void CommitDirtyProfiles() {
    std::vector<std::shared_ptr<Profile>> open;
    {
        Registry& registry = Profiles();
        std::lock_guard<std::mutex> lock(registry.mutex);
        for (auto& entry : registry.profiles) open.push_back(entry.second);
    }
    for (auto& profile : open) Commit(*profile);
}

// A list of names, each with its zero, closed by one more zero.
template <typename Items>
std::string NameList(const Items& items) {
    std::string list;
    for (const auto& item : items) {
        list += item.name;
        list += '\0';
    }
    list += '\0';
    return list;
}

// The bytes that a query names: a value, an application's key list (null
// key) or the application list (null application).
std::optional<std::string> QueryBytes(Profile& profile, PCSZ pszApp, PCSZ pszKey) {
    if (!pszApp) return NameList(profile.contents.Applications());
    if (!pszKey) {
        const auto* application = profile.contents.FindApplication(pszApp);
        if (!application) return std::nullopt;
        return NameList(application->keys);
    }
    const std::string* value = profile.contents.FindValue(pszApp, pszKey);
    if (!value) return std::nullopt;
    return *value;
}

void Changed(Profile& profile, bool changed) {
    if (changed) ++profile.generation;
}

}  // namespace

HINI PrfOpenProfileChecked(HAB, PCSZ pszFileName, PPRFOPENRESULT pResult) {
    PRFOPENRESULT result{};
    const auto answer = [&](HINI hini) {
        if (pResult) *pResult = result;
        return hini;
    };
    const auto copy = [](const std::string& text, CHAR(&out)[CCHMAXPATH]) {
        const size_t length = std::min(text.size(), sizeof out - 1);
        std::memcpy(out, text.data(), length);
        out[length] = '\0';
    };
    auto profile = std::make_shared<Profile>();
    if (!ResolveLocation(pszFileName, *profile)) return answer(NULLHANDLE);
    copy(profile->path, result.szFile);
    bool cut = false;
    std::optional<std::string> text = ReadProfileFile(profile->path, cut);
    if (!text) {
        result.ulResult = PRF_UNREADABLE;
        return answer(NULLHANDLE);
    }
    profile->contents = plat::ParseProfile(*text);
    if (cut) {
        result.ulResult = PRF_READ_CUT;
        const std::string kept = KeepWhole(WriteTarget(profile->path));
        profile->writable = !kept.empty();
        copy(kept, result.szKept);
    }

    PlatAddIdleHook(CommitDirtyProfiles);
    Registry& registry = Profiles();
    std::lock_guard<std::mutex> lock(registry.mutex);
    HINI handle = registry.nextHandle++;
    registry.profiles.emplace(handle, std::move(profile));
    return answer(handle);
}

HINI PrfOpenProfile(HAB hab, PCSZ pszFileName) { return PrfOpenProfileChecked(hab, pszFileName, nullptr); }

BOOL PrfCloseProfile(HINI hini) {
    std::shared_ptr<Profile> profile;
    {
        Registry& registry = Profiles();
        std::lock_guard<std::mutex> lock(registry.mutex);
        auto it = registry.profiles.find(hini);
        if (it == registry.profiles.end()) return FALSE;
        profile = std::move(it->second);
        registry.profiles.erase(it);
    }
    return Commit(*profile) ? TRUE : FALSE;
}

BOOL PrfCommitProfile(HINI hini) {
    std::shared_ptr<Profile> profile = FindProfile(hini);
    return profile && Commit(*profile) ? TRUE : FALSE;
}

BOOL PrfQueryWriteFailure(HINI hini, PPRFWRITEFAILURE pFailure) {
    std::shared_ptr<Profile> profile = FindProfile(hini);
    if (!profile || !pFailure) return FALSE;
    std::lock_guard<std::mutex> lock(profile->dataMutex);
    if (!profile->failure) return FALSE;
    const auto copy = [](const std::string& text, CHAR* out, size_t size) {
        const size_t length = std::min(text.size(), size - 1);
        std::memcpy(out, text.data(), length);
        out[length] = '\0';
    };
    copy(profile->path, pFailure->szFile, sizeof pFailure->szFile);
    copy(profile->failure->where, pFailure->szWhere, sizeof pFailure->szWhere);
    copy(std::strerror(profile->failure->error), pFailure->szReason, sizeof pFailure->szReason);
    return TRUE;
}

BOOL PrfQueryProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, PVOID pBuffer, PULONG pcb) {
    std::shared_ptr<Profile> profile = FindProfile(hini);
    if (!profile || !pcb || (!pBuffer && *pcb)) return FALSE;
    std::lock_guard<std::mutex> lock(profile->dataMutex);
    std::optional<std::string> bytes = QueryBytes(*profile, pszApp, pszKey);
    if (!bytes) return FALSE;
    ULONG copied = static_cast<ULONG>(std::min<size_t>(*pcb, bytes->size()));
    if (copied) std::memcpy(pBuffer, bytes->data(), copied);
    *pcb = copied;
    return TRUE;
}

ULONG PrfQueryProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszDefault, PVOID pBuffer, ULONG cb) {
    if (!pBuffer || cb == 0) return 0;
    std::string text = pszDefault ? pszDefault : "";
    if (std::shared_ptr<Profile> profile = FindProfile(hini); profile && pszApp && pszKey) {
        std::lock_guard<std::mutex> lock(profile->dataMutex);
        if (const std::string* value = profile->contents.FindValue(pszApp, pszKey)) {
            text = value->substr(0, value->find('\0'));
        }
    }
    size_t length = std::min<size_t>(text.size(), cb - 1);
    char* out = static_cast<char*>(pBuffer);
    std::memcpy(out, text.data(), length);
    out[length] = '\0';
    return static_cast<ULONG>(length + 1);
}

BOOL PrfQueryProfileSize(HINI hini, PCSZ pszApp, PCSZ pszKey, PULONG pcb) {
    std::shared_ptr<Profile> profile = FindProfile(hini);
    if (!profile || !pcb) return FALSE;
    std::lock_guard<std::mutex> lock(profile->dataMutex);
    std::optional<std::string> bytes = QueryBytes(*profile, pszApp, pszKey);
    if (!bytes) return FALSE;
    *pcb = static_cast<ULONG>(bytes->size());
    return TRUE;
}

BOOL PrfWriteProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, const void* pData, ULONG cb) {
    std::shared_ptr<Profile> profile = FindProfile(hini);
    if (!profile || !pszApp || !*pszApp || (pszKey && !*pszKey)) return FALSE;
    std::lock_guard<std::mutex> lock(profile->dataMutex);
    if (!pData) {
        Changed(*profile, pszKey ? profile->contents.RemoveKey(pszApp, pszKey)
                                 : profile->contents.RemoveApplication(pszApp));
        return TRUE;
    }
    if (!pszKey) return FALSE;
    // A write counts as a change even when the value stays the same, so that
    // the next commit writes the file and reports whether it could.
    profile->contents.Set(pszApp, pszKey, std::string_view(static_cast<const char*>(pData), cb));
    Changed(*profile, true);
    return TRUE;
}

BOOL PrfWriteProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszValue) {
    if (!pszKey) return PrfWriteProfileData(hini, pszApp, nullptr, nullptr, 0);
    if (!pszValue) return PrfWriteProfileData(hini, pszApp, pszKey, nullptr, 0);
    return PrfWriteProfileData(hini, pszApp, pszKey, pszValue, static_cast<ULONG>(std::strlen(pszValue) + 1));
}

BOOL PlatReplaceFile(PCSZ pszFile, const void* pData, ULONG cb) {
    if (!pszFile || pszFile[0] != '/' || (!pData && cb)) return FALSE;
    const std::string text(static_cast<const char*>(pData), cb);
    return ReplaceFile(pszFile, text, false) ? TRUE : FALSE;
}

BOOL PlatReplaceDocument(PCSZ pszFile, const void* pData, ULONG cb) {
    if (!pszFile || pszFile[0] != '/' || (!pData && cb)) return FALSE;
    const std::string text(static_cast<const char*>(pData), cb);
    return ReplaceFile(pszFile, text, false, FileKind::Document) ? TRUE : FALSE;
}
