#include "inference/search_polish.h"

#include <cstddef>
#include <utility>
#include <vector>

#include "inference/search_rows.h"
#include "inference/search_starts.h"

namespace korvelan {

namespace {

// The refinement's steps for each candidate of the search; the best of them is then refined
// to the end.
constexpr int ExploringSteps = 25;

// The most work of refining the candidates (steps times N P^2).
constexpr double MostPolishWork = 3.0e9;

// The candidates' refinements and the best of them so far.
class CandidatePolish {
  public:
    CandidatePolish(const PolishFrame& frame, bool stopped)
        : frame_(frame),
          explore_(frame.refine),
          polishWork_(ExploringSteps * static_cast<double>(frame.problem.x.size()) *
                      frame.freeParameters * frame.freeParameters) {
        explore_.stepLimit = ExploringSteps;
        result_.stopped = stopped;
    }

    // Refines a candidate a few steps and keeps it when it is the best so far; false when it
    // is not (or could not be refined, or the work is spent).
    bool polish(const SearchedModel& candidate) {
        if (best_ && polishSpent_ > MostPolishWork) {
            result_.limitReached = true;
            return false;
        }
        polishSpent_ += polishWork_;
        const std::optional<ModelTable> rows =
            tableOf(frame_.frame, candidate, frame_.problem.reach, frame_.problem.angleCentres);
        if (!rows) return false;
        RefineResult polished =
            refineModel(frame_.profile, *rows, curveOf(frame_.span, *rows), explore_);
        if (!polished.changed() && polished.outcome != RefineOutcome::NotLower) return false;
        const Misfit misfit = polished.changed() ? polished.after : polished.before;
        if (best_ && !(misfit.rms < bestMisfit_.rms)) return false;
        bestTable_ = polished.changed() ? polished.table : *rows;
        bestMisfit_ = misfit;
        best_ = std::move(polished);
        return true;
    }

    // Whether `stop` asks the polish to end now; it then stays stopped.
    bool stopAsked() {
        if (!frame_.stop || !frame_.stop(SearchProgress{})) return false;
        result_.stopped = true;
        return true;
    }

    bool hasBest() const { return best_.has_value(); }
    bool stopped() const { return result_.stopped; }

    // Bodies of two models may each have taken the other's anomaly: each pair of bodies of
    // different models changes places (origin and depth), and is kept when it fits better.
    // Each round lowers the RMS; a few rounds per body at most.
    void tradePlaces() {
        const BodySearchProblem& problem = frame_.problem;
        std::size_t rounds = 0;
        for (bool better = best_.has_value();
             better && !result_.stopped && rounds < 3 * problem.models.size(); ++rounds) {
            const std::vector<FitBody> bodies = bodiesOfTable(bestTable_, problem.models);
            better = swapPair(bodies);
            // A body may sit where it explains little: each in turn moves to where the
            // residuals stand out most.
            if (better || stopAsked()) continue;
            better = moveToResiduals(bodies);
        }
    }

    // The best candidate refined to the end, as F would go on from it, and what the polish
    // found.
    PolishResult finish() {
        if (!best_) return std::move(result_);
        RefineResult last = refineModel(frame_.profile, bestTable_,
                                        curveOf(frame_.span, bestTable_), frame_.refine);
        if (last.changed()) {
            bestTable_ = last.table;
            bestMisfit_ = last.after;
            best_ = std::move(last);
        } else if (last.outcome == RefineOutcome::NotLower) {
            best_ = std::move(last);
        }
        result_.best = PolishedModel{std::move(*best_), bestTable_, bestMisfit_};
        return std::move(result_);
    }

  private:
    // The first pair of bodies of different models whose places exchanged fit better.
    bool swapPair(const std::vector<FitBody>& bodies) {
        const BodySearchProblem& problem = frame_.problem;
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            for (std::size_t j = i + 1; j < bodies.size(); ++j) {
                if (bodies[i].model == bodies[j].model || stopAsked()) continue;
                std::vector<FitBody> swapped = bodies;
                const Place atI{bodies[i][FitParameter::OriginX], bodies[i][FitParameter::Depth]};
                const Place atJ{bodies[j][FitParameter::OriginX], bodies[j][FitParameter::Depth]};
                swapped[i] = bodyAt(bodies[i].model, atJ, problem.angleCentres[i]);
                swapped[j] = bodyAt(bodies[j].model, atI, problem.angleCentres[j]);
                if (const std::optional<SearchedModel> m =
                        solveLinearParameters(problem, swapped)) {
                    if (polish(*m)) return true;
                }
            }
        }
        return false;
    }

    // The first body that fits better at the place where the best model's residuals stand out
    // most.
    bool moveToResiduals(const std::vector<FitBody>& bodies) {
        const BodySearchProblem& problem = frame_.problem;
        std::vector<double> residuals(problem.x.size());
        const HeapRecord<ModelCurve> curve = curveOf(frame_.span, bestTable_);
        const PointModel at(bestTable_, curve);
        for (std::size_t i = 0; i < residuals.size(); ++i) {
            residuals[i] = problem.v[i] - at.valueAt(problem.x[i]).value_or(0.0);
        }
        const std::vector<Place> places =
            characteristicPlaces(problem.x, residuals, problem.reach, 1);
        for (std::size_t i = 0; i < bodies.size() && !places.empty(); ++i) {
            if (stopAsked()) break;
            std::vector<FitBody> moved = bodies;
            moved[i] = bodyAt(bodies[i].model, places.front(), problem.angleCentres[i]);
            if (const std::optional<SearchedModel> m = solveLinearParameters(problem, moved)) {
                if (polish(*m)) return true;
            }
        }
        return false;
    }

    const PolishFrame& frame_;
    RefineOptions explore_;
    // Each candidate's refinement costs about its steps times N P^2; past a limit the
    // candidates left are not refined (a large table on a long profile).
    double polishWork_ = 0.0;
    double polishSpent_ = 0.0;
    std::optional<RefineResult> best_;
    ModelTable bestTable_;
    Misfit bestMisfit_;
    PolishResult result_;
};

}  // namespace

PolishResult polishCandidates(const PolishFrame& frame,
                              std::span<const SearchedModel* const> candidates, bool stopped) {
    CandidatePolish polish(frame, stopped);
    for (const SearchedModel* candidate : candidates) {
        if (polish.hasBest() && polish.stopAsked()) break;
        polish.polish(*candidate);
    }
    polish.tradePlaces();
    return polish.finish();
}

}  // namespace korvelan
