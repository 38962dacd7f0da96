/*
 * Passes stop requests between threads through two atomics, the latest session's id and a flag
 * saying that a stop was asked.
 */
#include "player/session_stop.h"

std::atomic<ULONG> pidSession{0};

namespace {

// Set by AskSessionStop, cleared by ForgetStopAsked.
std::atomic<bool> fStopAsked{false};

}  // namespace

void AskSessionStop() {
    fStopAsked = true;
    if (ULONG idSession = pidSession) DosStopSession(STOP_SESSION_SPECIFIED, idSession);
}

void ForgetStopAsked() { fStopAsked = false; }

bool SessionStopAsked() { return fStopAsked; }

void SessionStarted(ULONG idSession) {
    // Stored before the flag is read, while AskSessionStop sets the flag before reading the id, so
    // at least one side sees the other.
    pidSession = idSession;
    if (fStopAsked) DosStopSession(STOP_SESSION_SPECIFIED, idSession);
}
