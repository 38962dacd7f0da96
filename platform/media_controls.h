// The desktop's media controls (MPRIS 2 on the session bus, which media
// keys, panels and playerctl use): what they show of the program, and the
// actions the user takes with them, posted to a window of the program.
#pragma once

#include "platform/types.h"

// The actions, mp1 of the message PlatOfferMediaControls names.
#define MEDIA_PLAY 1
#define MEDIA_PAUSE 2
#define MEDIA_PLAYPAUSE 3
#define MEDIA_STOP 4
#define MEDIA_NEXT 5
#define MEDIA_PREVIOUS 6
#define MEDIA_RAISE 7
#define MEDIA_QUIT 8
#define MEDIA_SHUFFLE_ON 9
#define MEDIA_SHUFFLE_OFF 10
#define MEDIA_REPEAT_OFF 11
#define MEDIA_REPEAT_ALL 12
#define MEDIA_REPEAT_ONE 13

// MEDIASTATE.ulStatus.
#define MEDIA_STOPPED 0
#define MEDIA_PLAYING 1
#define MEDIA_PAUSED 2

// MEDIASTATE.ulLoop: what plays after the current song ends.
#define MEDIA_LOOP_NONE 0      // the next one, none after the last
#define MEDIA_LOOP_PLAYLIST 1  // the next one, the first after the last
#define MEDIA_LOOP_TRACK 2     // the same one

typedef struct _MEDIASTATE {
    ULONG ulStatus;  // MEDIA_STOPPED, MEDIA_PLAYING or MEDIA_PAUSED
    PCSZ pszFile;    // the current song's path, or null when there is none
    ULONG ulTrack;   // names the current song: another song, another number
    BOOL fCanNext;
    BOOL fCanPrevious;
    BOOL fCanPlay;
    BOOL fCanPause;
    // What the song's file says of itself; null or "" where it says
    // nothing (the title is then the file's name).
    PCSZ pszTitle;
    PCSZ pszArtist;
    PCSZ pszAlbum;
    ULONG ulLengthMs;    // 0 when not known
    LONG lPositionMs;    // played so far, by the program's own clock; -1 when nothing plays
    BOOL fPositionRuns;  // the position goes on from lPositionMs (playing, not held)
    BOOL fShuffle;  // songs play in a random order
    ULONG ulLoop;   // a MEDIA_LOOP_ value
} MEDIASTATE;

// Main thread, once the program's window exists: offers the controls as
// org.mpris.MediaPlayer2.<pszName>, named pszIdentity for the user; each
// action the user takes is posted to hwnd as msg with mp1 = its MEDIA_
// code. Returns at once. Without a session bus, or with one that does not
// answer, nothing is offered and nothing else changes.
void PlatOfferMediaControls(HWND hwnd, ULONG msg, PCSZ pszName, PCSZ pszIdentity);

// Main thread: what the controls show. Each change is announced.
void PlatSetMediaState(const MEDIASTATE* pState);
