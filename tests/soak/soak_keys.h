#pragma once
// The random keys of the soak test: a generator of its own (so that a seed gives the same
// keys with every standard library), chunks of keys weighted towards the keys the program
// reacts to, and key lists written back as key scripts for replaying a failure.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvelan::testing {

// splitmix64: small, fast and fully defined, so that a seed means the same keys everywhere.
class SoakRandom {
  public:
    explicit SoakRandom(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next();
    // A whole number from 0 to n - 1 (n > 0); the bias of the remainder does not matter here.
    std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(next() % n); }
    int between(int low, int high) {
        return low + static_cast<int>(below(static_cast<std::uint32_t>(high - low + 1)));
    }
    bool oneIn(std::uint32_t n) { return below(n) == 0; }

  private:
    std::uint64_t state_;
};

// The kinds of key chunk the generator makes.
enum class Chunk : std::size_t {
    MenuMove,  // Up, Down, Left or Right
    Enter,
    Esc,
    Number,    // a few digits, perhaps with a point
    ModelKey,  // P, C or S in either case
    YesNo,     // y, n, Y or N
    Backspace,
    Point,       // "."
    ArrowRun,    // Left or Right repeated, sometimes after a speed digit
    FileName,    // a whole file name
    NameLetter,  // one letter of a file name
    PageKey,     // PgUp or PgDn
    AnyCode,     // any code 0..511
    Body,        // a model key, its parameters each ended by Enter, and the answer
    NameEnter,   // a whole file name and Enter
    Open,        // Enter, a whole file name and Enter: a menu action that asks for a file
    FitKey,      // a key of the fitting aids: Del, Backspace, Ins, F, M, R, or G and an x
    FieldKey,    // a key of field data: B, E, D, or T and a page key or two
    Count,
};
inline constexpr std::size_t ChunkKinds = static_cast<std::size_t>(Chunk::Count);

// Weighted chunks of keys. Each program run draws a mood of its own (weights scaled up or
// down, now and then one kind left out), so that some runs stay long in the interpretation,
// others open files, print or page through the notes.
class SoakKeyGenerator {
  public:
    explicit SoakKeyGenerator(std::vector<std::string> names);

    void newMood(SoakRandom& random);
    // Appends one chunk (at least one key) to `keys`.
    void nextChunk(SoakRandom& random, std::vector<int>& keys) const;
    const std::array<std::uint32_t, ChunkKinds>& weights() const { return weights_; }

  private:
    Chunk pick(SoakRandom& random) const;
    void number(SoakRandom& random, std::vector<int>& keys) const;
    void name(SoakRandom& random, std::vector<int>& keys) const;

    std::vector<std::string> names_;
    std::array<std::uint32_t, ChunkKinds> weights_{};
    std::uint32_t total_ = 0;
};

// The keys as a key script that gives them back exactly: named keys by name, runs of
// printable characters in quotes, repeats with a count, anything else as key:N; lines
// kept short.
std::string keyScriptText(std::span<const int> keys);

}  // namespace korvelan::testing
