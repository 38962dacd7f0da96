#include "platform/kernel/block_registry.h"

#include <mutex>
#include <unordered_map>
#include <utility>

#include "platform/kernel.h"

namespace plat {

namespace {

struct Registry {
    std::mutex mutex;
    std::unordered_map<void*, std::function<void()>> releases;
};

// Never destroyed: detached threads may free blocks while the process exits.
Registry& TheRegistry() {
    static Registry* registry = new Registry;
    return *registry;
}

}  // namespace

void RegisterBlock(void* p, std::function<void()> release) {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.releases.emplace(p, std::move(release));
}

}  // namespace plat

APIRET DosFreeMem(PVOID pb) {
    plat::Registry& registry = plat::TheRegistry();
    std::function<void()> release;
    {
        std::lock_guard<std::mutex> lock(registry.mutex);
        auto it = registry.releases.find(pb);
        if (it == registry.releases.end()) return ERROR_INVALID_PARAMETER;
        release = std::move(it->second);
        registry.releases.erase(it);
    }
    // Outside the lock: a release may take other locks of the layer.
    release();
    return NO_ERROR;
}
