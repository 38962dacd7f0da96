// The remote controls for scripts and programs: the queue listed, entries
// jumped to and removed, files queued in a given way, the queue cleared, a
// wait for the next change, and --status and --list as JSON. Part of the
// `tunedeck` command: nothing here loads the toolkit.
#pragma once

#include <string>
#include <string_view>

#include "app/options.h"
#include "platform/platform.h"

// Carries out options.remote when it is one of these (and --status), with
// the running instance whose main window is hwndInstance; phwndCurSession
// is the instance block. Returns the exit code (0 done, 1 with a line on
// standard error when it could not be done), or -1 for another command.
int ScriptControl(HAB hab, const HWND* phwndCurSession, HWND hwndInstance, const OPTIONS& options);

// A value of --status or a line of --list back as it was before the
// escaping ("\\" and "\n").
std::string Unescaped(std::string_view text);

// text as a JSON string, quotes and all. Control characters, '"' and '\\'
// are escaped; a byte that is not part of valid UTF-8 becomes U+FFFD, as
// JSON holds only Unicode text.
std::string JsonString(std::string_view text);

// The lines of --status as one JSON object: position and length as
// numbers, shuffle and stop-after as true or false, the rest as strings.
std::string StatusJson(const std::string& status);

// The lines of --list as one JSON object: "current" (the current entry's
// number from 1, 0 for an empty queue) and "entries" (the paths).
std::string ListJson(const std::string& list);
