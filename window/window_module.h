#pragma once
// The window of the program, loaded from its module when the program opens it. Until then
// nothing of the window library is mapped: a headless run, --help and --version, a run that
// ends at a start-up message, and every tool built on the screen services map none of SDL
// and the many libraries behind it.

#include <filesystem>
#include <string>
#include <vector>

#include "devices/backends.h"
#include "window/window_abi.h"

namespace korvelan {

struct WindowOptions {
    int scale = 0;  // 0: the largest of 1 and 2 that fits the desktop
    bool fullscreen = false;
};

// The module's file name.
inline constexpr const char* WindowModuleName = "korvelan-sdl.so";

// Where the module is looked for, in order: beside the executable, then in lib/korvelan of
// the folder above it (a program installed in P/bin with its module in P/lib/korvelan).
std::vector<std::filesystem::path> windowModulePlaces(const std::filesystem::path& executable);

// The places for this process's own executable; none when it cannot be found out.
std::vector<std::filesystem::path> windowModulePlaces();

// The window as a Display and a KeySource: it loads the module on its first open(), from
// the first of the places that holds it, and from then on is that module's window. When no
// place holds the module, or it cannot be loaded, open() fails and openError() says why.
// When keys come from a key script instead, the window still shows the screen and handles
// its own events.
class ModuleWindow final : public Display, public KeySource {
  public:
    explicit ModuleWindow(WindowOptions options,
                          std::vector<std::filesystem::path> places = windowModulePlaces());
    ~ModuleWindow() override;
    ModuleWindow(const ModuleWindow&) = delete;
    ModuleWindow& operator=(const ModuleWindow&) = delete;

    bool open() override;
    std::string openError() const override;
    void close() override;
    void present(const Framebuffer& screen) override;
    void pause(int milliseconds) override;
    void pollEvents() override;
    bool shown() const override { return window_ != nullptr && open_; }
    int nextKey(const Framebuffer& screen) override;
    bool takeTypedAhead(int code) override;

  private:
    bool load();

    WindowOptions options_;
    std::vector<std::filesystem::path> places_;
    const WindowModuleFunctions* functions_ = nullptr;
    void* window_ = nullptr;
    bool open_ = false;
    std::string error_;
};

}  // namespace korvelan
