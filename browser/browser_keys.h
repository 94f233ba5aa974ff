#pragma once
// The keys of the page's keyboard events as the program's key codes. Pure, so that it is
// built and tested natively too; browser/browser_screen.cpp is the one caller.

#include <optional>
#include <string_view>

namespace korvelan {

// The code of a keydown event with this `key` value (the character the key types, or the
// key's name: "Enter", "ArrowLeft", "PageDown", "F1") and these modifiers; nothing for a
// key the program does not read, which the page then leaves to the browser: the modifier
// keys alone, dead keys, F11 and F12, and every combination with Ctrl, Alt or Meta (the
// browser's own shortcuts), apart from a character typed with AltGr (Ctrl and Alt
// together). The browser has applied NumLock already: the keypad sends its digits or its
// movement keys. A character beyond ASCII is given as the SDL window gives it, 128..255.
std::optional<int> browserKeyCode(std::string_view key, bool ctrl, bool alt, bool meta);

}  // namespace korvelan
