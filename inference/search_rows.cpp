/*
 * Carries models between the search, which works in doubles, and the table, whose rows hold
 * single-precision reals. tableOf clamps and rounds a searched model into rows, curveOf computes
 * the curve of such a table, and bodiesOfTable widens rows back into bodies. The round trip need
 * not return the same numbers, since clamping and rounding happen on the way into the table.
 * misfitOfNoBody stands apart and measures the values against the regional alone.
 */
#include "inference/search_rows.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "bodies/single_precision.h"
#include "bodies/superposition.h"
#include "fitting/file_values.h"

namespace korvelan {

namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();

}  // namespace

Misfit misfitOfNoBody(const ProfileData& profile, const FitPoints& points,
                      const RegionalBackground& regional) {
    Misfit m;
    m.count = static_cast<std::int32_t>(points.v.size());
    for (std::size_t i = 0; i < points.v.size(); ++i) {
        const double r = points.v[i] - (regional.on ? regionalValue(regional, points.x[i]) : 0.0);
        m.sumSquares += r * r;
        m.maxAbs = std::max(m.maxAbs, std::fabs(r));
    }
    // Without points the sums stay as they are, and the division by the count is never reached.
    if (m.count == 0) return m;
    m.rms = std::sqrt(m.sumSquares / m.count);
    // The range is taken over the whole profile, not just the points that count; the clamp keeps a
    // count outside 0 to MaxPoints from indexing past the values.
    const auto count =
        static_cast<std::size_t>(std::clamp<std::int32_t>(profile.pointCount, 0, MaxPoints));
    double low = Infinity, high = -Infinity;
    for (std::size_t i = 0; i < count; ++i) {
        low = std::min(low, widen(profile.v[i]));
        high = std::max(high, widen(profile.v[i]));
    }
    // A flat or empty profile has no range to divide by, so the percentage is left unset. An rms
    // of 2 on values from 10 to 60 gives 4 percent.
    if (high > low) m.nrmsPercent = 100.0 * m.rms / (high - low);
    return m;
}

std::optional<ModelTable> tableOf(const ModelTable& frame, const SearchedModel& model,
                                  const ProfileReach& reach, const std::vector<double>& centres) {
    ModelTable t = frame;
    t.rows = {};
    t.nextRow = 1.0f;
    t.lowerDepth = {};
    t.lowerDepthKnown = {};
    t.valuesAsFound = {};
    if (t.regional.on) {
        const std::optional<float> level = singleValue(model.level);
        const std::optional<float> gradient = singleValue(model.gradient);
        if (!level || !gradient) return std::nullopt;
        t.regional.level = *level;
        t.regional.gradient = *gradient;
    }
    const Interval origin = parameterBounds(FitParameter::OriginX, reach, 0.0);
    const Interval depth = parameterBounds(FitParameter::Depth, reach, 0.0);
    const Interval height = parameterBounds(FitParameter::LowerDepth, reach, 0.0);
    for (std::size_t b = 0; b < model.bodies.size(); ++b) {
        const FitBody& body = model.bodies[b];
        // Read for each body, sheet or not, so centres needs an entry for every one.
        const Interval angle = searchAngleBounds(reach, body.model, centres[b]);
        const Interval moment = searchMomentBounds(reach, body.model);
        const auto x0 =
            singleValue(std::clamp(body[FitParameter::OriginX], origin.low, origin.high));
        const auto m = singleValue(std::clamp(body[FitParameter::Moment], moment.low, moment.high));
        const auto h = singleValue(std::clamp(body[FitParameter::Depth], depth.low, depth.high));
        const auto a = singleValue(std::clamp(body[FitParameter::Angle], angle.low, angle.high));
        if (!x0 || !m || !h || !a) return std::nullopt;
        std::optional<float> lower;
        if (body.model == BodyModel::Sheet) {
            // The bounds apply to the sheet's extent below its top, not to H itself, and the
            // extent is measured from the rounded depth the row will hold. With h 10, an H of 9
            // gives -1, which is raised to at least height.low.
            const double rise =
                std::clamp(body[FitParameter::LowerDepth] - widen(*h), height.low, height.high);
            lower = singleValue(widen(*h) + rise);
            if (!lower) return std::nullopt;
        }
        // One refused body discards the whole table, so a caller never gets part of a model.
        if (!recordBody(t, *x0, bodyName(body.model), *m, *h, *a, lower)) return std::nullopt;
        t.valuesAsFound[b] = true;
    }
    return t;
}

HeapRecord<ModelCurve> curveOf(const CurveSpan& span, const ModelTable& table) {
    HeapRecord<ModelCurve> curve;
    computedCurve(span, table, *curve);
    return curve;
}

std::vector<FitBody> bodiesOfTable(const ModelTable& table, const std::vector<BodyModel>& models) {
    std::vector<FitBody> bodies;
    for (std::size_t i = 0; i < models.size(); ++i) {
        const BodyRow& row = table.rows[i];
        FitBody b;
        b.model = models[i];
        b.free.fill(true);
        b[FitParameter::OriginX] = widen(row.originX);
        b[FitParameter::Moment] = widen(row.moment);
        b[FitParameter::Depth] = widen(row.depth);
        b[FitParameter::Angle] = widen(row.polAngle);
        // Three times the depth, the ratio bodyAt also starts from: a depth of 5 gives 15.
        b[FitParameter::LowerDepth] =
            table.lowerDepthKnown[i] ? widen(table.lowerDepth[i]) : 3.0 * widen(row.depth);
        bodies.push_back(b);
    }
    return bodies;
}

}  // namespace korvelan
