#include "browser/browser_keys.h"

#include <algorithm>
#include <array>

#include "devices/keys.h"

namespace korvelan {

namespace {

struct NamedKey {
    std::string_view name;
    int code;
};

// The names of KeyboardEvent.key for the keys that type no character. "Esc", "Up" and the
// like are the older names some browsers still send.
constexpr std::array<NamedKey, 30> NamedKeys{{
    {"Enter", key::Enter},   {"Escape", key::Esc},
    {"Esc", key::Esc},       {"Backspace", key::Backspace},
    {"Tab", key::Tab},       {"ArrowUp", key::Up},
    {"Up", key::Up},         {"ArrowDown", key::Down},
    {"Down", key::Down},     {"ArrowLeft", key::Left},
    {"Left", key::Left},     {"ArrowRight", key::Right},
    {"Right", key::Right},   {"PageUp", key::PgUp},
    {"PageDown", key::PgDn}, {"Home", key::Home},
    {"End", key::End},       {"Insert", key::Ins},
    {"Delete", key::Del},    {"Del", key::Del},
    {"F1", key::F1},         {"F2", key::F1 + 1},
    {"F3", key::F1 + 2},     {"F4", key::F1 + 3},
    {"F5", key::F1 + 4},     {"F6", key::F1 + 5},
    {"F7", key::F1 + 6},     {"F8", key::F1 + 7},
    {"F9", key::F1 + 8},     {"F10", key::F10},
}};

// The code point of `text` when it is exactly one UTF-8 character; nothing otherwise.
std::optional<unsigned> singleCharacter(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    unsigned codepoint = 0;
    if (lead < 0x80) {
        length = 1;
        codepoint = lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        codepoint = lead & 0x1Fu;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        codepoint = lead & 0x0Fu;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        codepoint = lead & 0x07u;
    } else {
        return std::nullopt;
    }
    if (text.size() != length) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c & 0xC0) != 0x80) return std::nullopt;
        codepoint = (codepoint << 6) | (c & 0x3Fu);
    }
    return codepoint;
}

}  // namespace

std::optional<int> browserKeyCode(std::string_view key, bool ctrl, bool alt, bool meta) {
    const std::optional<unsigned> character = singleCharacter(key);
    const bool altGr = ctrl && alt && !meta && character;
    if ((ctrl || alt || meta) && !altGr) return std::nullopt;
    if (character) {
        // Control characters are no characters a key types (the page never sends them).
        if (*character < 0x20 || *character == 0x7F) return std::nullopt;
        if (*character < 0x80) return static_cast<int>(*character);
        return static_cast<int>(std::clamp(*character, 0x80u, 0xFFu));
    }
    for (const NamedKey& k : NamedKeys) {
        if (k.name == key) return k.code;
    }
    return std::nullopt;
}

}  // namespace korvelan
