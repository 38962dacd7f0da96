// The command never presents a window: it hands a file over or becomes the
// program. Defining the toolkit's entry points here keeps the platform
// layer's module loader, and with it dlopen, out of the command, which is
// then linked statically.
#include <cstdlib>

#include "platform/window/presenter.h"

namespace plat {

Presenter& Toolkit() { std::abort(); }

Presenter* ToolkitIfLoaded() { return nullptr; }

}  // namespace plat
