// The toolkit's use of the desktop's session bus (for accessibility). The
// toolkit connects to it on the main thread when the first window shows and
// waits for it without a limit of its own; where no bus runs, the bus
// library starts one on demand that outlives the program. Both are kept
// from happening here.
#pragma once

namespace plat::qt {

// Before the toolkit loads: with no session bus to be had, tells the bus
// library there is none; otherwise starts finding out, on a thread, whether
// the bus answers.
void StartSessionBusCheck();

// Once no other thread reads the environment: a bus that did not answer in
// time is turned off for this process as if there were none.
void FinishSessionBusCheck();

}  // namespace plat::qt
