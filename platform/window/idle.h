// Work that must be done before a thread waits for input: the message
// queue runs these hooks each time it is about to block, so that, for
// example, profile changes reach the disk before the program sits idle.
// A hook belongs to the thread that sets it and runs only there.
#pragma once

typedef void (*PFNIDLEHOOK)();

// Registers a hook for the calling thread once; registering the same hook
// again on that thread does nothing.
void PlatAddIdleHook(PFNIDLEHOOK pfn);

// Runs the calling thread's hooks, in the order they were set.
void PlatRunIdleHooks();
