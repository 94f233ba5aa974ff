#pragma once
// Which model a profile holds, and how many bodies: the background alone (no body) and every
// multiset of 1 to K bodies of the three models, each found by searchModel, ranked by BIC,
// with what the ranking may claim.
//
// How to call it (korvelan-fit --compare does this):
//
//     ModelSearchOptions options;           // the seed, the progress function, levelOnly
//     const ModelComparison c = compareModels(ws.profile, ws.table, options, 3);
//     const ComparedModel& best = c.ranked.front();   // best.models empty: no body
//     const Verdict v = verdictOf(c);
//
// For N points that count, a model of P free parameters (its bodies' and its background's)
// whose squared residuals sum to RSS:
//     AIC = N ln(RSS / N) + 2 P        BIC = N ln(RSS / N) + P ln N
// The background is the table's: nothing (V = 0, P = 0) without a regional, its level alone
// (P = 1) with levelOnly, its line (P = 2) otherwise; every model carries the same
// background, fitted with its bodies (for no body by linear least squares alone).

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fitting/fit_problem.h"
#include "inference/search.h"
#include "records/interpretation.h"
#include "records/profile.h"

namespace korvelan {

// The most bodies a comparison's models hold.
inline constexpr int MostComparedBodies = 4;

// A parameter of a compared model: row 1.. of its bodies, or 0 for the background's.
struct ModelParameter {
    int row = 0;
    FitParameter parameter = FitParameter::OriginX;
};

// Why a model is degenerate: a pair of its parameters correlated beyond 0.99 in magnitude
// (`second` set, `correlation` theirs), or an M, h or H whose standard error exceeds its
// magnitude or that the data leave undetermined (`second` empty).
struct Degeneracy {
    ModelParameter first;
    std::optional<ModelParameter> second;
    double correlation = 0.0;
};

struct ComparedModel {
    std::vector<BodyModel> models;  // in table order; empty for the background alone
    // How it was found: the search's result (its result's table and curve those of the
    // model); for the background alone, the background's fit, its parameters the regional's.
    ModelSearchResult search;
    int parameters = 0;  // P
    double aic = 0.0, bic = 0.0;
    double deltaBic = 0.0;  // BIC less the best's
    std::vector<ModelParameter> atBound;
    std::vector<Degeneracy> degenerate;
    bool hasBodies() const { return !models.empty(); }
};

struct ModelComparison {
    // Best first: by BIC, ties to the lower P, then in the order the models are listed (no
    // body; then by their number of bodies, a sphere before a cylinder before a sheet). A
    // model whose search could not run, or found nothing better than no body, is left out;
    // the background alone is always there.
    std::vector<ComparedModel> ranked;
    int bodyModels = 0;        // the models of bodies ranked
    bool limitReached = false;  // a search ended at its limit of work: its best found
    bool stopped = false;       // the progress function stopped a search
};

// Runs work(i) for every i below n, in any order and on any thread; each work is apart from
// the others. Empty: one after another on this thread.
using WorkRunner = std::function<void(std::size_t n, const std::function<void(std::size_t)>& work)>;

// How many models a comparison of up to maxBodies bodies lists: the background alone and
// every multiset of 1 to maxBodies bodies (4, 10, 20, 35).
std::size_t comparedModelCount(int maxBodies);

// The background alone and every multiset of 1 to maxBodies (1 to MostComparedBodies) bodies,
// searched for on the profile (the table's rows left out, its masks and regional kept) with
// `options`, each search on `run`.
ModelComparison compareModels(const ProfileData& profile, const ModelTable& table,
                              const ModelSearchOptions& options, int maxBodies = 1,
                              const WorkRunner& run = {});

// How strongly the best is preferred over the runner-up, on Kass and Raftery's scale of
// their BIC's difference: below 2 none worth more than a bare mention, from 2 positive, from
// 6 strong, from 10 very strong.
enum class Evidence { None, Positive, Strong, VeryStrong };
Evidence evidenceOf(double deltaBic);
// "none", "positive", "strong", "very strong".
std::string evidenceName(Evidence e);

struct Verdict {
    const ComparedModel* best = nullptr;      // nothing when none was ranked
    const ComparedModel* runnerUp = nullptr;  // nothing when one alone was ranked
    double deltaBic = 0.0;                    // the runner-up's BIC less the best's
    Evidence evidence = Evidence::None;
};
Verdict verdictOf(const ModelComparison& c);

// "NONE" for the background alone, otherwise the models joined by '+' in table order
// ("SPHERE+SHEET").
std::string comparedModelName(const ComparedModel& c);
// "1:h" for a body's parameter, "level" or "gradient" for the background's.
std::string modelParameterName(const ModelParameter& p);

}  // namespace korvelan
