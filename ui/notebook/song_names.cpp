/*
 * Makes display names in two passes: the first counts how many entries share each file name, the
 * second adds the folder where the count is two or more. The views point into the caller's
 * strings, so nothing is copied until a name is built.
 */
#include "ui/notebook/song_names.h"

#include <string_view>
#include <unordered_map>

#include "queue/song_list.h"

std::vector<std::string> ReadableNames(const std::vector<std::string>& entries) {
    std::vector<std::string_view> paths;
    paths.reserve(entries.size());
    std::unordered_map<std::string_view, size_t> uses;
    for (const std::string& entry : entries) {
        const std::string_view path = PathOfEntry(entry.c_str());
        paths.push_back(path);
        ++uses[FNOnly(path.data())];
    }
    std::vector<std::string> names;
    names.reserve(entries.size());
    for (const std::string_view path : paths) {
        const std::string_view name = FNOnly(path.data());
        if (uses[name] < 2) {
            names.emplace_back(name);
            continue;
        }
        // The folder loses its closing slash unless that slash is all there is: "/music/a.ogg"
        // gives "/music", "/a.ogg" gives "/".
        const size_t cchFolder = path.size() - name.size();
        const std::string_view folder =
            cchFolder <= 1 ? path.substr(0, cchFolder) : path.substr(0, cchFolder - 1);
        names.push_back(std::string(name) + "  (" + std::string(folder.empty() ? "." : folder) + ")");
    }
    return names;
}
