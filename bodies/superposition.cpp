#include "bodies/superposition.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "bodies/single_precision.h"
#include "raster/pixel.h"

namespace korvelan {

namespace {

struct SampleSpan {
    std::int32_t first = 0;  // the distance of sample 1
    std::int64_t steps = 0;  // samples needed, 0 when the last distance lies before the first
};

SampleSpan sampleSpan(const ProfileData& profile, float originX) {
    const double x0 = static_cast<double>(originX);
    SampleSpan span;
    span.first = truncToInt32(static_cast<double>(profile.startX) - x0);
    const std::int32_t last = truncToInt32(static_cast<double>(profile.endX) - x0);
    if (last >= span.first) span.steps = std::int64_t{last} - span.first + 1;
    return span;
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
    table.lowerDepthKnown[index] = lowerDepth.has_value();
    table.valuesAsFound[index] = false;
    table.nextRow = table.nextRow + 1.0f;
    return true;
}

std::int64_t samplesNeeded(const ProfileData& profile, float originX) {
    return sampleSpan(profile, originX).steps;
}

SamplingOutcome accumulateBody(ModelCurve& curve, const ProfileData& profile,
                               const BodyFormula& formula, float originX) {
    const SampleSpan span = sampleSpan(profile, originX);
    const auto count = static_cast<std::int32_t>(std::min<std::int64_t>(span.steps, MaxSamples));
    constexpr double largest = static_cast<double>(std::numeric_limits<float>::max());
    for (std::int32_t i = 1; i <= count; ++i) {
        const std::int64_t d = std::int64_t{span.first} + (i - 1);
        const double value = formula.value(d);
        if (!std::isfinite(value)) continue;  // a singular point adds nothing
        float& sample = curve.sampleV[static_cast<std::size_t>(i - 1)];
        const double sum = static_cast<double>(sample) + value;
        if (!(std::abs(sum) <= largest)) continue;  // would not fit a single-precision real
        sample = static_cast<float>(sum);
    }
    curve.sampleCount = count;
    const std::int64_t firstX = truncToInt32(static_cast<double>(profile.startX));
    for (std::int32_t i = 1; i <= count; ++i) {
        curve.sampleX[static_cast<std::size_t>(i - 1)] = static_cast<float>(firstX + (i - 1));
    }
    return span.steps > MaxSamples ? SamplingOutcome::CutAtCapacity : SamplingOutcome::Complete;
}

std::optional<BodyModel> modelOfRow(const BodyRow& row) {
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
    constexpr double largest = static_cast<double>(std::numeric_limits<float>::max());
    const auto count = static_cast<std::size_t>(std::clamp(curve.sampleCount, 0, MaxSamples));
    for (std::size_t i = 0; i < count; ++i) {
        const double sum = widen(curve.sampleV[i]) + regionalValue(regional, widen(curve.sampleX[i]));
        if (std::abs(sum) <= largest) curve.sampleV[i] = static_cast<float>(sum);
    }
}

std::optional<ModelCurve> computedCurve(const ProfileData& profile, const ModelTable& table) {
    ModelCurve curve;
    for (int k = 1; k <= table.bodyCount(); ++k) {
        const auto i = static_cast<std::size_t>(k - 1);
        const BodyRow& row = table.rows[i];
        const std::optional<BodyModel> model = modelOfRow(row);
        if (!model || (*model == BodyModel::Sheet && !table.lowerDepthKnown[i])) {
            return std::nullopt;
        }
        accumulateBody(curve, profile, formulaOfRow(*model, row, table.lowerDepth[i]),
                       row.originX);
    }
    if (table.regional.on) addRegional(curve, table.regional);
    return curve;
}

}  // namespace korvelan
