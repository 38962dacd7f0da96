// The song reader: a program of its own that the instance starts when it
// first asks what a song file holds, and ends when it has nothing more to
// ask. TagLib, libopenmpt and SQLite are thus never part of the instance,
// which keeps none of what they load once its songs are read; and a file
// that makes a library fail ends only the reader.
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/kernel.h"
#include "platform/tags/tags_internal.h"
#include "platform/tags/tags_protocol.h"

namespace {

bool ReadAll(int fd, void* p, size_t cb) {
    auto* at = static_cast<char*>(p);
    while (cb > 0) {
        const ssize_t got = read(fd, at, cb);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        at += got;
        cb -= static_cast<size_t>(got);
    }
    return true;
}

bool WriteAll(int fd, const void* p, size_t cb) {
    const auto* at = static_cast<const char*>(p);
    while (cb > 0) {
        const ssize_t put = write(fd, at, cb);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        at += put;
        cb -= static_cast<size_t>(put);
    }
    return true;
}

}  // namespace

int main() {
    using namespace plat::tags;
    for (;;) {
        uint32_t cb = 0;
        if (!ReadAll(STDIN_FILENO, &cb, sizeof cb)) return 0;  // the instance is done asking
        if (cb == 0 || cb > kLongestPath) return 1;
        std::string path(cb, '\0');
        if (!ReadAll(STDIN_FILENO, path.data(), cb)) return 1;
        ANSWER answer{};
        answer.rc = path.find('\0') == std::string::npos ? QuerySongTags(path.c_str(), &answer.tags)
                                                         : ERROR_FILE_NOT_FOUND;
        if (!WriteAll(STDOUT_FILENO, &answer, sizeof answer)) return 1;
    }
}
