#include "inference/search_starts.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>
#include <utility>

namespace korvelan {

namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();

// Up to this many bodies, the characteristic places are given to them in every order.
constexpr std::size_t MostPermutedBodies = 4;
// How many of the bodies' orders placed one at a time are starts (pursuitStarts).
constexpr std::size_t MostPursuitStarts = 2;

}  // namespace

std::vector<Place> characteristicPlaces(const std::vector<double>& px,
                                        const std::vector<double>& pv, const ProfileReach& reach,
                                        std::size_t most) {
    const std::size_t n = px.size();
    if (n < 3 || most == 0) return {};
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return px[a] < px[b]; });
    std::vector<double> sorted(pv);
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(n / 2),
                     sorted.end());
    const double median = sorted[n / 2];
    std::vector<double> x(n), a(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = px[order[i]];
        a[i] = std::fabs(pv[order[i]] - median);
    }
    // The local extremes, largest first.
    std::vector<std::size_t> peaks;
    for (std::size_t i = 0; i < n; ++i) {
        const bool left = i == 0 || a[i] >= a[i - 1];
        const bool right = i + 1 == n || a[i] >= a[i + 1];
        if (left && right && a[i] > 0.0) peaks.push_back(i);
    }
    std::stable_sort(peaks.begin(), peaks.end(),
                     [&](std::size_t p, std::size_t q) { return a[p] > a[q]; });
    std::vector<Place> places;
    const double least = reach.length * 1.0e-3;
    for (const std::size_t p : peaks) {
        if (places.size() == most) break;
        // The half-width: the nearer x on either side where the departure falls to half.
        double width = Infinity;
        for (std::size_t i = p; i-- > 0;) {
            if (a[i] <= a[p] / 2.0) {
                width = x[p] - x[i];
                break;
            }
        }
        for (std::size_t i = p + 1; i < n; ++i) {
            if (a[i] <= a[p] / 2.0) {
                width = std::min(width, x[i] - x[p]);
                break;
            }
        }
        if (!std::isfinite(width)) width = reach.length / 4.0;
        width = std::max(width, least);
        const bool apart = std::all_of(places.begin(), places.end(), [&](const Place& q) {
            return std::fabs(q.x - x[p]) >= std::max(q.width, width);
        });
        if (apart) places.push_back({x[p], width});
    }
    return places;
}

FitBody bodyAt(BodyModel model, const Place& place, double angleCentre) {
    FitBody body;
    body.model = model;
    body.free.fill(true);
    body[FitParameter::OriginX] = place.x;
    body[FitParameter::Depth] = place.width;
    body[FitParameter::LowerDepth] = 3.0 * place.width;
    body[FitParameter::Angle] = model == BodyModel::Sheet ? angleCentre - 90.0 : angleCentre;
    return body;
}

std::vector<std::vector<FitBody>> characteristicStarts(const BodySearchProblem& problem) {
    const std::size_t bodies = problem.models.size();
    const std::vector<Place> places =
        characteristicPlaces(problem.x, problem.v, problem.reach, bodies);
    std::vector<std::vector<std::size_t>> assignments;
    std::vector<std::size_t> pick(bodies);
    const std::size_t count = places.size();
    if (bodies <= MostPermutedBodies) {
        std::vector<std::size_t> ids(count);
        std::iota(ids.begin(), ids.end(), std::size_t{0});
        // Each body takes a place of its own while there are places left, then any.
        const auto assign = [&](auto&& self, std::size_t b, std::vector<bool>& taken) -> void {
            if (b == bodies) {
                assignments.push_back(pick);
                return;
            }
            const bool free = std::count(taken.begin(), taken.end(), false) > 0;
            for (std::size_t i = 0; i < count; ++i) {
                if (free && taken[i]) continue;
                const bool was = taken[i];
                taken[i] = true;
                pick[b] = i;
                self(self, b + 1, taken);
                taken[i] = was;
                if (!free) break;
            }
        };
        std::vector<bool> taken(count, false);
        assign(assign, 0, taken);
    } else {
        std::vector<std::size_t> bySize(count), along(count);
        std::iota(bySize.begin(), bySize.end(), std::size_t{0});
        along = bySize;
        std::stable_sort(along.begin(), along.end(),
                         [&](std::size_t p, std::size_t q) { return places[p].x < places[q].x; });
        for (const auto* list : {&bySize, &along}) {
            for (std::size_t b = 0; b < bodies; ++b) pick[b] = (*list)[b % count];
            assignments.push_back(pick);
        }
    }
    std::vector<std::vector<FitBody>> starts;
    for (const std::vector<std::size_t>& given : assignments) {
        std::vector<FitBody> start;
        for (std::size_t b = 0; b < bodies; ++b) {
            const double centre =
                b < problem.angleCentres.size() ? problem.angleCentres[b] : SearchAngleCentre;
            start.push_back(bodyAt(problem.models[b], places[given[b]], centre));
        }
        starts.push_back(std::move(start));
    }
    return starts;
}

// Starts that place the bodies one at a time where what is left stands out most: the first
// body at the profile's largest departure, its linear values solved, the next at the largest
// departure of the residuals, and so on. A strong anomaly with two lobes (a sphere's or a
// cylinder's at an angle) then takes one body, not two, and a weak anomaly beside strong ones
// still gets a body. For every order of the models (each order gives the largest anomaly to
// another model), while the table is short; none for a longer table, where they would cost
// more than the search.
std::vector<std::vector<FitBody>> pursuitStarts(const BodySearchProblem& problem) {
    const std::size_t bodies = problem.models.size();
    if (bodies > MostPermutedBodies) return {};
    std::vector<std::size_t> order(bodies);
    std::iota(order.begin(), order.end(), std::size_t{0});
    const auto modelOf = [&](std::size_t b) { return static_cast<int>(problem.models[b]); };
    const auto byModel = [&](std::size_t p, std::size_t q) { return modelOf(p) < modelOf(q); };
    std::stable_sort(order.begin(), order.end(), byModel);
    std::vector<std::pair<double, std::vector<FitBody>>> found;
    do {
        BodySearchProblem placed = problem;
        placed.models.clear();
        placed.angleCentres.clear();
        std::vector<FitBody> bodiesPlaced;
        std::vector<double> residuals = problem.v;
        double sumSquares = Infinity;
        for (const std::size_t b : order) {
            const std::vector<Place> places =
                characteristicPlaces(problem.x, residuals, problem.reach, 1);
            if (places.empty()) break;
            const double centre =
                b < problem.angleCentres.size() ? problem.angleCentres[b] : SearchAngleCentre;
            placed.models.push_back(problem.models[b]);
            placed.angleCentres.push_back(centre);
            // The new body's origin and depth tried on a small grid about the place (the
            // half-width only estimates the depth, and a lobe lies beside its body's origin).
            const Place& at = places.front();
            std::optional<SearchedModel> m;
            bodiesPlaced.push_back(bodyAt(problem.models[b], at, centre));
            const FitBody first = bodiesPlaced.back();
            for (int step = -4; step <= 4; ++step) {
                for (const double scale : {0.5, 0.7, 1.0, 1.4, 2.0}) {
                    FitBody& trial = bodiesPlaced.back();
                    trial = first;
                    trial[FitParameter::OriginX] = at.x + at.width * step / 4.0;
                    trial[FitParameter::Depth] = at.width * scale;
                    trial[FitParameter::LowerDepth] = at.width * (scale + 2.0);
                    std::optional<SearchedModel> t = solveLinearParameters(placed, bodiesPlaced);
                    if (t && (!m || t->sumSquares < m->sumSquares)) m = std::move(t);
                }
            }
            if (!m) break;
            bodiesPlaced = m->bodies;
            sumSquares = m->sumSquares;
            for (std::size_t i = 0; i < residuals.size(); ++i) {
                double v = m->level;
                if (problem.regionalCentre) {
                    v += m->gradient * (problem.x[i] - *problem.regionalCentre);
                }
                for (const FitBody& body : bodiesPlaced) {
                    v += fitBodyValue(body, problem.x[i] - body[FitParameter::OriginX]);
                }
                residuals[i] = problem.v[i] - v;
            }
        }
        if (bodiesPlaced.size() == bodies) {
            std::vector<FitBody> start(bodies);
            for (std::size_t k = 0; k < bodies; ++k) start[order[k]] = bodiesPlaced[k];
            found.emplace_back(sumSquares, std::move(start));
        }
    } while (std::next_permutation(order.begin(), order.end(), byModel));
    // The orders that fit best: each start is refined on its own later, which costs more
    // than placing it.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::vector<FitBody>> starts;
    for (std::size_t k = 0; k < found.size() && k < MostPursuitStarts; ++k) {
        starts.push_back(std::move(found[k].second));
    }
    return starts;
}

}  // namespace korvelan
