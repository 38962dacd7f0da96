// The usual audio formats (MP3, Ogg, Opus, FLAC, M4A, WMA, WAV, AIFF, APE,
// WavPack, Musepack, …) through TagLib.
#include <taglib/audioproperties.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>
#include <taglib/tdebuglistener.h>

#include <mutex>

#include "platform/tags/tags_internal.h"

namespace plat::tags {

namespace {

// TagLib tells of every damaged file on standard error; a damaged file is
// simply one that says nothing of itself here.
class Quiet : public TagLib::DebugListener {
public:
    void printMessage(const TagLib::String&) override {}
};

std::string Utf8(const TagLib::String& text) { return text.stripWhiteSpace().to8Bit(true); }

}  // namespace

bool ReadTagLibTags(const std::string& path, Tags& tags) {
    static Quiet quiet;
    static std::once_flag once;
    std::call_once(once, [] { TagLib::setDebugListener(&quiet); });
    TagLib::FileRef file(path.c_str(), true, TagLib::AudioProperties::Fast);
    if (file.isNull()) return false;
    if (const TagLib::Tag* tag = file.tag()) {
        tags.title = Utf8(tag->title());
        tags.artist = Utf8(tag->artist());
        tags.album = Utf8(tag->album());
    }
    if (const TagLib::AudioProperties* properties = file.audioProperties()) {
        const int ms = properties->lengthInMilliseconds();
        tags.milliseconds = ms > 0 ? static_cast<uint32_t>(ms) : 0;
    }
    return true;
}

}  // namespace plat::tags
