/*
 * Picks a start folder by trying the remembered one, the music folder and the home folder in that
 * order, and taking the first that exists. RememberSongFolder supplies the first of these through
 * the settings.
 */
#include "ui/main/song_folder.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "settings/settings.h"

namespace {

// A relative path is refused, as it would depend on the current directory. With the error code, a
// missing or unreadable path gives false instead of an exception.
bool IsFolder(const std::string& path) {
    std::error_code ec;
    return !path.empty() && path[0] == '/' && std::filesystem::is_directory(path, ec);
}

std::string Home() {
    const char* home = std::getenv("HOME");
    return home && *home ? home : "/";
}

// XDG_MUSIC_DIR from the environment, else from the user's folder list
// ($XDG_CONFIG_HOME/user-dirs.dirs: XDG_MUSIC_DIR="$HOME/Music").
std::string MusicFolder() {
    if (const char* music = std::getenv("XDG_MUSIC_DIR"); music && *music) return music;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::string list = (config && *config ? std::string(config) : Home() + "/.config") + "/user-dirs.dirs";
    // If the list cannot be opened, the loop never runs and the result is empty, which IsFolder
    // refuses.
    std::ifstream in(list);
    const std::string key = "XDG_MUSIC_DIR=\"";
    for (std::string line; std::getline(in, line);) {
        // An empty line fails the first test, so back() is never called on one.
        if (line.rfind(key, 0) != 0 || line.back() != '"') continue;
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        // With HOME=/home/me, $HOME/Music becomes /home/me/Music; 5 is the length of $HOME.
        if (value.rfind("$HOME", 0) == 0) value = Home() + value.substr(5);
        return value;
    }
    return {};
}

std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

std::string SongFolder() {
    for (const std::string& folder : {QueryLastFolder(), MusicFolder(), Home()}) {
        if (IsFolder(folder)) return WithoutTrailingSlash(folder);
    }
    return "/";
}

void RememberSongFolder(const char* pszPath) {
    const std::string path = pszPath;
    // /music/a.mp3 gives /music. For /a.mp3 the slash is at 0 and the part before it is empty, so
    // the root is named outright.
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return;
    // A drop of thousands of files from one folder changes the profile once.
    KeepLastFolder(slash == 0 ? "/" : path.substr(0, slash));
}
