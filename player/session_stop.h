// The stop handshake between the queue controller and a launcher: the
// controller asks the running player session to end, and a launcher whose
// session is still starting when it asks stops the session as soon as it
// has its id, so that no request is lost.
#pragma once

#include <atomic>

#include "platform/platform.h"

// Id of the most recently started player session; 0 until the first start.
// Written only by SessionStarted (a launcher's thread); any thread may read it.
extern std::atomic<ULONG> pidSession;

// Controller, main thread: asks the running session to end, and any session
// a launcher is about to record.
void AskSessionStop();
// Controller, main thread, just before it starts a launcher: the stops asked
// for so far do not reach the new launcher's session.
void ForgetStopAsked();
// Whether a stop was asked since the last ForgetStopAsked: a session that
// ends then was ended on purpose.
bool SessionStopAsked();
// Launcher: its session idSession has started. Records the id, and stops
// the session at once when a stop was asked since the last ForgetStopAsked.
void SessionStarted(ULONG idSession);
