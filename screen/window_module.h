#pragma once
// The window of the program, loaded from its module when the program opens it. Until then
// nothing of the window library is mapped; a run that never opens the window (one that
// ends at a start-up message, say) never loads it.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "screen/window.h"

namespace korvelan {

// The module's file name.
inline constexpr const char* WindowModuleName = "korvelan-sdl.so";

// Where the module is looked for, in order: beside the executable, then in lib/korvelan of
// the folder above it (a program installed in P/bin with its module in P/lib/korvelan).
std::vector<std::filesystem::path> windowModulePlaces(const std::filesystem::path& executable);

// The places for this process's own executable; none when it cannot be found out.
std::vector<std::filesystem::path> windowModulePlaces();

// A Window that loads the module on its first open(), at the first of the places that holds
// the module, and from then on is that module's window. When no place holds it, or it cannot
// be loaded, open() fails and openError() says why.
class ModuleWindow final : public Window {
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
    int nextKey(const Framebuffer& screen) override;

  private:
    bool load();

    WindowOptions options_;
    std::vector<std::filesystem::path> places_;
    void* module_ = nullptr;
    std::unique_ptr<Window> window_;
    std::string error_;
};

}  // namespace korvelan
