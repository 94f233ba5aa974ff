#pragma once
// The least-squares problem of a refinement: the bodies' parameters against the profile's
// points, each body's value computed at the point's own x (a real distance from its origin)
// by the body formulas, with the derivatives worked out by hand beside the residuals.
//
// The solver works on a vector u of the free parameters, body by body in the order x0, M,
// h, H (sheets only), angle: x0, M and the angle as they are, the depths h and H as their
// natural logarithms, so that every u stands for positive depths. Within the solver the
// angle's sine, cosine and tangent are formed in double precision, which keeps the problem
// smooth; the curve that decides whether a result is taken is computed the program's way
// (refine.h).

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "bodies/forward_models.h"

namespace korvelan {

// The five parameters of a body, in the order of the solver's vector.
enum class FitParameter { OriginX, Moment, Depth, LowerDepth, Angle };
inline constexpr std::size_t FitParameterCount = 5;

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

// A body's value at distance d (metres from its origin) and, when `gradient` is given, its
// derivatives by x0, M, h, H and the angle (in degrees); H's is 0 for a sphere or cylinder.
// The angle in radians is angle * 3.14 / 180, the sphere's factor 25, as in the program.
double fitBodyValue(const FitBody& body, double d,
                    std::array<double, FitParameterCount>* gradient = nullptr);

// What fitBodyValue forms once per body: the angle's sine, cosine and tangent.
struct FitBodyAngle {
    FitBodyAngle() = default;
    explicit FitBodyAngle(const FitBody& body);
    double sine = 0.0, cosine = 0.0, tangent = 0.0;
};
double fitBodyValue(const FitBody& body, const FitBodyAngle& angle, double d,
                    std::array<double, FitParameterCount>* gradient = nullptr);

class FitProblem {
  public:
    // The bodies and the points (x, V) the residuals are taken at.
    FitProblem(std::vector<FitBody> bodies, std::vector<double> x, std::vector<double> v);

    std::size_t inputs() const { return slots_.size(); }  // P, the free parameters
    std::size_t values() const { return x_.size(); }      // N, the points

    // The bodies' present values as the solver's vector, and the bodies a vector stands for.
    std::vector<double> start() const;
    std::vector<FitBody> bodiesAt(std::span<const double> u) const;
    // The body and parameter of entry k of the vector.
    std::size_t bodyOf(std::size_t k) const { return slots_[k].body; }
    FitParameter parameterOf(std::size_t k) const { return slots_[k].parameter; }

    // r_i = model(x_i) - V_i for the vector u (inputs() values, values() residuals).
    void residuals(std::span<const double> u, std::span<double> r) const;
    // dr_i / du_k, column by column (column k at jacobian[k * values()]): by the logarithm of
    // a depth, or with `natural` by the depth itself, as the standard errors need.
    void jacobian(std::span<const double> u, std::span<double> jacobian,
                  bool natural = false) const;

  private:
    struct Slot {
        std::size_t body;
        FitParameter parameter;
    };
    std::vector<FitBody> bodies_;
    std::vector<Slot> slots_;
    std::vector<double> x_, v_;
};

}  // namespace korvelan
