#pragma once
// The model a search works on: the bodies' moments enter the model linearly, and so do a
// sphere's and a cylinder's moment and angle together (M cos(theta) and M sin(theta)) and the
// regional's level and gradient. For every trial of the other parameters (each body's x0 and
// h, a sheet's height H - h and the x of its lower edge) they are solved by linear least
// squares, and the trial's energy is the sum of squared residuals at the points that count.
//
// The search's values of a body are x0, ln h and, for a sheet, ln(H - h) and the x of its
// lower edge (whose line from the top edge gives the angle, within one period of the
// tangent around the row's angle); the depths on a logarithmic scale. A sphere's or
// cylinder's M cos(theta) and M sin(theta) are written as M >= 0 and theta within one turn,
// [0, 360.46] degrees.

#include <array>
#include <cstddef>
#include <limits>
#include <numbers>
#include <optional>
#include <span>
#include <vector>

#include "bodies/forward_models.h"
#include "fitting/bounds.h"
#include "fitting/fit_problem.h"
#include "inference/differential_evolution.h"

namespace korvelan {

// The angle a search starts from without a row to keep: it keeps within 180 degrees of it.
inline constexpr double SearchAngleCentre = 180.0;

// A sheet's model repeats with its angle's tangent: every pi radians, which with 3.14 for pi
// is a little more than 180 degrees.
inline constexpr double SheetAnglePeriod = 180.0 * std::numbers::pi / ModelPi;

// One turn of the program's angle in degrees: 2 pi radians with 3.14 for pi, 360.4565...,
// taken up to the next hundredth.
inline constexpr double SearchAngleTurn = 360.46;

// The interval within 180 degrees of `centre` and within what the angle's field holds: a
// sheet's angle in a search, and the posterior's angles about the fit's.
Interval searchAngleBounds(const ProfileReach& reach, double centre);
// The intervals a search and its polish keep a body's angle and moment in: a sphere's or
// cylinder's angle within [0, SearchAngleTurn] and its M within [0, 1e9] (each direction of
// the dipole written once, with a moment that is not negative); a sheet's angle as
// searchAngleBounds has it and its M of either sign.
Interval searchAngleBounds(const ProfileReach& reach, BodyModel model, double centre);
Interval searchMomentBounds(const ProfileReach& reach, BodyModel model);

// The search on the points that count, in natural values.
struct BodySearchProblem {
    std::vector<BodyModel> models;     // the bodies, in table order
    std::vector<double> x, v;          // the points that count
    ProfileReach reach;                // of the whole profile, for the bounds
    std::vector<double> angleCentres;  // per body; SearchAngleCentre where there is no row
    // The regional's xc when a regional V = a + g (x - xc) is fitted with the bodies.
    std::optional<double> regionalCentre;
    // The regional's gradient held at `heldGradient` (v is then net of it): its level alone
    // is fitted.
    bool levelOnly = false;
    double heldGradient = 0.0;
    // A robust search's scale s (robust_loss.h), 0 for least squares: the linear values are
    // then re-weighted once for Huber's loss at s, and the energy is twice that loss (the
    // residuals are the root residuals, whose squares sum to it).
    double robustScale = 0.0;
};

// A robust search's scale from the points alone, before any model: the noise of the values
// as their second differences show it, 1.4826 MAD / sqrt(6) (a smooth anomaly adds little
// to them, a spike only to the three around it).
double searchScale(std::span<const double> x, std::span<const double> v);

// A model of the search: every body's parameters (x0, M, h, H for a sheet, angle, each one
// free) and the regional's level a and gradient g (0 without one).
struct SearchedModel {
    std::vector<FitBody> bodies;
    double level = 0.0, gradient = 0.0;
    double sumSquares = std::numeric_limits<double>::infinity();
};

// The linear part alone: the moments (and angles of spheres and cylinders) and the regional
// that fit the points best for the bodies' other values as given; nothing when they are not
// determined, or a moment or angle would leave what its field holds.
std::optional<SearchedModel> solveLinearParameters(const BodySearchProblem& problem,
                                                   const std::vector<FitBody>& bodies);

// The linearised model of a problem, for the search's values z of its bodies. It holds its
// working space, so that an evaluation allocates nothing; the problem must outlive it.
class LinearizedModel {
  public:
    explicit LinearizedModel(const BodySearchProblem& problem);

    std::size_t dimensions() const { return dimensions_; }  // the search's values
    std::size_t columns() const { return columns_; }        // the linear parameters
    std::size_t points() const { return problem_.x.size(); }
    // How many times the linear values were solved for.
    std::size_t evaluations() const { return evaluations_; }

    // The box of the search's values; nothing when one of them has no room.
    std::optional<std::vector<SearchBound>> bounds() const;
    // The search's values of whole bodies (each put within the box).
    std::vector<double> encode(const std::vector<FitBody>& bodies) const;

    // The sum of squared residuals at the search's values z, the linear ones solved for;
    // +infinity where they are not determined or leave their fields.
    double energy(std::span<const double> z);
    // The residuals (value less model, one per point) at the search's values z, the linear
    // ones solved for, into r; false where they are not determined or leave their fields.
    bool residuals(std::span<const double> z, std::span<double> r);
    // The whole model at the search's values z, or at the bodies' non-linear values (their
    // linear ones ignored); nothing where the linear ones are not determined.
    std::optional<SearchedModel> modelAt(std::span<const double> z);
    std::optional<SearchedModel> model(const std::vector<FitBody>& bodies);

  private:
    Interval sheetAngles(std::size_t b) const;
    void decode(std::span<const double> z);
    bool fillColumns();
    bool solve(bool exact);
    bool solveNormalEquations();
    bool solveReweighted();
    bool solveFormed();
    bool robustEnergy();
    void fitColumns();
    bool takeLinear(std::size_t b);
    SearchedModel current() const;
    double* column(std::size_t c) { return g_.data() + c * problem_.x.size(); }

    const BodySearchProblem& problem_;
    std::vector<std::size_t> firstValue_, firstColumn_;
    std::size_t dimensions_ = 0, columns_ = 0;
    std::size_t bodyColumns_ = 0;  // the bodies' columns, before the regional's
    bool regionalFinite_ = true;   // the regional's columns, filled once, are finite
    std::vector<Interval> angles_, moments_;
    std::vector<double> centres_;
    Interval origin_, depth_, height_;
    std::vector<double> g_;  // the columns at the points, one after another
    std::vector<double> normal_, right_, scale_, solution_, coefficients_, fitted_;
    std::vector<double> weights_, weighted_;  // a robust trial's, of its points
    std::vector<const double*> runs_;  // the runs a column's products are formed with
    std::vector<double> products_;     // and those products
    std::vector<FitBody> bodies_;
    // What each body's columns in g_ were last filled for (x0, h, and a sheet's H and angle).
    struct ColumnsFilled {
        bool filled = false;
        bool finite = false;
        std::array<double, 4> values{};
    };
    std::vector<ColumnsFilled> filled_;
    double valueSquares_ = 0.0;  // v.v at the points
    std::size_t evaluations_ = 0;
    double sumSquares_ = std::numeric_limits<double>::infinity();
};

}  // namespace korvelan
