#pragma once
// The keys of the interpretation run as one table: for each, the key codes that press it,
// what it does, and its line in the Keys section of korvelan --help (and so of the manual
// page and the page's Keys panel). The run looks every key up here; a key the table does not
// name is ignored.

#include <array>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <string_view>

#include "interpretation/arrow.h"
#include "widgets/session.h"

namespace korvelan {

// The codes that press one key of the table: both cases of a letter, Del and Backspace, ...
struct KeyCodes {
    std::array<int, 10> codes{};
    std::size_t count = 0;

    constexpr KeyCodes(std::initializer_list<int> keys) {
        for (const int k : keys) {
            if (count < codes.size()) codes[count++] = k;
        }
    }
    constexpr bool has(int key) const {
        for (std::size_t i = 0; i < count; ++i) {
            if (codes[i] == key) return true;
        }
        return false;
    }
    constexpr std::span<const int> all() const { return {codes.data(), count}; }
};

// What the run does once a key's handler returns.
enum class AfterKey {
    Wait,       // waits for the next key
    DrawArrow,  // draws the arrow at its place (and the misfit panel for it), then waits
    EndRun,     // ends the run
};

// The row of --help's Keys section that lists a key.
enum class KeyGroup {
    Run,         // "Interpretation run": the arrow, the bodies, Esc
    FittingAid,  // "Fitting aids"
};

struct RunKey {
    KeyCodes codes;
    std::string_view names;  // the key as the help names it: "Del or Backspace"
    KeyGroup group;
    // Does what the key does, for the arrow's travel; `key` is the code pressed.
    AfterKey (*handle)(Session& s, ArrowTravel& travel, int key);
    std::string_view help;  // what it does, after its names: "takes the last change ... back"
};

// Every key of the run, in the order --help lists them.
std::span<const RunKey> runKeys();

// The key that `code` presses, or nothing for a key the run ignores.
const RunKey* findRunKey(int code);

}  // namespace korvelan
