#pragma once
// The boundary between the program and its window module (window/window_module.h loads it,
// window/sdl_window.cpp is it). The module exports one C function that hands out a table of
// plain functions; nothing of C++ crosses (no classes, no exceptions, no library strings),
// so the program and the module need not share a C++ runtime.

#include <cstdint>

namespace korvelan {

struct WindowModuleFunctions {
    // A new window, not yet open; null when none can be made. Scale 0 chooses the largest of
    // 1 and 2 that fits the desktop.
    void* (*create)(int scale, bool fullscreen);
    void (*destroy)(void* window);
    // True when the window is open (the 640 x 480 picture is shown).
    bool (*open)(void* window);
    // Why the window could not be opened: a text owned by the window, valid until the next
    // call on it; empty when there is nothing to say.
    const char* (*openError)(void* window);
    void (*close)(void* window);
    // Shows 640 x 480 colour indices, row by row from the top.
    void (*present)(void* window, const std::uint8_t* pixels);
    // pause waits for the milliseconds while handling the window's events, pollEvents
    // handles those pending, nextKey waits for a key and gives its code. Each returns
    // WindowClosed when the user closed the window (the program then ends with status 0).
    int (*pause)(void* window, int milliseconds);
    int (*pollEvents)(void* window);
    int (*nextKey)(void* window);
    // Handles the pending events, then takes the first key of `code` out of the keys typed
    // ahead: 1 when there was one, 0 when not, WindowClosed when the user closed the window.
    int (*takeTypedAhead)(void* window, int code);
};

inline constexpr int WindowClosed = -1;

// The module's entry, a C function of this name and type: its table when `abi` is
// WindowModuleAbi, else null. The number changes whenever the table does, so that a module
// left from another build is refused instead of called.
using WindowModuleEntry = const WindowModuleFunctions* (*)(int abi);
inline constexpr const char* WindowModuleEntryName = "korvelan_window_functions";
inline constexpr int WindowModuleAbi = 2;

}  // namespace korvelan
