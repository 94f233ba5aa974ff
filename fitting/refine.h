#pragma once
// Refining every body of a model against its profile by least squares, without a screen.
//
// How to call it (the run's F key does exactly this; so can a command-line tool that read a
// model file into a Workspace):
//
//     RefineOptions options;
//     options.fixed.holdEverywhere(FitParameter::Angle);     // --fix angle
//     options.fixed.hold(2, FitParameter::Moment);           // --fix 2:M
//     options.loaded = &loadedState;  // the model as Model input left it (ModelState of
//                                     // records/history.h), for a sheet without its H
//     const RefineResult r = refineModel(ws.profile, ws.table, ws.curve, options);
//     if (r.changed()) { ws.table = r.table; ws.curve = r.curve; }
//     // r.outcome says what happened (and r.problemRow, r.problemParameter where), r.before
//     // and r.after are the misfits (RMS shown), r.steps the solver's steps, r.points N;
//     // r.parameters lists every parameter of every row with its start, refined value,
//     // standard error and whether it stands on a bound; r.strongCorrelations() the pairs
//     // whose correlation exceeds 0.95 in magnitude.
//
// changed() (Refined, StepLimitReached) and NotLower (no result lowered the RMS) are the
// outcomes of a refinement that ran; every other outcome says why it could not run, and
// leaves r.table and r.curve as given.
//
// Nothing is read from or written to anything but the arguments. The profile's span
// (startX, endX) is taken from its first and last point, as the plot fills it.
//
// What it does: a sheet without its H has it estimated first (estimateLowerDepths). The
// points that count are then fixed: every point of the profile less the masked ones (those
// of the table and of the options), the same N before and after. The solver (Eigen's
// Levenberg-Marquardt, a port of MINPACK) changes each body's origin x, M, h, angle and, for
// a sheet, H, and the regional's level and gradient when it is on (the gradient held where
// the points that count share one x), together to minimise the
// sum of squared residuals at those points, each body computed at the point's own x, within
// the bounds of bounds.h (a start outside them is moved onto them; a held value outside them
// is refused). Its result is rounded to single precision and nothing more (held values
// keep their bits; the rows it sets hold values as found, valuesAsFound), and taken only
// when the misfit of those rounded rows is lower than the start's; then the curve is
// computed again from an empty curve by adding every row in table order exactly as the run
// adds a body (on the profile's grid, at most MaxSamples samples). So a result that is taken saves exactly
// (with a "#V" line where the fields would not hold it), reads back as the same table and
// refines again. When the solver stops at its step limit, the best of its steps whose rounded rows
// lower the RMS is taken, as when the options' progress function stops it. Standard errors and correlations come from the Jacobian at the
// rows taken (or at the start when nothing was taken), with sigma^2 = sum r^2 / (N - P) of
// the residuals at those rows; a parameter on its bound, or one that the Jacobian leaves
// undetermined (a singular direction it takes part in), has none.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "fitting/bounds.h"
#include "fitting/fit_problem.h"
#include "fitting/misfit.h"
#include "fitting/work_progress.h"
#include "records/heap_record.h"
#include "records/history.h"
#include "records/interpretation.h"
#include "records/profile.h"

namespace korvelan {

// "x0", "M", "h", "H", "angle" (h is the depth, H a sheet's lower-edge depth), and the
// regional's "level" and "gradient".
std::string_view fitParameterName(FitParameter p);
// The parameter of a name, case-sensitive; nothing for any other text.
std::optional<FitParameter> fitParameterNamed(std::string_view name);

// Row `row`'s (1-based) value of a parameter as the table holds it (a sheet's H beside its
// row); the regional's level and gradient whatever the row.
float rowParameter(const ModelTable& table, int row, FitParameter p);

// Parameters held at their values; the regional's level and gradient are held everywhere
// or not at all.
class FixedParameters {
  public:
    void holdEverywhere(FitParameter p) { everywhere_[index(p)] = true; }
    // Row 1..MaxBodies; other rows are ignored.
    void hold(int row, FitParameter p) {
        if (row >= 1 && row <= MaxBodies) rows_[static_cast<std::size_t>(row - 1)][index(p)] = true;
    }
    bool isHeld(int row, FitParameter p) const {
        if (everywhere_[index(p)]) return true;
        return row >= 1 && row <= MaxBodies && rows_[static_cast<std::size_t>(row - 1)][index(p)];
    }

  private:
    static std::size_t index(FitParameter p) { return static_cast<std::size_t>(p); }
    std::array<bool, AllFitParameterCount> everywhere_{};
    std::array<std::array<bool, AllFitParameterCount>, MaxBodies> rows_{};
};

// The solver's steps (each one a Jacobian and the trials of the step it gives) at most, for
// N points and P free parameters: 100, fewer where a step is dear (a step costs about
// N P^2), so that even a full table on the 1500 points of LONG.DAT reaches its limit within a
// fraction of a second: 2.5E8 / (N P^2), but never fewer than 8.
int refineStepLimit(int points, int freeParameters);

struct RefineOptions {
    FixedParameters fixed;
    int stepLimit = 0;  // 0: refineStepLimit of the problem
    // The model as Model input left it, whose curve still holds the anomaly of every sheet
    // read without its H: the H is estimated from it (estimateLowerDepths). Null when there
    // is none; a sheet without its H then cannot be refined.
    const ModelState* loaded = nullptr;
    // The points left out of the misfit.
    PointMask mask;
    // Narrower intervals for the rows' angles and moments (entry k for row k + 1), as a
    // search keeps them (a sphere's or cylinder's M at 0 or above, its angle within one turn);
    // rows without one keep their bounds.
    std::vector<Interval> angleBounds;
    std::vector<Interval> momentBounds;
    // Shown steps / the step limit after each of the solver's steps; true stops the solver
    // there, and the best of its steps so far is taken as at the step limit (work_progress.h).
    ProgressFunction progress;
    // Minimise Huber's loss in place of the sum of squares (robust_loss.h): the scale taken
    // from the start's residuals, the solver run and the scale taken again from its result
    // until it settles; the result taken when its loss at the start's scale is lower; the
    // standard errors Huber's sandwich; the points beyond 4 scales listed as suspect.
    bool robust = false;
};

enum class RefineOutcome {
    Refined,            // taken: the RMS is lower
    StepLimitReached,   // taken: the solver reached its step limit; the best of its steps
                        // that lowered the RMS
    NoBodies,           // the table has no body
    NoCurve,            // no model curve, or no point of the profile lies on it
    UnknownModel,       // row problemRow is not a sphere, cylinder or sheet
    LowerDepthUnknown,  // sheet row problemRow has no H, and it cannot be estimated
    NothingFree,        // every parameter is held
    TooFewPoints,       // no more points than free parameters
    HeldOutsideBounds,  // row problemRow's held problemParameter lies outside its bounds
    NoRoomForDepth,     // sheet row problemRow's held H leaves its free h no room
    NotFinite,          // a value would not be finite
    NotLower,           // no result of the solver lowered the RMS
};

struct ParameterResult {
    int row = 0;  // 1-based; 0 for the regional's level and gradient
    FitParameter parameter = FitParameter::OriginX;
    bool held = false;
    float start = 0.0f;    // as in the table (a sheet's H: as estimated when it had none)
    float refined = 0.0f;  // as in the result's table
    // On a bound of its interval, when the result was taken (and then without a standard
    // error).
    bool atBound = false;
    // sqrt of the variance's diagonal; none for a held parameter, one on its bound or one
    // the Jacobian leaves undetermined, and none when the solver did not run.
    std::optional<double> standardError;
};

struct CorrelatedPair {
    std::size_t first = 0, second = 0;  // indices into RefineResult::parameters
    double correlation = 0.0;
};

struct RefineResult {
    RefineOutcome outcome = RefineOutcome::NoBodies;
    int problemRow = 0;                                     // the row an outcome names, 0 otherwise
    FitParameter problemParameter = FitParameter::OriginX;  // and the parameter
    bool changed() const {
        return outcome == RefineOutcome::Refined || outcome == RefineOutcome::StepLimitReached;
    }

    // Of the model given (with the estimated H of a sheet without one, once estimated), and
    // of the result; the same when not changed. Both count the same points.
    Misfit before;
    Misfit after;
    int steps = 0;              // the solver's steps
    bool stopped = false;       // the progress function stopped the solver before its end
    int points = 0;             // N: the points the solver fitted
    int freeParameters = 0;     // P
    double sigmaSquared = 0.0;  // sum r^2 / (N - P) at the rows of the result's table
                                // (robust: the Huber sandwich's factor)

    // Of a robust refinement (RefineOptions::robust): the scale s of the residuals at the rows
    // of the result's table, their Huber loss at it, and the points that count whose residual
    // exceeds 4 s (1-based, ascending). Scale 0 for a refinement by least squares.
    bool robust = false;
    double robustScale = 0.0;
    double huberLoss = 0.0;
    std::vector<int> suspect;

    // The table and curve to take when changed(); otherwise copies of those given.
    ModelTable table;
    HeapRecord<ModelCurve> curve;
    // Rows (1-based) of sheets whose H was estimated before refining.
    std::vector<int> estimatedRows;

    // Every parameter of rows 1..bodyCount, row by row in the order x0, M, h, H (sheets
    // only), angle, then the regional's level and gradient when it is on. Filled once the
    // rows could be read as bodies.
    std::vector<ParameterResult> parameters;
    // The first parameter (index into `parameters`) on its bound; nothing when none is.
    std::optional<std::size_t> firstAtBound() const;
    // The correlation of two parameters (indices into `parameters`); none when either has no
    // standard error.
    std::optional<double> correlation(std::size_t a, std::size_t b) const;
    // The pairs of parameters whose correlation exceeds `threshold` in magnitude.
    std::vector<CorrelatedPair> strongCorrelations(double threshold = 0.95) const;

    // The free parameters' correlations, freeIndex[k] naming parameter k of the matrix
    // (row-major, freeParameters squared; NaN where there is none).
    std::vector<std::size_t> freeIndex;
    std::vector<double> correlations;
};

RefineResult refineModel(const ProfileData& profile, const ModelTable& table,
                         const ModelCurve& curve, const RefineOptions& options = {});

// The Huber loss at `scale` of the model's residuals at the points that count (robust_loss.h),
// by which a robust search ranks its models.
double huberLossOf(const ProfileData& profile, const ModelTable& table, const ModelCurve& curve,
                   const PointMask& mask, double scale);

// Estimates the H of every sheet row of `table` that has none, from `loaded` (the model as
// Model input left it, whose rows include those sheets): the H that makes the curve of the
// loaded rows, computed on the loaded curve's grid as the run computes it, match the loaded curve
// best. Entry k holds row k + 1's estimate; nothing for rows that need none. Returns nothing
// at all, with `failedRow` set, when a row's H cannot be estimated (no loaded model or
// curve, the row not a sheet without H there, or a sheet whose H the curve does not
// determine).
std::optional<std::array<std::optional<float>, MaxBodies>> estimateLowerDepths(
    const ProfileData& profile, const ModelTable& table, const ModelState* loaded, int& failedRow);

}  // namespace korvelan
