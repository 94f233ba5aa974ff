#pragma once
// A headless session for driving the interpretation run with keys, the screen kept at
// every key request.

#include <initializer_list>
#include <span>
#include <utility>

#include "fielddata/plot.h"
#include "formats/data_file.h"
#include "tests/support/recording.h"

namespace korvelan::testing {

// The recording rig with a profile loaded as File input would load it.
struct RunBench : RecordingRig {
    using RecordingRig::RecordingRig;

    // Loads the points as File input would (applyDataProfile: curve and table emptied), in
    // the order given, and plots them.
    void loadProfile(std::initializer_list<std::pair<float, float>> points) {
        loadProfile(std::span(points.begin(), points.size()));
    }
    void loadProfile(std::span<const std::pair<float, float>> points) {
        DataProfile data;
        for (const auto& [x, v] : points) {
            data.x.push_back(x);
            data.v.push_back(v);
        }
        applyDataProfile(data, s().profile, s().table, s().curve);
        plotProfile(s());
    }
};

}  // namespace korvelan::testing
