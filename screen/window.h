#pragma once
// The window as the program sees it, and the boundary of the module that provides it.
//
// The real window lives in a module loaded at run time (screen/window_module.h), so that
// only a run that opens a window maps the window library and the many libraries behind it;
// a headless run, --help and --version, and every tool built on the screen services, map
// none of them. The module is built from this tree together with the program and exports
// one C function, WindowModuleEntry, which makes its window.

#include "screen/backends.h"

namespace korvelan {

struct WindowOptions {
    int scale = 0;  // 0: the largest of 1 and 2 that fits the desktop
    bool fullscreen = false;
};

// A window shows the raster and reads the keyboard. When keys come from a key script
// instead, the window still shows the screen and handles its own events.
class Window : public Display, public KeySource {};

// The module's entry: `Window* korvelan_window_create(int abi, const WindowOptions*)`,
// giving a window that the caller deletes, or null when `abi` is not the module's own.
// WindowModuleAbi changes whenever the classes above or the entry change, so that a module
// left from another build is refused instead of called.
inline constexpr const char* WindowModuleEntry = "korvelan_window_create";
inline constexpr int WindowModuleAbi = 1;
using WindowModuleCreate = Window* (*)(int abi, const WindowOptions* options);

}  // namespace korvelan
