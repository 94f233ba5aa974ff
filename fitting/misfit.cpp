/*
 * Evaluates the model at the profile's points and reduces the differences V - model to misfit
 * figures or to a list point by point. PointModel decides once, when built, whether the table's
 * rows give the model or CurveLookup has to interpolate the curve. eachPoint then evaluates it for
 * the whole profile in one batch and hands the results to a visitor; computeMisfit and fitAtPoints
 * are two such visitors, so both see the same model values. Inside the arrays NaN stands for "no
 * value", so it must be tested before a residual is formed. CurveLookup, and so PointModel, refers
 * to the curve without copying it, and the curve must outlive them.
 */
#include "fitting/misfit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "bodies/body_terms.h"
#include "bodies/single_precision.h"

namespace korvelan {

namespace {

constexpr double Nan = std::numeric_limits<double>::quiet_NaN();

// A stored count is not relied on to fit its array: -3 becomes 0, and a count above the capacity
// becomes the capacity. The comparison is made in 64 bits so that the capacity is not narrowed.
std::size_t usableCount(std::int32_t count, std::size_t capacity) {
    return static_cast<std::size_t>(
        std::clamp<std::int64_t>(count, 0, static_cast<std::int64_t>(capacity)));
}

// Needs j + 1 to be a valid index. Between samples (10, 4) and (12, 8), x = 11 gives 4 + 4 * 0.5 =
// 6.
double interpolate(std::span<const float> xs, std::span<const float> vs, std::size_t j, double x) {
    const double x1 = widen(xs[j]), x2 = widen(xs[j + 1]);
    const double v1 = widen(vs[j]), v2 = widen(vs[j + 1]);
    // An x on a sample returns that sample's value free of rounding; the x2 == x1 test below also
    // keeps a repeated x from dividing by zero.
    if (x == x1) return v1;
    if (x == x2 || x2 == x1) return v2;
    return v1 + (v2 - v1) * ((x - x1) / (x2 - x1));
}

}  // namespace

PointFlags combinedMask(const PointFlags& table, const PointMask& mask) {
    PointFlags masked = table;
    mask.addTo(masked);
    return masked;
}

CurveLookup::CurveLookup(const ModelCurve& curve)
    : curve_(curve), count_(usableCount(curve.sampleCount, MaxSamples)) {
    const auto xs = curve.sampleX.begin();
    // is_sorted accepts equal neighbours, so 0, 1, 1, 2 passes, and that is enough for the binary
    // search. The test of first against last rules out samples that all share one x.
    increasing_ = count_ >= 2 && xs[0] < xs[static_cast<std::ptrdiff_t>(count_ - 1)] &&
                  std::is_sorted(xs, xs + static_cast<std::ptrdiff_t>(count_));
}

std::optional<double> CurveLookup::valueAt(double x) const {
    const std::size_t n = count_;
    if (n == 0 || !std::isfinite(x)) return std::nullopt;
    const std::span<const float> xs(curve_.sampleX.data(), n);
    const std::span<const float> vs(curve_.sampleV.data(), n);
    // One sample has no interval to interpolate in, so only an exact hit has a value.
    if (n == 1) {
        if (x == static_cast<double>(xs[0])) return vs[0];
        return std::nullopt;
    }
    const double first = widen(xs.front()), last = widen(xs.back());
    if (increasing_) {
        if (x < first || x > last) return std::nullopt;
        // The last sample at or left of x, kept below the last sample so that j + 1 exists.
        const auto above = std::upper_bound(xs.begin(), xs.end(), x, [](double value, float s) {
            return value < static_cast<double>(s);
        });
        // With samples at 0, 1, 2, 3 and x = 3, upper_bound gives the end, 4 - 1 = 3 is cut to n -
        // 2 = 2, and interpolate returns the last sample through its x == x2 case.
        const auto j = std::min<std::size_t>(
            static_cast<std::size_t>(std::max<std::ptrdiff_t>(above - xs.begin() - 1, 0)), n - 2);
        return interpolate(xs, vs, j, x);
    }
    // Samples that do not increase: x must still lie between the first and the last sample,
    // and the first pair of neighbouring samples around it gives the value.
    if (x < std::min(first, last) || x > std::max(first, last)) return std::nullopt;
    // A pair may run either way, hence min and max: for samples 5, 3, 1 and x = 4 the first pair
    // already serves.
    for (std::size_t j = 0; j + 1 < n; ++j) {
        const double a = widen(xs[j]), b = widen(xs[j + 1]);
        if (x >= std::min(a, b) && x <= std::max(a, b)) return interpolate(xs, vs, j, x);
    }
    return std::nullopt;
}

PointModel::PointModel(const ModelTable& table, const ModelCurve& curve)
    : hasCurve_(curve.sampleCount > 0), lookup_(curve) {
    count_ = static_cast<std::size_t>(table.bodyCount());
    fromRows_ = count_ > 0;
    for (std::size_t i = 0; i < count_; ++i) {
        const BodyRow& row = table.rows[i];
        const std::optional<BodyModel> model = modelOfRow(row);
        // One such row gives up the rows for the whole model, because the curve holds the sum of
        // the bodies and cannot be mixed with single rows. Rows filled before the break stay
        // unused, as valuesAt tests fromRows_ first.
        if (!model || (*model == BodyModel::Sheet && !table.lowerDepthKnown[i])) {
            fromRows_ = false;
            break;
        }
        const BodyFormula f = formulaOfRow(*model, row, table.lowerDepth[i]);
        Row& r = rows_[i];
        r.model = *model;
        r.origin = widen(row.originX);
        // The factor has to match its use in rowValue: dipoleValue takes it as an argument, while
        // the sheet's column is multiplied by it.
        r.factor = widen(*model == BodyModel::Sphere ? f.scaledMoment : f.moment);
        r.depth = widen(f.depth);
        r.cosine = widen(f.cosTheta);
        r.sine = widen(f.sinTheta);
        r.lower = widen(f.lowerDepth);
        r.offset = widen(f.edgeOffset);
    }
    // The regional is part of the model computed at the points; where the curve stands in,
    // its samples already hold it.
    if (fromRows_ && table.regional.on) regional_ = table.regional;
}

// The formulas at a real distance d (bodies/body_terms.h) from the single-precision derived
// values, as the program forms them on the grid.
double PointModel::rowValue(const Row& r, double d) {
    switch (r.model) {
        case BodyModel::Sphere:
        case BodyModel::Cylinder:
            return dipoleValue(r.model, r.factor, r.cosine, r.sine, r.depth, d);
        case BodyModel::Sheet:
            break;
    }
    return sheetColumn(r.depth, r.lower, r.offset, d) * r.factor;
}

// Goes through valuesAt with spans of one element, so a single point and a batch cannot differ.
std::optional<double> PointModel::valueAt(double x) const {
    double value = 0.0;
    valuesAt({&x, 1}, {&value, 1});
    if (std::isnan(value)) return std::nullopt;
    return value;
}

// `values` must be at least as long as `x`; its first x.size() entries are overwritten.
void PointModel::valuesAt(std::span<const double> x, std::span<double> values) const {
    const std::size_t n = x.size();
    // Without a curve the result is NaN throughout, even when the rows could be computed.
    if (!hasCurve_ || !fromRows_) {
        for (std::size_t i = 0; i < n; ++i) {
            values[i] = hasCurve_ ? lookup_.valueAt(x[i]).value_or(Nan) : Nan;
        }
        return;
    }
    std::fill_n(values.begin(), n, 0.0);
    for (std::size_t k = 0; k < count_; ++k) {
        const Row& r = rows_[k];
        for (std::size_t i = 0; i < n; ++i) {
            const double v = rowValue(r, x[i] - r.origin);
            // A body at its singular point is skipped alone, so the other bodies still give the
            // point a value.
            if (std::isfinite(v)) values[i] += v;
        }
    }
    if (regional_) {
        for (std::size_t i = 0; i < n; ++i) values[i] += regionalValue(*regional_, x[i]);
    }
    // Finite values of single-precision parameters sum to a finite total; should one not,
    // the point has no value rather than an infinite residual.
    for (std::size_t i = 0; i < n; ++i) {
        if (!std::isfinite(values[i])) values[i] = Nan;
    }
}

namespace {

// The profile's points 1..pointCount against the model, point by point: its x, V, the
// model's value (NaN where none) and whether it is masked (by the table or by `mask`).
template <class Visit>
void eachPoint(const ProfileData& profile, const ModelTable& table, const ModelCurve& curve,
               const PointMask& mask, Visit visit) {
    const std::size_t points = usableCount(profile.pointCount, MaxPoints);
    std::vector<double> x(points), model(points);
    for (std::size_t i = 0; i < points; ++i) x[i] = widen(profile.x[i]);
    // Masked points are evaluated as well; leaving them out is up to the visitor.
    PointModel(table, curve).valuesAt({x.data(), points}, {model.data(), points});
    for (std::size_t i = 0; i < points; ++i) {
        visit(i, widen(profile.v[i]), model[i], mask.masked(i) || table.masked[i]);
    }
}

}  // namespace

Misfit computeMisfit(const ProfileData& profile, const ModelTable& table, const ModelCurve& curve,
                     const PointMask& mask) {
    Misfit m;
    // Returns before v[0] is read, with the count at 0.
    if (profile.pointCount <= 0) return m;
    float vMax = profile.v[0], vMin = profile.v[0];
    eachPoint(profile, table, curve, mask, [&](std::size_t i, double v, double model, bool masked) {
        // The extremes are taken before the early return, so masking a point changes the residuals
        // that count but not the range that normalises them.
        vMax = std::max(vMax, profile.v[i]);
        vMin = std::min(vMin, profile.v[i]);
        if (masked || std::isnan(model)) return;
        const double r = v - model;
        m.sumSquares += r * r;
        m.maxAbs = std::max(m.maxAbs, std::fabs(r));
        ++m.count;
    });
    if (m.count == 0) return m;
    // The mean is over N, with no allowance for fitted parameters. Residuals 3 and -4 give sqrt(25
    // / 2) = 3.54, and with V running from 10 to 60 the normalised value is 7.07 per cent.
    m.rms = std::sqrt(m.sumSquares / m.count);
    const double range = widen(vMax) - widen(vMin);
    if (range > 0.0) m.nrmsPercent = 100.0 * m.rms / range;
    return m;
}

std::vector<PointFit> fitAtPoints(const ProfileData& profile, const ModelTable& table,
                                  const ModelCurve& curve, const PointMask& mask) {
    std::vector<PointFit> fits(usableCount(profile.pointCount, MaxPoints));
    eachPoint(profile, table, curve, mask, [&](std::size_t i, double v, double model, bool masked) {
        PointFit& f = fits[i];
        // Set before the return below, so a masked point without a model value still shows its
        // mask. Where there is no model the residual stays 0, which must not be read as a perfect
        // fit.
        f.masked = masked;
        if (std::isnan(model)) return;
        f.model = model;
        f.residual = v - model;
    });
    return fits;
}

// Consults `mask` alone, not a table's own masks; a caller that wants both joins them first, as
// refineModel does with combinedMask. Skipped points close up the list, so with point 2 masked,
// index 1 holds point 3.
FitPoints pointsThatCount(const ProfileData& profile, const PointMask& mask) {
    FitPoints p;
    const std::size_t points = usableCount(profile.pointCount, MaxPoints);
    p.x.reserve(points);
    p.v.reserve(points);
    for (std::size_t i = 0; i < points; ++i) {
        if (mask.masked(i)) continue;
        p.x.push_back(widen(profile.x[i]));
        p.v.push_back(widen(profile.v[i]));
    }
    return p;
}

}  // namespace korvelan
