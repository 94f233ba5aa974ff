#pragma once
// Recording a confirmed body in the model table, sampling it on the 1-metre grid and adding
// it into the total synthetic anomaly. The plot draws that total (drawModelCurve in
// fielddata/plot.h).

#include <cstdint>
#include <optional>
#include <string_view>

#include "bodies/forward_models.h"
#include "records/interpretation.h"
#include "records/profile.h"

namespace korvelan {

// The 1-based row that the next body goes to, trunc(nextRow), when the table has it;
// 0 when the table is full (or nextRow holds no row number at all).
int freeRow(const ModelTable& table);

// Writes the body into row trunc(nextRow) (name blank-padded to 8 characters) and adds 1.0
// to nextRow; a sheet's H is kept beside the row (known when given). Returns false and
// changes nothing when the table has no free row.
bool recordBody(ModelTable& table, float originX, std::string_view name, float moment, float depth,
                float polAngle, std::optional<float> lowerDepth = std::nullopt);

enum class SamplingOutcome {
    Complete,       // every distance from the first to the last profile point was sampled
    CutAtCapacity,  // the body needed more than MaxSamples samples; the first ones were taken
};

// Adds the body's anomaly at the whole-metre distances trunc(startX - x0) ..
// trunc(endX - x0) into sampleV[1..], sets sampleCount to this body's count and rewrites
// sampleX[i] = trunc(startX) + (i - 1). A value that is not finite, or whose sum would not
// be a finite single-precision real, adds nothing to its sample.
SamplingOutcome accumulateBody(ModelCurve& curve, const ProfileData& profile,
                               const BodyFormula& formula, float originX);

// The body model of a row by its name; nothing for a row that is no body model.
std::optional<BodyModel> modelOfRow(const BodyRow& row);
// The formula of a row of that model, with its sheet's H.
BodyFormula formulaOfRow(BodyModel model, const BodyRow& row, float lowerDepth);

// The regional's value at x: level + gradient (x - centreX), in double precision from its
// single-precision values.
double regionalValue(const RegionalBackground& regional, double x);
// Adds the regional's value at each sample's x into samples 1..sampleCount; a sum that
// would not be a finite single-precision real leaves its sample as it was.
void addRegional(ModelCurve& curve, const RegionalBackground& regional);

// The curve of the table computed afresh: rows 1..bodyCount added to an empty curve in table
// order, each exactly as the run adds a body, then the regional, when it is on, added to
// every sample at the sample's x. Nothing when a row cannot be computed (no body model, or a
// sheet whose H is not known).
std::optional<ModelCurve> computedCurve(const ProfileData& profile, const ModelTable& table);

// The samples a body with its origin at x0 needs: trunc(endX - x0) - trunc(startX - x0) + 1,
// or 0 when that is not positive. May exceed MaxSamples.
std::int64_t samplesNeeded(const ProfileData& profile, float originX);

}  // namespace korvelan
