// Players ready on the first start: where the profile has never had a
// player, the well-known players found on the PATH become its players, each
// set to play one file without a window and then end.
#pragma once

// Adds the known players found on the PATH, in order, when the profile has
// no player and has never been given any, marks the profile as given them
// and saves it at once. After LoadINI; main thread.
void AddKnownPlayers();
