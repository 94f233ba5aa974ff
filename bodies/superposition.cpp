/*
 * Sums the anomalies of the table's bodies into one curve. A row's name selects its model, the
 * model's formula is evaluated at each sample's distance from the body's origin, and addInto adds
 * the result to the single-precision sample. sampleSpan gives the distances both to accumulateBody
 * and to samplesNeeded, so a count asked for beforehand agrees with the sampling. accumulateBody
 * only adds to the values, so a fresh total needs clearCurve first; the regional comes last
 * because it reads the count and the abscissae that the bodies wrote.
 */
#include "bodies/superposition.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "bodies/single_precision.h"
#include "raster/pixel.h"
#include "records/curve_grid.h"

namespace korvelan {

namespace {

struct SampleSpan {
    std::int32_t first = 0;  // the distance of sample 1
    std::int64_t steps = 0;  // samples needed, 0 when the last distance lies before the first
};

// On the 1-metre grid the division is left out: the distances are those of the program's
// whole-metre sampling exactly.
std::int32_t gridSteps(double distance, double grid) {
    return truncToInt32(grid == 1.0 ? distance : distance / grid);
}

SampleSpan sampleSpan(const CurveSpan& curveSpan, float originX) {
    const double x0 = static_cast<double>(originX);
    SampleSpan span;
    span.first = gridSteps(static_cast<double>(curveSpan.startX) - x0, curveSpan.grid);
    const std::int32_t last = gridSteps(static_cast<double>(curveSpan.endX) - x0, curveSpan.grid);
    // Both ends are counted: startX 0, endX 100 and an origin at 40 on the 1-metre grid give first
    // -40, last 60 and 101 steps. An origin at 40.5 gives -40 and 59, so 100 steps, because
    // truncation goes towards zero on both sides of the body. The difference is formed in 64 bits,
    // as it can exceed 32.
    if (last >= span.first) span.steps = std::int64_t{last} - span.first + 1;
    return span;
}

constexpr double LargestSingle = static_cast<double>(std::numeric_limits<float>::max());

// Adds a value into a sample, unless it is not finite or the sum would not fit a
// single-precision real.
void addInto(float& sample, double value) {
    if (!std::isfinite(value)) return;  // a singular point adds nothing
    const double sum = static_cast<double>(sample) + value;
    // Written as a negation so that a NaN sum, from a sample that is already NaN, is refused too.
    if (!(std::abs(sum) <= LargestSingle)) return;
    sample = static_cast<float>(sum);
}

}  // namespace

int freeRow(const ModelTable& table) {
    const std::int32_t k = truncToInt32(static_cast<double>(table.nextRow));
    return k >= 1 && k <= MaxBodies ? k : 0;
}

bool recordBody(ModelTable& table, float originX, std::string_view name, float moment, float depth,
                float polAngle, std::optional<float> lowerDepth) {
    const int k = freeRow(table);
    if (k == 0) return false;
    const auto index = static_cast<std::size_t>(k - 1);
    BodyRow& row = table.rows[index];
    row.originX = originX;
    row.bodyName.assign(name);
    row.moment = moment;
    row.depth = depth;
    row.polAngle = polAngle;
    table.lowerDepth[index] = lowerDepth.value_or(0.0f);
    // The flag tells an H that was given as 0 from one that was not given, since both store 0;
    // rowsComputable relies on it.
    table.lowerDepthKnown[index] = lowerDepth.has_value();
    table.valuesAsFound[index] = false;
    table.nextRow = table.nextRow + 1.0f;
    return true;
}

CurveSpan plottedSpan(const ProfileData& profile) {
    return {profile.startX, profile.endX, curveGridOf(profile)};
}

CurveSpan pointSpan(const ProfileData& profile) {
    // The clamp keeps the index of the last point within the array. With no points both ends are
    // x[0], which makes a span of one sample.
    const auto count =
        static_cast<std::size_t>(std::clamp<std::int32_t>(profile.pointCount, 0, MaxPoints));
    return {profile.x[0], count > 0 ? profile.x[count - 1] : profile.x[0], curveGridOf(profile)};
}

std::int64_t samplesNeeded(const CurveSpan& span, float originX) {
    return sampleSpan(span, originX).steps;
}

SamplingOutcome accumulateBody(ModelCurve& curve, const CurveSpan& curveSpan,
                               const BodyFormula& formula, float originX) {
    const SampleSpan span = sampleSpan(curveSpan, originX);
    // Cut in 64 bits before narrowing, so that a very large span cannot wrap into a small or
    // negative count.
    const auto count = static_cast<std::int32_t>(std::min<std::int64_t>(span.steps, MaxSamples));
    const double s = curveSpan.grid;
    const bool wholeMetres = s == 1.0;
    for (std::int32_t i = 1; i <= count; ++i) {
        // Counts grid steps from the body's origin, negative to its left; only on other grids is
        // it multiplied by s to give metres.
        const std::int64_t step = std::int64_t{span.first} + (i - 1);
        // On a grid other than 1 m the distance is a real; its square is formed in double
        // precision as the whole-metre square is.
        const double value =
            wholeMetres ? formula.value(step) : formula.valueAt(static_cast<double>(step) * s);
        addInto(curve.sampleV[static_cast<std::size_t>(i - 1)], value);
    }
    curve.sampleCount = count;
    curve.grid = s;
    // The abscissae depend on the span and not on the origin, so each body on the same span writes
    // the same ones: startX 10.7 on the 1-metre grid gives 10, 11, 12.
    const std::int64_t firstX = wholeMetres ? truncToInt32(static_cast<double>(curveSpan.startX))
                                            : gridSteps(static_cast<double>(curveSpan.startX), s);
    for (std::int32_t i = 1; i <= count; ++i) {
        const std::int64_t k = firstX + (i - 1);
        curve.sampleX[static_cast<std::size_t>(i - 1)] =
            wholeMetres ? static_cast<float>(k) : static_cast<float>(static_cast<double>(k) * s);
    }
    return span.steps > MaxSamples ? SamplingOutcome::CutAtCapacity : SamplingOutcome::Complete;
}

SamplingOutcome accumulateBody(ModelCurve& curve, const ProfileData& profile,
                               const BodyFormula& formula, float originX) {
    return accumulateBody(curve, plottedSpan(profile), formula, originX);
}

void accumulateAtSamples(ModelCurve& curve, const BodyFormula& formula, float originX) {
    const auto count = static_cast<std::size_t>(std::clamp(curve.sampleCount, 0, MaxSamples));
    const double x0 = widen(originX);
    for (std::size_t i = 0; i < count; ++i) {
        addInto(curve.sampleV[i], formula.valueAt(widen(curve.sampleX[i]) - x0));
    }
}

void clearCurve(ModelCurve& curve) {
    curve.sampleCount = 0;
    // All entries are zeroed, not just those within the count, because a later body may reach
    // further than the old curve and adds to whatever stands there.
    curve.sampleV.fill(0.0f);
    curve.sampleX.fill(0.0f);
    curve.grid = 1.0;
}

std::optional<BodyModel> modelOfRow(const BodyRow& row) {
    // Recorded names are padded with blanks, which must go before the exact comparison.
    const std::string_view name = row.bodyName.trimmed();
    for (const BodyModel m : {BodyModel::Sphere, BodyModel::Cylinder, BodyModel::Sheet}) {
        if (name == bodyName(m)) return m;
    }
    return std::nullopt;
}

BodyFormula formulaOfRow(BodyModel model, const BodyRow& row, float lowerDepth) {
    switch (model) {
        case BodyModel::Sphere:
            return sphereFormula(row.moment, row.depth, row.polAngle);
        case BodyModel::Cylinder:
            return cylinderFormula(row.moment, row.depth, row.polAngle);
        case BodyModel::Sheet:
            break;
    }
    return sheetFormula(row.moment, row.depth, lowerDepth, row.polAngle);
}

double regionalValue(const RegionalBackground& regional, double x) {
    return widen(regional.level) + widen(regional.gradient) * (x - widen(regional.centreX));
}

void addRegional(ModelCurve& curve, const RegionalBackground& regional) {
    const auto count = static_cast<std::size_t>(std::clamp(curve.sampleCount, 0, MaxSamples));
    for (std::size_t i = 0; i < count; ++i) {
        const double sum =
            widen(curve.sampleV[i]) + regionalValue(regional, widen(curve.sampleX[i]));
        if (std::abs(sum) <= LargestSingle) curve.sampleV[i] = static_cast<float>(sum);
    }
}

bool rowsComputable(const ModelTable& table) {
    for (int k = 1; k <= table.bodyCount(); ++k) {
        const auto i = static_cast<std::size_t>(k - 1);
        const std::optional<BodyModel> model = modelOfRow(table.rows[i]);
        // H matters to sheets alone, so an unknown H does not stop a sphere or a cylinder. A table
        // without bodies passes.
        if (!model || (*model == BodyModel::Sheet && !table.lowerDepthKnown[i])) return false;
    }
    return true;
}

bool computedCurve(const CurveSpan& span, const ModelTable& table, ModelCurve& curve) {
    if (!rowsComputable(table)) return false;
    clearCurve(curve);
    // Set here too, so that a table without bodies still leaves the curve on the span's grid.
    curve.grid = span.grid;
    for (int k = 1; k <= table.bodyCount(); ++k) {
        const auto i = static_cast<std::size_t>(k - 1);
        const BodyRow& row = table.rows[i];
        // Holds a model for certain, as rowsComputable has already found one for this row.
        const BodyModel model = *modelOfRow(row);
        accumulateBody(curve, span, formulaOfRow(model, row, table.lowerDepth[i]), row.originX);
    }
    if (table.regional.on) addRegional(curve, table.regional);
    return true;
}

bool computedCurve(const ProfileData& profile, const ModelTable& table, ModelCurve& curve) {
    return computedCurve(plottedSpan(profile), table, curve);
}

}  // namespace korvelan
