// Process-local named queues.
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/kernel/block_registry.h"
#include "platform/kernel.h"
#include "platform/kernel/queues_internal.h"

namespace {

constexpr char kNamePrefix[] = "\\QUEUES\\";

struct Element {
    REQUESTDATA request;
    // Memory from malloc, owned by the element until a read hands it to the caller or closing the
    // queue frees it.
    void* data;
    ULONG length;
    BYTE priority;
};

struct Queue {
    ULONG order = QUE_FIFO;
    std::string name;
    std::deque<Element> elements;  // in arrival order
    // Tells a reader that is still waiting that the queue has gone from both maps.
    bool closed = false;
    std::condition_variable arrived;
};

struct Queues {
    std::mutex mutex;  // guards everything here and in every Queue
    // Both maps share one Queue object; its two entries are added together and removed together
    // under the mutex.
    std::map<std::string, std::shared_ptr<Queue>> byName;
    std::map<HQUEUE, std::shared_ptr<Queue>> byHandle;
    // Raised before use, so the first handle is 1.
    HQUEUE lastHandle = 0;
};

// Never destroyed: detached session monitors may write while the process
// exits.
Queues& TheQueues() {
    static Queues* queues = new Queues;
    return *queues;
}

// Queue names are case-insensitive, as on OS/2. Empty when pszName is not a
// queue name.
std::string KeyOfName(PCSZ pszName) {
    if (!pszName) return {};
    std::string key;
    // Only ASCII letters are raised, whatever the locale: "\queues\term" and "\QUEUES\Term" both
    // give "\QUEUES\TERM".
    for (PCSZ p = pszName; *p; ++p) key += (*p >= 'a' && *p <= 'z') ? static_cast<char>(*p - 'a' + 'A') : *p;
    const size_t prefixLength = sizeof kNamePrefix - 1;
    // The prefix with nothing after it is refused too.
    if (key.size() <= prefixLength || key.compare(0, prefixLength, kNamePrefix) != 0) return {};
    return key;
}

// The element a read takes, by the queue's order; call with the lock held.
std::deque<Element>::iterator NextElementLocked(Queue& queue) {
    // The queue must not be empty: the caller dereferences and erases the iterator returned here.
    switch (queue.order) {
        case QUE_LIFO:
            return queue.elements.end() - 1;
        case QUE_PRIORITY: {
            // Highest priority first; the earliest of equal ones.
            auto best = queue.elements.begin();
            for (auto it = best; it != queue.elements.end(); ++it) {
                // Strictly greater, so an equal later element does not replace the earlier one: of
                // priorities 3, 7, 7 the second element is taken.
                if (it->priority > best->priority) best = it;
            }
            return best;
        }
        default:
            return queue.elements.begin();
    }
}

}  // namespace

APIRET DosCreateQueue(PHQUEUE phq, ULONG priority, PCSZ pszName) {
    // The low two bits choose the order and higher bits are ignored: 5 gives QUE_LIFO, while 3 is
    // refused below.
    const ULONG order = priority & 3;
    const std::string key = KeyOfName(pszName);
    if (!phq || order > QUE_PRIORITY || key.empty()) return ERROR_INVALID_PARAMETER;
    Queues& queues = TheQueues();
    std::lock_guard<std::mutex> lock(queues.mutex);
    if (queues.byName.count(key)) return ERROR_QUE_DUPLICATE;
    auto queue = std::make_shared<Queue>();
    queue->order = order;
    queue->name = key;
    const HQUEUE hq = ++queues.lastHandle;
    queues.byName[key] = queue;
    queues.byHandle[hq] = queue;
    *phq = hq;
    return NO_ERROR;
}

APIRET DosReadQueue(HQUEUE hq, PREQUESTDATA pRequest, PULONG pcbData, PPVOID ppbuf, ULONG ulElement, BOOL fWait,
                    PBYTE pbPriority, HEV hsem) {
    // Peeked element codes and semaphores are not offered.
    if (!pRequest || !pcbData || !ppbuf || ulElement != 0 || hsem != 0) return ERROR_INVALID_PARAMETER;
    Queues& queues = TheQueues();
    Element element;
    {
        std::unique_lock<std::mutex> lock(queues.mutex);
        auto found = queues.byHandle.find(hq);
        if (found == queues.byHandle.end()) return ERROR_INVALID_HANDLE;
        // This reference keeps the Queue and its condition variable alive when DosCloseQueue drops
        // the map entries during the wait.
        std::shared_ptr<Queue> queue = found->second;
        if (queue->elements.empty() && fWait != DCWW_WAIT) return ERROR_QUE_EMPTY;
        // The wait gives up the mutex, so writers and DosCloseQueue can run meanwhile. The
        // condition is tested again after each wake-up, because another reader may have taken the
        // element first.
        queue->arrived.wait(lock, [&] { return queue->closed || !queue->elements.empty(); });
        if (queue->closed) return ERROR_INVALID_HANDLE;
        auto next = NextElementLocked(*queue);
        element = *next;
        queue->elements.erase(next);
    }
    // The element has left the queue, so its data now belongs to the caller; this entry is what
    // lets DosFreeMem find and free it.
    plat::RegisterBlock(element.data, [data = element.data] { std::free(data); });
    *pRequest = element.request;
    *pcbData = element.length;
    *ppbuf = element.data;
    if (pbPriority) *pbPriority = element.priority;
    return NO_ERROR;
}

APIRET DosCloseQueue(HQUEUE hq) {
    Queues& queues = TheQueues();
    std::deque<Element> unread;
    {
        std::lock_guard<std::mutex> lock(queues.mutex);
        auto found = queues.byHandle.find(hq);
        if (found == queues.byHandle.end()) return ERROR_INVALID_HANDLE;
        std::shared_ptr<Queue> queue = found->second;
        queues.byHandle.erase(found);
        // The name is free from here on, even while readers of the closed queue are still waking
        // up.
        queues.byName.erase(queue->name);
        queue->closed = true;
        // Taken out under the lock, freed after it, so that other queue calls do not wait for the
        // freeing.
        unread.swap(queue->elements);
        queue->arrived.notify_all();
    }
    for (Element& element : unread) std::free(element.data);
    return NO_ERROR;
}

namespace plat {

// Queues a copy of the data, so the caller may reuse its own at once. False when the name is
// invalid, memory runs out or no queue of that name is open.
bool WriteQueue(PCSZ pszName, ULONG ulData, const void* pData, ULONG cbData, BYTE priority) {
    const std::string key = KeyOfName(pszName);
    if (key.empty()) return false;
    // At least one byte, so that every element has its own address for
    // DosFreeMem.
    void* copy = std::malloc(cbData ? cbData : 1);
    if (!copy) return false;
    if (cbData) std::memcpy(copy, pData, cbData);
    Queues& queues = TheQueues();
    {
        std::lock_guard<std::mutex> lock(queues.mutex);
        auto found = queues.byName.find(key);
        if (found != queues.byName.end()) {
            Queue& queue = *found->second;
            queue.elements.push_back(Element{REQUESTDATA{static_cast<PID>(getpid()), ulData}, copy, cbData, priority});
            // Wakes every waiting reader; one takes the element and the others find the queue
            // empty and wait on.
            queue.arrived.notify_all();
            return true;
        }
    }
    // No queue took the copy, so it is still owned here.
    std::free(copy);
    return false;
}

}  // namespace plat
