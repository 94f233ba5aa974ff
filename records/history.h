#pragma once
// The changes of a model that can be taken back and put back: before each confirmed body,
// each refinement that changes the table, each turn of the regional and each mask, the table
// (rows, nextRow, each sheet's H, which rows hold values as found, the regional and the masks) and
// the curve are kept. Del takes the last change back, Ins puts it back again until a new change is
// made. At most MaxKeptStates states are kept, the oldest dropped beyond that; a loaded profile or
// model starts afresh and is kept as the bottom, which is where a sheet read without its H has it
// estimated from.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

#include "records/interpretation.h"

namespace korvelan {

// A curve as a kept state holds it: its count and grid, and its samples up to the last that
// is counted or holds anything but zero bits (the arrays beyond stay zero), so that a state of
// a short curve stays small while the records' arrays hold MaxSamples. Put back into a
// ModelCurve it gives that curve bit for bit.
struct KeptCurve {
    std::int32_t sampleCount = 0;
    double grid = 1.0;
    std::vector<float> sampleV, sampleX;

    KeptCurve() = default;
    // Not explicit: a state is made of a table and a curve, ModelState{table, curve}.
    KeptCurve(const ModelCurve& curve) : sampleCount(curve.sampleCount), grid(curve.grid) {
        const std::size_t used = extentInUse(curve);
        sampleV.assign(curve.sampleV.begin(),
                       curve.sampleV.begin() + static_cast<std::ptrdiff_t>(used));
        sampleX.assign(curve.sampleX.begin(),
                       curve.sampleX.begin() + static_cast<std::ptrdiff_t>(used));
    }

    // Into `curve`: the kept entries, zeros up to the entries `curve` used before.
    void restore(ModelCurve& curve) const {
        const std::size_t before = extentInUse(curve);
        std::copy(sampleV.begin(), sampleV.end(), curve.sampleV.begin());
        std::copy(sampleX.begin(), sampleX.end(), curve.sampleX.begin());
        if (before > sampleV.size()) {
            const auto from = static_cast<std::ptrdiff_t>(sampleV.size());
            const auto to = static_cast<std::ptrdiff_t>(before);
            std::fill(curve.sampleV.begin() + from, curve.sampleV.begin() + to, 0.0f);
            std::fill(curve.sampleX.begin() + from, curve.sampleX.begin() + to, 0.0f);
        }
        curve.sampleCount = sampleCount;
        curve.grid = grid;
    }

    // The entries a curve uses: those counted, and any after them whose bits are not all
    // zero.
    static std::size_t extentInUse(const ModelCurve& curve) {
        const auto counted = static_cast<std::size_t>(std::clamp(curve.sampleCount, 0, MaxSamples));
        std::size_t used = MaxSamples;
        const auto zero = [](float value) {
            std::uint32_t bits = 0;
            std::memcpy(&bits, &value, sizeof bits);
            return bits == 0;
        };
        while (used > counted && zero(curve.sampleV[used - 1]) && zero(curve.sampleX[used - 1])) {
            --used;
        }
        return used;
    }
};

struct ModelState {
    ModelTable table;
    KeptCurve curve;
};

// The rows are compared as bytes: they hold no padding.
static_assert(sizeof(BodyRow) == 4 * sizeof(float) + sizeof(FixedText<8>));

// Bit-for-bit equality of the records (a NaN equals itself, 0 and -0 differ), every entry of
// the arrays included, whether or not it counts.
inline bool sameBits(const ModelTable& a, const ModelTable& b) {
    return std::memcmp(a.rows.data(), b.rows.data(), sizeof a.rows) == 0 &&
           std::memcmp(&a.nextRow, &b.nextRow, sizeof a.nextRow) == 0 &&
           std::memcmp(a.lowerDepth.data(), b.lowerDepth.data(), sizeof a.lowerDepth) == 0 &&
           a.lowerDepthKnown == b.lowerDepthKnown && a.valuesAsFound == b.valuesAsFound &&
           a.regional.on == b.regional.on &&
           std::memcmp(&a.regional.centreX, &b.regional.centreX, sizeof(float)) == 0 &&
           std::memcmp(&a.regional.level, &b.regional.level, sizeof(float)) == 0 &&
           std::memcmp(&a.regional.gradient, &b.regional.gradient, sizeof(float)) == 0 &&
           a.masked == b.masked;
}
inline bool sameBits(const ModelCurve& a, const ModelCurve& b) {
    return a.sampleCount == b.sampleCount && std::memcmp(&a.grid, &b.grid, sizeof a.grid) == 0 &&
           std::memcmp(a.sampleV.data(), b.sampleV.data(), sizeof a.sampleV) == 0 &&
           std::memcmp(a.sampleX.data(), b.sampleX.data(), sizeof a.sampleX) == 0;
}
// A kept curve holds its entries in use and zeros beyond: equal as the curves they stand for.
inline bool sameBits(const KeptCurve& a, const KeptCurve& b) {
    const auto same = [](const std::vector<float>& p, const std::vector<float>& q) {
        const std::size_t common = std::min(p.size(), q.size());
        // memcmp may not be given an empty vector's null data, even for no bytes.
        if (common > 0 && std::memcmp(p.data(), q.data(), common * sizeof(float)) != 0) {
            return false;
        }
        const std::vector<float>& longer = p.size() > q.size() ? p : q;
        for (std::size_t i = common; i < longer.size(); ++i) {
            std::uint32_t bits = 0;
            std::memcpy(&bits, &longer[i], sizeof bits);
            if (bits != 0) return false;
        }
        return true;
    };
    return a.sampleCount == b.sampleCount && std::memcmp(&a.grid, &b.grid, sizeof a.grid) == 0 &&
           same(a.sampleV, b.sampleV) && same(a.sampleX, b.sampleX);
}
inline bool sameBits(const ModelState& a, const ModelState& b) {
    return sameBits(a.table, b.table) && sameBits(a.curve, b.curve);
}

class ModelHistory {
  public:
    static constexpr std::size_t MaxKeptStates = 64;

    // A profile or model was loaded: nothing to take back or put back, and the loaded state
    // is the bottom.
    void startAfresh(const ModelTable& table, const ModelCurve& curve) {
        undo_.clear();
        redo_.clear();
        bottom_ = ModelState{table, KeptCurve(curve)};
    }

    // Before a change: keeps the present state and forgets what Del took back.
    void keep(const ModelTable& table, const ModelCurve& curve) {
        if (undo_.size() == MaxKeptStates) undo_.pop_front();
        undo_.push_back(ModelState{table, KeptCurve(curve)});
        redo_.clear();
    }

    bool canTakeBack() const { return !undo_.empty(); }
    bool canPutBack() const { return !redo_.empty(); }

    // Del: puts the last kept state into the records, keeping theirs for Ins. False (and
    // nothing changed) when no state is kept.
    bool takeBack(ModelTable& table, ModelCurve& curve) {
        return swapTop(undo_, redo_, table, curve);
    }
    // Ins: puts back what the last Del took.
    bool putBack(ModelTable& table, ModelCurve& curve) {
        return swapTop(redo_, undo_, table, curve);
    }

    // The states Del and Ins would put into the records next, oldest first.
    const std::deque<ModelState>& keptStates() const { return undo_; }
    const std::deque<ModelState>& takenBackStates() const { return redo_; }
    // The state of the last load (an empty table and curve before any).
    const ModelState& bottom() const { return bottom_; }

  private:
    static bool swapTop(std::deque<ModelState>& from, std::deque<ModelState>& to, ModelTable& table,
                        ModelCurve& curve) {
        if (from.empty()) return false;
        to.push_back(ModelState{table, KeptCurve(curve)});
        table = from.back().table;
        from.back().curve.restore(curve);
        from.pop_back();
        return true;
    }

    std::deque<ModelState> undo_;
    std::deque<ModelState> redo_;
    ModelState bottom_;
};

}  // namespace korvelan
