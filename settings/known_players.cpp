#include "settings/known_players.h"

#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>

#include "settings/settings.h"

namespace {

// Set in the profile once its players have been set up, by this search or
// by the user, so that a user who removes every player keeps none.
constexpr char kMainApp[] = "Tunedeck";
constexpr char kPlayersSetUp[] = "PlayersSetUp";

struct KnownPlayer {
    const char* pszProgram;
    const char* pszParams;  // at most PLAYER_PARAMS_MAX characters
    const char* pszExtentions;
};

// What the general players play.
constexpr char kEveryAudioType[] =
    "*.MP3;*.MP2;*.OGG;*.OGA;*.OPUS;*.FLAC;*.WAV;*.M4A;*.AAC;*.WMA;*.AIFF;*.AIF;*.AU;*.WV;*.APE;*.MPC;*.MKA;"
    "*.WEBM;*.SPX;";

// The players of one kind of file come first, the general ones last, so that
// each type goes to the player made for it.
constexpr KnownPlayer kKnownPlayers[] = {
    {"timidity", "-id", "*.MID;*.MIDI;*.KAR;*.RMI;"},
    {"fluidsynth", "-n -i -q", "*.MID;*.MIDI;*.KAR;"},
    {"xmp", "-q", "*.MOD;*.XM;*.IT;*.S3M;*.STM;*.MTM;*.669;*.MED;*.OKT;*.FAR;*.ULT;"},
    {"openmpt123", "-q", "*.MOD;*.XM;*.IT;*.S3M;*.STM;*.MTM;*.669;*.MED;*.OKT;*.FAR;*.ULT;*.MPTM;"},
    {"sidplayfp", "-q -t300", "*.SID;*.PSID;"},
    {"mpg123", "-q", "*.MP3;*.MP2;"},
    {"ogg123", "-q", "*.OGG;*.OGA;*.FLAC;"},
    // No scripts from mpv's folders: Debian's mpv-mpris (in /etc/mpv/scripts)
    // would put each song's mpv on the session bus as a second player
    // beside Tunedeck, and one that Tunedeck holds paused leaves the
    // desktop's media controls waiting on it.
    {"mpv", "--no-video --really-quiet --load-scripts=no", kEveryAudioType},
    {"ffplay", "-nodisp -autoexit -v quiet", kEveryAudioType},
};

// The first directory of the PATH that holds an executable of that name, as
// a player's directory is stored ("" for the root); nullopt when none does.
// Only absolute directories count: a player is started in its own
// directory, so a relative one would name another place.
std::optional<std::string> FindOnPath(const char* pszProgram) {
    const char* pszPath = std::getenv("PATH");
    std::istringstream list(pszPath ? pszPath : "");
    for (std::string dir; std::getline(list, dir, ':');) {
        if (dir.empty() || dir[0] != '/') continue;
        while (!dir.empty() && dir.back() == '/') dir.pop_back();
        if (access((dir + "/" + pszProgram).c_str(), X_OK) == 0) return dir;
    }
    return std::nullopt;
}

}  // namespace

void AddKnownPlayers() {
    ULONG fSetUp = 0;
    ULONG cb = sizeof fSetUp;
    if (hINIFile == NULLHANDLE ||
        (PrfQueryProfileData(hINIFile, kMainApp, kPlayersSetUp, &fSetUp, &cb) && fSetUp)) {
        return;
    }
    const BYTE abSetUp[4] = {1, 0, 0, 0};
    PrfWriteProfileData(hINIFile, kMainApp, kPlayersSetUp, abSetUp, sizeof abSetUp);
    if (PlayersInfo) return;
    for (const KnownPlayer& known : kKnownPlayers) {
        const std::optional<std::string> dir = FindOnPath(known.pszProgram);
        if (!dir) continue;
        if (PROG_DATA* pPlayer = NewPlayer(known.pszProgram, dir->c_str(), known.pszParams, known.pszExtentions)) {
            AppendPlayer(pPlayer);
        }
    }
    SaveINI();
}
