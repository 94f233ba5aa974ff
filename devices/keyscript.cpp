/*
 * Turns the text of a key script into tokens and plays them back as key presses. The parser goes
 * through the text once, splits each token from its repeat count and stops at the first error. The
 * player keeps its place in three counters (token, repeats done, position in a text), so that each
 * request for a key resumes where the last one stopped. Screenshots yield no key: they are written
 * on the way to the next one. A second, simpler source plays codes from a list in memory.
 */
#include "devices/keyscript.h"

#include <array>
#include <cstdio>
#include <utility>

#include "devices/keys.h"
#include "png/png.h"

namespace korvelan {

namespace {

struct NamedKey {
    std::string_view name;
    int code;
};

constexpr std::array<NamedKey, 25> NamedKeys{{
    {"Enter", key::Enter}, {"Esc", key::Esc},     {"Backspace", key::Backspace},
    {"Tab", key::Tab},     {"Space", key::Space}, {"Up", key::Up},
    {"Down", key::Down},   {"Left", key::Left},   {"Right", key::Right},
    {"PgUp", key::PgUp},   {"PgDn", key::PgDn},   {"Home", key::Home},
    {"End", key::End},     {"Ins", key::Ins},     {"Del", key::Del},
    {"F1", key::F1},       {"F2", key::F1 + 1},   {"F3", key::F1 + 2},
    {"F4", key::F1 + 3},   {"F5", key::F1 + 4},   {"F6", key::F1 + 5},
    {"F7", key::F1 + 6},   {"F8", key::F1 + 7},   {"F9", key::F1 + 8},
    {"F10", key::F10},
}};

// A whole number of at most ten digits; nothing for anything else.
std::optional<std::uint64_t> wholeNumber(std::string_view text) {
    // Ten digits at most keep the value far below the 64-bit limit, yet allow numbers above
    // MaxCode and MaxRepeat, so the callers' range checks see the true value.
    if (text.empty() || text.size() > 10) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

// Good for one run() only: the position and line number move forward and are never reset.
class Parser {
  public:
    explicit Parser(std::string_view text) : text_(text) {}

    KeyScriptResult run() {
        KeyScriptResult result;
        while (skipSpace()) {
            const int line = line_;
            ScriptToken token;
            std::string raw, suffix;
            if (text_[pos_] == '"') {
                if (!quoted(token, raw)) return failed(result, raw, line, error_);
                suffix = bare();
            } else {
                raw = bare();
                // The last star starts the count: Right*44 gives the name Right and the suffix
                // *44. Without a star, the whole of raw is the name.
                const std::size_t star = raw.rfind('*');
                const std::string name = raw.substr(0, star);
                if (star != std::string::npos) suffix = raw.substr(star);
                if (!named(name, token)) return failed(result, raw, line, "unknown token");
            }
            if (!suffix.empty()) {
                // After a quoted text the suffix is whatever touches the closing quote, so "ab"x
                // is refused here as a bad count, just like "ab"*0.
                const auto count = suffix[0] == '*'
                                       ? wholeNumber(std::string_view(suffix).substr(1))
                                       : std::nullopt;
                if (!count || *count < 1 || *count > MaxRepeat) {
                    // A bare token's raw already contains the suffix, while a quoted one's ends at
                    // its closing quote; the suffix is added only where it is absent, so the
                    // message shows the whole token.
                    return failed(result, raw + (raw.ends_with(suffix) ? "" : suffix), line,
                                  "bad repeat count");
                }
                token.repeat = static_cast<std::uint32_t>(*count);
            }
            token.line = line;
            result.tokens.push_back(std::move(token));
        }
        return result;
    }

  private:
    // Skips blanks, line ends and comments; false at the end of the text.
    bool skipSpace() {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == '\n') {
                // The one place where lines are counted. It suffices because no token runs past a
                // line end and a comment stops in front of its own.
                ++line_;
                ++pos_;
            } else if (c == ' ' || c == '\t' || c == '\r') {
                ++pos_;
            } else if (c == '#') {
                while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
            } else {
                return true;
            }
        }
        return false;
    }

    // The characters up to the next blank, line end or comment.
    std::string bare() {
        const std::size_t start = pos_;
        while (pos_ < text_.size() && text_[pos_] != ' ' && text_[pos_] != '\t' &&
               text_[pos_] != '\r' && text_[pos_] != '\n' && text_[pos_] != '#') {
            ++pos_;
        }
        return std::string(text_.substr(start, pos_ - start));
    }

    // Reads a text from its opening quote to its closing one on the same line. raw receives the
    // source as written, for messages, while token.text receives the characters with their escapes
    // resolved. On false, error_ says why.
    bool quoted(ScriptToken& token, std::string& raw) {
        const std::size_t start = pos_++;
        token.kind = ScriptToken::Text;
        while (pos_ < text_.size() && text_[pos_] != '\n') {
            const char c = text_[pos_++];
            if (c == '"') {
                raw = std::string(text_.substr(start, pos_ - start));
                if (token.text.empty()) {
                    error_ = "empty text";
                    return false;
                }
                return true;
            }
            // The backslash is already consumed here. "a\"b" becomes the three keys a, " and b; a
            // backslash before anything but a quote or another backslash is an error.
            if (c == '\\') {
                if (pos_ < text_.size() && (text_[pos_] == '"' || text_[pos_] == '\\')) {
                    token.text.push_back(text_[pos_++]);
                    continue;
                }
                raw = std::string(text_.substr(start, pos_ - start));
                error_ = "bad escape in text";
                return false;
            }
            token.text.push_back(c);
        }
        raw = std::string(text_.substr(start, pos_ - start));
        error_ = "text without its closing quote";
        return false;
    }

    // Tries the two prefixes first, then the table, whose names must match exactly, case included.
    // On false the token may be half filled, so the caller must discard it.
    static bool named(const std::string& name, ScriptToken& token) {
        if (name.rfind("shot:", 0) == 0) {
            token.kind = ScriptToken::Shot;
            token.text = name.substr(5);
            // More than four characters means that a name precedes the extension: shot:a.png
            // passes, shot:.png does not.
            return token.text.size() > 4 && token.text.ends_with(".png");
        }
        if (name.rfind("key:", 0) == 0) {
            const auto code = wholeNumber(std::string_view(name).substr(4));
            if (!code || *code > static_cast<std::uint64_t>(key::MaxCode)) return false;
            token.kind = ScriptToken::Key;
            token.code = static_cast<int>(*code);
            return true;
        }
        for (const NamedKey& k : NamedKeys) {
            if (k.name == name) {
                token.kind = ScriptToken::Key;
                token.code = k.code;
                return true;
            }
        }
        return false;
    }

    KeyScriptResult& failed(KeyScriptResult& result, const std::string& token, int line,
                            const std::string& why) {
        // Drops the tokens read so far, so that a script with an error is never played in part.
        result.tokens.clear();
        result.error = "line " + std::to_string(line) + ": " + why + " '" + token + "'";
        return result;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    int line_ = 1;
    std::string error_;
};

}  // namespace

KeyScriptResult parseKeyScript(std::string_view text) {
    return Parser(text).run();
}

ScriptKeys::ScriptKeys(std::vector<ScriptToken> tokens) : tokens_(std::move(tokens)) {}

// True once only screenshots are left. A token with repeats or characters still to come remains
// the current one and so counts as a key.
bool ScriptKeys::exhausted() const {
    for (std::size_t i = token_; i < tokens_.size(); ++i) {
        if (tokens_[i].kind != ScriptToken::Shot) return false;
    }
    return true;
}

int ScriptKeys::nextKey(const Framebuffer& screen) {
    while (token_ < tokens_.size()) {
        const ScriptToken& token = tokens_[token_];
        // Counts one use of the token and steps on after the last: Right*3 stays current for two
        // calls, and the third resets the counter. The token reference remains valid, as only the
        // index changes.
        const auto advance = [this, &token] {
            if (++repeatDone_ >= token.repeat) {
                repeatDone_ = 0;
                ++token_;
            }
        };
        switch (token.kind) {
            case ScriptToken::Shot: {
                std::string error;
                // A screenshot that cannot be written is reported and the script goes on, so the
                // keys that follow are not lost.
                if (!writePng(token.text, screen, &error)) {
                    std::fprintf(stderr, "korvelan: cannot write %s: %s\n", token.text.c_str(),
                                 error.c_str());
                }
                advance();
                break;
            }
            case ScriptToken::Key:
                advance();
                return token.code;
            case ScriptToken::Text: {
                // Relies on the text not being empty, which the parser ensures. The cast keeps
                // bytes above 127 positive: 0xE9 is the code 233.
                const int code = static_cast<unsigned char>(token.text[textPos_]);
                // The repeat count applies to the whole text, so "ab"*2 gives 97, 98, 97, 98 over
                // four calls.
                if (++textPos_ >= token.text.size()) {
                    textPos_ = 0;
                    advance();
                }
                return code;
            }
        }
    }
    throw KeysExhausted{};
}

void QueuedKeys::pushText(std::string_view text) {
    for (const char c : text) keys_.push_back(static_cast<unsigned char>(c));
}

int QueuedKeys::nextKey(const Framebuffer&) {
    // Counted before the check, so a request that ends in KeysExhausted is included. Used keys
    // stay in the list, and one pushed later is found by the next call.
    ++requests_;
    if (next_ >= keys_.size()) throw KeysExhausted{};
    return keys_[next_++];
}

}  // namespace korvelan
