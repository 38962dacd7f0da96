/*
 * Holds a profile in memory and converts it to and from its text form. Applications and their keys
 * live in lists that keep file order, and beside each list a map leads from a name to the list
 * element, so every change has to update both. FormatProfile walks the lists and escapes names and
 * values as it writes them. ParseProfile cuts the text into lines, reads each one with a
 * LineReader and stores the result through Set, so parsed entries obey the same name rules as
 * entries set by a program.
 */
#include "platform/profile/profile_format.h"

#include <optional>

namespace plat {

// ---- Contents ----

const ProfileContents::Application* ProfileContents::FindApplication(std::string_view app) const {
    // The index compares with std::less<>, so the view is looked up without building a std::string
    // first.
    auto it = index_.find(app);
    return it == index_.end() ? nullptr : &*it->second;
}

// Null means the application or the key is missing; a stored value of no bytes gives a pointer to
// an empty string. The pointer lasts until the key is removed, and a later Set on that key changes
// the string it points to.
const std::string* ProfileContents::FindValue(std::string_view app, std::string_view key) const {
    const Application* application = FindApplication(app);
    if (!application) return nullptr;
    auto it = application->index.find(key);
    return it == application->index.end() ? nullptr : &it->second->value;
}

namespace {

// AppendName calls front() and back() on names without a check, so it depends on the empty name
// being refused here.
bool IsValidName(std::string_view name) { return !name.empty() && name.find('\0') == std::string_view::npos; }

}  // namespace

// False covers both a refused name and a value that was already there. Names are checked before
// anything is created, and a new application always receives its key further down, so no
// application is left empty.
bool ProfileContents::Set(std::string_view app, std::string_view key, std::string_view value) {
    if (!IsValidName(app) || !IsValidName(key)) return false;
    auto appIt = index_.find(app);
    if (appIt == index_.end()) {
        apps_.emplace_back();
        auto created = std::prev(apps_.end());
        created->name = app;
        appIt = index_.emplace(created->name, created).first;
    }
    Application& application = *appIt->second;
    auto keyIt = application.index.find(key);
    if (keyIt != application.index.end()) {
        if (keyIt->second->value == value) return false;
        keyIt->second->value = value;
        return true;
    }
    // The element goes into the list first, because the index entry stores an iterator to it.
    application.keys.push_back(Key{std::string(key), std::string(value)});
    application.index.emplace(application.keys.back().name, std::prev(application.keys.end()));
    return true;
}

bool ProfileContents::RemoveKey(std::string_view app, std::string_view key) {
    auto appIt = index_.find(app);
    if (appIt == index_.end()) return false;
    Application& application = *appIt->second;
    auto keyIt = application.index.find(key);
    if (keyIt == application.index.end()) return false;
    // The list element goes first: its iterator is stored in the index entry and would be lost if
    // that entry were erased before it.
    application.keys.erase(keyIt->second);
    application.index.erase(keyIt);
    // The last key takes its application along. The reference to the application is dead after the
    // first erase and must not be used below it.
    if (application.keys.empty()) {
        apps_.erase(appIt->second);
        index_.erase(appIt);
    }
    return true;
}

bool ProfileContents::RemoveApplication(std::string_view app) {
    auto appIt = index_.find(app);
    if (appIt == index_.end()) return false;
    apps_.erase(appIt->second);
    index_.erase(appIt);
    return true;
}

// Order counts: the same keys in another order compare unequal. The indexes are left out because
// they follow from the lists.
bool ProfileContents::operator==(const ProfileContents& other) const {
    if (apps_.size() != other.apps_.size()) return false;
    for (auto a = apps_.begin(), b = other.apps_.begin(); a != apps_.end(); ++a, ++b) {
        // Equal key counts are checked before the inner loop, which tests only one of its two
        // iterators for the end.
        if (a->name != b->name || a->keys.size() != b->keys.size()) return false;
        for (auto ka = a->keys.begin(), kb = b->keys.begin(); ka != a->keys.end(); ++ka, ++kb) {
            if (ka->name != kb->name || ka->value != kb->value) return false;
        }
    }
    return true;
}

// ---- Writing ----

namespace {

const char kHexDigits[] = "0123456789ABCDEF";

// Length of the valid UTF-8 sequence at text[i], or 0 when the byte there
// does not begin one (overlong forms and surrogates are not valid).
size_t Utf8SequenceLength(std::string_view text, size_t i) {
    // Plain char may be signed, and then bytes from 0x80 up would compare as negative numbers.
    auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(i);
    size_t length;
    // Only the second byte has special bounds: after E0 and F0 the raised lower bound shuts out
    // overlong forms, after ED the lowered upper bound shuts out surrogates, and after F4 it shuts
    // out code points above U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;  // bounds of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (i + length > text.size()) return 0;
    if (byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (size_t k = 2; k < length; ++k) {
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    }
    return length;
}

void AppendHexEscape(std::string& out, unsigned char c) {
    out += "\\x";
    out += kHexDigits[c >> 4];
    out += kHexDigits[c & 0xF];
}

// Appends text with every byte that cannot stand as it is escaped; returns
// whether anything needed an escape.
bool AppendEscaped(std::string& out, std::string_view text) {
    bool escaped = false;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            size_t length = Utf8SequenceLength(text, i);
            if (length) {
                out.append(text.substr(i, length));
                i += length;
            } else {
                // Only this one byte is escaped and the scan goes on at the next. E2 82 followed
                // by the letter A becomes \xE2\x82A, which reads back correctly because ReadQuoted
                // takes exactly two digits after \x.
                AppendHexEscape(out, c);
                escaped = true;
                ++i;
            }
            continue;
        }
        ++i;
        if (c == '\\' || c == '"') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            // A carriage return is written as \x0D here, so ParseProfile cannot mistake it for
            // part of a line ending.
            AppendHexEscape(out, c);
        } else {
            out += static_cast<char>(c);
            continue;
        }
        escaped = true;
    }
    return escaped;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

void AppendName(std::string& out, std::string_view name) {
    std::string escaped;
    bool needsQuotes = AppendEscaped(escaped, name);
    // Each case would read back wrongly if bare: ReadName trims outer blanks and stops at the
    // first '=' or ']', and a key starting with '#' would make its line a comment. A double quote
    // needs no test here, since AppendEscaped already reports it.
    needsQuotes = needsQuotes || IsBlank(name.front()) || IsBlank(name.back()) || name.front() == '#' ||
                  name.find_first_of("=[]") != std::string_view::npos;
    if (needsQuotes) {
        out += '"';
        out += escaped;
        out += '"';
    } else {
        out += escaped;
    }
}

// True when the only zero byte is the last one. "abc" plus a zero qualifies, and so does a lone
// zero, written as ""; an empty value, "abc" without a zero, or one with a zero in the middle goes
// out as hex.
bool IsPlainString(std::string_view value) {
    return !value.empty() && value.back() == '\0' && value.find('\0') == value.size() - 1;
}

void AppendValue(std::string& out, std::string_view value) {
    if (IsPlainString(value)) {
        out += '"';
        AppendEscaped(out, value.substr(0, value.size() - 1));
        out += '"';
        return;
    }
    out += "hex:";
    size_t at = out.size();
    // Each byte takes three characters, a blank and two digits, so 01 00 adds six. An empty value
    // leaves just "hex:", which ReadValue turns back into no bytes.
    out.resize(at + 3 * value.size());
    for (char ch : value) {
        unsigned char c = static_cast<unsigned char>(ch);
        out[at++] = ' ';
        out[at++] = kHexDigits[c >> 4];
        out[at++] = kHexDigits[c & 0xF];
    }
}

}  // namespace

// Comments and lines that did not parse are not part of the contents, so reading a file and
// writing it again drops them.
std::string FormatProfile(const ProfileContents& contents) {
    std::string out =
        "# A profile: settings that programs keep between runs. You may edit it\n"
        "# while the program that keeps it is not running. Each [section] is one\n"
        "# application; each line in it is Key = \"text\" or Key = hex: 01 02 (bytes).\n";
    for (const auto& application : contents.Applications()) {
        out += "\n[";
        AppendName(out, application.name);
        out += "]\n";
        for (const auto& key : application.keys) {
            AppendName(out, key.name);
            out += " = ";
            AppendValue(out, key.value);
            out += '\n';
        }
    }
    return out;
}

// ---- Reading ----

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A cursor over one line.
struct LineReader {
    // A view into the text being parsed, which must outlive the reader. Peek does not check for
    // the end, so callers test AtEnd first.
    std::string_view line;
    size_t pos = 0;

    bool AtEnd() const { return pos >= line.size(); }
    char Peek() const { return line[pos]; }
    void SkipBlanks() {
        while (!AtEnd() && IsBlank(Peek())) ++pos;
    }
    bool OnlyBlanksLeft() {
        SkipBlanks();
        return AtEnd();
    }

    // A double-quoted text with escapes, the cursor on its opening quote.
    std::optional<std::string> ReadQuoted() {
        // On success the cursor stands just after the closing quote. A missing closing quote, an
        // unknown escape or a cut-off one fails the whole text.
        std::string text;
        ++pos;
        while (!AtEnd()) {
            char c = line[pos++];
            if (c == '"') return text;
            if (c != '\\') {
                text += c;
                continue;
            }
            if (AtEnd()) return std::nullopt;
            char e = line[pos++];
            switch (e) {
                case '\\':
                case '"':
                    text += e;
                    break;
                case 'n':
                    text += '\n';
                    break;
                case 't':
                    text += '\t';
                    break;
                case 'r':
                    text += '\r';
                    break;
                case 'x': {
                    if (pos + 2 > line.size()) return std::nullopt;
                    int high = HexValue(line[pos]), low = HexValue(line[pos + 1]);
                    if (high < 0 || low < 0) return std::nullopt;
                    text += static_cast<char>(high << 4 | low);
                    pos += 2;
                    break;
                }
                default:
                    return std::nullopt;
            }
        }
        return std::nullopt;
    }

    // A name: quoted, or bare up to the terminator and without blanks at
    // either end.
    std::optional<std::string> ReadName(char terminator) {
        SkipBlanks();
        std::optional<std::string> name;
        if (!AtEnd() && Peek() == '"') {
            name = ReadQuoted();
            SkipBlanks();
        } else {
            // A bare name ends at the first terminator, so a name that contains it must be quoted.
            // For Key  = "x" the piece up to '=' loses its trailing blanks and gives Key.
            size_t end = line.find(terminator, pos);
            if (end == std::string_view::npos) return std::nullopt;
            std::string_view bare = line.substr(pos, end - pos);
            while (!bare.empty() && IsBlank(bare.back())) bare.remove_suffix(1);
            name = std::string(bare);
            pos = end;
        }
        // This also catches a zero byte that came in through \x00, and stray text between a
        // closing quote and the terminator.
        if (!name || !IsValidName(*name) || AtEnd() || Peek() != terminator) return std::nullopt;
        ++pos;
        return name;
    }

    std::optional<std::string> ReadValue() {
        SkipBlanks();
        if (AtEnd()) return std::nullopt;
        if (Peek() == '"') {
            std::optional<std::string> text = ReadQuoted();
            // Anything but blanks after the closing quote, even a comment, rejects the line.
            if (!text || !OnlyBlanksLeft()) return std::nullopt;
            *text += '\0';
            return text;
        }
        constexpr std::string_view kHexPrefix = "hex:";
        if (line.substr(pos, kHexPrefix.size()) != kHexPrefix) return std::nullopt;
        pos += kHexPrefix.size();
        std::string bytes;
        // The first digit of a pair waits here, -1 when none does. Blanks are skipped anywhere, so
        // 0100 and 01 00 give the same two bytes.
        int high = -1;
        for (; !AtEnd(); ++pos) {
            if (IsBlank(Peek())) continue;
            int digit = HexValue(Peek());
            if (digit < 0) return std::nullopt;
            if (high < 0) {
                high = digit;
            } else {
                bytes += static_cast<char>(high << 4 | digit);
                high = -1;
            }
        }
        // An odd number of digits leaves half a byte, and the value is refused.
        if (high >= 0) return std::nullopt;
        return bytes;
    }
};

}  // namespace

ProfileContents ParseProfile(std::string_view text) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    // Left in place, the mark would hide the '[' or '#' that opens the first line.
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());

    ProfileContents contents;
    std::optional<std::string> application;  // none before the first good header
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line may lack its '\n'; then the whole rest is consumed, which ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        LineReader reader{line};
        // OnlyBlanksLeft also moves the cursor past leading blanks, so indented lines work, and it
        // guards the Peek calls against an empty line.
        if (reader.OnlyBlanksLeft() || reader.Peek() == '#') continue;
        if (reader.Peek() == '[') {
            ++reader.pos;
            application = reader.ReadName(']');
            // Without a valid header the keys below must not fall into the previous application,
            // so none is current until the next good one.
            if (application && !reader.OnlyBlanksLeft()) application.reset();
            continue;
        }
        if (!application) continue;
        std::optional<std::string> key = reader.ReadName('=');
        if (!key) continue;
        std::optional<std::string> value = reader.ReadValue();
        // A repeated section adds to the first one of that name. A repeated key keeps its first
        // place and takes the last value.
        if (value) contents.Set(*application, *key, *value);
    }
    return contents;
}

}  // namespace plat
