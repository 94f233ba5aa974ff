#include "inference/search_polish.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "inference/search_descent.h"
#include "inference/search_rows.h"
#include "inference/search_starts.h"

namespace korvelan {

namespace {

// The refinement's steps for each candidate of the search; the best of them is then refined
// to the end.
constexpr int ExploringSteps = 25;

// The most work of refining the candidates (steps times N P^2).
constexpr double MostPolishWork = 3.0e9;

// While the table is short, the candidates come descended and best first: the best few of
// them are refined, the others lie in basins that fit worse.
constexpr std::size_t MostRefinedCandidates = 3;

// A move is worth a refinement when its descent ends this share below the bottom of the
// best's basin (a move back into that basin gains nothing).
constexpr double LeastMoveGain = 1.0e-3;
// A move's descent is first a few steps long, and goes on only when it has come within this
// factor of the best's energy.
constexpr int ScreenSteps = 8;
constexpr double ScreenShare = 2.0;

// The candidates' refinements and the best of them so far, and the moves that try to better
// it.
class CandidatePolish {
  public:
    explicit CandidatePolish(const PolishFrame& frame)
        : frame_(frame),
          explore_(frame.refine),
          polishWork_(ExploringSteps * static_cast<double>(frame.problem.x.size()) *
                      frame.freeParameters * frame.freeParameters),
          model_(frame.problem),
          descends_(frame.problem.models.size() <= MostDescentBodies) {
        explore_.stepLimit = ExploringSteps;
        explore_.progress = [this](const WorkProgress&) { return stopAsked(); };
        if (const std::optional<std::vector<SearchBound>> box = model_.bounds()) box_ = *box;
        descends_ = descends_ && !box_.empty();
    }
    CandidatePolish(const CandidatePolish&) = delete;
    CandidatePolish& operator=(const CandidatePolish&) = delete;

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
        const HeapRecord<ModelCurve> curve = curveOf(frame_.span, *rows);
        RefineResult polished = refineModel(frame_.profile, *rows, curve, explore_);
        if (!polished.changed() && polished.outcome != RefineOutcome::NotLower) return false;
        const Misfit misfit = polished.changed() ? polished.after : polished.before;
        const double score = scoreOf(polished.changed() ? polished.table : *rows,
                                     polished.changed() ? *polished.curve : *curve, misfit);
        if (best_ && !(score < bestScore_)) return false;
        bestTable_ = polished.changed() ? polished.table : *rows;
        bestMisfit_ = misfit;
        bestScore_ = score;
        best_ = std::move(polished);
        return true;
    }

    // Whether the search is to stop now, the polish's work counted for the second half of the
    // share of its limits used (the runs' evaluations for the first); it then stays stopped.
    bool stopAsked() {
        return frame_.progress.stopAt(0.5 + 0.5 * std::min(1.0, polishSpent_ / MostPolishWork));
    }

    bool hasBest() const { return best_.has_value(); }
    // How many candidates are worth a refinement of their own.
    std::size_t worthRefining(std::size_t candidates) const {
        return descends_ ? std::min(candidates, MostRefinedCandidates) : candidates;
    }

    // The best may be a model whose bodies took each other's anomalies or shapes, or one with
    // a body where it explains little. Moves of its bodies are tried in turn, and the first
    // that fits better is kept; then again from there, a few rounds per body at most. While
    // the table is short each move is first descended in the search's values, and refined
    // only when it ends lower than the best does; a long table has the few moves that cost
    // little (bodies of different models trading places, each body moved to where the
    // residuals stand out most), each refined.
    void improveByMoves() {
        const BodySearchProblem& problem = frame_.problem;
        for (std::size_t round = 0;
             best_ && !frame_.progress.stopped() && round < 3 * problem.models.size(); ++round) {
            const std::vector<FitBody> bodies = bodiesOfTable(bestTable_, problem.models);
            double energy = 0.0;
            if (descends_) {
                energy = descend(model_, box_, model_.encode(bodies), DescentSteps).energy;
            }
            if (!tryMoves(bodies, energy)) return;
        }
    }

    // The best candidate refined to the end, as F would go on from it, and what the polish
    // found.
    PolishResult finish() {
        result_.stopped = frame_.progress.stopped();
        if (!best_ || result_.stopped) {
            if (best_) result_.best = PolishedModel{std::move(*best_), bestTable_, bestMisfit_};
            return std::move(result_);
        }
        RefineOptions toTheEnd = frame_.refine;
        toTheEnd.progress = [this](const WorkProgress&) { return stopAsked(); };
        RefineResult last =
            refineModel(frame_.profile, bestTable_, curveOf(frame_.span, bestTable_), toTheEnd);
        if (last.changed()) {
            bestTable_ = last.table;
            bestMisfit_ = last.after;
            bestScore_ = scoreOf(last.table, *last.curve, last.after);
            best_ = std::move(last);
        } else if (last.outcome == RefineOutcome::NotLower) {
            best_ = std::move(last);
        }
        result_.stopped = frame_.progress.stopped();
        result_.best = PolishedModel{std::move(*best_), bestTable_, bestMisfit_};
        return std::move(result_);
    }

  private:
    // How a refined candidate ranks: its RMS, or a robust search's Huber loss at its scale.
    double scoreOf(const ModelTable& table, const ModelCurve& curve, const Misfit& misfit) const {
        if (frame_.robustScale <= 0.0) return misfit.rms;
        return huberLossOf(frame_.profile, table, curve, frame_.refine.mask, frame_.robustScale);
    }

    // The moves of a model's bodies, in the order they are tried, each made only when the
    // search goes on: the first that fits better is kept (true).
    bool tryMoves(const std::vector<FitBody>& bodies, double energy) {
        std::vector<std::vector<FitBody>> moves;
        const auto tried = [&] {
            for (const std::vector<FitBody>& move : moves) {
                if (!stopAsked() && tryMove(move, energy)) return true;
            }
            moves.clear();
            return false;
        };
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            for (std::size_t j = i + 1; j < bodies.size(); ++j) {
                if (frame_.progress.stopped()) return false;
                if (bodies[i].model != bodies[j].model) {
                    swapPlaces(bodies, i, j, moves);
                } else if (descends_) {
                    tradeShapes(bodies, i, j, moves);
                }
                if (tried()) return true;
            }
        }
        // A sheet's lower edge on the other side of its top: its dip mirrored.
        for (std::size_t i = 0; i < bodies.size() && descends_; ++i) {
            if (bodies[i].model != BodyModel::Sheet) continue;
            moves.push_back(bodies);
            moves.back()[i][FitParameter::Angle] = 180.0 - bodies[i][FitParameter::Angle];
            if (tried()) return true;
        }
        const std::vector<Place> peak = residualPeak();
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            if (stopAsked()) return false;
            moveToResiduals(bodies, i, peak, moves);
            if (tried()) return true;
        }
        return false;
    }

    // A move refined when it may fit better: true when it does and is kept.
    bool tryMove(const std::vector<FitBody>& move, double energy) {
        std::optional<SearchedModel> m;
        if (descends_) {
            // A few steps first: a move that is then still far above the best's bottom is
            // given up.
            SearchPoint end = descend(model_, box_, model_.encode(move), ScreenSteps);
            if (!(end.energy < ScreenShare * energy)) return false;
            end = descend(model_, box_, end.x, DescentSteps);
            if (!(end.energy < energy * (1.0 - LeastMoveGain))) return false;
            m = model_.modelAt(end.x);
        } else {
            m = solveLinearParameters(frame_.problem, move);
        }
        return m && polish(*m);
    }

    // Bodies i and j of different models, each at the other's place (origin and depth), with
    // the shape a body starts with there, or keeping its own (a sheet's height and dip).
    void swapPlaces(const std::vector<FitBody>& bodies, std::size_t i, std::size_t j,
                    std::vector<std::vector<FitBody>>& all) const {
        const BodySearchProblem& problem = frame_.problem;
        for (const bool ownShape : {false, true}) {
            if (ownShape && !descends_) break;
            std::vector<FitBody> swapped = bodies;
            for (const auto& [to, from] : {std::pair{i, j}, std::pair{j, i}}) {
                const Place at{bodies[from][FitParameter::OriginX],
                               bodies[from][FitParameter::Depth]};
                FitBody& b = swapped[to];
                if (!ownShape) {
                    b = bodyAt(b.model, at, problem.angleCentres[to]);
                    continue;
                }
                const double height = b[FitParameter::LowerDepth] - b[FitParameter::Depth];
                b[FitParameter::OriginX] = at.x;
                b[FitParameter::Depth] = at.width;
                b[FitParameter::LowerDepth] = at.width + height;
            }
            all.push_back(std::move(swapped));
        }
    }

    // Bodies i and j of one model, each keeping its place and taking the other's shape: a
    // sphere's or cylinder's depth; a sheet's height and dip, or its height alone.
    static void tradeShapes(const std::vector<FitBody>& bodies, std::size_t i, std::size_t j,
                            std::vector<std::vector<FitBody>>& all) {
        const bool sheets = bodies[i].model == BodyModel::Sheet;
        for (const bool withDip : {true, false}) {
            if (!withDip && !sheets) break;
            std::vector<FitBody> traded = bodies;
            for (const auto& [to, from] : {std::pair{i, j}, std::pair{j, i}}) {
                FitBody& b = traded[to];
                const FitBody& other = bodies[from];
                if (!sheets) {
                    b[FitParameter::Depth] = other[FitParameter::Depth];
                    continue;
                }
                b[FitParameter::LowerDepth] = b[FitParameter::Depth] +
                                              other[FitParameter::LowerDepth] -
                                              other[FitParameter::Depth];
                if (withDip) b[FitParameter::Angle] = other[FitParameter::Angle];
            }
            all.push_back(std::move(traded));
        }
    }

    // Where the best model's residuals stand out most (nothing when nowhere).
    std::vector<Place> residualPeak() const {
        const BodySearchProblem& problem = frame_.problem;
        std::vector<double> residuals(problem.x.size());
        const HeapRecord<ModelCurve> curve = curveOf(frame_.span, bestTable_);
        const PointModel at(bestTable_, curve);
        for (std::size_t i = 0; i < residuals.size(); ++i) {
            // The values as the points have them: a held gradient's line was taken out.
            const double held = problem.levelOnly
                                    ? problem.heldGradient * (problem.x[i] - *problem.regionalCentre)
                                    : 0.0;
            residuals[i] = problem.v[i] + held - at.valueAt(problem.x[i]).value_or(0.0);
        }
        return characteristicPlaces(problem.x, residuals, problem.reach, 1);
    }

    // Body i where the residuals stand out most: while the table is short placed there on
    // placeBody's grid, and also wherever across the profile it fits best with the others
    // where they are; for a long table as a body starts there.
    void moveToResiduals(const std::vector<FitBody>& bodies, std::size_t i,
                         const std::vector<Place>& peak,
                         std::vector<std::vector<FitBody>>& moves) const {
        const BodySearchProblem& problem = frame_.problem;
        if (!peak.empty()) {
            std::vector<FitBody> moved = bodies;
            moved[i] = bodyAt(bodies[i].model, peak.front(), problem.angleCentres[i]);
            if (!descends_) {
                moves.push_back(std::move(moved));
            } else if (const std::optional<SearchedModel> m =
                           placeBody(problem, moved, i, peak.front())) {
                moves.push_back(m->bodies);
            }
        }
        if (!descends_) return;
        if (const std::optional<SearchedModel> m = scanBody(problem, bodies, i)) {
            moves.push_back(m->bodies);
        }
    }

    const PolishFrame& frame_;
    RefineOptions explore_;
    // Each candidate's refinement costs about its steps times N P^2; past a limit the
    // candidates left are not refined (a large table on a long profile).
    double polishWork_ = 0.0;
    double polishSpent_ = 0.0;
    // The search's model, for the moves' descents.
    LinearizedModel model_;
    std::vector<SearchBound> box_;
    bool descends_ = false;
    std::optional<RefineResult> best_;
    ModelTable bestTable_;
    Misfit bestMisfit_;
    double bestScore_ = 0.0;  // scoreOf the best
    PolishResult result_;
};

}  // namespace

PolishResult polishCandidates(const PolishFrame& frame,
                              std::span<const SearchedModel* const> candidates) {
    CandidatePolish polish(frame);
    const std::size_t refined = polish.worthRefining(candidates.size());
    for (std::size_t k = 0; k < refined; ++k) {
        if (polish.hasBest() && polish.stopAsked()) break;
        polish.polish(*candidates[k]);
    }
    polish.improveByMoves();
    return polish.finish();
}

}  // namespace korvelan
