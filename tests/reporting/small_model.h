#pragma once
// A small interpretation for the report's tests: a sphere, a sheet with its H and a sheet
// without; five points, of which the first and the last lie outside the curve's four
// samples.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "formats/model_format.h"
#include "records/heap_record.h"
#include "tests/formats/model_records.h"

namespace korvelan::testing {

struct SmallModel {
    // The profile and the curve on the heap, too large for a test's stack frame.
    HeapRecord<ProfileData> profileRecord;
    HeapRecord<ModelCurve> curveRecord;
    ModelTable table;
    ProfileData& profile = *profileRecord;
    ModelCurve& curve = *curveRecord;

    SmallModel(const SmallModel&) = delete;
    SmallModel& operator=(const SmallModel&) = delete;
    SmallModel() {
        table.rows[0] = body(120, "SPHERE", 50, 10, 30);
        table.rows[1] = body(80.5f, "SHEET", 7, 3, 135);
        table.lowerDepth[1] = 40;
        table.lowerDepthKnown[1] = true;
        table.rows[2] = body(200, "SHEET", -2.25f, 12, 60);  // its H unknown
        table.nextRow = 4.0f;
        points({{9.5f, 1}, {10.25f, 2}, {11.5f, 0.5f}, {13, -2.125f}, {1234.567f, 0.1f}});
        samples({{10, 0}, {11, 4}, {12, -2}, {13, 1.0f / 3.0f}});
    }

    void points(const std::vector<std::pair<float, float>>& xv) {
        profile.pointCount = static_cast<std::int32_t>(xv.size());
        for (std::size_t i = 0; i < xv.size(); ++i) {
            profile.x[i] = xv[i].first;
            profile.v[i] = xv[i].second;
        }
    }
    void samples(const std::vector<std::pair<float, float>>& xv) {
        curve.sampleCount = static_cast<std::int32_t>(xv.size());
        for (std::size_t i = 0; i < xv.size(); ++i) {
            curve.sampleX[i] = xv[i].first;
            curve.sampleV[i] = xv[i].second;
        }
    }
    std::string file() const { return formatModelFile(table, profile, curve); }
};

}  // namespace korvelan::testing
