#pragma once
// The posterior of a fit: samples of the bodies' free parameters by the affine-invariant
// ensemble sampler (ensemble_sampler.h, the stretch move), their percentiles, the acceptance
// fraction and the integrated autocorrelation time.
//
// How to call it, after a refinement or search whose result was taken:
//
//     PosteriorSettings settings;
//     settings.samples = 100000;
//     settings.seed = 1;
//     const Posterior post = samplePosterior(profile, fit, settings);  // fit: RefineResult
//     if (!post.refusal.empty()) report(post.refusal);
//     for (const PosteriorParameter& p : post.parameters) print(p.row, p.parameter, p.median);
//
// The model: Gaussian errors of one standard deviation sigma, sigma^2 = sum r^2 / (N - P) of
// the fit's residuals (fit.sigmaSquared), at the points that count (the fit's mask); priors
// uniform within the bounds of bounds.h around the fit's rows, with each sphere's and
// cylinder's M keeping the sign of the fit's (the other sign with the angle half a turn on is
// nearly the same body) and its angle within 180 degrees of the fit's, and a sheet's angle
// within one period of its tangent (a little over 180 degrees) around the fit's, so that one
// body has one mode; the regional's level and gradient, when it is on, uniform over every
// value. Held parameters keep their values; the table's masked points do not count.
//
// The walkers (at least 32, and more than twice the free parameters) start in a small ball
// around the fit, each parameter spread by a tenth of its standard error (or a ten-thousandth
// of its interval where it has none), and run BurnInSteps steps before the chain is kept;
// then as many steps as give `samples` draws, of which the first `samples` (step by step,
// walker by walker) are the samples. The same profile, fit and settings give the same numbers.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fitting/fit_problem.h"
#include "fitting/misfit.h"
#include "fitting/refine.h"
#include "records/profile.h"

namespace korvelan {

// The steps the walkers take before the chain is kept.
inline constexpr std::size_t BurnInSteps = 500;
// The least number of walkers.
inline constexpr std::size_t LeastWalkers = 32;

struct PosteriorSettings {
    std::size_t samples = 0;
    std::uint64_t seed = 1;
    PointMask mask;  // the points left out besides the table's, as in the fit
};

// One free parameter of the posterior: a row's parameter, or the regional's level or
// gradient.
struct PosteriorParameter {
    int row = 0;  // 1-based; 0 for the regional's
    FitParameter parameter = FitParameter::OriginX;
    double median = 0.0;
    double p2_5 = 0.0, p16 = 0.0, p84 = 0.0, p97_5 = 0.0;
    double autocorrelation = 0.0;  // its integrated autocorrelation time, in steps
};

struct Posterior {
    std::string_view refusal;  // why nothing was sampled; empty otherwise
    std::size_t walkers = 0;
    std::size_t burnIn = 0;  // steps
    std::size_t steps = 0;   // kept, after the burn-in
    std::size_t samples = 0;
    double acceptance = 0.0;
    // The largest of the parameters' integrated autocorrelation times, in steps (NaN when
    // the chain does not tell).
    double autocorrelation = 0.0;
    std::vector<PosteriorParameter> parameters;  // the free parameters, row by row
    // The samples, sample-major: samples x parameters.size().
    std::vector<double> chain;
};

// Samples the posterior of the fit's rows (fit.table, whose rows are its result), with the
// free parameters those of fit.parameters that are not held. Refused (with a reason) when the
// fit has no free parameter, no more points than free parameters, a sigma that is not a
// positive finite number, or when the sampler refuses.
Posterior samplePosterior(const ProfileData& profile, const RefineResult& fit,
                          const PosteriorSettings& settings);

}  // namespace korvelan
