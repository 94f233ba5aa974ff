#pragma once
// Finding a model's bodies with no start values: a global search within the bounds, then the
// refinement of refine.h as its polish.
//
// How to call it (korvelan-fit --data does this for a data file, korvelan-fit --search and the
// run's A key for the table's rows):
//
//     ModelSearchOptions options;
//     options.seed = 1;
//     options.progress = [&](const WorkProgress&) { return Clock::now() > deadline; };
//     // the table's rows (their models, one of the starts): models empty; or bodies of
//     // `models` for the table's masks and regional
//     const ModelSearchResult s = searchModel(ws.profile, ws.table, models, options);
//     if (s.result.changed()) { ws.table = s.result.table; ws.curve = s.result.curve; }
//
// What it does. The bodies' moments enter the model linearly, and so do a sphere's and a
// cylinder's moment and angle together (M cos(theta) and M sin(theta)) and the regional's
// level and gradient: for every trial of the other parameters (each body's x0 and h, a
// sheet's height H - h and the x of its lower edge) they are solved by linear least squares,
// and the trial's energy is the sum of squared residuals at the points that count
// (linearized_model.h). Differential evolution (differential_evolution.h) searches those
// other parameters within the bounds of bounds.h, the depths on a logarithmic scale; a
// sphere's or cylinder's M is kept at 0 or above and its angle within one turn, [0, 360.46]
// (searchAngleBounds, searchMomentBounds), a sheet's angle within 180 degrees of the row's
// angle (180 without a start). The rows' values, when given, are one of the starts, and so
// are bodies placed at the profile's characteristic places (search_starts.h); they are
// members of the first run's population. While the table is short (search_descent.h's MostDescentBodies) two more runs
// start afresh from their own draws (up to six while the runs have cost little: a short
// profile), each run ends after a few generations per value, and the runs' bests and the
// starts that fit best are each descended to the bottom of their basin in the search's values
// (search_descent.h): the distinct bottoms, best first, are the candidates. The best few are then refined exactly as F refines (refineModel) within the
// same angles, and moves of the best's bodies are tried (search_polish.h); the result is
// taken only when the RMS of its rounded rows is lower than the start's (the table given, or
// no body at all).
//
// The regional's level and gradient, when the table's regional is on, are solved with the
// moments and refined with the bodies; the table's masked points do not count.
//
// Determinism: the same profile, models, start and seed give the same result from the same
// build, unless `progress` stops it by the clock or a key.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fitting/fit_problem.h"
#include "fitting/misfit.h"
#include "fitting/refine.h"
#include "fitting/work_progress.h"
#include "inference/differential_evolution.h"
#include "inference/linearized_model.h"
#include "records/history.h"
#include "records/interpretation.h"
#include "records/profile.h"

namespace korvelan {

struct BodySearchSettings {
    std::uint64_t seed = 1;
    // Whole models to start from (each with a body per model of the problem); their values
    // outside the search's bounds are moved onto them.
    std::vector<std::vector<FitBody>> starts;
    // Also start from bodies at the profile's characteristic points.
    bool characteristicStarts = true;
    // Shown the share of the limit of work used; true stops the search (work_progress.h).
    ProgressFunction progress;
};

struct BodySearchResult {
    SearchOutcome outcome = SearchOutcome::Refused;
    SearchedModel best;  // no bodies when nothing finite was found
    // The models the search ended in, for a polish of each: while the table is short, the
    // distinct ends of the descents from each run's best and from each start, best first
    // (best among them); for a longer table the first run's best, then the starts, their
    // linear parameters solved.
    std::vector<SearchedModel> candidates;
    std::size_t evaluations = 0;  // of the linearised model: the runs' and the descents'
    std::size_t generations = 0;  // of every run
    int runs = 0;                 // of the differential evolution, the first among them
    bool budgetSpent = false;     // it ended at its limit of work (a large table)
};

// The global search alone (no polish): the best model it finds.
BodySearchResult searchBodies(const BodySearchProblem& problem, const BodySearchSettings& settings);
// The same as a part of longer work, asking `progress` in place of the settings' function.
BodySearchResult searchBodies(const BodySearchProblem& problem, const BodySearchSettings& settings,
                              ProgressLatch& progress);

struct ModelSearchOptions {
    std::uint64_t seed = 1;
    PointMask mask;  // points left out besides those the table masks
    // Shown the share of the search's limits of work used, after its trials and between and
    // within its refinements; once it returns true the search stops with the best it found
    // so far, refined as far as one step (work_progress.h).
    ProgressFunction progress;
    // The model as Model input left it: a sheet row read without its H has it estimated from
    // its curve, as F estimates it, before the rows are a start (RefineOptions::loaded).
    const ModelState* loaded = nullptr;
    // The table's regional is a level alone: its gradient is held as the table has it (0 for
    // a level added to no start) and its level found with the bodies.
    bool levelOnly = false;
    // Huber's loss in place of the sum of squares (robust_loss.h): the trials' energy at the
    // scale of the points' noise (searchScale), every refinement robust, and a result taken
    // when its loss at that scale is lower than the start's.
    bool robust = false;
};

enum class ModelSearchOutcome {
    Searched,       // the search ran; result says whether it was taken
    NoBodies,       // no body to search for
    TooManyBodies,  // more than the table holds
    UnknownModel,   // a row of the start is no body model (result.problemRow)
    TooFewPoints,   // no more points than free parameters
    NoCurve,        // the profile's x decrease, which gives a model no curve
};

struct ModelSearchResult {
    ModelSearchOutcome outcome = ModelSearchOutcome::NoBodies;
    // As F's: before is the start's misfit (of no body without a start), after the result's;
    // changed() when the result is taken, its table and curve then those to take. Every
    // parameter's start is the start row's value (0 without one).
    RefineResult result;
    bool stopped = false;  // `progress` ended the search early: the result is the best found
    // The search ended at its limit of work (a large table on a long profile): the result is
    // the best found.
    bool limitReached = false;
    std::size_t evaluations = 0;
    std::size_t generations = 0;
    int freeParameters = 0;  // P of the model searched (the regional's among them)
};

// Finds bodies for the profile, keeping the table's masks and its regional (on or off, its
// centre; its level and gradient are found with the bodies). With `models` empty, for the
// table's rows: their models kept, the rows one of the starts, and the result taken only when
// it fits better than they do. Otherwise bodies of `models` in that order, the table's rows
// left out, the start no body at all (the regional alone).
ModelSearchResult searchModel(const ProfileData& profile, const ModelTable& table,
                              std::span<const BodyModel> models, const ModelSearchOptions& options);

// The free parameters of a body of the model: 4, a sheet 5.
int bodyParameterCount(BodyModel model);

}  // namespace korvelan
