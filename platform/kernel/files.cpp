// Files and directories.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/kernel/sessions_internal.h"
#include "platform/kernel/trash.h"

namespace {

// Other causes, such as a busy file or a read-only filesystem, also come back as
// ERROR_ACCESS_DENIED. A missing parent folder gives ENOENT too, so it reads as a missing file.
APIRET ErrorFromErrno(int error) {
    switch (error) {
        case ENOENT:
            return ERROR_FILE_NOT_FOUND;
        case ENOTDIR:
            return ERROR_PATH_NOT_FOUND;
        default:
            return ERROR_ACCESS_DENIED;
    }
}

// Follows each descriptor link of the process with stat and compares device and inode, so a file
// opened under another path or hard link still matches. A process that has ended, or whose folder
// cannot be read, counts as not holding the file.
bool HoldsOpen(const std::string& pid, const struct stat& file) {
    const std::string fdDir = "/proc/" + pid + "/fd";
    DIR* dir = opendir(fdDir.c_str());
    if (!dir) return false;
    bool holds = false;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        struct stat target {};
        if (stat((fdDir + "/" + entry->d_name).c_str(), &target) == 0 && target.st_dev == file.st_dev &&
            target.st_ino == file.st_ino) {
            holds = true;
            break;
        }
    }
    closedir(dir);
    return holds;
}

// Whether a process of one of our running sessions has the file open.
bool SessionHoldsOpen(const struct stat& file) {
    const std::vector<pid_t> pids = plat::LiveSessionProcesses();
    return std::any_of(pids.begin(), pids.end(),
                       [&](pid_t pid) { return HoldsOpen(std::to_string(pid), file); });
}

// stat follows links, so a link to a file counts and a dangling one does not. Whatever is not a
// folder passes, devices included.
bool IsFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::string Joined(const std::string& dir, PCSZ name) {
    if (dir.empty() || dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

}  // namespace

APIRET DosDelete(PCSZ pszFile) {
    if (!pszFile) return ERROR_INVALID_PARAMETER;
    struct stat file {};
    if (lstat(pszFile, &file) != 0) return ErrorFromErrno(errno);
    // A player that has the file open is using it, as a locked file on
    // OS/2 would say.
    if (SessionHoldsOpen(file)) return ERROR_SHARING_VIOLATION;
    if (unlink(pszFile) != 0) return ErrorFromErrno(errno);
    return NO_ERROR;
}

// Checks as DosDelete does, then hands the same stat result on to MoveToTrash; a failure there
// becomes ERROR_NO_TRASH, whatever its cause.
APIRET PlatMoveToTrash(PCSZ pszFile) {
    if (!pszFile) return ERROR_INVALID_PARAMETER;
    struct stat file {};
    if (lstat(pszFile, &file) != 0) return ErrorFromErrno(errno);
    if (SessionHoldsOpen(file)) return ERROR_SHARING_VIOLATION;
    return plat::MoveToTrash(pszFile, file) ? NO_ERROR : ERROR_NO_TRASH;
}

// Collects the candidate paths in search order first, then takes the first that is a file. An
// absolute name is the sole candidate, so the flags and the list do not matter for it.
APIRET DosSearchPath(ULONG flag, PCSZ pszPathList, PCSZ pszFile, PBYTE pBuf, ULONG cbBuf) {
    if (!pszFile || !*pszFile || !pBuf) return ERROR_INVALID_PARAMETER;
    std::vector<std::string> candidates;
    if (pszFile[0] == '/') {
        candidates.push_back(pszFile);
    } else {
        if (flag & SEARCH_CUR_DIRECTORY) {
            char cwd[CCHMAXPATH];
            if (getcwd(cwd, sizeof cwd)) candidates.push_back(Joined(cwd, pszFile));
        }
        PCSZ list = pszPathList;
        // With SEARCH_ENVIRONMENT the list names a variable that holds it.
        if ((flag & SEARCH_ENVIRONMENT) && list) list = std::getenv(list);
        std::string dirs = list ? list : "";
        // Empty parts are skipped: "a;;b" gives a and b. The last part ends at the string's size,
        // so start then passes it and the loop stops.
        for (size_t start = 0; start <= dirs.size();) {
            size_t end = dirs.find(';', start);
            if (end == std::string::npos) end = dirs.size();
            if (end > start) candidates.push_back(Joined(dirs.substr(start, end - start), pszFile));
            start = end + 1;
        }
    }
    for (const std::string& candidate : candidates) {
        if (!IsFile(candidate)) continue;
        // Never cut: a cut name names another file.
        if (candidate.size() + 1 > cbBuf) return ERROR_BUFFER_OVERFLOW;
        // The ending zero is copied too, so a path of 10 characters needs a cbBuf of at least 11.
        std::memcpy(pBuf, candidate.c_str(), candidate.size() + 1);
        return NO_ERROR;
    }
    return ERROR_FILE_NOT_FOUND;
}

APIRET DosSetDefaultDisk(ULONG) { return NO_ERROR; }

APIRET DosSetCurrentDir(PCSZ pszDir) {
    if (!pszDir) return ERROR_INVALID_PARAMETER;
    if (chdir(pszDir) == 0) return NO_ERROR;
    // ENOENT means a missing folder here, so ErrorFromErrno, which would call it a missing file,
    // does not fit.
    return errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED;
}
