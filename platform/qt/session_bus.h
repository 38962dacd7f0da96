// The toolkit's use of the desktop's session bus (for accessibility, and for
// the media controls). The toolkit connects to it on the main thread when the
// first window shows and waits for every stage of the connection without a
// limit of its own; where no bus runs, the bus library starts one on demand
// that outlives the program. Both are kept from happening here: a bus is
// used only when it has answered every stage within a quarter of a second.
#pragma once

#include <functional>

namespace plat::qt {

// Before the toolkit loads: with no session bus to be had, tells the bus
// library there is none; otherwise starts finding out, on a thread, whether
// the bus answers.
void StartSessionBusCheck();

// Once no other thread reads the environment: a bus that did not answer in
// time is turned off for this process as if there were none.
void FinishSessionBusCheck();

// Main thread, with the toolkit's event loop running: finds out again, off
// the main thread, whether the bus answers now, before a connection of the
// program's own is made to it; answered(true) follows on the main thread
// within the same limit. A bus turned off at the start never answers.
void CheckSessionBusAgain(std::function<void(bool)> answered);

}  // namespace plat::qt
