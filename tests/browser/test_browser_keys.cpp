// The page's keydown events as key codes: the same codes the SDL window gives for the same
// keys, and nothing for the keys left to the browser.

#include <gtest/gtest.h>

#include <optional>

#include "browser/browser_keys.h"
#include "devices/keys.h"

namespace korvelan {
namespace {

struct KeyCase {
    const char* key;
    bool ctrl, alt, meta;
    std::optional<int> code;
};

TEST(BrowserKeys, EventsGiveTheProgramsCodes) {
    const KeyCase cases[] = {
        {"a", false, false, false, 'a'},
        {"P", false, false, false, 'P'},
        {"7", false, false, false, '7'},
        {" ", false, false, false, key::Space},
        {".", false, false, false, '.'},
        {"\"", false, false, false, '"'},
        {"Enter", false, false, false, key::Enter},
        {"Escape", false, false, false, key::Esc},
        {"Backspace", false, false, false, key::Backspace},
        {"Tab", false, false, false, key::Tab},
        {"ArrowLeft", false, false, false, key::Left},
        {"ArrowRight", false, false, false, key::Right},
        {"ArrowUp", false, false, false, key::Up},
        {"ArrowDown", false, false, false, key::Down},
        {"PageUp", false, false, false, key::PgUp},
        {"PageDown", false, false, false, key::PgDn},
        {"Home", false, false, false, key::Home},
        {"End", false, false, false, key::End},
        {"Insert", false, false, false, key::Ins},
        {"Delete", false, false, false, key::Del},
        {"F1", false, false, false, key::F1},
        {"F10", false, false, false, key::F10},
        {"Esc", false, false, false, key::Esc},
        {"Right", false, false, false, key::Right},
        // Beyond ASCII as the window gives it: Latin-1 as it is, anything further as 255.
        {"\xC3\xA9", false, false, false, 0xE9},
        {"\xE2\x82\xAC", false, false, false, 0xFF},
        // AltGr (Ctrl and Alt together) types a character on many layouts.
        {"@", true, true, false, '@'},
        // Left to the browser.
        {"F11", false, false, false, std::nullopt},
        {"F12", false, false, false, std::nullopt},
        {"Shift", false, false, false, std::nullopt},
        {"Control", true, false, false, std::nullopt},
        {"Dead", false, false, false, std::nullopt},
        {"Unidentified", false, false, false, std::nullopt},
        {"", false, false, false, std::nullopt},
        {"r", true, false, false, std::nullopt},
        {"ArrowLeft", false, true, false, std::nullopt},
        {"c", false, false, true, std::nullopt},
        {"Enter", true, true, false, std::nullopt},
        {"ab", false, false, false, std::nullopt},
        {"\xC3", false, false, false, std::nullopt},
        {"\x7F", false, false, false, std::nullopt},
    };
    for (const KeyCase& c : cases) {
        EXPECT_EQ(browserKeyCode(c.key, c.ctrl, c.alt, c.meta), c.code)
            << "'" << c.key << "' ctrl " << c.ctrl << " alt " << c.alt << " meta " << c.meta;
    }
}

}  // namespace
}  // namespace korvelan
