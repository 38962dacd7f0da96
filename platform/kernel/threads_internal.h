// What the layer offers of thread creation beyond the kernel interface.
// Inside the layer only.
#pragma once

namespace plat {

// Makes the next DosCreateThread fail with ERROR_NOT_ENOUGH_MEMORY, as when
// the system has no room for another thread, for a caller that must show
// what the program does then.
void FailNextThreadStart();

}  // namespace plat
