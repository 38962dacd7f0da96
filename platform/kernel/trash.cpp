// The desktop's Trash (trash.h): the folders freedesktop.org's Trash names,
// an info file claimed before the move so that two trashings never take
// the same name, and the move itself as one rename.
#include "platform/kernel/trash.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

// Tries this many names for a file before giving up on a trash.
constexpr int kMostNames = 10000;

struct TRASH_DIR {
    std::string dir;     // holds files/ and info/
    std::string topdir;  // the filesystem's top folder that Path is relative to; empty for the home trash
};

// A real folder (no link to one), and, where owned is given, the user's own.
bool IsFolder(const std::string& path, bool owned) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (!owned || st.st_uid == getuid());
}

// A folder of the trash, made private to the user where it is missing.
bool TrashFolder(const std::string& path, bool owned) {
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    return IsFolder(path, owned);
}

bool FilesAndInfo(const std::string& dir, bool owned) {
    return TrashFolder(dir, owned) && TrashFolder(dir + "/files", owned) && TrashFolder(dir + "/info", owned);
}

dev_t DeviceOf(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_dev : dev_t(-1);
}

// The user's data folder: $XDG_DATA_HOME, by default ~/.local/share; empty
// when neither is given.
std::string DataHome() {
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (data && data[0] == '/') return data;
    if (home && home[0] == '/') return std::string(home) + "/.local/share";
    return "";
}

// The filesystem of the data folder, or of the nearest folder above it
// that exists, where it cannot be made.
dev_t HomeDevice(fs::path dataHome) {
    std::error_code ec;
    while (!fs::exists(dataHome, ec) && dataHome.has_relative_path()) dataHome = dataHome.parent_path();
    return DeviceOf(dataHome.string());
}

// The home trash, made (the data folder too) where it is missing.
std::optional<TRASH_DIR> HomeTrash(const std::string& dataHome) {
    std::error_code ec;
    fs::create_directories(dataHome, ec);
    const std::string dir = dataHome + "/Trash";
    if (!FilesAndInfo(dir, false)) return std::nullopt;
    return TRASH_DIR{dir, ""};
}

// The top folder of the filesystem that holds folder: the last one
// upwards on the same device.
std::string TopdirOf(const fs::path& folder) {
    const dev_t device = DeviceOf(folder.string());
    fs::path top = folder;
    while (top.has_relative_path() && DeviceOf(top.parent_path().string()) == device) top = top.parent_path();
    return top.string();
}

// The filesystem's own trash: $topdir/.Trash/$uid where the administrator
// made a shared, sticky $topdir/.Trash, otherwise $topdir/.Trash-$uid.
std::optional<TRASH_DIR> TopdirTrash(const std::string& topdir) {
    const std::string base = topdir == "/" ? "" : topdir;
    const std::string uid = std::to_string(getuid());
    struct stat shared {};
    if (lstat((base + "/.Trash").c_str(), &shared) == 0 && S_ISDIR(shared.st_mode) &&
        (shared.st_mode & S_ISVTX) && FilesAndInfo(base + "/.Trash/" + uid, true)) {
        return TRASH_DIR{base + "/.Trash/" + uid, topdir};
    }
    if (FilesAndInfo(base + "/.Trash-" + uid, true)) return TRASH_DIR{base + "/.Trash-" + uid, topdir};
    return std::nullopt;
}

// A path as the info file gives it: URL-escaped, '/' kept.
std::string Escaped(const std::string& path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : path) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '_' || c == '.' || c == '~' || c == '/';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

std::string InfoText(const std::string& path) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    return "[Trash Info]\nPath=" + Escaped(path) + "\nDeletionDate=" + date + "\n";
}

// The n-th name tried for a file in the trash: its own, then "song.2.mp3"
// and on.
std::string NameInTrash(const fs::path& name, int n) {
    if (n == 1) return name.string();
    return name.stem().string() + "." + std::to_string(n) + name.extension().string();
}

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Claims a name with its info file, then renames the file in; the info
// file goes again when the move fails.
bool MoveInto(const TRASH_DIR& trash, const fs::path& source, const std::string& infoPath) {
    const std::string text = InfoText(infoPath);
    for (int n = 1; n <= kMostNames; ++n) {
        const std::string name = NameInTrash(source.filename(), n);
        const std::string info = trash.dir + "/info/" + name + ".trashinfo";
        const int fd = open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return false;
        const bool written = WriteAll(fd, text);
        const bool closed = close(fd) == 0;
        if (written && closed) {
            const std::string target = trash.dir + "/files/" + name;
            if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
                return true;
            const int error = errno;
            unlink(info.c_str());
            if (error == EEXIST) continue;
            return false;
        }
        unlink(info.c_str());
        return false;
    }
    return false;
}

}  // namespace

namespace plat {

bool MoveToTrash(const char* path, const struct stat& file) {
    std::error_code ec;
    const fs::path given = fs::absolute(path, ec);
    if (ec || !given.has_filename()) return false;
    // The folder as it really is, so that a link to a folder on another
    // filesystem leads to that filesystem's trash; the file's own name is
    // kept, even where it is a link.
    const fs::path folder = fs::weakly_canonical(given.parent_path(), ec);
    if (ec) return false;
    const fs::path source = folder / given.filename();

    // A file on the home's filesystem has the home trash or none.
    const std::string dataHome = DataHome();
    if (!dataHome.empty() && HomeDevice(dataHome) == file.st_dev) {
        const std::optional<TRASH_DIR> home = HomeTrash(dataHome);
        return home && DeviceOf(home->dir + "/files") == file.st_dev &&
               MoveInto(*home, source, source.string());
    }
    const std::string topdir = TopdirOf(folder);
    const std::optional<TRASH_DIR> own = TopdirTrash(topdir);
    if (!own) return false;
    const std::string relative = fs::path(source).lexically_relative(topdir).string();
    return MoveInto(*own, source, relative);
}

}  // namespace plat
