// Named and giveable shared blocks.
//
// A named block is a file in RuntimeDir()/shm. Every process that holds the
// block keeps a shared flock on that file, so the kernel itself drops a
// holder that ends, however it ends. Creating and opening happen under a
// guard lock; under it, an exclusive lock on the data file that can be taken
// proves that nobody holds the block.
//
// An unnamed block is a sealed memfd, so that a process it is given to can
// map it and rely on its size.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/kernel/block_registry.h"
#include "platform/kernel.h"
#include "platform/kernel/runtime_dir.h"
#include "platform/kernel/shared_memory_internal.h"

namespace {

constexpr char kNamePrefix[] = "\\SHAREMEM\\";

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The file name of a block name. Names are case-insensitive, as on OS/2;
// the part after the prefix becomes one file name in the block directory,
// so it may hold no '/' and may not be "." or "..".
APIRET FileNameOfBlock(PCSZ pszName, std::string& file) {
    const size_t prefixLength = sizeof kNamePrefix - 1;
    if (std::strlen(pszName) <= prefixLength) return ERROR_INVALID_PARAMETER;
    for (size_t i = 0; i < prefixLength; ++i) {
        if (UpperAscii(pszName[i]) != kNamePrefix[i]) return ERROR_INVALID_PARAMETER;
    }
    file.clear();
    for (PCSZ p = pszName + prefixLength; *p; ++p) file += UpperAscii(*p);
    if (file.find('/') != std::string::npos || file == "." || file == "..") return ERROR_INVALID_PARAMETER;
    if (file.size() > NAME_MAX) return ERROR_FILENAME_EXCED_RANGE;
    return NO_ERROR;
}

APIRET ErrorFromErrno(int error) {
    switch (error) {
        case ENOMEM:
        case ENOSPC:
        case EFBIG:
        case EMFILE:
        case ENFILE:
            return ERROR_NOT_ENOUGH_MEMORY;
        case ENAMETOOLONG:
            return ERROR_FILENAME_EXCED_RANGE;
        default:
            return ERROR_ACCESS_DENIED;
    }
}

std::string BlockDirectory() {
    const std::string& runtime = plat::RuntimeDir();
    if (runtime.empty()) return {};
    std::string dir = runtime + "/shm";
    mkdir(dir.c_str(), 0700);
    return dir;
}

// Held while a named block is created, opened or released, by every process
// and thread alike (flock works per open file).
class GuardLock {
public:
    GuardLock() {
        const std::string& runtime = plat::RuntimeDir();
        if (runtime.empty()) return;
        fd_ = open((runtime + "/shm.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ >= 0 && flock(fd_, LOCK_EX) != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~GuardLock() {
        if (fd_ >= 0) close(fd_);
    }
    GuardLock(const GuardLock&) = delete;
    GuardLock& operator=(const GuardLock&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

int ProtectionOf(ULONG flag) { return (flag & PAG_WRITE) ? PROT_READ | PROT_WRITE : PROT_READ; }

bool ValidAccess(ULONG flag) { return (flag & (PAG_READ | PAG_WRITE)) != 0; }

// Maps a held named block and enters it for DosFreeMem, which unmaps it,
// drops the hold and removes the file once nobody holds it any more.
APIRET MapNamedBlock(PPVOID ppb, int fd, const std::string& path, size_t size, ULONG flag) {
    void* base = mmap(nullptr, size, ProtectionOf(flag), MAP_SHARED, fd, 0);
    if (base == MAP_FAILED) {
        const int error = errno;
        close(fd);
        return ErrorFromErrno(error);
    }
    plat::RegisterBlock(base, [base, size, fd, path] {
        munmap(base, size);
        GuardLock guard;
        if (guard.held() && flock(fd, LOCK_EX | LOCK_NB) == 0) unlink(path.c_str());
        close(fd);
    });
    *ppb = base;
    return NO_ERROR;
}

// Makes the file cb zero bytes. A leftover of that size is written over
// rather than cut and grown again: on a disk file system that frees and
// allocates its blocks, which costs a start far more.
bool ClearBlockFile(int fd, ULONG cb) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return false;
    if (st.st_size != static_cast<off_t>(cb)) return (st.st_size == 0 || ftruncate(fd, 0) == 0) && ftruncate(fd, cb) == 0;
    static const char zeros[4096] = {};
    for (off_t at = 0; at < st.st_size;) {
        const ssize_t written = pwrite(fd, zeros, std::min<off_t>(sizeof zeros, st.st_size - at), at);
        if (written <= 0) return false;
        at += written;
    }
    return true;
}

APIRET CreateNamedBlock(PPVOID ppb, const std::string& file, ULONG cb, ULONG flag) {
    const std::string dir = BlockDirectory();
    if (dir.empty()) return ERROR_ACCESS_DENIED;
    const std::string path = dir + "/" + file;
    GuardLock guard;
    if (!guard.held()) return ERROR_ACCESS_DENIED;
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return ErrorFromErrno(errno);
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        close(fd);
        return error == EWOULDBLOCK ? ERROR_ALREADY_EXISTS : ErrorFromErrno(error);
    }
    // Nobody holds it: whatever the file holds is left from an ended holder.
    if (!ClearBlockFile(fd, cb) || flock(fd, LOCK_SH) != 0) {
        const int error = errno;
        unlink(path.c_str());
        close(fd);
        return ErrorFromErrno(error);
    }
    return MapNamedBlock(ppb, fd, path, cb, flag);
}

APIRET OpenNamedBlock(PPVOID ppb, const std::string& file, ULONG flag) {
    const std::string dir = BlockDirectory();
    if (dir.empty()) return ERROR_ACCESS_DENIED;
    const std::string path = dir + "/" + file;
    GuardLock guard;
    if (!guard.held()) return ERROR_ACCESS_DENIED;
    int fd = open(path.c_str(), ((flag & PAG_WRITE) ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return errno == ENOENT ? ERROR_FILE_NOT_FOUND : ErrorFromErrno(errno);
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // Nobody holds it: a leftover of a holder that ended, which the next
        // block of that name is made in.
        close(fd);
        return ERROR_FILE_NOT_FOUND;
    }
    struct stat st {};
    if (flock(fd, LOCK_SH | LOCK_NB) != 0 || fstat(fd, &st) != 0 || st.st_size <= 0) {
        close(fd);
        return ERROR_FILE_NOT_FOUND;
    }
    return MapNamedBlock(ppb, fd, path, static_cast<size_t>(st.st_size), flag);
}

struct UnnamedBlock {
    size_t size = 0;
    int fd = -1;
    bool giveable = false;
    bool writable = false;
    std::set<PID> givenTo;
    std::set<PID> givenToWrite;
};

struct UnnamedBlocks {
    std::mutex mutex;
    std::map<char*, UnnamedBlock> byBase;

    // The block that holds p; call with the mutex held.
    std::map<char*, UnnamedBlock>::iterator FindLocked(const void* p) {
        const char* c = static_cast<const char*>(p);
        auto it = byBase.upper_bound(const_cast<char*>(c));
        if (it == byBase.begin()) return byBase.end();
        --it;
        return c < it->first + it->second.size ? it : byBase.end();
    }
};

// Never destroyed: detached threads may free blocks while the process exits.
UnnamedBlocks& TheUnnamedBlocks() {
    static UnnamedBlocks* blocks = new UnnamedBlocks;
    return *blocks;
}

APIRET AllocUnnamedBlock(PPVOID ppb, ULONG cb, ULONG flag) {
    int fd = memfd_create("tunedeck-block", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return ErrorFromErrno(errno);
    // The seals let a receiver trust the size: nobody can shrink the block
    // under its mapping.
    if (ftruncate(fd, cb) != 0 || fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
        const int error = errno;
        close(fd);
        return ErrorFromErrno(error);
    }
    void* base = mmap(nullptr, cb, ProtectionOf(flag), MAP_SHARED, fd, 0);
    if (base == MAP_FAILED) {
        const int error = errno;
        close(fd);
        return ErrorFromErrno(error);
    }
    UnnamedBlocks& blocks = TheUnnamedBlocks();
    {
        std::lock_guard<std::mutex> lock(blocks.mutex);
        UnnamedBlock& block = blocks.byBase[static_cast<char*>(base)];
        block.size = cb;
        block.fd = fd;
        block.giveable = (flag & OBJ_GIVEABLE) != 0;
        block.writable = (flag & PAG_WRITE) != 0;
    }
    plat::RegisterBlock(base, [base] {
        UnnamedBlocks& all = TheUnnamedBlocks();
        std::lock_guard<std::mutex> lock(all.mutex);
        auto it = all.byBase.find(static_cast<char*>(base));
        munmap(base, it->second.size);
        close(it->second.fd);
        all.byBase.erase(it);
    });
    *ppb = base;
    return NO_ERROR;
}

// The views of blocks received from other processes: how many bytes each
// view holds from its start, and whether it is writable.
struct ReceivedView {
    size_t size = 0;
    bool writable = false;
};

struct ReceivedViews {
    std::mutex mutex;
    std::map<const void*, ReceivedView> byView;
};

// Never destroyed, like TheUnnamedBlocks.
ReceivedViews& TheReceivedViews() {
    static ReceivedViews* views = new ReceivedViews;
    return *views;
}

}  // namespace

APIRET DosQueryMem(PVOID pb, PULONG pcb, PULONG pFlag) {
    if (!pb || !pcb || !pFlag) return ERROR_INVALID_PARAMETER;
    {
        ReceivedViews& views = TheReceivedViews();
        std::lock_guard<std::mutex> lock(views.mutex);
        auto it = views.byView.find(pb);
        if (it != views.byView.end()) {
            *pcb = static_cast<ULONG>(std::min<size_t>(it->second.size, ULONG_MAX));
            *pFlag = it->second.writable ? PAG_READ | PAG_WRITE : PAG_READ;
            return NO_ERROR;
        }
    }
    UnnamedBlocks& blocks = TheUnnamedBlocks();
    std::lock_guard<std::mutex> lock(blocks.mutex);
    auto it = blocks.FindLocked(pb);
    if (it == blocks.byBase.end()) return ERROR_INVALID_ADDRESS;
    *pcb = static_cast<ULONG>(it->first + it->second.size - static_cast<char*>(pb));
    *pFlag = it->second.writable ? PAG_READ | PAG_WRITE : PAG_READ;
    return NO_ERROR;
}

APIRET DosAllocSharedMem(PPVOID ppb, PCSZ pszName, ULONG cb, ULONG flag) {
    if (!ppb || cb == 0 || !ValidAccess(flag)) return ERROR_INVALID_PARAMETER;
    if (!pszName) return AllocUnnamedBlock(ppb, cb, flag);
    if (flag & (OBJ_GIVEABLE | OBJ_GETTABLE)) return ERROR_INVALID_PARAMETER;
    std::string file;
    if (APIRET rc = FileNameOfBlock(pszName, file)) return rc;
    return CreateNamedBlock(ppb, file, cb, flag);
}

APIRET DosGetNamedSharedMem(PPVOID ppb, PCSZ pszName, ULONG flag) {
    if (!ppb || !pszName || !ValidAccess(flag)) return ERROR_INVALID_PARAMETER;
    std::string file;
    if (APIRET rc = FileNameOfBlock(pszName, file)) return rc;
    return OpenNamedBlock(ppb, file, flag);
}

APIRET DosGiveSharedMem(PVOID pb, PID pid, ULONG flag) {
    if (!pb || pid == 0 || !ValidAccess(flag)) return ERROR_INVALID_PARAMETER;
    UnnamedBlocks& blocks = TheUnnamedBlocks();
    std::lock_guard<std::mutex> lock(blocks.mutex);
    auto it = blocks.FindLocked(pb);
    if (it == blocks.byBase.end()) return ERROR_INVALID_PARAMETER;
    if (!it->second.giveable) return ERROR_ACCESS_DENIED;
    it->second.givenTo.insert(pid);
    if (flag & PAG_WRITE) it->second.givenToWrite.insert(pid);
    return NO_ERROR;
}

namespace plat {

bool FindGivenBlock(const void* p, PID pid, GivenBlockRef& out) {
    if (!p) return false;
    UnnamedBlocks& blocks = TheUnnamedBlocks();
    std::lock_guard<std::mutex> lock(blocks.mutex);
    auto it = blocks.FindLocked(p);
    if (it == blocks.byBase.end() || it->second.givenTo.count(pid) == 0) return false;
    out.fd = it->second.fd;
    out.base = it->first;
    out.size = it->second.size;
    out.offset = static_cast<size_t>(static_cast<const char*>(p) - it->first);
    out.writable = it->second.givenToWrite.count(pid) != 0;
    return true;
}

void* AdoptReceivedBlock(int fd, size_t offset) {
    struct stat st {};
    const int seals = fcntl(fd, F_GET_SEALS);
    const int access = fcntl(fd, F_GETFL) & O_ACCMODE;
    // Only a block whose size cannot shrink under the mapping is safe to read.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || seals < 0 || !(seals & F_SEAL_SHRINK) ||
        st.st_size <= 0 || offset >= static_cast<size_t>(st.st_size) || access == O_WRONLY) {
        close(fd);
        return nullptr;
    }
    const size_t size = static_cast<size_t>(st.st_size);
    const int protection = access == O_RDWR ? PROT_READ | PROT_WRITE : PROT_READ;
    void* base = mmap(nullptr, size, protection, MAP_SHARED, fd, 0);
    close(fd);
    if (base == MAP_FAILED) return nullptr;
    char* view = static_cast<char*>(base) + offset;
    {
        ReceivedViews& views = TheReceivedViews();
        std::lock_guard<std::mutex> lock(views.mutex);
        views.byView[view] = ReceivedView{size - offset, access == O_RDWR};
    }
    RegisterBlock(view, [base, size, view] {
        ReceivedViews& views = TheReceivedViews();
        {
            std::lock_guard<std::mutex> lock(views.mutex);
            views.byView.erase(view);
        }
        munmap(base, size);
    });
    return view;
}

void* AdoptReceivedCopy(std::vector<char> bytes, size_t offset) {
    if (offset >= bytes.size()) return nullptr;
    auto* copy = new std::vector<char>(std::move(bytes));
    char* view = copy->data() + offset;
    {
        ReceivedViews& views = TheReceivedViews();
        std::lock_guard<std::mutex> lock(views.mutex);
        views.byView[view] = ReceivedView{copy->size() - offset, false};
    }
    RegisterBlock(view, [copy, view] {
        ReceivedViews& views = TheReceivedViews();
        {
            std::lock_guard<std::mutex> lock(views.mutex);
            views.byView.erase(view);
        }
        delete copy;
    });
    return view;
}

}  // namespace plat
