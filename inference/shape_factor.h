#pragma once
// The shape factor q of one anomaly: the general body
//
//     V = K (d cos(theta) - h sin(theta)) / (d^2 + h^2)^q      theta = angle 3.14 / 180
//
// (bodies/body_terms.h) fitted with q free, as a diagnosis beside a comparison of the three
// models: a sphere is q = 1.5 (K = 25 M), a horizontal cylinder q = 1 (K = M), and a vertical
// cylinder, as SP interpretations take it, q = 0.5.
//
// How to call it (korvelan-fit --compare does this):
//
//     const ShapeFactorFit fit = fitShapeFactor(profile, table);  // the table's masks and
//     if (fit.fitted()) print(fit.q, fit.sd, nearestSimpleShape(fit.q));  // background
//     PosteriorSettings settings; settings.samples = 100000;
//     const ShapePosterior post = sampleShapeFactor(profile, table, fit, settings);
//
// What it does. K cos(theta), K sin(theta) and the background (none, a level, or the
// regional's level and gradient about its centre) enter the model linearly, so for every
// trial of (x0, h, q) they are solved by linear least squares. A grid of trials (x0 across the
// profile, h from a three-hundredth of its length to three lengths on a logarithmic scale, q
// at eight values over its range) gives, for each q of the grid, the trial that fits best;
// each of them is then polished by Eigen's Levenberg-Marquardt solver, as a refinement is,
// over every parameter together, x0, h and q kept within their bounds by the sine mapping of
// bounds.h: x0 and h within a sphere's bounds (bounds.h), q within [0.2, 2.5]. The polish that
// fits best is the result; K >= 0 and the angle within one turn of the program's angle
// ([0, 360.46)) follow from K cos(theta) and K sin(theta). Standard errors come from the
// Jacobian at the result with sigma^2 = RSS / (N - P), as a refinement's do; a parameter on its
// bound has none.
//
// The points that count are the profile's less those the table and `mask` mask. Nothing
// here reads or writes anything but its arguments, and the same arguments give the same
// numbers.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "fitting/misfit.h"
#include "inference/posterior.h"
#include "records/interpretation.h"
#include "records/profile.h"

namespace korvelan {

inline constexpr double LeastShapeFactor = 0.2;
inline constexpr double MostShapeFactor = 2.5;

// The simple bodies' shape factors: 1.5, 1.0 and 0.5.
enum class SimpleShape { Sphere, HorizontalCylinder, VerticalCylinder };
double shapeFactorOf(SimpleShape shape);
// The simple shape whose q lies nearest; a q halfway between two goes to the larger q.
SimpleShape nearestSimpleShape(double q);

// What lies under the general body: nothing, a level, or a line about `centre`.
enum class ShapeBackground { None, Level, Line };

struct ShapeFactorOptions {
    PointMask mask;  // points left out besides those the table masks
    // The background; nothing takes the table's: its regional's line when it is on (a level
    // alone when the points that count share one x), none otherwise.
    std::optional<ShapeBackground> background;
};

// The parameters on a bound, in the order "x0", "K", "h", "q".
inline constexpr std::size_t ShapeBoundCount = 4;

struct ShapeFactorFit {
    std::string_view refusal;  // why nothing was fitted; empty otherwise
    bool fitted() const { return refusal.empty(); }

    // The general body, each value as found (double precision).
    double q = 0.0, x0 = 0.0, k = 0.0, h = 0.0, angle = 0.0;
    std::optional<double> sd;  // q's standard error; none on its bound or undetermined
    ShapeBackground background = ShapeBackground::None;
    double centre = 0.0, level = 0.0, gradient = 0.0;
    // Names of the parameters on a bound ("x0", "K" at 0, "h", "q").
    std::vector<std::string_view> atBound;

    int points = 0;      // N
    int parameters = 0;  // P: x0, K, h, the angle, q and the background's
    double sumSquares = 0.0;
    double sigmaSquared = 0.0;  // sum r^2 / (N - P)
    std::size_t trials = 0;     // linear solves of the grid
    int steps = 0;              // the polishes' solver steps, all together
};

ShapeFactorFit fitShapeFactor(const ProfileData& profile, const ModelTable& table,
                              const ShapeFactorOptions& options = {});

// The posterior of q: the ensemble sampler (ensemble_sampler.h, the stretch move) over x0,
// K cos(theta), K sin(theta), h, q and the background, with Gaussian errors of the fit's
// sigma, priors uniform within the fit's bounds (K cos(theta) and K sin(theta), the level
// and gradient over every value); the walkers (at least 32, more than twice the parameters)
// start around the fit, spread by a tenth of each standard error, and take BurnInSteps steps
// before the chain is kept, then as many as give settings.samples draws (`automatic` is
// ignored: the caller gives the count its own posterior drew). Only q's values are kept.
// settings.progress is shown the samples kept before the first step and after every step;
// when it asks to stop, the refusal is "the sampling was stopped".
struct ShapePosterior {
    std::string_view refusal;  // why nothing was sampled; empty otherwise
    std::size_t samples = 0, walkers = 0, burnIn = 0, steps = 0;
    double acceptance = 0.0;
    double median = 0.0, p2_5 = 0.0, p16 = 0.0, p84 = 0.0, p97_5 = 0.0;
    double autocorrelation = 0.0;  // q's integrated autocorrelation time, steps (NaN: unknown)
    bool converged = false;        // the kept steps exceed ConvergedTaus times it
    bool atBound = false;          // a percentile within a thousandth of q's range of an end
};

ShapePosterior sampleShapeFactor(const ProfileData& profile, const ModelTable& table,
                                 const ShapeFactorFit& fit, const PosteriorSettings& settings,
                                 const ShapeFactorOptions& options = {});

}  // namespace korvelan
