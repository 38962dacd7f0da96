// Inside the song reader (the program tdtags): the readers for each kind of
// file and the cache.
#pragma once

#include <cstdint>
#include <string>

#include "platform/song_tags.h"

namespace plat::tags {

// What was read of one file.
struct Tags {
    std::string title;
    std::string artist;
    std::string album;
    uint32_t milliseconds = 0;
    uint32_t tunes = 0;
};

// The file as the cache knows it: it is read again once either changes.
struct FileStamp {
    int64_t size = 0;
    int64_t mtimeNs = 0;
};

// Each reader: true when the file is of its kind (whether or not it names
// anything), with what it says in tags.
bool ReadSidTags(const std::string& path, Tags& tags);
bool ReadTrackerTags(const std::string& path, Tags& tags);
bool ReadTagLibTags(const std::string& path, Tags& tags);

// Whether libopenmpt plays files with this extension (lower case, no dot).
bool IsTrackerExtension(const std::string& extension);

// The cache in $XDG_CACHE_HOME/tunedeck: what was read of a file with this
// stamp, and storing it. Without a usable cache folder both do nothing.
bool LookUpCache(const std::string& path, const FileStamp& stamp, Tags& tags);
void StoreInCache(const std::string& path, const FileStamp& stamp, const Tags& tags);

// What PlatQuerySongTags answers, read here.
APIRET QuerySongTags(PCSZ pszPath, SONGTAGS* pTags);

// Copies text into a fixed buffer of cb bytes, cut at a UTF-8 character's
// boundary when it does not fit.
void CopyCut(const std::string& text, char* psz, size_t cb);

}  // namespace plat::tags
