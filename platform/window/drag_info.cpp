// Drag information for drops of local files. The module makes one per
// DM_DRAGOVER or DM_DROP and destroys it once the message returns; string
// handles resolve through one process-wide table.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/window/presenter.h"
#include "platform/window.h"

namespace {

// Turns a list of file paths into drag information that a receiver reads through the Drg
// functions. The handle given out is the address of the info inside a heap block, and every call
// looks that address up in a map before using it. Names sit in a separate table, and each block
// lists its own string handles so that destroying it removes them too. One mutex guards both
// tables.
struct DragInfoBlock {
    DRAGINFO info{};
    std::vector<DRAGITEM> items;
    std::vector<HSTR> strings;
};

struct DragState {
    std::mutex mutex;
    std::map<PDRAGINFO, std::unique_ptr<DragInfoBlock>> blocks;
    std::map<HSTR, std::string> strings;
    // Handles start at 1, which leaves 0 free to mean no string.
    HSTR nextString = 1;
};

DragState& TheDragState() {
    // Never deleted, so calls made while static objects are being destroyed at exit still find it.
    static DragState* state = new DragState;
    return *state;
}

// The caller must hold the mutex. The handle is also noted in the block, because DestroyDragInfo
// frees only the strings listed there.
HSTR AddStringLocked(DragState& s, DragInfoBlock& block, std::string text) {
    const HSTR h = s.nextString++;
    if (s.nextString == 0) s.nextString = 1;
    s.strings.emplace(h, std::move(text));
    block.strings.push_back(h);
    return h;
}

// Compares addresses without reading through the pointer, so a null, unknown or already destroyed
// handle gives null. The caller must hold the mutex.
DragInfoBlock* FindLocked(DragState& s, PDRAGINFO pdinfo) {
    auto it = s.blocks.find(pdinfo);
    return it == s.blocks.end() ? nullptr : it->second.get();
}

}  // namespace

namespace plat {

PDRAGINFO MakeDragInfo(const std::vector<std::string>& paths, HWND hwndTarget, LONG x, LONG y) {
    DragState& s = TheDragState();
    auto block = std::make_unique<DragInfoBlock>();
    // The count is stored in the 16-bit cditem, so paths beyond 65535 are left out.
    const size_t count = std::min<size_t>(paths.size(), 0xFFFF);
    std::lock_guard<std::mutex> lock(s.mutex);
    for (size_t i = 0; i < count; ++i) {
        const std::string& path = paths[i];
        const size_t slash = path.rfind('/');
        // The container keeps its slash: "/home/a/b.txt" splits into "/home/a/" and "b.txt". A
        // path without a slash has an empty container and is all source name.
        const std::string container = slash == std::string::npos ? "" : path.substr(0, slash + 1);
        const std::string source = slash == std::string::npos ? path : path.substr(slash + 1);
        DRAGITEM item{};
        item.hwndItem = hwndTarget;
        item.ulItemID = static_cast<ULONG>(i);
        item.hstrContainerName = AddStringLocked(s, *block, container);
        item.hstrSourceName = AddStringLocked(s, *block, source);
        item.fsSupportedOps = DO_COPY | DO_MOVE;
        block->items.push_back(item);
    }
    // Counts the items as if they followed the header, although they live in the block's own
    // vector and are reached through DrgQueryDragitemPtr.
    block->info.cbDraginfo = static_cast<ULONG>(sizeof(DRAGINFO) + count * sizeof(DRAGITEM));
    block->info.cbDragitem = sizeof(DRAGITEM);
    block->info.usOperation = DO_DEFAULT;
    block->info.xDrop = static_cast<SHORT>(x);
    block->info.yDrop = static_cast<SHORT>(y);
    block->info.cditem = static_cast<USHORT>(count);
    // Taken before the move below empties block. Moving the unique_ptr does not move the heap
    // object, so the address stays good as key and handle.
    PDRAGINFO handle = &block->info;
    s.blocks.emplace(handle, std::move(block));
    return handle;
}

void DestroyDragInfo(PDRAGINFO pdinfo) {
    DragState& s = TheDragState();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.blocks.find(pdinfo);
    if (it == s.blocks.end()) return;
    // The strings go first, while the block that lists them still exists.
    for (HSTR h : it->second->strings) s.strings.erase(h);
    s.blocks.erase(it);
}

}  // namespace plat

BOOL DrgAccessDraginfo(PDRAGINFO pdinfo) {
    DragState& s = TheDragState();
    std::lock_guard<std::mutex> lock(s.mutex);
    return FindLocked(s, pdinfo) ? TRUE : FALSE;
}

ULONG DrgQueryDragitemCount(PDRAGINFO pdinfo) {
    DragState& s = TheDragState();
    std::lock_guard<std::mutex> lock(s.mutex);
    const DragInfoBlock* block = FindLocked(s, pdinfo);
    return block ? static_cast<ULONG>(block->items.size()) : 0;
}

PDRAGITEM DrgQueryDragitemPtr(PDRAGINFO pdinfo, ULONG i) {
    DragState& s = TheDragState();
    std::lock_guard<std::mutex> lock(s.mutex);
    DragInfoBlock* block = FindLocked(s, pdinfo);
    if (!block || i >= block->items.size()) return nullptr;
    // Points into the block's vector, which does not change after MakeDragInfo, so it stays valid
    // after the lock is released but not after DestroyDragInfo.
    return &block->items[i];
}

ULONG DrgQueryStrName(HSTR hstr, ULONG cbBuffer, PSZ pBuffer) {
    if (!pBuffer || cbBuffer == 0) return 0;
    DragState& s = TheDragState();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.strings.find(hstr);
    // Leaves one byte for the terminator: a 5-character name in a 4-byte buffer copies 3
    // characters and returns 3. An unknown handle gives 0 and an empty string.
    const size_t n = it == s.strings.end() ? 0 : std::min<size_t>(it->second.size(), cbBuffer - 1);
    if (n) std::memcpy(pBuffer, it->second.data(), n);
    pBuffer[n] = '\0';
    return static_cast<ULONG>(n);
}

// The length excludes the terminator, so a buffer for DrgQueryStrName needs one byte more to hold
// the full name.
ULONG DrgQueryStrNameLen(HSTR hstr) {
    DragState& s = TheDragState();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.strings.find(hstr);
    return it == s.strings.end() ? 0 : static_cast<ULONG>(it->second.size());
}

// The module destroys the information once the message returns; the
// receiver's call only says it is done with it.
BOOL DrgFreeDraginfo(PDRAGINFO pdinfo) { return DrgAccessDraginfo(pdinfo); }
