/*
 * Carries out the scripting options against a running instance: ScriptControl picks a helper,
 * which exchanges window messages with the instance and turns the outcome into output and an exit
 * code. Status and list replies arrive as lines of escaped text. The JSON functions split them
 * with Lines first and undo the escaping afterwards, so an escaped line break inside a value
 * cannot end a line. Waiting watches a change count in shared memory instead and asks for the
 * status once the wait ends.
 */
#include "app/remote_scripts.h"

#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "app/hand_off.h"
#include "ui/main/main_window.h"
#include "queue/controller.h"

namespace {

// The first block --list gives; a longer queue is asked for again with a
// block of the size the instance said it needs.
constexpr size_t kFirstListBlock = 64 * 1024;

// How often --wait looks whether the instance still runs.
constexpr ULONG kWaitSliceMs = 1000;

void SaidNoAnswer() { std::fprintf(stderr, TR("tunedeck: the running Tunedeck did not answer. Try again.\n")); }

// The lines of text, without their ends; a last line without one counts.
// (No string streams: they would bring the C++ locales into the command.)
std::vector<std::string_view> Lines(std::string_view text) {
    // The views point into the caller's buffer, which has to outlive them.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        // The case without a line feed is separate because npos + 1 wraps to 0, which would remove
        // nothing and loop for ever.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

// The "key: value" lines of --status, by key.
std::vector<std::pair<std::string, std::string>> StatusLines(const std::string& status) {
    std::vector<std::pair<std::string, std::string>> lines;
    for (const std::string_view line : Lines(status)) {
        // Only the first ": " splits, so a value may hold one itself: "a: b: c" gives the key "a"
        // and the value "b: c".
        const size_t colon = line.find(": ");
        if (colon == std::string_view::npos) continue;
        lines.emplace_back(line.substr(0, colon), line.substr(colon + 2));
    }
    return lines;
}

int PrintStatus(HAB hab, HWND hwndInstance, bool fJson) {
    std::string status;
    if (!AskStatus(hab, hwndInstance, status)) {
        SaidNoAnswer();
        return 1;
    }
    std::fputs(fJson ? (StatusJson(status) + "\n").c_str() : status.c_str(), stdout);
    return 0;
}

// The queue as --list prints it; false when the instance did not answer.
bool AskList(HAB hab, HWND hwndInstance, std::string& list) {
    size_t cb = kFirstListBlock;
    // The queue may grow between two asks: a few tries, each with the size
    // last said.
    for (int iTry = 0; iTry < 4; ++iTry) {
        char* pszList = static_cast<char*>(GivenBlock(hwndInstance, cb, PAG_WRITE));
        if (!pszList) return false;
        // Reading the last error also resets it, so the check after the send sees no error left
        // from earlier.
        WinGetLastError(hab);
        const LONG lNeeded = LONGFROMMR(WinSendMsg(hwndInstance, WM_QUERYLIST, pszList, nullptr));
        const bool fAnswered = WinGetLastError(hab) == 0 && lNeeded > 0;
        if (fAnswered && static_cast<size_t>(lNeeded) <= cb) {
            // Ends the text inside the block whatever was written there, so the copy into list
            // cannot run past it.
            pszList[cb - 1] = '\0';
            list = pszList;
        }
        DosFreeMem(pszList);
        if (!fAnswered) return false;
        if (static_cast<size_t>(lNeeded) <= cb) return true;
        // A reply larger than cb is the size needed. If the first try with 65536 bytes is told
        // 70000, the next one offers 135536, which leaves room for entries added meanwhile.
        cb = static_cast<size_t>(lNeeded) + kFirstListBlock;
    }
    return false;
}

int PrintList(HAB hab, HWND hwndInstance, bool fJson) {
    std::string list;
    if (!AskList(hab, hwndInstance, list)) {
        SaidNoAnswer();
        return 1;
    }
    std::fputs(fJson ? (ListJson(list) + "\n").c_str() : list.c_str(), stdout);
    return 0;
}

// --jump and --remove: the numbers are checked against the queue's length
// first, so that one out of range is told; the instance checks them again,
// as the queue may change meanwhile.
int EditEntries(HAB hab, HWND hwndInstance, const OPTIONS& options) {
    std::string status;
    if (!AskStatus(hab, hwndInstance, status)) {
        SaidNoAnswer();
        return 1;
    }
    // Stays 0 when the status holds no length line, and then every number from 1 up is refused.
    unsigned long ulLength = 0;
    for (const auto& [key, value] : StatusLines(status)) {
        if (key == "length") ulLength = std::strtoul(value.c_str(), nullptr, 10);
    }
    // All numbers are checked before anything is sent, so one that is too high leaves the whole
    // queue unchanged.
    for (unsigned long ulNumber : options.numbers) {
        if (ulNumber > ulLength) {
            std::fprintf(stderr, TR("tunedeck: there is no entry %lu: the queue has %lu.\n"), ulNumber, ulLength);
            return 1;
        }
    }
    // Four bytes for each number, least significant first, and a closing zero: entries 3 and 300
    // make nine bytes, 3 0 0 0, 44 1 0 0 and 0.
    const size_t cb = options.numbers.size() * 4 + 1;
    auto* pb = static_cast<unsigned char*>(GivenBlock(hwndInstance, cb, PAG_READ));
    if (!pb) {
        std::fprintf(stderr, TR("tunedeck: out of memory, the queue was not changed.\n"));
        return 1;
    }
    for (size_t i = 0; i < options.numbers.size(); ++i) {
        const unsigned long ul = options.numbers[i];
        pb[4 * i] = static_cast<unsigned char>(ul);
        pb[4 * i + 1] = static_cast<unsigned char>(ul >> 8);
        pb[4 * i + 2] = static_cast<unsigned char>(ul >> 16);
        pb[4 * i + 3] = static_cast<unsigned char>(ul >> 24);
    }
    pb[cb - 1] = 0;
    // Anything but JUMP goes out as a removal, so only JUMP and REMOVE may reach this function.
    const ULONG ulEdit = options.remote == REMOTE_COMMAND::JUMP ? QEDIT_JUMP : QEDIT_REMOVE;
    const bool fAnswered = SendToInstance(hab, hwndInstance, WM_QUEUEEDIT, pb, MPFROMLONG(ulEdit));
    // Freed before the answer is looked at, so both ways out release the block.
    DosFreeMem(pb);
    if (!fAnswered) {
        SaidNoAnswer();
        return 1;
    }
    return 0;
}

// Whether the process of the instance's main window is gone.
bool InstanceGone(HWND hwndInstance) {
    PID pid = 0;
    TID tid = 0;
    // Signal 0 delivers nothing and only tests for the process. Just ESRCH means that it is gone,
    // as a refusal for lack of permission still proves that it exists. A failed window query
    // counts as gone too.
    return !WinQueryWindowProcess(hwndInstance, &pid, &tid) || (kill(pid, 0) != 0 && errno == ESRCH);
}

// --wait: sleeps on the instance's change count until it moves, then
// prints the state then.
int WaitForChange(HAB hab, const HWND* phwndCurSession, HWND hwndInstance, bool fJson) {
    // The cast to char makes the offset count bytes rather than window handles.
    const auto* pulChanges =
        reinterpret_cast<const ULONG*>(reinterpret_cast<const char*>(phwndCurSession) + kChangeCountOffset);
    // Read once and handed to each wait, so a change that falls between two slices is still
    // compared with the starting count.
    const ULONG ulSeen = PlatReadSharedWord(pulChanges);
    // Only a timeout leads to the check for a live process; any other result leaves the loop and
    // prints the status.
    while (PlatWaitSharedWord(pulChanges, ulSeen, kWaitSliceMs) == ERROR_TIMEOUT) {
        if (InstanceGone(hwndInstance)) {
            std::fprintf(stderr, TR("tunedeck: Tunedeck ended while waiting.\n"));
            return 1;
        }
    }
    return PrintStatus(hab, hwndInstance, fJson);
}

// The length of the UTF-8 sequence at p (of left bytes), 0 when none is.
size_t Utf8Length(const unsigned char* p, size_t left) {
    size_t cb = 0;
    // The smallest code point that needs cb bytes. It exposes overlong forms: C0 80 decodes to 0,
    // which is below 0x80, and is refused.
    unsigned long ulMin = 0;
    // Reads p[0] without looking at left, so the caller must have at least one byte.
    if (p[0] < 0x80) return 1;
    if ((p[0] & 0xE0) == 0xC0) {
        cb = 2;
        ulMin = 0x80;
    } else if ((p[0] & 0xF0) == 0xE0) {
        cb = 3;
        ulMin = 0x800;
    } else if ((p[0] & 0xF8) == 0xF0) {
        cb = 4;
        ulMin = 0x10000;
    } else {
        return 0;
    }
    // Has to come before the loop, which reads up to p[cb - 1].
    if (cb > left) return 0;
    // The shift leaves the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four. C3 A9 gives 3, then 3 << 6 | 0x29, which is 0xE9.
    unsigned long ul = p[0] & (0x7F >> cb);
    for (size_t i = 1; i < cb; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        ul = ul << 6 | (p[i] & 0x3F);
    }
    // No overlong form, no surrogate, nothing past U+10FFFF.
    if (ul < ulMin || (ul >= 0xD800 && ul <= 0xDFFF) || ul > 0x10FFFF) return 0;
    return cb;
}

}  // namespace

std::string Unescaped(std::string_view text) {
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i) {
        // Each backslash is taken together with the character after it, so an escaped backslash
        // followed by n stays a backslash and an n. A lone backslash at the end is kept.
        if (text[i] == '\\' && i + 1 < text.size()) {
            ++i;
            plain += text[i] == 'n' ? '\n' : text[i];
        } else {
            plain += text[i];
        }
    }
    return plain;
}

std::string JsonString(std::string_view text) {
    std::string json = "\"";
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    size_t left = text.size();
    while (left > 0) {
        const unsigned char ch = *p;
        if (ch == '"' || ch == '\\') {
            json += '\\';
            json += static_cast<char>(ch);
        } else if (ch == '\n') {
            json += "\\n";
        } else if (ch == '\t') {
            json += "\\t";
        } else if (ch < 0x20 || ch == 0x7F) {
            char sz[8];
            std::snprintf(sz, sizeof sz, "\\u%04x", ch);
            json += sz;
        } else if (const size_t cb = Utf8Length(p, left); cb > 0) {
            // A valid sequence is copied whole, plain ASCII included, and the continue keeps the
            // single-byte step below from advancing a second time.
            json.append(reinterpret_cast<const char*>(p), cb);
            p += cb;
            left -= cb;
            continue;
        } else {
            // Replaces one byte only, and the next is tried afresh: a text ending in the cut-off
            // sequence E2 82 gets two replacement characters.
            json += "\xEF\xBF\xBD";
        }
        ++p;
        --left;
    }
    return json + "\"";
}

std::string StatusJson(const std::string& status) {
    std::string json = "{";
    for (const auto& [key, value] : StatusLines(status)) {
        // A size above 1 means that a member already follows the opening brace.
        if (json.size() > 1) json += ", ";
        json += JsonString(key) + ": ";
        if (key == "position" || key == "length") {
            // Converting and printing again keeps the JSON valid for odd text: a value that does
            // not start with a number becomes 0.
            json += std::to_string(std::strtoul(value.c_str(), nullptr, 10));
        } else if (key == "shuffle" || key == "stop-after") {
            json += value == "on" ? "true" : "false";
        } else {
            json += JsonString(Unescaped(value));
        }
    }
    return json + "}";
}

std::string ListJson(const std::string& list) {
    std::string entries;
    size_t iCurrent = 0;
    size_t cEntries = 0;
    for (const std::string_view line : Lines(list)) {
        // Two characters stand before each path, with '>' first for the current entry. The lines "
        // a.wav" and "> b.wav" give current 2 and both paths; shorter lines are not counted.
        if (line.size() < 2) continue;
        ++cEntries;
        if (line[0] == '>') iCurrent = cEntries;
        // An entry adds at least its two quotes, so entries is empty only before the first one,
        // even if a path is empty.
        if (!entries.empty()) entries += ", ";
        entries += JsonString(Unescaped(line.substr(2)));
    }
    return "{\"current\": " + std::to_string(iCurrent) + ", \"entries\": [" + entries + "]}";
}

int ScriptControl(HAB hab, const HWND* phwndCurSession, HWND hwndInstance, const OPTIONS& options) {
    switch (options.remote) {
        case REMOTE_COMMAND::STATUS:
            return PrintStatus(hab, hwndInstance, options.fJson);
        case REMOTE_COMMAND::LIST:
            return PrintList(hab, hwndInstance, options.fJson);
        case REMOTE_COMMAND::JUMP:
        case REMOTE_COMMAND::REMOVE:
            return EditEntries(hab, hwndInstance, options);
        case REMOTE_COMMAND::APPEND:
            // The last argument is QUEUE_AS_FIRST plus the way to queue: 0 replaces, 1 appends, 2
            // inserts. HandOff is given the instance block, not the window handle, and its result
            // becomes the exit code.
            return HandOff(hab, phwndCurSession, options.files, QUEUE_AS_FIRST + 1);
        case REMOTE_COMMAND::INSERT:
            return HandOff(hab, phwndCurSession, options.files, QUEUE_AS_FIRST + 2);
        case REMOTE_COMMAND::REPLACE:
            return HandOff(hab, phwndCurSession, options.files, QUEUE_AS_FIRST + 0);
        case REMOTE_COMMAND::CLEAR:
            if (!SendToInstance(hab, hwndInstance, WM_QUEUECMD, nullptr, MPFROMSHORT(QCMD_CLEAR))) {
                SaidNoAnswer();
                return 1;
            }
            return 0;
        case REMOTE_COMMAND::WAIT:
            return WaitForChange(hab, phwndCurSession, hwndInstance, options.fJson);
        default:
            return -1;
    }
}
