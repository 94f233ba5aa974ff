#pragma once
// A headless session for driving the interpretation run with keys. Its key source keeps a
// copy of the screen at every key request, so that a test can look at a dialog or a message
// box while it waits for its key.

#include <memory>
#include <string_view>
#include <vector>

#include "fielddata/plot.h"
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
    // The screen when key i (0-based) was asked for.
    const Framebuffer& shot(std::size_t i) const { return *shots_.at(i); }
    std::size_t requests() const { return shots_.size(); }
    std::size_t remaining() const { return keys_.size() - next_; }

  private:
    std::vector<int> keys_;
    std::size_t next_ = 0;
    std::vector<std::unique_ptr<Framebuffer>> shots_;
};

struct RunBench {
    Display display;
    RecordingKeys keys;
    NullPrinter printer;
    Graphics gfx{display, keys, printer};
    Session session{gfx, assetResources()};

    Session& s() { return session; }
    const Framebuffer& screen() const { return gfx.framebuffer(); }
    void type(std::string_view script) { keys.type(script); }

    // Loads the points as File input would (curve and table emptied) and plots them.
    void loadProfile(std::initializer_list<std::pair<float, float>> points) {
        ProfileData& p = session.profile;
        p = ProfileData{};
        for (const auto& [x, v] : points) {
            p.x[static_cast<std::size_t>(p.pointCount)] = x;
            p.v[static_cast<std::size_t>(p.pointCount)] = v;
            ++p.pointCount;
        }
        session.curve.sampleV.fill(0.0f);
        session.curve.sampleCount = 0;
        session.table.nextRow = 1.0f;
        plotProfile(session);
    }
};

}  // namespace korvelan::testing
