// Work that must be done before a thread waits for input: the message
// queue runs these hooks each time it is about to block, so that, for
// example, profile changes reach the disk before the program sits idle.
#pragma once

typedef void (*PFNIDLEHOOK)();

// Registers a hook once; registering the same hook again does nothing.
void PlatAddIdleHook(PFNIDLEHOOK pfn);

// Runs every registered hook on the calling thread.
void PlatRunIdleHooks();
