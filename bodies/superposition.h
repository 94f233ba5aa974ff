#pragma once
// Recording a confirmed body in the model table, sampling it on the curve's grid (1 m on
// most profiles, records/curve_grid.h) and adding it into the total synthetic anomaly. The
// plot draws that total (drawModelCurve in fielddata/plot.h).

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

// Where a curve's samples lie: from the first profile point's x to the last's, on grid s.
struct CurveSpan {
    float startX = 0.0f;
    float endX = 0.0f;
    double grid = 1.0;  // s, metres: one of CurveGrids
};

// The span the run samples on: startX and endX as the plot last filled them, on the grid of
// the profile's points.
CurveSpan plottedSpan(const ProfileData& profile);
// The span of the points themselves, x of the first and of the last point, on their grid:
// for the curves of a fit, which no plot precedes.
CurveSpan pointSpan(const ProfileData& profile);

enum class SamplingOutcome {
    Complete,       // every distance from the first to the last profile point was sampled
    CutAtCapacity,  // the body needed more than MaxSamples samples; the first ones were taken
};

// Adds the body's anomaly at the distances d = (first + i - 1) s, first = trunc((startX -
// x0) / s), i = 1 .. trunc((endX - x0) / s) - first + 1, into sampleV[i], sets sampleCount to
// this body's count, the curve's grid to s, and rewrites sampleX[i] = (trunc(startX / s) +
// i - 1) s. On the 1-metre grid the distances are whole metres, used as exact integers. A
// value that is not finite, or whose sum would not be a finite single-precision real, adds
// nothing to its sample.
SamplingOutcome accumulateBody(ModelCurve& curve, const CurveSpan& span, const BodyFormula& formula,
                               float originX);
// The same on the plot's span of the profile (plottedSpan).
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

// True when every row 1..bodyCount can be computed: a body model, and a sheet's H known.
bool rowsComputable(const ModelTable& table);

// The curve of the table computed afresh into `curve`: rows 1..bodyCount added to an empty
// curve (every entry zero) in table order, each exactly as the run adds a body, then the
// regional, when it is on, added to every sample at the sample's x. False, and `curve` left
// as it was, when a row cannot be computed (no body model, or a sheet whose H is not known).
bool computedCurve(const CurveSpan& span, const ModelTable& table, ModelCurve& curve);
// The same on the plot's span of the profile (plottedSpan).
bool computedCurve(const ProfileData& profile, const ModelTable& table, ModelCurve& curve);

// Every entry of the curve zero, its count 0 and its grid 1 m: the curve before any body.
void clearCurve(ModelCurve& curve);

// Adds the body's anomaly into samples 1..sampleCount at each sample's own x (the distance
// sampleX[i] - x0, a real), leaving the count, the abscissae and the grid as they are: a body
// added to a curve whose grid is not the profile's, when the curve cannot be computed afresh.
// Values are added as accumulateBody adds them.
void accumulateAtSamples(ModelCurve& curve, const BodyFormula& formula, float originX);

// The samples a body with its origin at x0 needs: trunc((endX - x0) / s) - trunc((startX -
// x0) / s) + 1, or 0 when that is not positive. May exceed MaxSamples.
std::int64_t samplesNeeded(const CurveSpan& span, float originX);

}  // namespace korvelan
