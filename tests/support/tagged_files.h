// Small song files made at test time, each saying something of itself: a
// WAV, an MP3 and a FLAC file tagged with TagLib, a tracker module and a
// SID tune built byte by byte, and the MD5 that a Songlengths.md5 names a
// tune by.
#pragma once

#include <string>

namespace tdtest {

struct TagTexts {
    std::string title;
    std::string artist;
    std::string album;
};

// Silence of the given length (8 kHz, 16-bit mono) with an ID3v2 tag;
// empty texts leave the tag out. Returns the path.
std::string TaggedWav(const std::string& path, const TagTexts& tags, unsigned milliseconds);
// MPEG-1 layer III frames of silence at 128 kbit/s, 44.1 kHz, with an
// ID3v2 tag.
std::string TaggedMp3(const std::string& path, const TagTexts& tags, unsigned frames);
// A FLAC stream header for the given samples at 44.1 kHz, with Vorbis
// comments.
std::string TaggedFlac(const std::string& path, const TagTexts& tags, unsigned samples);
// A four-channel ProTracker module: one empty pattern played once, at the
// default speed (64 rows of 6 ticks at 125 BPM, 7.68 s).
std::string TinyMod(const std::string& path, const std::string& title);
// A PSID version 2 file: its texts, tunes and start tune, and a few bytes
// of code.
std::string PsidTune(const std::string& path, const std::string& title, const std::string& author,
                     unsigned tunes, unsigned startTune);
// The MD5 of the whole file, in lower-case hexadecimal.
std::string Md5Hex(const std::string& path);

}  // namespace tdtest
