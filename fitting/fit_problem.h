#pragma once
// The least-squares problem of a refinement: the bodies' parameters against the points that
// count, each body's value computed at the point's own x (a real distance from its origin)
// by the body formulas, with the derivatives worked out by hand beside the values
// (bodies/body_terms.h).
//
// The problem works on the natural values of the free parameters, body by body in the
// order x0, M, h, H (sheets only), angle; the solver's own vector, which keeps every value
// within its bounds, is formed from them (bounds.h). Within the problem the angle's sine,
// cosine and tangent are formed in double precision, which keeps it smooth; the misfit that
// decides whether a result is taken is computed the program's way (misfit.h).

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "bodies/body_terms.h"
#include "bodies/forward_models.h"

namespace korvelan {

// The five parameters of a body, in the order of the solver's vector, then the regional's
// two (its level at its centre and its gradient), which follow every body's.
enum class FitParameter { OriginX, Moment, Depth, LowerDepth, Angle, Level, Gradient };
inline constexpr std::size_t FitParameterCount = 5;  // a body's
static_assert(FitParameterCount == BodyParameterCount);
inline constexpr std::size_t AllFitParameterCount = 7;
inline bool isRegionalParameter(FitParameter p) {
    return p == FitParameter::Level || p == FitParameter::Gradient;
}

// One body of the problem: its model, its parameter values (H only for a sheet) and which
// of them the solver may change.
struct FitBody {
    BodyModel model = BodyModel::Sphere;
    std::array<double, FitParameterCount> value{};
    std::array<bool, FitParameterCount> free{};

    double& operator[](FitParameter p) { return value[static_cast<std::size_t>(p)]; }
    double operator[](FitParameter p) const { return value[static_cast<std::size_t>(p)]; }
    bool isFree(FitParameter p) const { return free[static_cast<std::size_t>(p)]; }
};

// What fitBodyValue forms once per body: the angle's sine, cosine and tangent.
struct FitBodyAngle : BodyAngle {
    FitBodyAngle() = default;
    explicit FitBodyAngle(const FitBody& body) : BodyAngle(body[FitParameter::Angle]) {}
};

// A body's value at distance d (metres from its origin) and, when `gradient` is given, its
// derivatives by x0, M, h, H and the angle (in degrees); H's is 0 for a sphere or cylinder.
// The angle in radians is angle * 3.14 / 180, the sphere's factor 25, as in the program: the
// formulas of bodies/body_terms.h.
inline double fitBodyValue(const FitBody& body, const FitBodyAngle& angle, double d,
                           std::array<double, FitParameterCount>* gradient = nullptr) {
    return bodyValue(body.model, body[FitParameter::Moment], body[FitParameter::Depth],
                     body[FitParameter::LowerDepth], angle, d, gradient);
}
inline double fitBodyValue(const FitBody& body, double d,
                           std::array<double, FitParameterCount>* gradient = nullptr) {
    return fitBodyValue(body, FitBodyAngle(body), d, gradient);
}

// The regional background of the problem: level + gradient (x - centre), mV, with x in
// metres; the centre is never refined.
struct FitRegional {
    double centre = 0.0, level = 0.0, gradient = 0.0;
    bool levelFree = true, gradientFree = true;
    double valueAt(double x) const { return level + gradient * (x - centre); }
};

class FitProblem {
  public:
    // The bodies, the points (x, V) the residuals are taken at and, when it is on, the
    // regional.
    FitProblem(std::vector<FitBody> bodies, std::vector<double> x, std::vector<double> v,
               std::optional<FitRegional> regional = std::nullopt);

    std::size_t inputs() const { return slots_.size(); }  // P, the free parameters
    std::size_t values() const { return x_.size(); }      // N, the points
    const std::vector<FitBody>& bodies() const { return bodies_; }

    // The body and parameter of entry k of the free parameters, and the entry of a body's
    // parameter (nothing when it is held or the body has no such parameter). The regional's
    // entries come last, with bodies().size() for their body.
    std::size_t bodyOf(std::size_t k) const { return slots_[k].body; }
    FitParameter parameterOf(std::size_t k) const { return slots_[k].parameter; }
    std::optional<std::size_t> slotOf(std::size_t body, FitParameter p) const;

    // The bodies' present values of the free parameters, and the bodies with the free
    // parameters at `values` (inputs() of them).
    std::vector<double> start() const;
    std::vector<FitBody> bodiesAt(std::span<const double> values) const;
    // The regional with its free parameters at `values`; nothing when there is none.
    std::optional<FitRegional> regionalAt(std::span<const double> values) const;
    bool isRegionalEntry(std::size_t k) const { return slots_[k].body == bodies_.size(); }

    // r_i = model(x_i) - V_i with the free parameters at `values` (values() residuals).
    void residuals(std::span<const double> values, std::span<double> r) const;
    // dr_i / dvalue_k, column by column (column k at jacobian[k * values()]).
    void jacobian(std::span<const double> values, std::span<double> jacobian) const;

  private:
    struct Slot {
        std::size_t body;
        FitParameter parameter;
    };
    std::vector<FitBody> bodies_;
    std::optional<FitRegional> regional_;
    std::vector<Slot> slots_;
    std::vector<double> x_, v_;
};

}  // namespace korvelan
