#pragma once
// The screen on a web page (the browser build only): the raster drawn into a 640 x 480
// canvas with the VGA palette, the keys read from the canvas's keyboard events
// (emscripten's html5.h), and the program's wait for a key made asynchronous (ASYNCIFY), so
// that the page goes on while the program waits.
//
// What it asks of the page, beside the canvas: nothing. What it offers the page's script,
// on emscripten's Module object, each optional:
//   Module.onScreenDrawn()  called when the raster has been put into the canvas;
//   Module.onKeyWait()      called when the program waits for a key and none is queued
//                           (the canvas then shows the screen the key will answer).
// A key the program reads has its default action prevented, so that Space, the arrows,
// PgDn and Backspace never scroll the page or leave it; every other key stays the browser's.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "devices/backends.h"

namespace korvelan {

class BrowserScreen final : public Display, public KeySource {
  public:
    // `canvas` is the CSS selector of the page's canvas ("#screen").
    explicit BrowserScreen(std::string canvas);
    ~BrowserScreen() override;
    BrowserScreen(const BrowserScreen&) = delete;
    BrowserScreen& operator=(const BrowserScreen&) = delete;

    // Takes the canvas and its keyboard events; false when the page has no such canvas.
    bool open() override;
    std::string openError() const override { return error_; }
    // Gives the keyboard back to the browser; the canvas keeps the last screen.
    void close() override;
    void present(const Framebuffer& screen) override;
    // Lets the page draw and handle its events for the time (0: once, yielding to it).
    void pause(int milliseconds) override;
    bool shown() const override { return open_; }
    int nextKey(const Framebuffer& screen) override;
    // The page's keys arrive while it draws and handles its events (pause), not here.
    bool takeTypedAhead(int code) override;

    // Queues the key of a keydown event; false when it is no key the program reads.
    bool keyDown(const char* key, bool ctrl, bool alt, bool meta);

  private:
    std::string canvas_;
    bool open_ = false;
    std::vector<std::uint32_t> rgba_;
    std::deque<int> pending_;
    std::string error_;
};

}  // namespace korvelan
