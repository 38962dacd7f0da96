#include "queue/song_list.h"

#include <cstring>

#include "queue/kept_queue.h"

LIST_DATA* rootSong = nullptr;

std::string EntryOfPath(std::string_view path) { return "\"" + std::string(path); }

const char* PathOfEntry(const char* pszEntry) { return *pszEntry == '"' ? pszEntry + 1 : pszEntry; }

namespace {

LIST_DATA* NewNode(const char* pszNewSong) {
    size_t cb = std::strlen(pszNewSong) + 1;
    auto* pNode = new LIST_DATA{};
    pNode->pszFile = new char[cb];
    std::memcpy(pNode->pszFile, pszNewSong, cb);
    return pNode;
}

}  // namespace

namespace {

// The node the last append added: the next append walks on to the tail from
// there rather than from the head, so queuing many songs costs one pass and
// not one per song. Nodes leave the queue only through SLDeleteAll, which
// forgets it.
LIST_DATA* pLastAppended = nullptr;

}  // namespace

LIST_DATA* SLAppend(const char* pszNewSong) {
    KeptAppended(pszNewSong);
    LIST_DATA* pNode = NewNode(pszNewSong);
    if (!rootSong) {
        rootSong = pNode;
        pLastAppended = pNode;
        return pNode;
    }
    LIST_DATA* pTail = pLastAppended ? pLastAppended : rootSong;
    while (pTail->Next) pTail = pTail->Next;
    pNode->Previous = pTail;
    pTail->Next = pNode;
    pLastAppended = pNode;
    return pNode;
}

LIST_DATA* SLInsert(const char* pszNewSong, LIST_DATA* CurSong, LONG lCurPos) {
    // Without a node to follow, a song still must not be lost: it goes last.
    if (!rootSong || !CurSong) return SLAppend(pszNewSong);
    KeptInserted(static_cast<ULONG>(lCurPos), pszNewSong);
    LIST_DATA* pNode = NewNode(pszNewSong);
    pNode->Previous = CurSong;
    pNode->Next = CurSong->Next;
    if (CurSong->Next) CurSong->Next->Previous = pNode;
    CurSong->Next = pNode;
    return pNode;
}

void SLDeleteAll() {
    KeptCleared();
    LIST_DATA* pNode = rootSong;
    while (pNode) {
        LIST_DATA* pNext = pNode->Next;
        delete[] pNode->pszFile;
        delete pNode;
        pNode = pNext;
    }
    rootSong = nullptr;
    pLastAppended = nullptr;
}

char* FNOnly(char* pszPath) {
    char* pszSlash = std::strrchr(pszPath, '/');
    return pszSlash ? pszSlash + 1 : pszPath;
}

const char* FNOnly(const char* pszPath) {
    const char* pszSlash = std::strrchr(pszPath, '/');
    return pszSlash ? pszSlash + 1 : pszPath;
}
