// A second process for the kernel tests.
//
//   kernel_helper shm-create NAME SIZE
//       Waits for one byte on stdin, then creates the named block and prints
//       the result code. On success it writes "held by PID" into the block.
//       It then holds the block until stdin reaches its end.
//   kernel_helper runtime-dir
//       Prints the runtime directory (an empty line when it was refused).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/kernel.h"
#include "platform/kernel/runtime_dir.h"

namespace {

int CreateAndHold(const char* name, ULONG size) {
    char go;
    if (read(0, &go, 1) != 1) return 2;
    PVOID block = nullptr;
    const APIRET rc = DosAllocSharedMem(&block, name, size, PAG_COMMIT | PAG_WRITE);
    if (rc == NO_ERROR) std::snprintf(static_cast<char*>(block), size, "held by %d", static_cast<int>(getpid()));
    std::printf("%u\n", static_cast<unsigned>(rc));
    std::fflush(stdout);
    char rest[64];
    while (read(0, rest, sizeof rest) > 0) {
    }
    if (rc == NO_ERROR) DosFreeMem(block);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "shm-create") == 0) {
        return CreateAndHold(argv[2], static_cast<ULONG>(std::strtoul(argv[3], nullptr, 10)));
    }
    if (argc == 2 && std::strcmp(argv[1], "runtime-dir") == 0) {
        std::printf("%s\n", plat::RuntimeDir().c_str());
        return 0;
    }
    std::fprintf(stderr, "usage: kernel_helper shm-create NAME SIZE | runtime-dir\n");
    return 2;
}
