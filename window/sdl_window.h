#pragma once
// The SDL2 window: shows the raster at an integer scale with square pixels and reads the
// real keyboard. Built only into the window module, the one part of the program that links
// SDL; the program reaches it through the module's table (window/window_abi.h).

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

namespace korvelan {

// Thrown inside the module when the user closes the window; the module's table turns it
// into WindowClosed.
struct WindowClosedByUser {};

class SdlWindow final {
  public:
    SdlWindow(int scale, bool fullscreen);
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    bool open();
    void close();
    void present(const std::uint8_t* pixels);
    void pause(int milliseconds);
    void pollEvents();
    int nextKey();
    bool takeTypedAhead(int code);

    const std::string& openError() const { return error_; }

  private:
    struct Impl;
    void handle(const void* event);
    void redraw();

    int scale_;
    bool fullscreen_;
    std::unique_ptr<Impl> impl_;
    std::deque<int> pending_;
    std::string error_;
};

}  // namespace korvelan
