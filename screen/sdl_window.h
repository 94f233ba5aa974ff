#pragma once
// The SDL2 window: shows the raster at an integer scale with square pixels and reads the
// real keyboard. Both a Display and a KeySource; when keys come from a key script instead,
// the window still shows the screen and handles its own events.

#include <deque>
#include <memory>
#include <string>

#include "screen/backends.h"

namespace korvelan {

struct WindowOptions {
    int scale = 0;  // 0: the largest of 1 and 2 that fits the desktop
    bool fullscreen = false;
};

class SdlWindow final : public Display, public KeySource {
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
