#pragma once
// Key scripts: text files of tokens that stand for keys, so that the program can run
// without a person at the keyboard.
//
//   Enter Esc Backspace Tab Space       13, 27, 8, 9, 32
//   Up Down Left Right                  328, 336, 331, 333
//   PgUp PgDn Home End Ins Del          329, 337, 327, 335, 338, 339
//   F1 .. F10                           315 .. 324
//   "text"                              one key per character; \" and \\ inside
//   key:N                               the code N, 0..511
//   shot:NAME.png                       no key: the screen at the next key request is
//                                       written to NAME.png
// Any token may carry a repeat count (Right*44). Tokens are separated by blanks, tabs or
// line ends; # starts a comment that runs to the end of its line.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devices/backends.h"

namespace korvelan {

struct ScriptToken {
    enum Kind { Key, Text, Shot };
    Kind kind = Key;
    int code = 0;      // Key
    std::string text;  // Text: the characters; Shot: the file name
    std::uint32_t repeat = 1;
    int line = 1;

    friend bool operator==(const ScriptToken&, const ScriptToken&) = default;
};

struct KeyScriptResult {
    std::vector<ScriptToken> tokens;
    std::optional<std::string> error;  // "line 3: unknown token 'Foo'"
};

KeyScriptResult parseKeyScript(std::string_view text);

inline constexpr std::uint32_t MaxRepeat = 1'000'000'000;

// Plays a parsed key script. Screenshot requests are written when the next key is asked
// for; when the script has no more keys, nextKey throws KeysExhausted.
class ScriptKeys final : public KeySource {
  public:
    explicit ScriptKeys(std::vector<ScriptToken> tokens);
    int nextKey(const Framebuffer& screen) override;
    bool exhausted() const;

  private:
    std::vector<ScriptToken> tokens_;
    std::size_t token_ = 0;
    std::uint32_t repeatDone_ = 0;
    std::size_t textPos_ = 0;
};

// Keys from a list held in memory (tests): KeysExhausted once they are used up.
class QueuedKeys final : public KeySource {
  public:
    QueuedKeys() = default;
    explicit QueuedKeys(std::vector<int> keys) : keys_(std::move(keys)) {}
    void push(int key) { keys_.push_back(key); }
    void pushText(std::string_view text);
    int nextKey(const Framebuffer& screen) override;
    std::size_t remaining() const { return keys_.size() - next_; }
    std::size_t requests() const { return requests_; }

  private:
    std::vector<int> keys_;
    std::size_t next_ = 0;
    std::size_t requests_ = 0;
};

}  // namespace korvelan
