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
// forgets it, and SLDeleteRun, which forgets it when it goes.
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

LIST_DATA* SLAt(long i) {
    if (i < 0) return nullptr;
    LIST_DATA* pNode = rootSong;
    for (; pNode && i > 0; --i) pNode = pNode->Next;
    return pNode;
}

void SLInsertBefore(const char* pszNewSong, LIST_DATA* pBefore, LONG lBeforePos) {
    if (!pBefore || !rootSong) {
        SLAppend(pszNewSong);
        return;
    }
    if (pBefore->Previous) {
        SLInsert(pszNewSong, pBefore->Previous, lBeforePos);
        return;
    }
    KeptInserted(0, pszNewSong);
    LIST_DATA* pNode = NewNode(pszNewSong);
    pNode->Next = rootSong;
    rootSong->Previous = pNode;
    rootSong = pNode;
}

namespace {

// Takes the run out of the queue; its own links stay as they were.
void Unlink(LIST_DATA* pFirst, LIST_DATA* pLast) {
    if (pFirst->Previous) {
        pFirst->Previous->Next = pLast->Next;
    } else {
        rootSong = pLast->Next;
    }
    if (pLast->Next) pLast->Next->Previous = pFirst->Previous;
}

LIST_DATA* Tail() {
    LIST_DATA* pTail = pLastAppended ? pLastAppended : rootSong;
    while (pTail && pTail->Next) pTail = pTail->Next;
    return pTail;
}

}  // namespace

LIST_DATA* SLTail() { return Tail(); }

void SLMoveRun(LIST_DATA* pFirst, LIST_DATA* pLast, LIST_DATA* pBefore, LONG iFirst, LONG cSongs, LONG iBefore) {
    if (pLast->Next == pBefore) return;
    KeptMoved(static_cast<ULONG>(iFirst), static_cast<ULONG>(cSongs), static_cast<ULONG>(iBefore));
    // The tail is found before the run leaves: it is not in the run, which
    // does not end the queue.
    LIST_DATA* pAfter = pBefore ? pBefore->Previous : Tail();
    Unlink(pFirst, pLast);
    pFirst->Previous = pAfter;
    pLast->Next = pBefore;
    if (pAfter) {
        pAfter->Next = pFirst;
    } else {
        rootSong = pFirst;
    }
    if (pBefore) pBefore->Previous = pLast;
}

void SLDeleteRun(LIST_DATA* pFirst, LIST_DATA* pLast, LONG iFirst, LONG cSongs) {
    KeptRemoved(static_cast<ULONG>(iFirst), static_cast<ULONG>(cSongs));
    Unlink(pFirst, pLast);
    pLast->Next = nullptr;
    for (LIST_DATA* pNode = pFirst; pNode;) {
        LIST_DATA* pNext = pNode->Next;
        if (pNode == pLastAppended) pLastAppended = nullptr;
        delete[] pNode->pszFile;
        delete pNode;
        pNode = pNext;
    }
}

char* FNOnly(char* pszPath) {
    char* pszSlash = std::strrchr(pszPath, '/');
    return pszSlash ? pszSlash + 1 : pszPath;
}

const char* FNOnly(const char* pszPath) {
    const char* pszSlash = std::strrchr(pszPath, '/');
    return pszSlash ? pszSlash + 1 : pszPath;
}
