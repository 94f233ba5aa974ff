/*
 * Turns a seeded random stream into key presses and turns key lists back into script text. A mood
 * scales the base weights of the chunk kinds, each chunk is then picked in proportion to those
 * weights, and its keys are appended to the caller's list. Each choice draws from the one
 * SoakRandom passed in, so the order and number of draws are part of what a seed means: adding,
 * dropping or moving one changes the keys that follow. The script writer draws nothing and depends
 * only on the codes it is given.
 */
#include "tests/soak/soak_keys.h"

#include <utility>

#include "devices/keys.h"

namespace korvelan::testing {

namespace {

// The weights of an ordinary mood, in parts of about a thousand: menu moves, Enter and
// Esc most often, then the keys of the dialogs and of the interpretation run.
constexpr std::array<std::uint32_t, ChunkKinds> BaseWeights{
    150,  // MenuMove
    110,  // Enter
    55,   // Esc
    90,   // Number
    45,   // ModelKey
    50,   // YesNo
    20,   // Backspace
    12,   // Point
    60,   // ArrowRun
    40,   // FileName
    20,   // NameLetter
    25,   // PageKey
    12,   // AnyCode
    45,   // Body
    40,   // NameEnter
    45,   // Open
    30,   // FitKey
    20,   // FieldKey
};

struct NamedCode {
    int code;
    std::string_view name;
};

// F2 to F9 are written as offsets from F1, so this table relies on those codes being consecutive.
constexpr std::array<NamedCode, 25> NamedCodes{{
    {key::Enter, "Enter"}, {key::Esc, "Esc"},     {key::Backspace, "Backspace"},
    {key::Tab, "Tab"},     {key::Space, "Space"}, {key::Up, "Up"},
    {key::Down, "Down"},   {key::Left, "Left"},   {key::Right, "Right"},
    {key::PgUp, "PgUp"},   {key::PgDn, "PgDn"},   {key::Home, "Home"},
    {key::End, "End"},     {key::Ins, "Ins"},     {key::Del, "Del"},
    {key::F1, "F1"},       {key::F1 + 1, "F2"},   {key::F1 + 2, "F3"},
    {key::F1 + 3, "F4"},   {key::F1 + 4, "F5"},   {key::F1 + 5, "F6"},
    {key::F1 + 6, "F7"},   {key::F1 + 7, "F8"},   {key::F1 + 8, "F9"},
    {key::F10, "F10"},
}};

// Space is left out on purpose: it is written as the token Space, so quoted text never holds a
// blank.
bool printable(int code) {
    return code > key::Space && code < 127;
}

// The token of one key that is not written inside quotes.
std::string keyToken(int code) {
    for (const NamedCode& n : NamedCodes) {
        if (n.code == code) return std::string(n.name);
    }
    return "key:" + std::to_string(code);
}

}  // namespace

std::uint64_t SoakRandom::next() {
    // The state moves on by a fixed odd step and wraps modulo 2^64, which is well defined for
    // unsigned numbers; the lines below only mix a copy of it.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// The list must not be empty, nor any name in it: both sizes are later used as the divisor in
// below().
SoakKeyGenerator::SoakKeyGenerator(std::vector<std::string> names) : names_(std::move(names)) {
    weights_ = BaseWeights;
    for (const std::uint32_t w : weights_) total_ += w;
}

void SoakKeyGenerator::newMood(SoakRandom& random) {
    total_ = 0;
    for (std::size_t k = 0; k < ChunkKinds; ++k) {
        // A quarter, a half, the same, twice or four times as often; one kind in twelve
        // not at all.
        static constexpr std::array<std::uint32_t, 5> Quarters{1, 2, 4, 8, 16};
        // The second draw is made only when the kind is kept, so a kind left out uses up one
        // number and a kept one two.
        const std::uint32_t quarters = random.oneIn(12) ? 0 : Quarters[random.below(5)];
        // Multiplying before dividing keeps small weights alive: the smallest, 12, at a quarter
        // gives 12 * 1 / 4 = 3, so only a kind left out gets 0. Fractions are dropped, as in 55 *
        // 1 / 4 = 13.
        weights_[k] = BaseWeights[k] * quarters / 4;
        total_ += weights_[k];
    }
    // If every kind was left out, pick() would take a remainder by zero, so the ordinary mood is
    // used instead.
    if (total_ == 0) {
        weights_ = BaseWeights;
        for (const std::uint32_t w : weights_) total_ += w;
    }
}

Chunk SoakKeyGenerator::pick(SoakRandom& random) const {
    // Walks the weights as adjoining intervals. With the base weights, r = 270 becomes 120 after
    // MenuMove and 10 after Enter, which is below 55, so Esc is picked. A weight of 0 can't match,
    // since r is unsigned.
    std::uint32_t r = random.below(total_);
    for (std::size_t k = 0; k < ChunkKinds; ++k) {
        if (r < weights_[k]) return static_cast<Chunk>(k);
        r -= weights_[k];
    }
    // Not reached while total_ is the sum of weights_; both must be changed together.
    return Chunk::Enter;
}

void SoakKeyGenerator::number(SoakRandom& random, std::vector<int>& keys) const {
    // Mostly one to four digits; now and then more than the eight a field takes.
    const int digits = random.oneIn(10) ? random.between(5, 10) : random.between(1, 4);
    // The point goes before digit number `point`, counted from 0. With three digits, 0 gives .456,
    // 1 gives 4.56 and 3 gives 456. with the point last; -1 means no point.
    const int point = random.below(10) < 3 ? random.between(0, digits) : -1;
    for (int i = 0; i < digits; ++i) {
        if (i == point) keys.push_back('.');
        keys.push_back('0' + static_cast<int>(random.below(10)));
        if (random.oneIn(25)) keys.push_back(key::Backspace);
    }
    // The loop stops before i reaches digits, so a point after the last digit has to be added
    // here.
    if (point == digits) keys.push_back('.');
}

void SoakKeyGenerator::name(SoakRandom& random, std::vector<int>& keys) const {
    const std::string& n = names_[random.below(static_cast<std::uint32_t>(names_.size()))];
    // Going through unsigned char keeps a byte above 127 from becoming a negative key code where
    // char is signed.
    for (const char c : n) keys.push_back(static_cast<unsigned char>(c));
}

void SoakKeyGenerator::nextChunk(SoakRandom& random, std::vector<int>& keys) const {
    static constexpr std::array<int, 4> Moves{key::Up, key::Down, key::Left, key::Right};
    static constexpr std::array<int, 6> ModelKeys{'P', 'C', 'S', 'p', 'c', 's'};
    static constexpr std::array<int, 4> Answers{'y', 'n', 'Y', 'N'};
    switch (pick(random)) {
        case Chunk::MenuMove:
            keys.push_back(Moves[random.below(4)]);
            break;
        case Chunk::Enter:
            keys.push_back(key::Enter);
            break;
        case Chunk::Esc:
            keys.push_back(key::Esc);
            break;
        case Chunk::Number:
            number(random, keys);
            break;
        case Chunk::ModelKey:
            keys.push_back(ModelKeys[random.below(6)]);
            break;
        case Chunk::YesNo:
            keys.push_back(Answers[random.below(4)]);
            break;
        case Chunk::Backspace:
            keys.push_back(key::Backspace);
            break;
        case Chunk::Point:
            keys.push_back('.');
            break;
        case Chunk::ArrowRun: {
            if (random.oneIn(3)) keys.push_back('0' + static_cast<int>(random.below(10)));
            const int arrow = random.oneIn(2) ? key::Left : key::Right;
            const int count = random.oneIn(8) ? random.between(40, 120) : random.between(1, 20);
            keys.insert(keys.end(), static_cast<std::size_t>(count), arrow);
            break;
        }
        case Chunk::FileName:
            name(random, keys);
            break;
        case Chunk::NameLetter: {
            const std::string& n = names_[random.below(static_cast<std::uint32_t>(names_.size()))];
            keys.push_back(
                static_cast<unsigned char>(n[random.below(static_cast<std::uint32_t>(n.size()))]));
            break;
        }
        case Chunk::PageKey:
            keys.push_back(random.oneIn(2) ? key::PgUp : key::PgDn);
            break;
        case Chunk::AnyCode:
            // The + 1 lets MaxCode itself be drawn, since below() stops one short of its argument.
            keys.push_back(static_cast<int>(random.below(key::MaxCode + 1)));
            break;
        case Chunk::Body: {
            const int model = ModelKeys[random.below(6)];
            int fields = model == 'S' || model == 's' ? 4 : 3;
            // One body in ten gets a field too many or too few, so the count runs from 2 to 5 and
            // the answer key arrives out of step with the questions.
            if (random.oneIn(10)) fields += random.oneIn(2) ? 1 : -1;
            keys.push_back(model);
            for (int f = 0; f < fields; ++f) {
                // A skipped number leaves a bare Enter, which tries an empty field.
                if (!random.oneIn(10)) number(random, keys);
                keys.push_back(key::Enter);
            }
            // Of 20 values, 0 to 14 say yes, 15 and 16 no, 17 and 18 press Esc, and 19 sends an
            // arbitrary code.
            const std::uint32_t answer = random.below(20);
            if (answer < 15) {
                keys.push_back(random.oneIn(4) ? 'Y' : 'y');
            } else if (answer < 17) {
                keys.push_back('n');
            } else if (answer < 19) {
                keys.push_back(key::Esc);
            } else {
                keys.push_back(static_cast<int>(random.below(key::MaxCode + 1)));
            }
            break;
        }
        case Chunk::NameEnter:
            name(random, keys);
            keys.push_back(key::Enter);
            break;
        case Chunk::Open:
            keys.push_back(key::Enter);
            name(random, keys);
            keys.push_back(key::Enter);
            break;
        case Chunk::FitKey: {
            // Mostly taking back and putting back; a refinement, which costs most, now and
            // then.
            const std::uint32_t which = random.below(20);
            if (which < 6) {
                keys.push_back(key::Del);
            } else if (which < 9) {
                keys.push_back(key::Backspace);
            } else if (which < 13) {
                keys.push_back(key::Ins);
            } else if (which < 15) {
                keys.push_back(random.oneIn(2) ? 'M' : 'm');
            } else if (which < 17) {
                keys.push_back(random.oneIn(2) ? 'R' : 'r');
            } else if (which < 19) {
                keys.push_back(random.oneIn(2) ? 'G' : 'g');
                // number() makes no sign itself, so negative positions come only from here.
                if (random.oneIn(3)) keys.push_back('-');
                number(random, keys);
                keys.push_back(random.oneIn(5) ? key::Esc : key::Enter);
            } else {
                keys.push_back(random.oneIn(2) ? 'F' : 'f');
            }
            break;
        }
        case Chunk::FieldKey: {
            const std::uint32_t which = random.below(4);
            if (which == 0) {
                keys.push_back(random.oneIn(2) ? 'B' : 'b');
            } else if (which == 1) {
                keys.push_back(random.oneIn(2) ? 'E' : 'e');
            } else if (which == 2) {
                // The section, which the next key of whatever chunk comes ends.
                keys.push_back(random.oneIn(2) ? 'D' : 'd');
            } else {
                keys.push_back(random.oneIn(2) ? 'T' : 't');
                for (int k = random.between(0, 2); k > 0; --k) {
                    keys.push_back(random.oneIn(2) ? key::PgDn : key::PgUp);
                }
            }
            break;
        }
        // Count is no kind of its own and pick() doesn't return it; the case still appends a key,
        // keeping the promise of at least one per chunk.
        case Chunk::Count:
            keys.push_back(key::Enter);
            break;
    }
}

std::string keyScriptText(std::span<const int> keys) {
    std::string script, line;
    const auto add = [&](const std::string& token) {
        // The 1 is the joining blank: a line of 80 takes a token of 9 to reach 90, but one of 10
        // starts a new line. The first test avoids writing a blank line before a long token.
        if (!line.empty() && line.size() + 1 + token.size() > 90) {
            script += line + "\n";
            line.clear();
        }
        if (!line.empty()) line += ' ';
        line += token;
    };
    std::size_t i = 0;
    while (i < keys.size()) {
        if (printable(keys[i])) {
            std::string text = "\"";
            // Long text is split into several quoted tokens. The limit counts the opening quote
            // and the backslashes, and is checked before each character, so an escaped one may
            // pass it slightly.
            for (; i < keys.size() && printable(keys[i]) && text.size() < 40; ++i) {
                const char c = static_cast<char>(keys[i]);
                if (c == '"' || c == '\\') text += '\\';
                text += c;
            }
            add(text + "\"");
            continue;
        }
        // Only keys outside quotes are counted: three Left become Left*3, a single one just Left.
        // Repeated printable characters are written out in full above.
        std::size_t run = 1;
        while (i + run < keys.size() && keys[i + run] == keys[i]) ++run;
        add(keyToken(keys[i]) + (run > 1 ? "*" + std::to_string(run) : ""));
        i += run;
    }
    // The last line is still held in `line` here; an empty key list gives an empty script.
    if (!line.empty()) script += line + "\n";
    return script;
}

}  // namespace korvelan::testing
