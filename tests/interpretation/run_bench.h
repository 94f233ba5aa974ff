#pragma once
// A headless session for driving the interpretation run with keys, the screen kept at
// every key request.

#include <initializer_list>
#include <utility>

#include "fielddata/plot.h"
#include "tests/support/recording.h"

namespace korvelan::testing {

// The recording rig with a profile loaded as File input would load it.
struct RunBench : RecordingRig {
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
