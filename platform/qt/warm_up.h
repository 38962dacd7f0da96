// Work that starting the program would otherwise wait for, done on threads
// of their own while the toolkit starts and the windows are built.
#pragma once

#include <QImage>

#include "platform/types.h"

namespace plat::qt {

// Before the application object: reads the system's font configuration and
// decodes the program's built-in PNG images; on X11 (x11) it loads the
// toolkit's platform plugin first. Main thread.
void StartWarmUpBeforeToolkit(bool x11);
// Waits until the threads started before the application object no longer
// read the environment, which may be changed only then.
void FinishWarmUpBeforeToolkit();

// Once the toolkit's platform is up: lists the fonts and connects to the
// session bus.
void StartWarmUpWithToolkit();

// A built-in image: the one decoded ahead if there is one, else decoded
// now. Main thread.
QImage TakeDecodedImage(const BYTE* pData, ULONG cbData);

}  // namespace plat::qt
