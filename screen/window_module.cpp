/*
 * Finds the window module on disk, loads it at the first open() and passes calls on to the window
 * it creates. load() takes the first place that holds a file, opens it with dlopen and asks its
 * entry function for a Window. Until that succeeds, close, present, pause and pollEvents do
 * nothing, and openError() gives the loader's own message instead of the window's.
 */
#include "screen/window_module.h"

#include <dlfcn.h>

#include <system_error>

namespace korvelan {

namespace fs = std::filesystem;

std::vector<fs::path> windowModulePlaces(const fs::path& executable) {
    const fs::path folder = executable.parent_path();
    // For /opt/k/bin/app these are /opt/k/bin/korvelan-sdl.so and
    // /opt/k/bin/../lib/korvelan/korvelan-sdl.so; load() folds the dots away.
    return {folder / WindowModuleName, folder / ".." / "lib" / "korvelan" / WindowModuleName};
}

std::vector<fs::path> windowModulePlaces() {
    std::error_code error;
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    if (error) return {};
    return windowModulePlaces(executable);
}

ModuleWindow::ModuleWindow(WindowOptions options, std::vector<fs::path> places)
    : options_(options), places_(std::move(places)) {}

// The module stays loaded to the end of the process: the window libraries behind it are not
// made to be unloaded, and nothing is gained by it.
ModuleWindow::~ModuleWindow() = default;

bool ModuleWindow::load() {
    const fs::path* found = nullptr;
    for (const fs::path& place : places_) {
        std::error_code error;
        // The error_code form treats a place that cannot be examined as absent instead of
        // throwing.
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
    // RTLD_NOW resolves the functions at once, so a missing one fails here with a message and not
    // at a later call.
    module_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module_) {
        const char* why = dlerror();
        error_ = "korvelan: cannot load the window module " + path + ": " +
                 (why ? why : "unknown error");
        return false;
    }
    const auto create = reinterpret_cast<WindowModuleCreate>(dlsym(module_, WindowModuleEntry));
    // A missing entry and a refused WindowModuleAbi both give null and the same message.
    Window* window = create ? create(WindowModuleAbi, &options_) : nullptr;
    if (!window) {
        error_ = "korvelan: the window module " + path + " does not belong to this program";
        return false;
    }
    window_.reset(window);
    return true;
}

bool ModuleWindow::open() {
    // module_ without window_ means the module was refused, so it is not tried again; after a
    // failed search or dlopen module_ is null and the next open() tries afresh.
    if (!window_ && (module_ || !load())) return false;
    return window_->open();
}

std::string ModuleWindow::openError() const {
    return window_ ? window_->openError() : error_;
}

void ModuleWindow::close() {
    if (window_) window_->close();
}

void ModuleWindow::present(const Framebuffer& screen) {
    if (window_) window_->present(screen);
}

void ModuleWindow::pause(int milliseconds) {
    if (window_) window_->pause(milliseconds);
}

void ModuleWindow::pollEvents() {
    if (window_) window_->pollEvents();
}

// Keys are read only once the window is open; without one no key can ever come.
int ModuleWindow::nextKey(const Framebuffer& screen) {
    if (!window_) throw ProgramExit{0};
    return window_->nextKey(screen);
}

}  // namespace korvelan
