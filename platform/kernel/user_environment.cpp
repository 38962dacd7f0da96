/*
 * Remembers what the user had for each variable the program overrides, and builds the environment
 * for started programs from that and environ, both under g_lock.
 */
#include "platform/kernel/user_environment.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>

extern char** environ;

namespace plat {

namespace {

// Name → the user's "NAME=value" entry, or nullopt when the user had none.
std::mutex g_lock;
std::map<std::string, std::optional<std::string>> g_userValues;

std::string NameOf(const char* entry) {
    const char* eq = std::strchr(entry, '=');
    return eq ? std::string(entry, static_cast<size_t>(eq - entry)) : std::string(entry);
}

}  // namespace

void SetOwnEnvironment(const char* name, const char* value) {
    std::lock_guard lock(g_lock);
    // Only the first call for a name saves it; a later one would record the program's own value as
    // the user's.
    if (!g_userValues.count(name)) {
        const char* user = std::getenv(name);
        g_userValues[name] = user ? std::optional(std::string(name) + "=" + user) : std::nullopt;
    }
    setenv(name, value, 1);
}

std::vector<char*> UserEnvironment() {
    std::lock_guard lock(g_lock);
    std::vector<char*> env;
    for (char** entry = environ; *entry; ++entry) {
        if (!g_userValues.count(NameOf(*entry))) env.push_back(*entry);
    }
    // If the user had A=1 and the program set A=2, the list gets A=1; a variable the user lacked
    // stays out.
    for (auto& [name, user] : g_userValues) {
        if (user) env.push_back(user->data());
    }
    env.push_back(nullptr);
    return env;
}

}  // namespace plat
