/*
 * Shows the program's palette-indexed raster in an SDL window and turns SDL events into the key
 * codes the program reads. open() builds the window, renderer and texture that present() and
 * redraw() draw with, and close() takes them down again. pollEvents(), pause() and nextKey() pass
 * events to handle(), which appends codes to pending_; nextKey() and takeTypedAhead() remove them
 * from there. A request to close the window travels as an exception out of handle() and becomes a
 * return value in the function table at the end, through which the program calls the window.
 */
#include "window/sdl_window.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <type_traits>
#include <vector>

#include "devices/keys.h"
#include "raster/framebuffer.h"
#include "window/window_abi.h"

namespace korvelan {

namespace {

// Keys that send no text, by SDL key code.
struct KeyMapping {
    SDL_Keycode sdl;
    int code;
};

// F2 to F9 count on from key::F1, so those codes must stay consecutive. The size must equal the
// number of entries: a spare one would be all zeros and match SDLK_UNKNOWN.
constexpr std::array<KeyMapping, 27> SpecialKeys{{
    {SDLK_RETURN, key::Enter},  {SDLK_KP_ENTER, key::Enter},
    {SDLK_ESCAPE, key::Esc},    {SDLK_BACKSPACE, key::Backspace},
    {SDLK_TAB, key::Tab},       {SDLK_UP, key::Up},
    {SDLK_DOWN, key::Down},     {SDLK_LEFT, key::Left},
    {SDLK_RIGHT, key::Right},   {SDLK_PAGEUP, key::PgUp},
    {SDLK_PAGEDOWN, key::PgDn}, {SDLK_HOME, key::Home},
    {SDLK_END, key::End},       {SDLK_INSERT, key::Ins},
    {SDLK_DELETE, key::Del},    {SDLK_F1, key::F1},
    {SDLK_F2, key::F1 + 1},     {SDLK_F3, key::F1 + 2},
    {SDLK_F4, key::F1 + 3},     {SDLK_F5, key::F1 + 4},
    {SDLK_F6, key::F1 + 5},     {SDLK_F7, key::F1 + 6},
    {SDLK_F8, key::F1 + 7},     {SDLK_F9, key::F1 + 8},
    {SDLK_F10, key::F10},       {SDLK_F11, 256 + 0x85},
    {SDLK_F12, 256 + 0x86},
}};

// Keypad keys that act as movement keys while NumLock is off (with NumLock on they send
// their digit as text instead).
constexpr std::array<KeyMapping, 10> KeypadKeys{{
    {SDLK_KP_8, key::Up},
    {SDLK_KP_2, key::Down},
    {SDLK_KP_4, key::Left},
    {SDLK_KP_6, key::Right},
    {SDLK_KP_9, key::PgUp},
    {SDLK_KP_3, key::PgDn},
    {SDLK_KP_7, key::Home},
    {SDLK_KP_1, key::End},
    {SDLK_KP_0, key::Ins},
    {SDLK_KP_PERIOD, key::Del},
}};

// With this many codes waiting, handle() drops new ones and keeps the oldest.
constexpr std::size_t MaxPendingKeys = 64;

// The video drivers that show nothing on any screen. SDL falls back to them when it finds
// no display; a window there could never be seen or given a key.
bool showsNothing(std::string_view driver) {
    return driver == "offscreen" || driver == "dummy" || driver == "evdev";
}

// Why none of the drivers that show a window could start: each one's own error.
std::string visibleDriverErrors() {
    // Starts each driver by name in turn, so the caller must have shut the video down first. A
    // driver that does start is stopped again and adds nothing to the text.
    std::string why;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const char* name = SDL_GetVideoDriver(i);
        if (!name || showsNothing(name)) continue;
        if (SDL_VideoInit(name) == 0) {
            SDL_VideoQuit();
            continue;
        }
        if (!why.empty()) why += "; ";
        why += SDL_GetError();
    }
    return why.empty() ? "no video driver that shows a window" : why;
}

// The first character of a UTF-8 text as a code: ASCII as it is, other characters 128 and up.
int textCode(const char* text) {
    // Read as unsigned, since a plain char may be signed and a byte from 0x80 up would then pass
    // the ASCII test. Two bytes are decoded: C3 A9 gives (3 << 6) | 0x29 = 0xE9, or 233. Longer
    // sequences get 0x100, which the clamp brings down to 255.
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    if (s[0] < 0x80) return s[0];
    unsigned codepoint = 0;
    if ((s[0] & 0xE0) == 0xC0 && s[1]) {
        codepoint = ((s[0] & 0x1Fu) << 6) | (s[1] & 0x3Fu);
    } else {
        codepoint = 0x100;
    }
    return static_cast<int>(std::clamp(codepoint, 0x80u, 0xFFu));
}

}  // namespace

struct SdlWindow::Impl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    std::vector<std::uint32_t> argb = std::vector<std::uint32_t>(ScreenWidth * ScreenHeight);
    // Set once SDL_Init has succeeded, so that close() shuts SDL down even when no window was
    // made.
    bool videoStarted = false;
};

SdlWindow::SdlWindow(int scale, bool fullscreen)
    : scale_(scale), fullscreen_(fullscreen), impl_(std::make_unique<Impl>()) {}

SdlWindow::~SdlWindow() {
    close();
}

// Does nothing when the window is already open. Each failure after SDL has started copies the SDL
// error before close(), whose own SDL calls may replace it.
bool SdlWindow::open() {
    if (impl_->window) return true;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        error_ = SDL_GetError();
        return false;
    }
    impl_->videoStarted = true;
    // Only a user who names a driver in SDL_VIDEODRIVER gets one that shows nothing.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (driver && showsNothing(driver) && (!asked || !*asked)) {
        // Comes before visibleDriverErrors(), which starts drivers itself; the SDL_Quit below then
        // clears up after those trials, as close() has already reset videoStarted.
        close();
        error_ = visibleDriverErrors();
        SDL_Quit();
        return false;
    }
    int scale = scale_;
    // A scale of 0 or less means choose here: 2 when the first display has room for the doubled
    // raster and 64 rows more, else 1, also when its size cannot be read.
    if (scale <= 0) {
        SDL_Rect bounds{};
        scale = 1;
        if (SDL_GetDisplayUsableBounds(0, &bounds) == 0 && bounds.w >= 2 * ScreenWidth &&
            bounds.h >= 2 * ScreenHeight + 64) {
            scale = 2;
        }
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (fullscreen_) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // Has to precede SDL_CreateTexture, which reads this hint; it keeps enlarged pixels sharp.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    impl_->window = SDL_CreateWindow("KORVELAN", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     ScreenWidth * scale, ScreenHeight * scale, flags);
    if (!impl_->window) {
        error_ = SDL_GetError();
        close();
        return false;
    }
    impl_->renderer = SDL_CreateRenderer(impl_->window, -1, SDL_RENDERER_PRESENTVSYNC);
    // Without vertical sync, whatever renderer SDL can offer will do.
    if (!impl_->renderer) impl_->renderer = SDL_CreateRenderer(impl_->window, -1, 0);
    if (!impl_->renderer) {
        error_ = SDL_GetError();
        close();
        return false;
    }
    // SDL then scales the raster by whole numbers only and centres it: a window 2.5 times its size
    // shows it doubled, with a border.
    if (SDL_RenderSetLogicalSize(impl_->renderer, ScreenWidth, ScreenHeight) != 0 ||
        SDL_RenderSetIntegerScale(impl_->renderer, SDL_TRUE) != 0) {
        error_ = SDL_GetError();
        close();
        return false;
    }
    impl_->texture = SDL_CreateTexture(impl_->renderer, SDL_PIXELFORMAT_ARGB8888,
                                       SDL_TEXTUREACCESS_STREAMING, ScreenWidth, ScreenHeight);
    if (!impl_->texture) {
        error_ = SDL_GetError();
        close();
        return false;
    }
    // Makes SDL send the SDL_TEXTINPUT events from which handle() takes typed characters.
    SDL_StartTextInput();
    return true;
}

// May be called repeatedly and after a partly failed open(). The texture goes before its renderer,
// because destroying a renderer frees its textures too.
void SdlWindow::close() {
    if (impl_->texture) SDL_DestroyTexture(impl_->texture);
    if (impl_->renderer) SDL_DestroyRenderer(impl_->renderer);
    if (impl_->window) SDL_DestroyWindow(impl_->window);
    impl_->texture = nullptr;
    impl_->renderer = nullptr;
    impl_->window = nullptr;
    if (impl_->videoStarted) SDL_Quit();
    impl_->videoStarted = false;
}

// `pixels` must hold ScreenWidth * ScreenHeight bytes, one for each pixel. Before open() has
// succeeded the call does nothing.
void SdlWindow::present(const std::uint8_t* pixels) {
    if (!impl_->texture) return;
    std::array<std::uint32_t, ColourCount> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const Rgb& c = VgaPalette[i];
        // Packed to match the texture's ARGB8888 format, fully opaque: red 0xAA, green 0x55, blue
        // 0 gives 0xFFAA5500.
        colours[i] = 0xFF000000u | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
    }
    // Only the low four bits choose the colour, so 0x13 shows as colour 3.
    for (std::size_t i = 0; i < impl_->argb.size(); ++i) impl_->argb[i] = colours[pixels[i] & 0x0F];
    SDL_UpdateTexture(impl_->texture, nullptr, impl_->argb.data(),
                      ScreenWidth * static_cast<int>(sizeof(std::uint32_t)));
    redraw();
}

// Draws the last presented raster again from the texture, so an uncovered or resized window needs
// no new pixels from the program.
void SdlWindow::redraw() {
    if (!impl_->renderer) return;
    SDL_SetRenderDrawColor(impl_->renderer, 0, 0, 0, 255);
    SDL_RenderClear(impl_->renderer);
    SDL_RenderCopy(impl_->renderer, impl_->texture, nullptr, nullptr);
    SDL_RenderPresent(impl_->renderer);
}

// Typed characters arrive as text, with Shift and the keyboard layout applied; key presses supply
// only the codes that come without text. Queueing a printable key in both places would enter it
// twice.
void SdlWindow::handle(const void* raw) {
    const SDL_Event& event = *static_cast<const SDL_Event*>(raw);
    const auto queue = [this](int code) {
        if (pending_.size() < MaxPendingKeys) pending_.push_back(code);
    };
    switch (event.type) {
        case SDL_QUIT:
            throw WindowClosedByUser{};
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                redraw();
            }
            break;
        case SDL_TEXTINPUT:
            queue(textCode(event.text.text));
            break;
        case SDL_KEYDOWN: {
            const SDL_Keysym& k = event.key.keysym;
            const bool alt = (k.mod & KMOD_ALT) != 0;
            const bool ctrl = (k.mod & KMOD_CTRL) != 0;
            // Tested before the tables, where Return would be queued as Enter. Repeats are
            // swallowed too, so holding the keys switches full screen once.
            if (alt && (k.sym == SDLK_RETURN || k.sym == SDLK_KP_ENTER)) {
                if (event.key.repeat == 0 && impl_->window) {
                    const bool full =
                        (SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
                    SDL_SetWindowFullscreen(impl_->window,
                                            full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
                    redraw();
                }
                break;
            }
            if (k.sym == SDLK_PAUSE) break;  // Ctrl-Break is ignored
            if (ctrl && k.sym >= SDLK_a && k.sym <= SDLK_z) {
                // Ctrl-A to Ctrl-Z become 1 to 26: Ctrl-C is 2 + 1 = 3.
                queue(static_cast<int>(k.sym - SDLK_a) + 1);
                break;
            }
            const bool numLock = (k.mod & KMOD_NUM) != 0;
            for (const KeyMapping& m : KeypadKeys) {
                if (m.sdl == k.sym) {
                    // With NumLock on nothing is queued here, as the digit follows as text.
                    if (!numLock) queue(m.code);
                    return;
                }
            }
            for (const KeyMapping& m : SpecialKeys) {
                if (m.sdl == k.sym) {
                    queue(m.code);
                    return;
                }
            }
            break;
        }
        default:
            break;
    }
}

void SdlWindow::pollEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle(&event);
}

// Handles events at least once, even for 0 or a negative time, and sleeps at most 10 ms at a
// stretch so that the window keeps responding. A pause of 25 ms sleeps about 10, 10 and 5.
void SdlWindow::pause(int milliseconds) {
    const Uint64 end = SDL_GetTicks64() + static_cast<Uint64>(std::max(milliseconds, 0));
    for (;;) {
        pollEvents();
        const Uint64 now = SDL_GetTicks64();
        if (now >= end) break;
        SDL_Delay(static_cast<Uint32>(std::min<Uint64>(end - now, 10)));
    }
}

int SdlWindow::nextKey() {
    // Loops because many events, such as a redraw, queue no key. A failed wait ends like a closed
    // window, with SDL's error kept in error_.
    while (pending_.empty()) {
        SDL_Event event;
        if (!SDL_WaitEvent(&event)) {
            error_ = SDL_GetError();
            throw WindowClosedByUser{};
        }
        handle(&event);
    }
    const int code = pending_.front();
    pending_.pop_front();
    return code;
}

// Takes out the first match only and leaves the other keys in order: looking for 27 in 27, 13, 27
// leaves 13, 27.
bool SdlWindow::takeTypedAhead(int code) {
    pollEvents();
    const auto typed = std::find(pending_.begin(), pending_.end(), code);
    if (typed == pending_.end()) return false;
    pending_.erase(typed);
    return true;
}

}  // namespace korvelan

// The module's table (window/window_abi.h). The exception that says the window was closed
// ends here, as does any other: none crosses into the program.
namespace {

using korvelan::SdlWindow;
using korvelan::WindowClosed;

SdlWindow& windowAt(void* window) {
    return *static_cast<SdlWindow*>(window);
}

// Runs an action that may handle events; one with no result of its own returns 0, and an exception
// gives WindowClosed instead.
template <class Action>
int guarded(Action action) {
    try {
        return action();
    } catch (...) {
        return WindowClosed;
    }
}

// The entries are matched by position, so their order must follow the members of
// WindowModuleFunctions. Creating reports failure as null and opening as false.
constexpr korvelan::WindowModuleFunctions Functions{
    [](int scale, bool fullscreen) -> void* {
        try {
            return new SdlWindow(scale, fullscreen);
        } catch (...) {
            return nullptr;
        }
    },
    [](void* window) { delete static_cast<SdlWindow*>(window); },
    [](void* window) {
        try {
            return windowAt(window).open();
        } catch (...) {
            return false;
        }
    },
    [](void* window) { return windowAt(window).openError().c_str(); },
    [](void* window) { windowAt(window).close(); },
    [](void* window, const std::uint8_t* pixels) { windowAt(window).present(pixels); },
    [](void* window, int milliseconds) {
        return guarded([&] {
            windowAt(window).pause(milliseconds);
            return 0;
        });
    },
    [](void* window) {
        return guarded([&] {
            windowAt(window).pollEvents();
            return 0;
        });
    },
    [](void* window) { return guarded([&] { return windowAt(window).nextKey(); }); },
    [](void* window, int code) {
        return guarded([&] { return windowAt(window).takeTypedAhead(code) ? 1 : 0; });
    },
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const korvelan::WindowModuleFunctions*
korvelan_window_functions(int abi) {
    // A caller that asks for another table layout gets null rather than functions it would call
    // wrongly.
    return abi == korvelan::WindowModuleAbi ? &Functions : nullptr;
}
// A function looked up by name carries no type, so its signature is checked against the declared
// one here.
static_assert(std::is_same_v<decltype(&korvelan_window_functions), korvelan::WindowModuleEntry>);
