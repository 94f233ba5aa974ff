#pragma once
// The room every refinement keeps a body's parameters in, for a profile, and the solver's
// vector that never leaves it.
//
// With xmin and xmax the smallest and largest x of the profile's points and L = xmax - xmin
// (1 m when that is 0):
//   x0     within [xmin - L, xmax + L]
//   h      within [L 1e-4, 10 L]
//   H      within [h + L 1e-4, h + 20 L]: the sheet's height H - h within [L 1e-4, 20 L]
//   angle  within 360 degrees of its start (never wrapped: with 3.14 for pi, alpha and
//          alpha + 360 are different models)
//   M      within [-1e9, 1e9] mV
// whatever the model file's 9-column fields can show: a value they cannot is saved on the
// row's "#V" line. A search keeps a sphere's or cylinder's M within [0, 1e9] (its angle then
// within one turn), which the refinement of its results keeps too. A sheet's H is bounded as
// its height above h,
// so that the free parameters range over a box whatever is held: the box of a body whose H
// is held has h's interval narrowed to [H - 20 L, H - L 1e-4] instead.

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "fitting/fit_problem.h"
#include "records/profile.h"

namespace korvelan {

// The extent of the profile's points 1..pointCount.
struct ProfileReach {
    double xMin = 0.0, xMax = 0.0;
    double length = 1.0;  // L
};
ProfileReach profileReach(const ProfileData& profile);

struct Interval {
    double low = 0.0, high = 0.0;
    bool empty() const { return !(low <= high); }
    // Whether `value` lies within, the ends compared as the single-precision reals a table
    // holds them as (the real nearest to an end may lie a hair outside it).
    bool holds(double value) const;
};
// The values both intervals hold.
Interval intersection(const Interval& a, const Interval& b);

// A parameter's interval for the profile; `angleStart` is the angle the body starts from.
// For FitParameter::LowerDepth it is the interval of the sheet's height H - h.
Interval parameterBounds(FitParameter p, const ProfileReach& reach, double angleStart);

// Which ends of an interval `value` lies within `fraction` of its width from, measured as
// the solver's vector measures it: on a log scale for a depth and a sheet's height (for
// FitParameter::LowerDepth, `value` is the height H - h). A value beyond an end, or one not
// positive on a log scale, is at the low end or the high end it passed. A moment's end at 0,
// which keeps its sign, is no distance that the interval's width measures (a fraction of
// 1e9 mV is a moment of its own): the moment stands on it only at 0 or beyond.
struct NearEnds {
    bool low = false, high = false;
    bool any() const { return low || high; }
};
NearEnds nearEnds(FitParameter p, double value, const Interval& interval, double fraction);

// The box of one body in a refinement: the interval of each parameter (H: of the height
// H - h), with h's narrowed under a held H.
struct BodyBox {
    std::array<Interval, FitParameterCount> of{};
    const Interval& operator[](FitParameter p) const { return of[static_cast<std::size_t>(p)]; }
};
BodyBox bodyBox(const FitBody& start, const ProfileReach& reach);

// Why a body's held values do not fit its box: a held value outside its interval, or a
// held H that leaves a free h no room. Nothing when they fit.
struct BoxProblem {
    enum class Kind { HeldOutside, NoRoomForDepth } kind = Kind::HeldOutside;
    FitParameter parameter = FitParameter::OriginX;
};
std::optional<BoxProblem> heldOutsideBox(const FitBody& body, const BodyBox& box);

// The free parameters of a problem as the solver's vector u: entry k stands for
//     t_k = low + (high - low) (1 + sin u_k) / 2
// over its interval, on a log scale for a depth and a sheet's height (t is then their
// logarithm), so that every u stands for values within the box and no step of the solver
// can leave it. A moment whose interval begins at 0 (a sign kept) is the same
// t = high sin^2(u / 2 + pi / 4), computed so, which keeps a small moment's precision near
// that end. A sheet's H is its h plus the height. The natural values are those of
// FitProblem (x0, M, h, H, angle). The regional's level and gradient have no bounds: their
// entries are the values themselves.
class BoundedVector {
  public:
    BoundedVector(const FitProblem& problem, const std::vector<BodyBox>& boxes);

    // The vector for natural values, each first put within its interval and a ten-thousandth
    // of the interval inside its ends, where the sine's slope is not 0 and the solver can
    // move it.
    std::vector<double> fromNatural(std::span<const double> natural) const;
    // The natural values of u.
    void toNatural(std::span<const double> u, std::span<double> natural) const;
    // The solver's Jacobian by u (column k at jacobian[k * n]) from the problem's by the
    // natural values at u.
    void chain(std::span<const double> u, std::span<const double> naturalJacobian,
               std::span<double> jacobian, std::size_t n) const;

  private:
    struct Entry {
        Interval interval;       // of the value, or of its logarithm
        bool unbounded = false;  // the value itself (the regional's)
        bool logarithmic = false;
        bool height = false;  // a sheet's H, the entry standing for its height above h
        bool fromZero = false;  // a moment within [0, high]
        // For a sheet's H: the entry of its h, or none when h is held at `heldDepth`.
        std::optional<std::size_t> depthEntry;
        double heldDepth = 0.0;
        // For a free h: the entry of its sheet's free H, which moves with it.
        std::optional<std::size_t> lowerEntry;
    };
    // The value of entry k at u_k, and its derivative by u_k (of the height for H).
    double valueOf(const Entry& e, double u) const;
    double slopeOf(const Entry& e, double u) const;
    std::vector<Entry> entries_;
};

}  // namespace korvelan
