#include "fitting/bounds.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "bodies/single_precision.h"

namespace korvelan {

namespace {

// How far inside its interval's ends the solver's start is put: where sin u is +-1 its
// slope is 0, and the solver could not move the value.
constexpr double StartInset = 1.0e-4;

// A moment kept at 0 or above starts at least this far up its sine's angle from 0 (some
// 1e-7 mV within [0, 1e9]), where the sine's slope lets the solver move it.
constexpr double ZeroEndInset = 1.0e-8;

// Within 360 degrees of the start.
constexpr double AngleReach = 360.0;

// The bounds of h and of a sheet's height in lengths of the profile.
constexpr double LeastDepth = 1.0e-4, MostDepth = 10.0, MostHeight = 20.0;

// The reach of a moment either way, in mV: beyond it no body of the profile's scale is
// physical, and within it every value is finite in single precision.
constexpr double MostMoment = 1.0e9;

bool isDepth(FitParameter p) {
    return p == FitParameter::Depth || p == FitParameter::LowerDepth;
}

}  // namespace

ProfileReach profileReach(const ProfileData& profile) {
    ProfileReach r;
    const auto count =
        static_cast<std::size_t>(std::clamp<std::int32_t>(profile.pointCount, 0, MaxPoints));
    if (count == 0) return r;
    r.xMin = r.xMax = widen(profile.x[0]);
    for (std::size_t i = 1; i < count; ++i) {
        r.xMin = std::min(r.xMin, widen(profile.x[i]));
        r.xMax = std::max(r.xMax, widen(profile.x[i]));
    }
    r.length = r.xMax - r.xMin;
    if (!(r.length > 0.0)) r.length = 1.0;
    return r;
}

Interval intersection(const Interval& a, const Interval& b) {
    return {std::max(a.low, b.low), std::min(a.high, b.high)};
}

bool Interval::holds(double value) const {
    return value >= widen(roundToSingle(low)) && value <= widen(roundToSingle(high));
}

Interval parameterBounds(FitParameter p, const ProfileReach& reach, double angleStart) {
    const double l = reach.length;
    switch (p) {
        case FitParameter::OriginX:
            return {reach.xMin - l, reach.xMax + l};
        case FitParameter::Moment:
            return {-MostMoment, MostMoment};
        case FitParameter::Depth:
            return {LeastDepth * l, MostDepth * l};
        case FitParameter::LowerDepth:
            return {LeastDepth * l, MostHeight * l};
        case FitParameter::Angle:
            return {angleStart - AngleReach, angleStart + AngleReach};
        case FitParameter::Level:
        case FitParameter::Gradient:
            break;  // the regional has no bounds
    }
    return {-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
}

NearEnds nearEnds(FitParameter p, double value, const Interval& interval, double fraction) {
    double v = value, low = interval.low, high = interval.high;
    if (isDepth(p)) {
        if (!(v > 0.0)) return {true, false};
        v = std::log(v);
        low = std::log(low);
        high = std::log(high);
    }
    const double reach = fraction * (high - low);
    NearEnds ends{!(v - low > reach), !(high - v > reach)};
    if (p == FitParameter::Moment) {
        if (low == 0.0) ends.low = !(v > 0.0);
        if (high == 0.0) ends.high = !(v < 0.0);
    }
    return ends;
}

BodyBox bodyBox(const FitBody& start, const ProfileReach& reach) {
    BodyBox box;
    for (std::size_t k = 0; k < FitParameterCount; ++k) {
        box.of[k] =
            parameterBounds(static_cast<FitParameter>(k), reach, start[FitParameter::Angle]);
    }
    if (start.model == BodyModel::Sheet && !start.isFree(FitParameter::LowerDepth) &&
        start.isFree(FitParameter::Depth)) {
        // A free h below a held H, by at least the least height and at most the most.
        const Interval height = box[FitParameter::LowerDepth];
        const double lower = start[FitParameter::LowerDepth];
        Interval& h = box.of[static_cast<std::size_t>(FitParameter::Depth)];
        h.low = std::max(h.low, lower - height.high);
        h.high = std::min(h.high, lower - height.low);
    }
    return box;
}

std::optional<BoxProblem> heldOutsideBox(const FitBody& body, const BodyBox& box) {
    for (std::size_t k = 0; k < FitParameterCount; ++k) {
        const auto p = static_cast<FitParameter>(k);
        if (body.isFree(p) || (p == FitParameter::LowerDepth && body.model != BodyModel::Sheet)) {
            continue;
        }
        if (p != FitParameter::LowerDepth) {
            if (!box[p].holds(body[p])) return BoxProblem{BoxProblem::Kind::HeldOutside, p};
            continue;
        }
        if (body.isFree(FitParameter::Depth)) {
            if (box[FitParameter::Depth].empty()) {
                return BoxProblem{BoxProblem::Kind::NoRoomForDepth, p};
            }
            continue;
        }
        // Both depths held: the height between them, which a "#H" line's seven digits
        // give to about a millionth.
        const double height = body[p] - body[FitParameter::Depth];
        const Interval& room = box[p];
        if (!(height >= room.low * (1.0 - 1.0e-6) && height <= room.high * (1.0 + 1.0e-6))) {
            return BoxProblem{BoxProblem::Kind::HeldOutside, p};
        }
    }
    return std::nullopt;
}

BoundedVector::BoundedVector(const FitProblem& problem, const std::vector<BodyBox>& boxes) {
    entries_.resize(problem.inputs());
    for (std::size_t k = 0; k < problem.inputs(); ++k) {
        const std::size_t b = problem.bodyOf(k);
        const FitParameter p = problem.parameterOf(k);
        Entry& e = entries_[k];
        if (problem.isRegionalEntry(k)) {
            e.unbounded = true;
            continue;
        }
        e.interval = boxes[b][p];
        e.logarithmic = isDepth(p);
        e.fromZero = p == FitParameter::Moment && e.interval.low == 0.0 && e.interval.high > 0.0;
        if (e.logarithmic) e.interval = {std::log(e.interval.low), std::log(e.interval.high)};
        if (p == FitParameter::LowerDepth) {
            e.height = true;
            e.depthEntry = problem.slotOf(b, FitParameter::Depth);
            e.heldDepth = problem.bodies()[b][FitParameter::Depth];
        }
        if (p == FitParameter::Depth) e.lowerEntry = problem.slotOf(b, FitParameter::LowerDepth);
    }
}

double BoundedVector::valueOf(const Entry& e, double u) const {
    if (e.unbounded) return u;
    if (e.fromZero) {
        const double s = std::sin(u / 2.0 + std::numbers::pi / 4.0);
        return std::min(e.interval.high * s * s, e.interval.high);
    }
    // About the interval's middle, so that a value near a middle of 0 (a moment within
    // +-1e9) keeps the precision of its own size rather than of the interval's width.
    const double middle = e.interval.low / 2.0 + e.interval.high / 2.0;
    const double half = e.interval.high / 2.0 - e.interval.low / 2.0;
    const double t =
        std::min(std::max(middle + half * std::sin(u), e.interval.low), e.interval.high);
    return e.logarithmic ? std::exp(t) : t;
}

double BoundedVector::slopeOf(const Entry& e, double u) const {
    if (e.unbounded) return 1.0;
    if (e.fromZero) {
        const double w = u / 2.0 + std::numbers::pi / 4.0;
        return e.interval.high * std::sin(w) * std::cos(w);
    }
    const double slope = (e.interval.high / 2.0 - e.interval.low / 2.0) * std::cos(u);
    return e.logarithmic ? valueOf(e, u) * slope : slope;
}

std::vector<double> BoundedVector::fromNatural(std::span<const double> natural) const {
    std::vector<double> u(entries_.size());
    for (std::size_t k = 0; k < entries_.size(); ++k) {
        const Entry& e = entries_[k];
        double value = natural[k];
        if (e.unbounded) {
            u[k] = value;
            continue;
        }
        if (e.height) {
            // H: its height above h.
            const double h = e.depthEntry ? natural[*e.depthEntry] : e.heldDepth;
            value -= h;
        }
        const double half = e.interval.high / 2.0 - e.interval.low / 2.0;
        if (!(half > 0.0)) {
            u[k] = 0.0;
            continue;
        }
        if (e.fromZero) {
            // sin(u / 2 + pi / 4) = sqrt(value / high), inside both ends as below.
            const double share = value > 0.0 ? value / e.interval.high : 0.0;
            const double s = std::clamp(std::sqrt(std::min(share, 1.0)), ZeroEndInset,
                                        std::sqrt(1.0 - StartInset));
            u[k] = 2.0 * std::asin(s) - std::numbers::pi / 2.0;
            continue;
        }
        // Below the least value (a depth of 0 or less, a height that is none) the start is
        // the low end.
        const double t = e.logarithmic ? (value > 0.0 ? std::log(value) : e.interval.low) : value;
        const double middle = e.interval.low / 2.0 + e.interval.high / 2.0;
        const double reach = 1.0 - 2.0 * StartInset;
        u[k] = std::asin(std::clamp((t - middle) / half, -reach, reach));
    }
    return u;
}

void BoundedVector::toNatural(std::span<const double> u, std::span<double> natural) const {
    for (std::size_t k = 0; k < entries_.size(); ++k) natural[k] = valueOf(entries_[k], u[k]);
    for (std::size_t k = 0; k < entries_.size(); ++k) {
        const Entry& e = entries_[k];
        if (e.height) natural[k] += e.depthEntry ? natural[*e.depthEntry] : e.heldDepth;
    }
}

void BoundedVector::chain(std::span<const double> u, std::span<const double> naturalJacobian,
                          std::span<double> jacobian, std::size_t n) const {
    for (std::size_t k = 0; k < entries_.size(); ++k) {
        const Entry& e = entries_[k];
        const double slope = slopeOf(e, u[k]);
        const double* own = naturalJacobian.data() + k * n;
        double* out = jacobian.data() + k * n;
        if (e.lowerEntry) {
            // h moves its sheet's H with it: dr/du = (dr/dh + dr/dH) dh/du.
            const double* lower = naturalJacobian.data() + *e.lowerEntry * n;
            for (std::size_t i = 0; i < n; ++i) out[i] = (own[i] + lower[i]) * slope;
        } else {
            for (std::size_t i = 0; i < n; ++i) out[i] = own[i] * slope;
        }
    }
}

}  // namespace korvelan
