#pragma once
// The changes of a model that can be taken back and put back: before each confirmed body,
// each refinement that changes the table, each turn of the regional and each mask, the table
// (rows, nextRow, each sheet's H, which rows hold values as found, the regional and the masks) and
// the curve are kept. Del takes the last change back, Ins puts it back again until a new change is
// made. At most MaxKeptStates states are kept, the oldest dropped beyond that; a loaded profile or
// model starts afresh and is kept as the bottom, which is where a sheet read without its H has it
// estimated from.

#include <cstddef>
#include <cstring>
#include <deque>

#include "records/interpretation.h"

namespace korvelan {

struct ModelState {
    ModelTable table;
    ModelCurve curve;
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
    return a.sampleCount == b.sampleCount &&
           std::memcmp(a.sampleV.data(), b.sampleV.data(), sizeof a.sampleV) == 0 &&
           std::memcmp(a.sampleX.data(), b.sampleX.data(), sizeof a.sampleX) == 0;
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
        bottom_ = ModelState{table, curve};
    }

    // Before a change: keeps the present state and forgets what Del took back.
    void keep(const ModelTable& table, const ModelCurve& curve) {
        if (undo_.size() == MaxKeptStates) undo_.pop_front();
        undo_.push_back(ModelState{table, curve});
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
        to.push_back(ModelState{table, curve});
        table = from.back().table;
        curve = from.back().curve;
        from.pop_back();
        return true;
    }

    std::deque<ModelState> undo_;
    std::deque<ModelState> redo_;
    ModelState bottom_;
};

}  // namespace korvelan
