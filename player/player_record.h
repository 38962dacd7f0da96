// The player a launcher leaves playing, kept in a file of its own in the
// state folder ($XDG_STATE_HOME/tunedeck/player) from the player's start to
// its end, so that the next start of Tunedeck can take it up: after a
// close, which leaves it playing, and after Tunedeck was killed.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

typedef struct _PLAYER_RECORD {
    PROCESSIDENTITY player;  // the player's program
    PROCESSIDENTITY owner;   // the Tunedeck that started it
    std::string song;        // the song's path, as the player got it
    std::string name;        // the player's name, as the display shows it
    // What it started that left its group or its tree, as found when this
    // Tunedeck closed.
    std::vector<PROCESSIDENTITY> members;
} PLAYER_RECORD;

// Launcher: its player pidPlayer runs, for this Tunedeck. Replaces the file
// whole; nothing is said when it cannot be written (the next start then
// knows nothing of the player, as before there was a record).
void KeepPlayerRecord(PID pidPlayer, const std::string& song, const std::string& name,
                      const std::vector<PROCESSIDENTITY>& members = {});
// Closing, with the player of session idSession still playing: adds what it
// started to this Tunedeck's record of it, so that the next start reaches
// what went to a session of its own too (after a kill, that is not known).
void KeepPlayerMembers(ULONG idSession);
// Launcher: the player pidPlayer has ended. Removes the file when it names
// that player.
void ForgetPlayerRecord(PID pidPlayer);
// Start-up: the record of a player that still runs and whose Tunedeck has
// ended. False when there is none; a record of a player that is gone (or
// damaged) is removed.
bool ReadLivePlayerRecord(PLAYER_RECORD& record);
