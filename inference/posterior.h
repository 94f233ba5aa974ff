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
// the fit's residuals (fit.sigmaSquared), or for a robust fit (fit.robust) Student's t errors
// of 4 degrees of freedom and the fit's scale s (fit.robustScale), at the points that count
// (the fit's mask); priors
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
//
// What the chain says of itself: each parameter's integrated autocorrelation time tau
// (Sokal's window, chain_statistics.h, over every kept step) and its effective samples
// (samples / tau). The chain is converged when each walker's kept steps are more than 50 tau
// of every parameter; shorter chains underestimate tau, and their percentiles are not to be
// trusted. With `automatic` the walkers go on until it is: first 10 000 samples (rounded up
// to whole steps of the walkers), then 10 % more at each check, until every parameter's
// chain is longer than 50 tau and no tau changed by 1 % or more since the last check, or
// until the limit of samples (min(10^7, 2^30 / (8 P)) for P free parameters) or of 10^10
// evaluations of a body at a point is reached. A percentile within a thousandth of its
// prior's range from an end (on a log scale for h and H; for the end at 0 that keeps a
// moment's sign, within a thousandth of the fit's moment) stands at its bound: values beyond
// it were not sampled, and the interval is cut there.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fitting/fit_problem.h"
#include "fitting/misfit.h"
#include "fitting/refine.h"
#include "fitting/work_progress.h"
#include "records/profile.h"

namespace korvelan {

// The steps the walkers take before the chain is kept.
inline constexpr std::size_t BurnInSteps = 500;
// The least number of walkers.
inline constexpr std::size_t LeastWalkers = 32;

// The chain is converged when each walker's kept steps exceed this many autocorrelation times.
inline constexpr double ConvergedTaus = 50.0;
// The bytes a chain of samples may take (samples x free parameters x 8), and the most samples
// asked for: beyond them the chain is refused before any work.
inline constexpr std::size_t MostChainBytes = std::size_t{1} << 30;
inline constexpr std::size_t MostSamples = 10'000'000;
// What `automatic` starts with, and the evaluations of a body at a point it makes at most.
inline constexpr std::size_t AutomaticFirstSamples = 10'000;
inline constexpr double MostBodyEvaluations = 1.0e10;

// Whether a chain of `samples` samples of `parameters` free parameters fits MostChainBytes.
bool chainFits(std::size_t samples, std::size_t parameters);
// The most samples `automatic` draws for `parameters` free parameters: min(10^7, 2^30 / (8 P)).
std::size_t mostAutomaticSamples(std::size_t parameters);

struct PosteriorSettings {
    std::size_t samples = 0;  // ignored when automatic
    bool automatic = false;   // until converged, or a limit is reached
    std::uint64_t seed = 1;
    PointMask mask;  // the points left out besides the table's, as in the fit
    // Shown the sampling's progress before the first step and after every step of the
    // walkers: the samples kept so far (none during the burn-in) of the samples being drawn
    // (with `automatic`, those of the next check, which grow at each check), and the share
    // of the steps taken (with `automatic`, of its limit of samples). True stops the
    // sampling: it is then refused, its chain too short to be reported.
    ProgressFunction progress;
};

// One free parameter of the posterior: a row's parameter, or the regional's level or
// gradient.
struct PosteriorParameter {
    int row = 0;  // 1-based; 0 for the regional's
    FitParameter parameter = FitParameter::OriginX;
    double median = 0.0;
    double p2_5 = 0.0, p16 = 0.0, p84 = 0.0, p97_5 = 0.0;
    double autocorrelation = 0.0;   // its integrated autocorrelation time tau, in steps
    double effectiveSamples = 0.0;  // samples / tau (NaN where tau is not known)
    bool converged = false;         // the kept steps are more than ConvergedTaus tau
    // A percentile stands at an end of the prior: values beyond `bound` were not sampled.
    bool atBound = false;
    double bound = 0.0;  // that end (for a sheet's H, the height H - h)
};

enum class PosteriorStop {
    Samples,    // the samples asked for were drawn
    Converged,  // automatic: the chain converged
    Limit,      // automatic: a limit of samples or evaluations was reached first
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
    // Every parameter converged (PosteriorParameter::converged), and why the sampling ended.
    bool converged = false;
    PosteriorStop stopped = PosteriorStop::Samples;
    std::vector<PosteriorParameter> parameters;  // the free parameters, row by row
    // The samples, sample-major: samples x parameters.size().
    std::vector<double> chain;
};

// Samples the posterior of the fit's rows (fit.table, whose rows are its result), with the
// free parameters those of fit.parameters that are not held. Refused (with a reason) when the
// fit has no free parameter, no more points than free parameters, a sigma that is not a
// positive finite number, more samples than MostSamples or than a chain of MostChainBytes
// holds, when the sampler refuses, or when its progress function stops it.
Posterior samplePosterior(const ProfileData& profile, const RefineResult& fit,
                          const PosteriorSettings& settings);

}  // namespace korvelan
