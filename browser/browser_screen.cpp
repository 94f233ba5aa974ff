/*
 * Joins the program's blocking screen and keyboard calls to the page's event loop. present turns
 * palette indexes into RGBA words and puts them into the canvas; key events queue codes in
 * pending_, and nextKey suspends the program until one is there. Nothing is drawn and no key
 * events are received until open has succeeded. The 2D context and the resolver of the current
 * wait live on Module, so they belong to the page and not to one screen object.
 */
#include "browser/browser_screen.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "browser/browser_keys.h"
#include "raster/framebuffer.h"

namespace korvelan {

namespace {

// Keys typed ahead of the program beyond these are dropped, as the window drops them.
constexpr std::size_t MaxPendingKeys = 64;

// The canvas's 2D context, kept on Module; false when the page has no such canvas.
EM_JS(bool, takeCanvas, (const char* selector), {
    const canvas = document.querySelector(UTF8ToString(selector));
    const context = canvas && canvas.getContext ? canvas.getContext("2d", {alpha : false}) : null;
    if (!context) return false;
    canvas.width = 640;
    canvas.height = 480;
    Module.korvelanContext = context;
    return true;
});

// Puts 640 x 480 RGBA pixels into the canvas.
EM_JS(void, drawCanvas, (const std::uint32_t* pixels), {
    const bytes = new Uint8ClampedArray(HEAPU8.buffer, pixels, 640 * 480 * 4);
    Module.korvelanContext.putImageData(new ImageData(bytes, 640, 480), 0, 0);
    if (Module.onScreenDrawn) Module.onScreenDrawn();
});

// Waits until wakeKeyWait is called, the page meanwhile going on.
EM_ASYNC_JS(void, waitForKeyEvent, (), {
    await new Promise(function(resolve) {
        Module.korvelanWake = resolve;
        if (Module.onKeyWait) Module.onKeyWait();
    });
});

// The resolver is cleared before it is called, so one wait is ended once. With no wait under way
// this does nothing, and the key stays queued for nextKey to find.
EM_JS(void, wakeKeyWait, (), {
    const wake = Module.korvelanWake;
    Module.korvelanWake = null;
    if (wake) wake();
});

EM_BOOL onKeyDown(int, const EmscriptenKeyboardEvent* event, void* screen) {
    return static_cast<BrowserScreen*>(screen)->keyDown(event->key, event->ctrlKey, event->altKey,
                                                        event->metaKey);
}

// Pixels of the canvas's RGBA layout (bytes R, G, B, A in memory, a little-endian word).
constexpr std::array<std::uint32_t, ColourCount> CanvasColours = [] {
    std::array<std::uint32_t, ColourCount> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const Rgb& c = VgaPalette[i];
        // Red 0xAA, green 0x55 and blue 0 give 0xFF0055AA, which lies in memory as AA 55 00 FF.
        colours[i] = 0xFF000000u | (std::uint32_t{c.b} << 16) | (std::uint32_t{c.g} << 8) | c.r;
    }
    return colours;
}();

}  // namespace

BrowserScreen::BrowserScreen(std::string canvas)
    : canvas_(std::move(canvas)), rgba_(ScreenWidth * ScreenHeight) {}

BrowserScreen::~BrowserScreen() {
    // The registered callback holds a bare pointer to this object, so it must be removed before
    // the object goes.
    close();
}

bool BrowserScreen::open() {
    if (open_) return true;
    if (!takeCanvas(canvas_.c_str())) {
        error_ = "the page has no canvas " + canvas_;
        return false;
    }
    if (emscripten_set_keydown_callback(canvas_.c_str(), this, true, onKeyDown) !=
        EMSCRIPTEN_RESULT_SUCCESS) {
        error_ = "the keyboard events of " + canvas_ + " cannot be read";
        return false;
    }
    open_ = true;
    return true;
}

void BrowserScreen::close() {
    if (!open_) return;
    emscripten_set_keydown_callback(canvas_.c_str(), nullptr, true, nullptr);
    open_ = false;
}

void BrowserScreen::present(const Framebuffer& screen) {
    if (!open_) return;
    const std::uint8_t* pixels = screen.data();
    for (std::size_t i = 0; i < rgba_.size(); ++i) rgba_[i] = CanvasColours[pixels[i] & 0x0F];
    drawCanvas(rgba_.data());
}

void BrowserScreen::pause(int milliseconds) {
    // A negative time becomes 0; converted to unsigned, -1 would be a wait of weeks.
    emscripten_sleep(static_cast<unsigned>(std::max(milliseconds, 0)));
}

int BrowserScreen::nextKey(const Framebuffer&) {
    while (pending_.empty()) waitForKeyEvent();
    // The loop tests the queue again after each wake, so there is a front element here.
    const int code = pending_.front();
    pending_.pop_front();
    return code;
}

bool BrowserScreen::takeTypedAhead(int code) {
    const auto typed = std::find(pending_.begin(), pending_.end(), code);
    if (typed == pending_.end()) return false;
    pending_.erase(typed);
    return true;
}

bool BrowserScreen::keyDown(const char* key, bool ctrl, bool alt, bool meta) {
    const std::optional<int> code = browserKeyCode(key, ctrl, alt, meta);
    if (!code) return false;
    // A key dropped from a full queue still returns true, so the browser does not act on it. The
    // code is queued before the wake, so the resumed wait finds it.
    if (pending_.size() < MaxPendingKeys) pending_.push_back(*code);
    wakeKeyWait();
    return true;
}

}  // namespace korvelan
