#pragma once
// The polish of a search: its candidates (the best model it found and the models of its
// starts) each refined a few steps exactly as F refines (refine.h), within the search's
// angles, the best of them kept; then bodies of two models trying each other's places, and
// each body in turn moved to where the residuals stand out most, while that lowers the RMS;
// and the best refined to the end, as F would go on from it. The candidates' refinements
// have a limit of work (a large table on a long profile), and the search's `stop` is asked
// between them.

#include <optional>
#include <span>

#include "fitting/misfit.h"
#include "fitting/refine.h"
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
    const SearchStop& stop;            // asked between refinements; may be empty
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
    bool stopped = false;               // `stop` ended the polish (or the search before it)
    bool limitReached = false;          // the refinements reached their limit of work
};

// Polishes the candidates in turn, best first. `stopped` says that the search itself was
// stopped: the candidates are then refined while `stop` allows, and no body tries another
// place.
PolishResult polishCandidates(const PolishFrame& frame,
                              std::span<const SearchedModel* const> candidates, bool stopped);

}  // namespace korvelan
