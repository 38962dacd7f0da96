// Loading the toolkit module: a shared object beside libtdplatform.so,
// opened on first need so that a process that never presents a window never
// loads the toolkit.
#include <dlfcn.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/kernel/private_files.h"
#include "platform/translation.h"
#include "platform/window/presenter.h"
#include "platform/window/window_core.h"

namespace {

constexpr char kModuleName[] = "tdplatform_qt.so";

// The presenter the core uses: the module's, or the one stood in front of it.
std::atomic<plat::Presenter*> g_presenter{nullptr};
plat::Presenter* g_module = nullptr;
std::atomic<plat::PFNWRAPPRESENTER> g_wrap{nullptr};
// Set while the module opens, for calls it makes back into Toolkit().
plat::Presenter* g_opening = nullptr;

[[noreturn]] void Fail(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    std::exit(1);
}

std::string ModulePath() {
    const std::string path = plat::PrivateFilePath(kModuleName);
    return path.empty() ? kModuleName : path;
}

plat::Presenter* Load() {
    const std::string path = ModulePath();
    // Bound lazily, as the libraries a program is linked with are: binding
    // every call of the toolkit's libraries up front costs the start about
    // two milliseconds.
    void* module = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!module) {
        // dlerror() names the file.
        Fail(std::string(program_invocation_short_name) + TR(": cannot load the window module: ") +
             dlerror() + TR(". Reinstall the program or rebuild it."));
    }
    auto create = reinterpret_cast<plat::PFNCREATEPRESENTER>(dlsym(module, PLAT_PRESENTER_ENTRY));
    plat::Presenter* presenter = create ? create() : nullptr;
    if (!presenter) {
        Fail(std::string(program_invocation_short_name) + TR(": the window module ") + path +
             TR(" does not work. Reinstall the program or rebuild it."));
    }
    g_opening = presenter;
    std::string error;
    if (!presenter->open(error)) {
        Fail(std::string(program_invocation_short_name) + TR(": cannot open the display: ") + error +
             TR(". Start the program from a graphical desktop session."));
    }
    g_opening = nullptr;
    return presenter;
}

}  // namespace

namespace plat {

Presenter& Toolkit() {
    if (Presenter* p = g_presenter.load()) return *p;
    core::ClaimMainThread();
    if (g_opening) return *g_opening;
    g_module = Load();
    PFNWRAPPRESENTER wrap = g_wrap.load();
    Presenter* p = wrap ? wrap(*g_module) : g_module;
    g_presenter.store(p);
    return *p;
}

Presenter* ToolkitIfLoaded() { return g_presenter.load(); }

void InterposePresenter(PFNWRAPPRESENTER wrap) {
    g_wrap.store(wrap);
    if (g_module) g_presenter.store(wrap ? wrap(*g_module) : g_module);
}

}  // namespace plat
