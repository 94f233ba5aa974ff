#include "inference/model_comparison.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "bodies/single_precision.h"
#include "bodies/superposition.h"
#include "fitting/bounds.h"
#include "fitting/misfit.h"
#include "fitting/robust_loss.h"
#include "inference/search_rows.h"

namespace korvelan {

namespace {

// A model is degenerate when two of its parameters correlate beyond this in magnitude.
constexpr double DegenerateCorrelation = 0.99;

constexpr BodyModel Models[] = {BodyModel::Sphere, BodyModel::Cylinder, BodyModel::Sheet};

// Every multiset of 1 to `most` bodies, in table order within each (a sphere before a
// cylinder before a sheet): by their number of bodies, then as a counter over the models.
std::vector<std::vector<BodyModel>> multisets(int most) {
    std::vector<std::vector<BodyModel>> all;
    for (int k = 1; k <= most; ++k) {
        std::vector<std::size_t> pick(static_cast<std::size_t>(k), 0);
        for (;;) {
            std::vector<BodyModel>& models = all.emplace_back();
            for (const std::size_t m : pick) models.push_back(Models[m]);
            // The next non-decreasing pick: the last place that can grow grows, and every
            // place after it starts again from its value.
            std::size_t at = pick.size();
            while (at > 0 && pick[at - 1] + 1 == std::size(Models)) --at;
            if (at == 0) break;
            ++pick[at - 1];
            std::fill(pick.begin() + static_cast<std::ptrdiff_t>(at), pick.end(), pick[at - 1]);
        }
    }
    return all;
}

// How well a model fits for its parameters; a robust fit by twice its Huber loss in place
// of the sum of squares.
void score(ComparedModel& c) {
    const RefineResult& r = c.search.result;
    const Misfit& after = r.after;
    const double n = after.count;
    // A perfect fit has no logarithm: the least positive sum stands for it.
    const double rss = std::max(r.robust ? 2.0 * r.huberLoss : after.sumSquares,
                                std::numeric_limits<double>::min());
    const double fit = n * std::log(rss / n);
    c.aic = fit + 2.0 * c.parameters;
    c.bic = fit + c.parameters * std::log(n);
}

// The parameters on their bounds, and why the model is degenerate, from its result.
void mark(ComparedModel& c) {
    const RefineResult& r = c.search.result;
    const auto named = [&r](std::size_t k) {
        return ModelParameter{r.parameters[k].row, r.parameters[k].parameter};
    };
    for (std::size_t k = 0; k < r.parameters.size(); ++k) {
        const ParameterResult& p = r.parameters[k];
        if (p.atBound) {
            c.atBound.push_back(named(k));
            continue;
        }
        const bool sized = p.parameter == FitParameter::Moment ||
                           p.parameter == FitParameter::Depth ||
                           p.parameter == FitParameter::LowerDepth;
        if (!sized || p.held || p.row == 0) continue;
        if (!p.standardError || *p.standardError > std::fabs(widen(p.refined))) {
            c.degenerate.push_back({named(k), std::nullopt, 0.0});
        }
    }
    for (const CorrelatedPair& pair : r.strongCorrelations(DegenerateCorrelation)) {
        c.degenerate.push_back({named(pair.first), named(pair.second), pair.correlation});
    }
}

// The background alone fitted by linear least squares at the points that count: nothing
// (P = 0) without the table's regional, its level with the gradient held (P = 1), or its
// line (P = 2); its parameters' standard errors and correlation from the same fit. Nothing
// when it has no more points than parameters.
std::optional<ComparedModel> backgroundAlone(const ProfileData& profile, const ModelTable& table,
                                             const ModelSearchOptions& options) {
    ComparedModel c;
    ModelSearchResult& s = c.search;
    RefineResult& r = s.result;
    const PointFlags masked = combinedMask(table.masked, options.mask);
    const FitPoints points = pointsThatCount(profile, PointMask(masked));
    const RegionalBackground& given = table.regional;
    const bool on = given.on;
    const bool line = on && !options.levelOnly;
    const std::size_t n = points.x.size();
    c.parameters = on ? (line ? 2 : 1) : 0;
    if (n == 0 || n <= static_cast<std::size_t>(c.parameters)) return std::nullopt;

    // The normal equations of the level and the gradient about xc (the gradient held as the
    // table has it for a level alone).
    SearchedModel fitted;
    const double xc = widen(given.centreX);
    const double count = static_cast<double>(n);
    const double held = line ? 0.0 : widen(given.gradient);
    double sx = 0.0, sxx = 0.0, sv = 0.0, sxv = 0.0;
    for (std::size_t i = 0; on && i < n; ++i) {
        const double d = points.x[i] - xc;
        const double v = points.v[i] - held * d;
        sx += d;
        sxx += d * d;
        sv += v;
        sxv += d * v;
    }
    const double det = count * sxx - sx * sx;
    // Where the points share one x the line's gradient is not determined: it is 0, held.
    const bool gradientFound = line && det > 0.0;
    if (line && !gradientFound) c.parameters = 1;
    if (gradientFound) {
        fitted.level = (sxx * sv - sx * sxv) / det;
        fitted.gradient = (count * sxv - sx * sv) / det;
    } else if (on) {
        fitted.level = sv / count;
        fitted.gradient = held;
    }
    const std::optional<ModelTable> rows = tableOf(table, fitted, profileReach(profile), {});
    if (!rows) return std::nullopt;
    s.outcome = ModelSearchOutcome::Searched;
    s.freeParameters = c.parameters;
    r.table = *rows;
    r.curve = curveOf(pointSpan(profile), r.table);
    r.before = misfitOfNoBody(profile, points, given);
    r.after = misfitOfNoBody(profile, points, r.table.regional);
    r.points = static_cast<int>(n);
    r.freeParameters = c.parameters;
    r.outcome = c.parameters > 0 ? RefineOutcome::Refined : RefineOutcome::NotLower;
    if (options.robust) {
        // Measured as the bodies' robust fits are: the scale, loss and suspects of its
        // residuals.
        std::vector<double> residuals(n);
        double largest = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            residuals[i] = points.v[i] - (on ? regionalValue(r.table.regional, points.x[i]) : 0.0);
            largest = std::max(largest, std::fabs(points.v[i]));
        }
        r.robust = true;
        r.robustScale = robustScale(residuals, largest);
        r.huberLoss = huberSum(residuals, r.robustScale);
        for (std::size_t i = 0, k = 0; i < masked.size() && k < n; ++i) {
            if (masked[i]) continue;
            if (std::fabs(residuals[k]) > SuspectScales * r.robustScale) {
                r.suspect.push_back(static_cast<int>(i + 1));
            }
            ++k;
        }
    }
    if (!on) return c;

    // The covariance of the level and the gradient: sigma^2 (X^T X)^-1, X's columns 1 and
    // x - xc.
    r.sigmaSquared = r.after.sumSquares / (count - c.parameters);
    ParameterResult level;
    level.parameter = FitParameter::Level;
    level.start = given.level;
    level.refined = r.table.regional.level;
    ParameterResult gradient;
    gradient.parameter = FitParameter::Gradient;
    gradient.held = !gradientFound;
    gradient.start = given.gradient;
    gradient.refined = r.table.regional.gradient;
    r.freeIndex.push_back(0);
    if (gradientFound) {
        level.standardError = std::sqrt(r.sigmaSquared * sxx / det);
        gradient.standardError = std::sqrt(r.sigmaSquared * count / det);
        r.freeIndex.push_back(1);
        const double correlation = -sx / std::sqrt(sxx * count);
        r.correlations = {1.0, correlation, correlation, 1.0};
    } else {
        level.standardError = std::sqrt(r.sigmaSquared / count);
        r.correlations = {1.0};
    }
    r.parameters = {level, gradient};
    return c;
}

// A model of bodies found by the search; nothing when the search could not run or found
// nothing better than its start.
std::optional<ComparedModel> bodiesFound(const ProfileData& profile, const ModelTable& table,
                                         const ModelSearchOptions& options,
                                         std::vector<BodyModel> models) {
    ComparedModel c;
    c.search = searchModel(profile, table, models, options);
    c.models = std::move(models);
    if (c.search.outcome != ModelSearchOutcome::Searched || !c.search.result.changed()) {
        return std::nullopt;
    }
    c.parameters = c.search.freeParameters;
    return c;
}

}  // namespace

std::size_t comparedModelCount(int maxBodies) {
    return 1 + multisets(std::clamp(maxBodies, 1, MostComparedBodies)).size();
}

ModelComparison compareModels(const ProfileData& profile, const ModelTable& table,
                              const ModelSearchOptions& options, int maxBodies,
                              const WorkRunner& run) {
    const std::vector<std::vector<BodyModel>> sets =
        multisets(std::clamp(maxBodies, 1, MostComparedBodies));
    // Entry 0 is the background alone, the others the bodies' models in their order.
    std::vector<std::optional<ComparedModel>> found(sets.size() + 1);
    const auto work = [&](std::size_t i) {
        found[i] = i == 0 ? backgroundAlone(profile, table, options)
                          : bodiesFound(profile, table, options, sets[i - 1]);
    };
    if (run) {
        run(found.size(), work);
    } else {
        for (std::size_t i = 0; i < found.size(); ++i) work(i);
    }

    ModelComparison c;
    for (std::optional<ComparedModel>& m : found) {
        if (!m) continue;
        c.limitReached = c.limitReached || m->search.limitReached;
        c.stopped = c.stopped || m->search.stopped;
        if (m->hasBodies()) ++c.bodyModels;
        score(*m);
        mark(*m);
        c.ranked.push_back(std::move(*m));
    }
    std::stable_sort(c.ranked.begin(), c.ranked.end(),
                     [](const ComparedModel& a, const ComparedModel& b) {
                         if (a.bic != b.bic) return a.bic < b.bic;
                         return a.parameters < b.parameters;
                     });
    for (ComparedModel& m : c.ranked) m.deltaBic = m.bic - c.ranked.front().bic;
    return c;
}

Evidence evidenceOf(double deltaBic) {
    if (deltaBic >= 10.0) return Evidence::VeryStrong;
    if (deltaBic >= 6.0) return Evidence::Strong;
    if (deltaBic >= 2.0) return Evidence::Positive;
    return Evidence::None;
}

std::string evidenceName(Evidence e) {
    switch (e) {
        case Evidence::None:
            return "none";
        case Evidence::Positive:
            return "positive";
        case Evidence::Strong:
            return "strong";
        case Evidence::VeryStrong:
            return "very strong";
    }
    return "none";
}

Verdict verdictOf(const ModelComparison& c) {
    Verdict v;
    if (c.ranked.empty()) return v;
    v.best = &c.ranked[0];
    if (c.ranked.size() < 2) return v;
    v.runnerUp = &c.ranked[1];
    v.deltaBic = v.runnerUp->bic - v.best->bic;
    v.evidence = evidenceOf(v.deltaBic);
    return v;
}

std::string comparedModelName(const ComparedModel& c) {
    if (c.models.empty()) return "NONE";
    std::string name;
    for (const BodyModel m : c.models) {
        if (!name.empty()) name += "+";
        name += bodyName(m);
    }
    return name;
}

std::string modelParameterName(const ModelParameter& p) {
    const std::string_view name = fitParameterName(p.parameter);
    if (p.row == 0) return std::string(name);
    return std::to_string(p.row) + ":" + std::string(name);
}

}  // namespace korvelan
