#pragma once
// A headless session whose key source keeps the screen as it was at every key request, so
// that a test can look at a dialog or a message box while it waits for its key.

#include <memory>
#include <string_view>
#include <vector>

#include "tests/support/harness.h"

namespace korvelan::testing {

class RecordingKeys final : public KeySource {
  public:
    void type(std::string_view script) {
        for (const int k : scriptKeys(script)) keys_.push_back(k);
    }
    int nextKey(const Framebuffer& screen) override {
        shots_.push_back(std::make_unique<Framebuffer>(screen));
        if (next_ >= keys_.size()) throw KeysExhausted{};
        return keys_[next_++];
    }
    // The screen when key i (0-based) was asked for, and the number of requests so far.
    const Framebuffer& shot(std::size_t i) const { return *shots_.at(i); }
    const Framebuffer& lastShot() const { return *shots_.back(); }
    std::size_t requests() const { return shots_.size(); }
    std::size_t remaining() const { return keys_.size() - next_; }

  private:
    std::vector<int> keys_;
    std::size_t next_ = 0;
    std::vector<std::unique_ptr<Framebuffer>> shots_;
};

struct RecordingRig {
    RecordingRig() : RecordingRig(assetResources()) {}
    // A session on other resources (a picture changed for the test).
    explicit RecordingRig(const ResourcePack& resources)
        : session(std::make_unique<Session>(gfx, resources)) {}

    Display display;
    RecordingKeys keys;
    NullPrinter printer;
    Graphics gfx{display, keys, printer};
    std::unique_ptr<Session> session;  // its records are too large for a stack frame

    Session& s() { return *session; }
    const Session& s() const { return *session; }
    Framebuffer& screen() { return gfx.framebuffer(); }
    const Framebuffer& screen() const { return gfx.framebuffer(); }
    void type(std::string_view script) { keys.type(script); }
};

}  // namespace korvelan::testing
