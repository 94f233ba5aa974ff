#pragma once
// What the benchmarks share: a temporary working directory with the assets and the
// 1500-point sample file, the resource file read once, a key source that repeats a fixed
// list of keys, a headless session, and the key script of the whole benchmarked session.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/session.h"
#include "screen/backends.h"
#include "screen/graphics.h"
#include "screen/resources.h"

namespace korvelan::bench {

// The build's ready working directory: the program, its assets and the sample files.
std::filesystem::path runDir();
// The korvelan binary of the build.
std::filesystem::path programPath();

// A fresh temporary directory holding copies of the assets and of samples/LONG.DAT, made the
// working directory for the object's lifetime and removed afterwards.
class WorkDir {
  public:
    WorkDir();
    ~WorkDir();
    WorkDir(const WorkDir&) = delete;
    WorkDir& operator=(const WorkDir&) = delete;
    const std::filesystem::path& path() const { return dir_; }

  private:
    std::filesystem::path dir_;
    std::filesystem::path previous_;
};

// The resource file of the run directory, parsed once.
const ResourcePack& resources();

// The keys of a key script ("\"40\" Enter y"), expanded.
std::vector<int> keysOf(std::string_view script);

// Hands out the same keys over and over, so that a benchmark can repeat an action that
// reads keys for as many iterations as it likes.
class CyclingKeys final : public KeySource {
  public:
    explicit CyclingKeys(std::vector<int> keys) : keys_(std::move(keys)) {}
    int nextKey(const Framebuffer&) override {
        const int key = keys_[next_];
        next_ = (next_ + 1) % keys_.size();
        return key;
    }

  private:
    std::vector<int> keys_;
    std::size_t next_ = 0;
};

// A printer that takes every byte and keeps none.
class DiscardingPrinter final : public PrinterPort {
  public:
    bool write(std::span<const std::uint8_t> bytes) override {
        bytes_ += bytes.size();
        return true;
    }
    std::uint64_t bytes() const { return bytes_; }

  private:
    std::uint64_t bytes_ = 0;
};

// A headless screen with a session on it, its keys repeating `keys`.
struct HeadlessSession {
    explicit HeadlessSession(std::string_view keys = "Enter");
    Display display;
    CyclingKeys keys;
    DiscardingPrinter printer;
    Graphics gfx{display, keys, printer};
    std::unique_ptr<Session> session;
    Session& s() { return *session; }
};

// Loads a data file of the working directory as File input does (records emptied) and
// plots it, which fills the span and the extremes that the sampling and the curve use.
void loadDataFile(Session& s, const std::string& name);

// The benchmarked session: start-up, LONG.DAT, 35 bodies, Model saving, Model input,
// Graphic output, Result notes and the exit; it ends with exit status 0.
std::string sessionScript();
inline constexpr const char* SessionModelFile = "SESSION.MOD";

}  // namespace korvelan::bench
