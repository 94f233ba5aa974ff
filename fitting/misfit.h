#pragma once
// How well the model fits the profile: the model's value at each of the profile's points,
// the residuals there and their RMS, normalised RMS and largest magnitude, in millivolts.
// The misfit panel, the residual curve, the refinement and the companion tools all measure
// with these functions, so that one model gives the same numbers everywhere.
//
// The model's value at a point is the sum of the table's bodies, each computed by its
// formula at the point's own x (a real distance from its origin), plus the regional when it is
// on, so the misfit does not depend on the curve's grid: every point of the profile counts, less
// the masked ones, wherever the origins stand. Only when a row cannot be computed (a sheet whose H
// is not known, a row that is no body model), or the table holds no body, is the model's value the
// straight-line interpolation of the curve's samples, for the whole model, and then only the points
// within the curve's span count (the curve's samples then already hold the regional). With no
// sample at all there is no model and no point counts. Residual r = V - model.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "bodies/forward_models.h"
#include "bodies/superposition.h"
#include "records/interpretation.h"
#include "records/profile.h"

namespace korvelan {

// Which of the profile's points are left out of the misfit. A masked point keeps its model
// value and residual; it only does not count.
class PointMask {
  public:
    PointMask() = default;  // no point masked
    // masked[i] for point i + 1; points beyond the span are not masked.
    explicit PointMask(std::span<const bool> masked) : masked_(masked) {}
    // The flags of a table's masks (ModelTable::masked), for point i + 1 at index i.
    explicit PointMask(const PointFlags& flags) : flags_(&flags) {}
    bool masked(std::size_t i) const {
        if (flags_) return i < flags_->size() && (*flags_)[i];
        return i < masked_.size() && masked_[i];
    }
    // The masked points set in `flags` too (those beyond its size left out).
    void addTo(PointFlags& flags) const {
        if (flags_) {
            flags |= *flags_;
            return;
        }
        const std::size_t n = std::min(masked_.size(), flags.size());
        for (std::size_t i = 0; i < n; ++i) {
            if (masked_[i]) flags.set(i);
        }
    }

  private:
    std::span<const bool> masked_;
    const PointFlags* flags_ = nullptr;
};

// The table's masks and those of `mask` together.
PointFlags combinedMask(const PointFlags& table, const PointMask& mask);

// The curve's value at x by straight-line interpolation between the samples around it;
// nothing when x lies outside the curve (or the curve is empty). The samples are expected on
// an increasing grid, as the program writes them; a curve read from a hand-edited file whose
// x do not increase is searched sample by sample for the first pair around x.
class CurveLookup {
  public:
    explicit CurveLookup(const ModelCurve& curve);
    std::optional<double> valueAt(double x) const;

  private:
    const ModelCurve& curve_;
    std::size_t count_ = 0;
    bool increasing_ = false;
};

// The model the misfit measures, at any x.
class PointModel {
  public:
    PointModel(const ModelTable& table, const ModelCurve& curve);
    // True when the rows give the model (every row computed at the point's own x), false
    // when the curve's interpolation stands in for it.
    bool fromRows() const { return fromRows_; }
    // The model's value at x; nothing where it has none (outside the curve's span when the
    // curve stands in, everywhere without a curve). A row's value that is not finite (at a
    // formula's singular point) adds nothing, as in the run's sampling.
    std::optional<double> valueAt(double x) const;
    // The values at every x at once (as valueAt, NaN where there is none), row by row over
    // the points, which is how the misfit of a long profile is quick.
    void valuesAt(std::span<const double> x, std::span<double> values) const;

  private:
    // A row's formula with its single-precision derived values widened once.
    struct Row {
        BodyModel model = BodyModel::Sphere;
        double origin = 0.0, factor = 0.0, depth = 0.0, cosine = 0.0, sine = 0.0;
        double lower = 0.0, offset = 0.0;
    };
    static double rowValue(const Row& row, double d);
    std::array<Row, MaxBodies> rows_{};
    std::size_t count_ = 0;
    bool fromRows_ = false;
    bool hasCurve_ = false;
    std::optional<RegionalBackground> regional_;
    CurveLookup lookup_;
};

struct Misfit {
    std::int32_t count = 0;   // N: the points that count
    double sumSquares = 0.0;  // sum r^2 over them
    double rms = 0.0;         // sqrt(mean r^2); 0 when N = 0
    // RMS / (vMax - vMin) in per cent, vMax and vMin of all the profile's points; nothing
    // when vMax = vMin or N = 0.
    std::optional<double> nrmsPercent;
    double maxAbs = 0.0;  // max |r|; 0 when N = 0
};

// The misfit of the model of `table` and `curve` against points 1..pointCount of the
// profile, the masked ones left out: those the table masks, and those `mask` masks besides.
Misfit computeMisfit(const ProfileData& profile, const ModelTable& table, const ModelCurve& curve,
                     const PointMask& mask = {});

// One point of the profile against the model.
struct PointFit {
    std::optional<double> model;  // nothing where the model has no value
    double residual = 0.0;        // V - model, where there is a model value
    bool masked = false;
    bool counts() const { return model && !masked; }
};
// Every point of the profile, in file order.
std::vector<PointFit> fitAtPoints(const ProfileData& profile, const ModelTable& table,
                                  const ModelCurve& curve, const PointMask& mask = {});

// The points a refinement fits: those that count when every row is computed at its own x
// (every point of the profile, less the masked ones), with their x and V.
struct FitPoints {
    std::vector<double> x, v;
};
FitPoints pointsThatCount(const ProfileData& profile, const PointMask& mask = {});

}  // namespace korvelan
