// Drives the settings notebook in tests: the profile it starts from, the
// notebook run modally as the settings button runs it, with the test's
// steps carried out inside its message loop, and what the pages show.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/testing.h"
#include "tests/support/window_driver.h"

namespace nbtest {

// Window system, resources and the hooks that answer file dialogs and
// message boxes; once per process.
void InitWindowSystem();

// Replaces the profile by what fill writes into it and loads it as
// start-up does.
void LoadProfile(const std::function<void(HINI)>& fill);
// Closes the program's profile and loads it again from disk, as the next
// start would.
void ReloadProfile();
// Path of the profile file.
std::string ProfilePath();

void WriteULong(HINI hini, PCSZ pszApp, PCSZ pszKey, ULONG ul);
// Player application "Prog<n>" as the settings store writes it.
struct PlayerDef {
    std::string player;
    std::string path;
    std::string params;
    std::string extensions;
};
void WritePlayer(HINI hini, int n, const PlayerDef& def);

// One step of a notebook run: act runs once ready holds (always when
// null), and only after the previous step's input has been handled.
struct Step {
    std::string what;
    std::function<bool()> ready;
    std::function<void()> act;
    bool answersWarning = false;
};
Step Do(std::string what, std::function<void()> act);
Step When(std::string what, std::function<bool()> ready, std::function<void()> act);
// Steps one after the other.
std::vector<Step> Steps(std::initializer_list<std::vector<Step>> parts);

// Opens the notebook with WinDlgBox, as the main window's settings button
// does (owned by hwndOwner), runs the steps inside its loop and returns the
// dialog's result. Fails the test when the notebook closes before the last
// step, or stays open after it.
ULONG RunNotebook(const std::vector<Step>& steps, HWND hwndOwner = HWND_DESKTOP);

enum { PAGE_GENERAL, PAGE_PLAYERS, PAGE_SONGLISTS, PAGE_ABOUT };
HWND Notebook();
HWND Page(int page);
HWND Ctl(int page, ULONG id);
std::vector<Step> TurnTo(int page);
std::vector<Step> Click(std::function<HWND()> hwnd, std::string what);
std::vector<Step> ClickCtl(int page, ULONG id);
std::vector<Step> CloseWithOK();
std::vector<Step> CloseWithEscape();

// The warning dialog while it shows, else NULLHANDLE.
HWND WarningDialog();
// Waits for the warning, checks the player it names and presses button id.
std::vector<Step> AnswerWarning(std::string expectedPlayer, ULONG idButton);

std::string Text(HWND hwnd);
std::vector<std::string> ListItems(HWND hwndList);
LONG Selection(HWND hwndList);
bool IsChecked(HWND hwndButton);

// What a check box's box or a radio button's disc shows, in lightness (0
// black to 255 white): the darkest pixel of its ring, the mean of the 3 by 3
// pixels at its centre, and how many pixels within it (2 pixels in from its
// outer edge) are light
// (200 and more) or dark (100 and less).
struct IndicatorLook {
    bool found = false;  // a box or disc at least 9 pixels across left of the text
    int page = 0;        // the background it lies on
    int ring = 255;
    int centre = 0;
    int cInside = 0;
    int cLight = 0;
    int cDark = 0;
};
IndicatorLook LookOfIndicator(HWND hwndButton);
void PrintTo(const IndicatorLook& look, std::ostream* os);
// Checks, on the General page of a profile with NewAction 1, AutoPlay 0 and
// ConfirmDel 1, that the radio buttons' discs and the check boxes' boxes are
// legible: a ring darker than the page, a light inside, and a dark dot or
// mark in the chosen ones only.
std::vector<Step> ExpectLegibleIndicators();

// File dialogs: each one shown takes the next queued answer (full paths;
// none cancels) and is recorded.
using FileDlgSeen = tdtest::ShownFileDlg;
void QueueFileAnswer(std::vector<std::string> files);
// Waits until every queued answer has been taken by its dialog.
std::vector<Step> WaitForFileDialogs();
// Makes an executable file in the scratch directory; returns its full path.
std::string MakeProgram(const std::string& name);
size_t FileAnswersLeft();
const std::vector<FileDlgSeen>& FileDialogsSeen();

// Message boxes are answered with OK and recorded.
using MsgBoxSeen = tdtest::ShownBox;
std::vector<MsgBoxSeen> MessageBoxesSeen();

// The in-memory players, one line each: "player|path|params|extensions".
std::string DescribePlayers();
std::vector<std::string> PlayerNames();

}  // namespace nbtest
