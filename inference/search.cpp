#include "inference/search.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "bodies/single_precision.h"
#include "bodies/superposition.h"
#include "fitting/bounds.h"
#include "fitting/robust_loss.h"
#include "inference/search_descent.h"
#include "inference/search_polish.h"
#include "inference/search_rows.h"
#include "inference/search_starts.h"

namespace korvelan {

namespace {

// Differential evolution's crossover: most of a trial from the mutant, which suits bodies whose
// parameters move together.
constexpr double SearchCrossover = 0.9;

// The most members of a search's population, and the most work of its evaluations (points
// times the linear columns' products; some 3 10^8 a second).
constexpr std::size_t MostMembers = 300;
constexpr double MostSearchWork = 3.0e9;

// The members per parameter of the first run, which holds the starts, and of each restart,
// and how many restarts follow the first run while the table is short. A restart need only
// reach the right basin: the descent finds its bottom.
constexpr std::size_t FirstRunMembers = 15;
constexpr std::size_t RestartMembers = 8;
constexpr int Restarts = 2;
// More restarts follow while the runs have cost less than this work (points times the linear
// columns' products, as MostSearchWork counts it: some 0.05 s), up to the most: a short
// profile has them almost for nothing, and its few points leave more minima to choose from.
constexpr double CheapSearchWork = 1.5e7;
constexpr int MostRestarts = 6;
// A run ends after this many generations per searched value, converged or not: by then it has
// found its basin, whose bottom the descent reaches in far fewer evaluations.
constexpr std::size_t GenerationsPerValue = 6;
// How many of the starts, those that fit best, are descended beside the runs' bests.
constexpr std::size_t MostDescendedStarts = 4;

// Two descents that ended within this share of every value's range, at energies within this
// share of each other, reached the same bottom.
constexpr double SameBottomShare = 1.0e-4;

bool sameBottom(const SearchPoint& a, const SearchPoint& b, const std::vector<SearchBound>& box) {
    if (std::fabs(a.energy - b.energy) > SameBottomShare * std::max(a.energy, b.energy)) {
        return false;
    }
    for (std::size_t j = 0; j < box.size(); ++j) {
        if (std::fabs(a.x[j] - b.x[j]) > SameBottomShare * (box[j].upper - box[j].lower)) {
            return false;
        }
    }
    return true;
}

// What a search that can run is about: the models searched for, the points that count (those
// the table and the options leave in), the problem on them and the profile with its span.
struct SearchSetup {
    bool fromRows = false;
    std::vector<BodyModel> models;
    PointFlags masked;
    FitPoints points;
    BodySearchProblem problem;
    CurveSpan span;
};

// The models to search for and the points they are searched on; nothing, with s saying why,
// when the search cannot run.
std::optional<SearchSetup> setUpSearch(const ProfileData& profile, const ModelTable& table,
                                       std::span<const BodyModel> models,
                                       const ModelSearchOptions& options, ModelSearchResult& s) {
    RefineResult& r = s.result;
    r.outcome = RefineOutcome::NotLower;
    SearchSetup setup;
    setup.fromRows = models.empty();
    std::vector<BodyModel>& searched = setup.models;
    if (setup.fromRows) {
        for (int k = 1; k <= table.bodyCount(); ++k) {
            const std::optional<BodyModel> m =
                modelOfRow(table.rows[static_cast<std::size_t>(k - 1)]);
            if (!m) {
                s.outcome = ModelSearchOutcome::UnknownModel;
                r.outcome = RefineOutcome::UnknownModel;
                r.problemRow = k;
                return std::nullopt;
            }
            searched.push_back(*m);
        }
    } else {
        searched.assign(models.begin(), models.end());
    }
    if (searched.empty()) {
        r.outcome = RefineOutcome::NoBodies;
        return std::nullopt;
    }
    if (searched.size() > static_cast<std::size_t>(MaxBodies)) {
        s.outcome = ModelSearchOutcome::TooManyBodies;
        return std::nullopt;
    }

    setup.masked = combinedMask(table.masked, options.mask);
    BodySearchProblem& problem = setup.problem;
    problem.models = searched;
    problem.reach = profileReach(profile);
    setup.points = pointsThatCount(profile, PointMask(setup.masked));
    problem.x = setup.points.x;
    problem.v = setup.points.v;
    for (std::size_t b = 0; b < searched.size(); ++b) {
        problem.angleCentres.push_back(setup.fromRows ? widen(table.rows[b].polAngle)
                                                      : SearchAngleCentre);
    }
    if (table.regional.on) problem.regionalCentre = widen(table.regional.centreX);
    problem.levelOnly = table.regional.on && options.levelOnly;
    if (problem.levelOnly) {
        // The held gradient's line taken out of the values: the level is solved for alone.
        problem.heldGradient = widen(table.regional.gradient);
        for (std::size_t i = 0; i < problem.v.size(); ++i) {
            problem.v[i] -= problem.heldGradient * (problem.x[i] - *problem.regionalCentre);
        }
    }
    if (options.robust) problem.robustScale = searchScale(problem.x, problem.v);
    // A curve runs from the first point to the last: a profile whose x decrease has none,
    // and neither would a result.
    setup.span = pointSpan(profile);
    if (setup.span.endX < setup.span.startX) {
        s.outcome = ModelSearchOutcome::NoCurve;
        r.outcome = RefineOutcome::NoCurve;
        return std::nullopt;
    }
    for (const BodyModel m : searched) s.freeParameters += bodyParameterCount(m);
    if (table.regional.on) s.freeParameters += problem.levelOnly ? 1 : 2;
    r.points = static_cast<int>(setup.points.x.size());
    r.freeParameters = s.freeParameters;
    if (r.points <= s.freeParameters) {
        s.outcome = ModelSearchOutcome::TooFewPoints;
        r.outcome = RefineOutcome::TooFewPoints;
        return std::nullopt;
    }
    s.outcome = ModelSearchOutcome::Searched;
    return setup;
}

// The start a search's result must beat: the rows (a sheet's unknown H estimated as F
// estimates it), or no body (and the regional as the table holds it).
struct SearchStart {
    ModelTable table;
    HeapRecord<ModelCurve> curve;
    bool computed = false;  // the rows, computed at the points' own x, are the start
};

SearchStart startOfSearch(const ProfileData& profile, const ModelTable& table,
                          const SearchSetup& setup, const ModelSearchOptions& options,
                          RefineResult& r) {
    SearchStart start{table, HeapRecord<ModelCurve>(), false};
    if (setup.fromRows) {
        int failedRow = 0;
        const auto estimates = estimateLowerDepths(profile, table, options.loaded, failedRow);
        for (std::size_t i = 0; estimates && i < setup.models.size(); ++i) {
            if (!(*estimates)[i]) continue;
            start.table.lowerDepth[i] = *(*estimates)[i];
            start.table.lowerDepthKnown[i] = true;
        }
        start.curve = curveOf(setup.span, start.table);
    }
    start.computed = setup.fromRows && start.curve->sampleCount > 0 &&
                     PointModel(start.table, start.curve).fromRows();
    r.before = start.computed
                   ? computeMisfit(profile, start.table, start.curve, PointMask(setup.masked))
                   : misfitOfNoBody(profile, setup.points, table.regional);
    r.after = r.before;
    r.table = start.table;
    r.curve = start.curve;
    return start;
}

// The global search from the start's rows (when there are rows) and the characteristic
// places; how it ended goes into s.
BodySearchResult evolve(const SearchSetup& setup, const SearchStart& start,
                        const ModelSearchOptions& options, ProgressLatch& progress,
                        ModelSearchResult& s) {
    BodySearchSettings settings;
    settings.seed = options.seed;
    if (setup.fromRows) settings.starts.push_back(bodiesOfTable(start.table, setup.models));
    BodySearchResult found = searchBodies(setup.problem, settings, progress);
    s.stopped = progress.stopped();
    s.limitReached = found.budgetSpent;
    s.evaluations = found.evaluations;
    s.generations = found.generations;
    return found;
}

// The refinement of the search's results: as F refines, within the search's angles, and
// stopped when the search is.
RefineOptions searchRefineOptions(const ModelSearchOptions& options,
                                  const BodySearchProblem& problem, ProgressLatch& progress) {
    RefineOptions refine;
    refine.mask = options.mask;
    refine.robust = options.robust;
    refine.progress = [&progress](const WorkProgress&) {
        return progress.stopAt(progress.share());
    };
    for (std::size_t b = 0; b < problem.models.size(); ++b) {
        const BodyModel m = problem.models[b];
        refine.angleBounds.push_back(searchAngleBounds(problem.reach, m, problem.angleCentres[b]));
        refine.momentBounds.push_back(searchMomentBounds(problem.reach, m));
    }
    if (problem.levelOnly) refine.fixed.holdEverywhere(FitParameter::Gradient);
    return refine;
}

// The result: the polished best when it fits better than the start; otherwise the start, as
// F's refinement of the rows says (with their standard errors, each angle within 180 degrees
// of its row's and M of either sign, as the rows stand), or what it still finds.
void accept(const ProfileData& profile, const ModelTable& table, const SearchSetup& setup,
            const SearchStart& start, const RefineOptions& refine, PolishedModel best,
            RefineResult& r) {
    const Misfit before = r.before;
    bool lower = best.misfit.count == before.count && best.misfit.rms < before.rms;
    if (const double s = setup.problem.robustScale; s > 0.0) {
        // Robust: the Huber loss at the search's scale, of the start (no body: the values,
        // less the regional) and of the best.
        const PointMask mask(setup.masked);
        double startLoss = 0.0;
        if (start.computed) {
            startLoss = huberLossOf(profile, start.table, start.curve, mask, s);
        } else {
            std::vector<double> residuals(setup.points.v);
            for (std::size_t i = 0; i < residuals.size(); ++i) {
                if (table.regional.on)
                    residuals[i] -= regionalValue(table.regional, setup.points.x[i]);
            }
            startLoss = huberSum(residuals, s);
        }
        lower =
            best.misfit.count == before.count &&
            huberLossOf(profile, best.table, curveOf(setup.span, best.table), mask, s) < startLoss;
    }
    if (!lower) {
        if (!setup.fromRows || !start.computed) {
            r.outcome = RefineOutcome::NotLower;
            return;
        }
        RefineOptions ofRows = refine;
        ofRows.momentBounds.clear();
        ofRows.angleBounds.clear();
        for (const double centre : setup.problem.angleCentres) {
            ofRows.angleBounds.push_back(searchAngleBounds(setup.problem.reach, centre));
        }
        r = refineModel(profile, start.table, start.curve, ofRows);
        if (!r.changed()) {
            r.outcome = RefineOutcome::NotLower;
            r.table = table;
            r.curve = start.curve;
        }
        return;
    }
    const RefineOutcome polishOutcome = best.refinement.outcome;
    r = std::move(best.refinement);
    r.before = before;
    for (ParameterResult& pr : r.parameters) {
        const bool given = setup.fromRows || (pr.row == 0 && table.regional.on);
        pr.start = given ? rowParameter(start.table, pr.row, pr.parameter) : 0.0f;
    }
    r.outcome = polishOutcome == RefineOutcome::StepLimitReached ? RefineOutcome::StepLimitReached
                                                                 : RefineOutcome::Refined;
    r.table = best.table;
    r.curve = curveOf(setup.span, best.table);
    r.after = best.misfit;
}

}  // namespace

int bodyParameterCount(BodyModel model) {
    return model == BodyModel::Sheet ? 5 : 4;
}

BodySearchResult searchBodies(const BodySearchProblem& problem,
                              const BodySearchSettings& settings) {
    ProgressLatch progress(settings.progress);
    return searchBodies(problem, settings, progress);
}

BodySearchResult searchBodies(const BodySearchProblem& problem, const BodySearchSettings& settings,
                              ProgressLatch& progress) {
    BodySearchResult result;
    if (problem.models.empty() || problem.x.size() != problem.v.size()) return result;
    LinearizedModel model(problem);
    const std::optional<std::vector<SearchBound>> bounds = model.bounds();
    if (!bounds) return result;

    DifferentialEvolutionSettings de;
    de.seed = settings.seed;
    de.crossover = SearchCrossover;
    // Large tables: fewer members per parameter, and a limit to the work, so that the
    // evolution of even 35 bodies on a long profile ends within seconds (with the best found).
    de.populationPerParameter =
        std::clamp<std::size_t>(MostMembers / bounds->size(), 2, FirstRunMembers);
    const double columns = static_cast<double>(model.columns());
    const double work =
        static_cast<double>(problem.x.size()) * (columns * columns + 10.0 * columns);
    const auto mostEvaluations = static_cast<std::size_t>(std::max(1.0, MostSearchWork / work));
    bool budgetSpent = false;
    std::size_t spent = 0;  // by the runs before
    // The share of the search's limits used: the runs' evaluations count for the first half
    // (the polish's refinements for the second, search_polish.cpp).
    const auto share = [mostEvaluations](std::size_t evaluations) {
        return 0.5 * static_cast<double>(evaluations) / static_cast<double>(mostEvaluations);
    };
    de.stop = [&](const SearchProgress& p) {
        budgetSpent = spent + p.evaluations >= mostEvaluations;
        return budgetSpent || progress.stopAt(share(spent + p.evaluations));
    };
    for (const std::vector<FitBody>& start : settings.starts) {
        if (start.size() == problem.models.size()) de.starts.push_back(model.encode(start));
    }
    if (settings.characteristicStarts) {
        for (const std::vector<FitBody>& start : pursuitStarts(problem)) {
            de.starts.push_back(model.encode(start));
        }
        for (const std::vector<FitBody>& start : characteristicStarts(problem)) {
            de.starts.push_back(model.encode(start));
        }
    }
    const std::size_t members = de.populationPerParameter * bounds->size();
    if (de.starts.size() > members) de.starts.resize(members);

    // The first run holds the starts among its members; the others start afresh, each from
    // its own draws, and find the basins the starts lead away from. A short table has them
    // all, each descended at its end; a long one the first alone, run to convergence (its
    // budget goes to that one).
    const bool short_ = problem.models.size() <= MostDescentBodies;
    const auto runs = [&](int made) {
        if (!short_) return made < 1;
        return made < 1 + Restarts ||
               (made < 1 + MostRestarts && static_cast<double>(spent) * work < CheapSearchWork);
    };
    if (short_) de.maxGenerations = GenerationsPerValue * bounds->size();
    std::vector<std::vector<double>> ends;
    const auto objective = [&model](std::span<const double> z) { return model.energy(z); };
    SearchPoint best;
    for (int run = 0; runs(run) && !budgetSpent; ++run) {
        DifferentialEvolutionSettings settingsOfRun = de;
        if (run > 0) {
            settingsOfRun.starts.clear();
            // Each run's seed apart from the others' (the golden ratio's 64-bit fraction).
            settingsOfRun.seed =
                settings.seed + static_cast<std::uint64_t>(run) * 0x9E3779B97F4A7C15ull;
            settingsOfRun.populationPerParameter =
                std::min(de.populationPerParameter, RestartMembers);
        }
        DifferentialEvolution search(objective, *bounds, settingsOfRun);
        const SearchResult& found = search.solve();
        ++result.runs;
        spent += found.evaluations;
        result.generations += found.generations;
        if (run == 0 || found.outcome == SearchOutcome::Stopped) result.outcome = found.outcome;
        if (found.found()) {
            ends.push_back(found.best.x);
            if (found.best.energy < best.energy) best = found.best;
        }
        if (found.outcome == SearchOutcome::Stopped) break;
    }
    result.budgetSpent = budgetSpent;
    // The starts that fit best, beside the runs' bests: those that fit worse lie in basins
    // that the runs have seen.
    std::vector<std::pair<double, std::size_t>> startsByEnergy;
    for (std::size_t k = 0; k < de.starts.size(); ++k) {
        startsByEnergy.emplace_back(model.energy(de.starts[k]), k);
    }
    std::stable_sort(startsByEnergy.begin(), startsByEnergy.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t k = 0; k < startsByEnergy.size() && k < MostDescendedStarts; ++k) {
        ends.push_back(de.starts[startsByEnergy[k].second]);
    }

    if (!short_) {
        if (!best.x.empty()) {
            if (std::optional<SearchedModel> m = model.modelAt(best.x)) result.best = *m;
        }
        if (!result.best.bodies.empty()) result.candidates.push_back(result.best);
        for (const std::vector<double>& z : de.starts) {
            if (std::optional<SearchedModel> m = model.modelAt(z)) result.candidates.push_back(*m);
        }
        result.evaluations = model.evaluations();
        return result;
    }
    // Each end descended to the bottom of its basin; those that reach the same bottom are
    // one candidate. Once the search is stopped, the ends left are candidates as they are.
    std::vector<SearchPoint> bottoms;
    for (const std::vector<double>& z : ends) {
        SearchPoint end;
        if (progress.stopAt(share(spent))) {
            result.outcome = SearchOutcome::Stopped;
            end = {z, model.energy(z)};
        } else {
            end = descend(model, *bounds, z, DescentSteps);
        }
        if (!(end.energy < std::numeric_limits<double>::infinity())) continue;
        const bool known = std::any_of(bottoms.begin(), bottoms.end(), [&](const SearchPoint& b) {
            return sameBottom(b, end, *bounds);
        });
        if (!known) bottoms.push_back(std::move(end));
    }
    std::stable_sort(
        bottoms.begin(), bottoms.end(),
        [](const SearchPoint& a, const SearchPoint& b) { return a.energy < b.energy; });
    for (const SearchPoint& b : bottoms) {
        if (std::optional<SearchedModel> m = model.modelAt(b.x)) result.candidates.push_back(*m);
    }
    if (!result.candidates.empty()) result.best = result.candidates.front();
    result.evaluations = model.evaluations();
    return result;
}

ModelSearchResult searchModel(const ProfileData& profile, const ModelTable& table,
                              std::span<const BodyModel> models,
                              const ModelSearchOptions& options) {
    ModelSearchResult s;
    const std::optional<SearchSetup> setup = setUpSearch(profile, table, models, options, s);
    if (!setup) return s;
    const SearchStart start = startOfSearch(profile, table, *setup, options, s.result);
    ProgressLatch progress(options.progress);
    const BodySearchResult found = evolve(*setup, start, options, progress, s);

    // The best of the search and of each start, each polished as F refines; what the polish
    // reports (steps, N, standard errors) is the result's.
    std::vector<const SearchedModel*> candidates;
    for (const SearchedModel& m : found.candidates) candidates.push_back(&m);
    const RefineOptions refine = searchRefineOptions(options, setup->problem, progress);
    const PolishFrame frame{profile,
                            setup->span,
                            table,
                            setup->problem,
                            refine,
                            s.freeParameters,
                            setup->problem.robustScale,
                            progress};
    PolishResult polished = polishCandidates(frame, candidates);
    s.stopped = polished.stopped;
    s.limitReached = s.limitReached || polished.limitReached;
    if (!polished.best) return s;
    accept(profile, table, *setup, start, refine, std::move(*polished.best), s.result);
    return s;
}

}  // namespace korvelan
