/*
 * Finds the window module on disk, loads it with dlopen and forwards each window call through the
 * table of C functions it hands out. The first open() runs the whole chain: search the places,
 * load, fetch the table, create the window, then open it. Until a window exists, the other calls
 * do nothing or report failure, except that asking for a key ends the program. A WindowClosed
 * result becomes a ProgramExit thrown on this side of the table.
 */
#include "window/window_module.h"

#include <dlfcn.h>

#include <system_error>

namespace korvelan {

namespace fs = std::filesystem;

std::vector<fs::path> windowModulePlaces(const fs::path& executable) {
    const fs::path folder = executable.parent_path();
    return {folder / WindowModuleName, folder / ".." / "lib" / "korvelan" / WindowModuleName};
}

std::vector<fs::path> windowModulePlaces() {
    // The error_code overload keeps a failed lookup from throwing; the empty list then makes
    // load() report the module as not found.
    std::error_code error;
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    if (error) return {};
    return windowModulePlaces(executable);
}

ModuleWindow::ModuleWindow(WindowOptions options, std::vector<fs::path> places)
    : options_(options), places_(std::move(places)) {}

// The module itself stays loaded to the end of the process: the window libraries behind it
// are not made to be unloaded, and nothing would be gained by it.
ModuleWindow::~ModuleWindow() {
    // A non-null window_ implies a non-null functions_, since load() sets the table first; the
    // other methods rely on this too.
    if (window_) functions_->destroy(window_);
}

bool ModuleWindow::load() {
    const fs::path* found = nullptr;
    for (const fs::path& place : places_) {
        std::error_code error;
        // A place that cannot be examined counts as not holding the module, and the search goes
        // on.
        if (fs::is_regular_file(place, error)) {
            found = &place;
            break;
        }
    }
    if (!found) {
        error_ = std::string("korvelan: the window module ") + WindowModuleName +
                 " was not found (looked for";
        for (std::size_t i = 0; i < places_.size(); ++i) {
            error_ += (i == 0 ? " " : " and ") + places_[i].lexically_normal().string();
        }
        error_ += "); a run with --headless --keys FILE needs no window";
        return false;
    }
    const std::string path = found->lexically_normal().string();
    // RTLD_NOW resolves the module's functions here, so a missing one fails with a message instead
    // of in a later call.
    void* const module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* why = dlerror();
        error_ = "korvelan: cannot load the window module " + path + ": " +
                 (why ? why : "unknown error");
        return false;
    }
    const auto entry = reinterpret_cast<WindowModuleEntry>(dlsym(module, WindowModuleEntryName));
    functions_ = entry ? entry(WindowModuleAbi) : nullptr;
    if (!functions_) {
        error_ = "korvelan: the window module " + path + " belongs to another build of the program";
        return false;
    }
    window_ = functions_->create(options_.scale, options_.fullscreen);
    if (!window_) {
        error_ = "korvelan: the window module " + path + " could not make a window";
        return false;
    }
    return true;
}

bool ModuleWindow::open() {
    // After a failed load window_ stays null, so another open() tries again; after a successful
    // one the same window is reused.
    if (!window_ && !load()) return false;
    open_ = functions_->open(window_);
    return open_;
}

std::string ModuleWindow::openError() const {
    // The module's text lasts only until the next call on the window, so it is returned as a copy.
    return window_ ? functions_->openError(window_) : error_;
}

void ModuleWindow::close() {
    if (window_) functions_->close(window_);
    open_ = false;
}

void ModuleWindow::present(const Framebuffer& screen) {
    if (window_) functions_->present(window_, screen.data());
}

void ModuleWindow::pause(int milliseconds) {
    if (window_ && functions_->pause(window_, milliseconds) == WindowClosed) throw ProgramExit{0};
}

void ModuleWindow::pollEvents() {
    if (window_ && functions_->pollEvents(window_) == WindowClosed) throw ProgramExit{0};
}

bool ModuleWindow::takeTypedAhead(int code) {
    if (!window_) return false;
    const int taken = functions_->takeTypedAhead(window_, code);
    if (taken == WindowClosed) throw ProgramExit{0};
    return taken == 1;
}

// Keys are read only once the window is open; without one no key can ever come.
int ModuleWindow::nextKey(const Framebuffer&) {
    const int key = window_ ? functions_->nextKey(window_) : WindowClosed;
    if (key == WindowClosed) throw ProgramExit{0};
    return key;
}

}  // namespace korvelan
