// What the cross-process message path needs of the shared-memory blocks.
// Inside the layer only.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/types.h"

namespace plat {

// Where a pointer lies in an unnamed block that was given to process pid:
// the block's descriptor (owned by the block; dup it to keep it), its start
// and size, the pointer's offset in it, and whether pid was given it to
// write (else only to read).
struct GivenBlockRef {
    int fd = -1;
    const char* base = nullptr;
    size_t size = 0;
    size_t offset = 0;
    bool writable = false;
};
bool FindGivenBlock(const void* p, PID pid, GivenBlockRef& out);

// Maps a block received from another process (the descriptor is taken over)
// and returns a pointer to offset in it, or null when it cannot be mapped or
// offset lies outside it. The view is released with DosFreeMem.
void* AdoptReceivedBlock(int fd, size_t offset);

// The same for a block that came as a copy of its bytes, which the receiver
// may only read: a pointer to offset in the copy, released by DosFreeMem;
// null when offset lies outside it.
void* AdoptReceivedCopy(std::vector<char> bytes, size_t offset);

}  // namespace plat
