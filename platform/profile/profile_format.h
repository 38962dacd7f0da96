// The contents of a profile in memory, and its text form on disk. Inside the
// layer only (and for its tests): pure functions, no files.
//
// The text form, line by line (UTF-8; a line ends at '\n', an optional '\r'
// before it is ignored):
//   # comment
//   [Application]
//   Key = "text"               a string: the text plus its terminating zero
//   Key = hex: 01 00 00 00     any other bytes
// Strings and quoted names escape '\\', '"', control characters ("\n", "\t",
// "\xHH") and bytes that are not valid UTF-8 ("\xHH"). A name is written in
// double quotes when it needs an escape, has blanks around it, holds '=',
// '[' or ']', or begins with '#' or '"'. Reading skips every line that does
// not parse, and the keys under a section header that does not parse.
#pragma once

#include <list>
#include <map>
#include <string>
#include <string_view>

namespace plat {

class ProfileContents {
public:
    struct Key {
        std::string name;
        std::string value;
    };
    struct Application {
        std::string name;
        std::list<Key> keys;  // in file order; never empty
        std::map<std::string, std::list<Key>::iterator, std::less<>> index;
    };

    ProfileContents() = default;
    // The indexes point into the lists, so a copy would need rebuilding;
    // moves keep them valid.
    ProfileContents(const ProfileContents&) = delete;
    ProfileContents& operator=(const ProfileContents&) = delete;
    ProfileContents(ProfileContents&&) = default;
    ProfileContents& operator=(ProfileContents&&) = default;

    // Applications in file order.
    const std::list<Application>& Applications() const { return apps_; }
    const Application* FindApplication(std::string_view app) const;
    const std::string* FindValue(std::string_view app, std::string_view key) const;

    // Each returns whether the contents changed. A new key goes to the end
    // of its application, a new application to the end of the list; an
    // application exists only while it holds a key. Names are never empty
    // and hold no zero byte: Set refuses such a name and changes nothing.
    bool Set(std::string_view app, std::string_view key, std::string_view value);
    bool RemoveKey(std::string_view app, std::string_view key);
    bool RemoveApplication(std::string_view app);

    // Same applications and keys in the same order with the same values.
    bool operator==(const ProfileContents& other) const;

private:
    std::list<Application> apps_;
    std::map<std::string, std::list<Application>::iterator, std::less<>> index_;
};

// Reads whatever parses; never fails.
ProfileContents ParseProfile(std::string_view text);
// The text form, with a short header comment; ParseProfile gives back
// contents equal to these, byte for byte.
std::string FormatProfile(const ProfileContents& contents);

}  // namespace plat
