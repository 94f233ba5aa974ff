#pragma once
// The polish of a search: its best candidates each refined a few steps exactly as F refines
// (refine.h), within the search's angles, the best of them kept; then moves of the best's
// bodies (two bodies of different models trading places, two of one model trading shapes, a
// sheet's dip mirrored, a body moved to where the residuals stand out most or to where it fits
// best across the profile), each first descended in the search's values while the table is
// short, and kept when its refinement fits better; and the best refined to the end, as F
// would go on from it. The candidates' refinements have a limit of work (a large table on a
// long profile), and the search's progress function is asked between them and their steps.

#include <optional>
#include <span>

#include "fitting/misfit.h"
#include "fitting/refine.h"
#include "fitting/work_progress.h"
#include "inference/differential_evolution.h"
#include "inference/linearized_model.h"
#include "records/interpretation.h"
#include "records/profile.h"

namespace korvelan {

// What the polish works on.
struct PolishFrame {
    const ProfileData& profile;
    const CurveSpan& span;             // the profile's span and grid, for the curves
    const ModelTable& frame;           // the table's masks and regional
    const BodySearchProblem& problem;  // the search's, on the points that count
    const RefineOptions& refine;       // as F refines, within the search's angles
    int freeParameters = 0;            // P
    // A robust search's scale (the problem's), by whose Huber loss the candidates are ranked
    // in place of their RMS; 0 for least squares.
    double robustScale = 0.0;
    ProgressLatch& progress;           // asked between refinements and their steps
};

// The best candidate polished: the refinement that gave it (what it reports: steps, N,
// standard errors), its rows and their misfit.
struct PolishedModel {
    RefineResult refinement;
    ModelTable table;
    Misfit misfit;
};

struct PolishResult {
    std::optional<PolishedModel> best;  // nothing when no candidate could be refined
    bool stopped = false;               // the search was stopped (before the polish or in it)
    bool limitReached = false;          // the refinements reached their limit of work
};

// Polishes the candidates in turn, best first (while the table is short only the best few,
// which come descended and ranked). Once the search is stopped (before the polish or during
// it) the first candidate is still refined, as far as its refinement's first step, and
// nothing more: the best refined so far is the result.
PolishResult polishCandidates(const PolishFrame& frame,
                              std::span<const SearchedModel* const> candidates);

}  // namespace korvelan
