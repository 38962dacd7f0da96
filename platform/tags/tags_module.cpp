// One question to the song reader: the cache first, then the reader for
// the file's kind, and what was read goes into the cache.
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "platform/kernel.h"
#include "platform/tags/tags_internal.h"

namespace plat::tags {

namespace {

std::string LowerExtension(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string extension = path.substr(dot + 1);
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return extension;
}

// A SID file is known by its header whatever it is called; a tracker
// module by its extension, since libopenmpt would take many kinds of file
// for one; the rest is TagLib's.
Tags ReadFile(const std::string& path) {
    Tags tags;
    if (ReadSidTags(path, tags)) return tags;
    tags = {};
    if (IsTrackerExtension(LowerExtension(path)) && ReadTrackerTags(path, tags)) return tags;
    tags = {};
    ReadTagLibTags(path, tags);
    return tags;
}

}  // namespace

void CopyCut(const std::string& text, char* psz, size_t cb) {
    size_t cch = text.size();
    if (cch >= cb) {
        cch = cb - 1;
        // Back to the start of the character that does not fit.
        while (cch > 0 && (static_cast<unsigned char>(text[cch]) & 0xC0) == 0x80) --cch;
    }
    std::memcpy(psz, text.data(), cch);
    psz[cch] = '\0';
}

APIRET QuerySongTags(PCSZ pszPath, SONGTAGS* pTags) {
    struct stat st {};
    if (stat(pszPath, &st) != 0 || !S_ISREG(st.st_mode)) return ERROR_FILE_NOT_FOUND;
    const std::string path = pszPath;
    const FileStamp stamp{static_cast<int64_t>(st.st_size),
                          static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
    Tags tags;
    if (!LookUpCache(path, stamp, tags)) {
        tags = ReadFile(path);
        StoreInCache(path, stamp, tags);
    }
    CopyCut(tags.title, pTags->szTitle, sizeof pTags->szTitle);
    CopyCut(tags.artist, pTags->szArtist, sizeof pTags->szArtist);
    CopyCut(tags.album, pTags->szAlbum, sizeof pTags->szAlbum);
    pTags->ulMilliseconds = tags.milliseconds;
    pTags->cTunes = tags.tunes;
    return NO_ERROR;
}

}  // namespace plat::tags
