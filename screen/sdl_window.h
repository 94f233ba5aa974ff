#pragma once
// The SDL2 window: shows the raster at an integer scale with square pixels and reads the
// real keyboard. Built only into the window module (see screen/window.h), which is the one
// part of the program that links SDL.

#include <deque>
#include <memory>
#include <string>

#include "screen/window.h"

namespace korvelan {

class SdlWindow final : public Window {
  public:
    explicit SdlWindow(WindowOptions options);
    ~SdlWindow() override;
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    bool open() override;
    void close() override;
    void present(const Framebuffer& screen) override;
    void pause(int milliseconds) override;
    void pollEvents() override;
    int nextKey(const Framebuffer& screen) override;

    std::string openError() const override { return error_; }

  private:
    struct Impl;
    void handle(const void* event);
    void redraw();

    WindowOptions options_;
    std::unique_ptr<Impl> impl_;
    std::deque<int> pending_;
    std::string error_;
};

}  // namespace korvelan
