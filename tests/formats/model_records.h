#pragma once
// A small interpretation's records for the model file's tests: three bodies, a profile and
// a computed curve.

#include <string>

#include "formats/model_format.h"
#include "records/heap_record.h"

namespace korvelan::testing {

inline BodyRow body(float x, const char* name, float m, float h, float angle) {
    BodyRow r;
    r.originX = x;
    r.bodyName = FixedText<8>(name);
    r.moment = m;
    r.depth = h;
    r.polAngle = angle;
    return r;
}
// Records of a small interpretation: three bodies, a profile, a computed curve.
struct Records {
    // The profile and the curve on the heap, too large for a test's stack frame.
    HeapRecord<ProfileData> profileRecord;
    HeapRecord<ModelCurve> curveRecord;
    ModelTable table;
    ProfileData& profile = *profileRecord;
    ModelCurve& curve = *curveRecord;
    Records(const Records&) = delete;
    Records& operator=(const Records&) = delete;
    Records() {
        table.rows[0] = body(120, "SPHERE", 50, 10, 30);
        table.rows[1] = body(-35.75f, "CYLINDER", -1234.5f, 0.25f, 90);
        table.rows[2] = body(0, "SHEET", 7, 3, 135);
        table.nextRow = 4.0f;
        profile.pointCount = 40;
        for (std::size_t i = 0; i < 40; ++i) {
            profile.x[i] = -20.5f + 2.5f * static_cast<float>(i);
            profile.v[i] = 0.37f * static_cast<float>(i * i) - 113.3f;
        }
        curve.sampleCount = 98;
        for (std::size_t i = 0; i < 98; ++i) {
            curve.sampleX[i] = -20.0f + static_cast<float>(i);
            curve.sampleV[i] =
                -0.0123f * static_cast<float>(i) * static_cast<float>(i) + 1.0f / 3.0f;
        }
    }
    std::string file() const { return formatModelFile(table, profile, curve); }
};

}  // namespace korvelan::testing
