// The one registry behind DosFreeMem: every kind of memory the kernel
// services hand out (named, given and received shared blocks, queue element
// data) is entered here with the work that releases it. Inside the layer only.
#pragma once

#include <functional>

namespace plat {

// DosFreeMem(p) later runs release once and forgets p. p must not be
// registered already.
void RegisterBlock(void* p, std::function<void()> release);

}  // namespace plat
