#include "inference/search_starts.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>
#include <utility>

#include "inference/search_descent.h"

namespace korvelan {

namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();

// Up to this many bodies, the characteristic places are given to them in every order.
constexpr std::size_t MostPermutedBodies = 4;
// How many of the bodies' orders placed one at a time are starts (pursuitStarts).
constexpr std::size_t MostPursuitStarts = 2;
// The grid of a body's scan across the profile: origins from the first point to the last,
// depths on a logarithmic scale.
constexpr std::size_t ScanPlaces = 33;
constexpr std::size_t ScanDepths = 6;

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
        characteristicPlaces(problem.x, departures(problem), problem.reach, bodies);
    std::vector<std::vector<std::size_t>> assignments;
    std::vector<std::size_t> pick(bodies);
    const std::size_t count = places.size();
    if (count == 0) return {};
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
    // Two anomalies that overlap make one place: two bodies start there, one shallower and
    // one deeper than its half-width says, for each pair of bodies while the table is short.
    if (bodies >= 2 && bodies <= MostPermutedBodies) {
        for (std::size_t i = 0; i < bodies; ++i) {
            for (std::size_t j = i + 1; j < bodies; ++j) {
                pick = assignments.empty() ? std::vector<std::size_t>(bodies, 0) : assignments[0];
                pick[i] = pick[j] = 0;
                assignments.push_back(pick);
            }
        }
    }
    std::vector<std::vector<FitBody>> starts;
    for (const std::vector<std::size_t>& given : assignments) {
        std::vector<FitBody> start;
        std::vector<int> sharing(count, 0);
        for (std::size_t b = 0; b < bodies; ++b) {
            const double centre =
                b < problem.angleCentres.size() ? problem.angleCentres[b] : SearchAngleCentre;
            // The bodies that share a place go deeper in turn: half, twice, four times ...
            // the half-width.
            Place at = places[given[b]];
            const int before = sharing[given[b]]++;
            if (std::count(given.begin(), given.end(), given[b]) > 1) {
                at.width *= 0.5 * std::pow(4.0, before);
            }
            start.push_back(bodyAt(problem.models[b], at, centre));
        }
        starts.push_back(std::move(start));
    }
    return starts;
}

std::optional<SearchedModel> placeBody(const BodySearchProblem& problem,
                                       std::vector<FitBody> bodies, std::size_t b,
                                       const Place& place) {
    if (bodies.size() != problem.models.size() || problem.x.size() != problem.v.size()) {
        return std::nullopt;
    }
    // The half-width only estimates the depth, and a lobe lies beside its body's origin.
    LinearizedModel model(problem);
    const FitBody first = bodies[b];
    std::optional<SearchedModel> best;
    for (int step = -4; step <= 4; ++step) {
        for (const double scale : {0.5, 0.7, 1.0, 1.4, 2.0}) {
            FitBody& trial = bodies[b];
            trial = first;
            trial[FitParameter::OriginX] = place.x + place.width * step / 4.0;
            trial[FitParameter::Depth] = place.width * scale;
            trial[FitParameter::LowerDepth] = place.width * (scale + 2.0);
            std::optional<SearchedModel> t = model.model(bodies);
            if (t && (!best || t->sumSquares < best->sumSquares)) best = std::move(t);
        }
    }
    return best;
}

std::optional<SearchedModel> scanBody(const BodySearchProblem& problem, std::vector<FitBody> bodies,
                                      std::size_t b) {
    const std::size_t n = problem.x.size();
    if (n < 2 || bodies.size() != problem.models.size()) return std::nullopt;
    LinearizedModel model(problem);
    const double length = problem.reach.length;
    // The finest depth worth a try: about two spacings of the points.
    const double spacing = length / static_cast<double>(n - 1);
    const double shallow = std::max(2.0 * spacing, length * 1.0e-3);
    const double deep = std::max(length / 2.0, shallow);
    const FitBody first = bodies[b];
    std::optional<SearchedModel> best;
    double bestDepth = shallow;
    for (std::size_t d = 0; d < ScanDepths; ++d) {
        const double depth =
            shallow * std::pow(deep / shallow, static_cast<double>(d) / (ScanDepths - 1));
        for (std::size_t k = 0; k < ScanPlaces; ++k) {
            FitBody& trial = bodies[b];
            trial = first;
            trial[FitParameter::OriginX] =
                problem.reach.xMin + length * static_cast<double>(k) / (ScanPlaces - 1);
            trial[FitParameter::Depth] = depth;
            trial[FitParameter::LowerDepth] = 3.0 * depth;
            std::optional<SearchedModel> t = model.model(bodies);
            if (t && (!best || t->sumSquares < best->sumSquares)) {
                best = std::move(t);
                bestDepth = depth;
            }
        }
    }
    if (!best) return best;
    const Place at{best->bodies[b][FitParameter::OriginX], bestDepth};
    std::optional<SearchedModel> placed = placeBody(problem, best->bodies, b, at);
    if (placed && placed->sumSquares < best->sumSquares) return placed;
    return best;
}

std::vector<double> departures(const BodySearchProblem& problem) {
    std::vector<double> v = problem.v;
    const std::size_t n = v.size();
    if (!problem.regionalCentre || n < 2) return v;
    double sx = 0.0, sv = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        sx += problem.x[i];
        sv += v[i];
    }
    const double mx = sx / static_cast<double>(n), mv = sv / static_cast<double>(n);
    double sxx = 0.0, sxv = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        sxx += (problem.x[i] - mx) * (problem.x[i] - mx);
        sxv += (problem.x[i] - mx) * (v[i] - mv);
    }
    const double g = sxx > 0.0 ? sxv / sxx : 0.0;
    for (std::size_t i = 0; i < n; ++i) v[i] -= mv + g * (problem.x[i] - mx);
    return v;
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
    // The first body of an order placed alone: the same for every order it begins with a
    // body of its model and angle.
    struct FirstPlaced {
        BodyModel model;
        double centre;
        SearchedModel placed;
    };
    std::vector<FirstPlaced> firstPlaced;
    do {
        BodySearchProblem placed = problem;
        placed.models.clear();
        placed.angleCentres.clear();
        std::vector<FitBody> bodiesPlaced;
        std::vector<double> residuals = departures(problem);
        double sumSquares = Infinity;
        for (const std::size_t b : order) {
            const std::vector<Place> places =
                characteristicPlaces(problem.x, residuals, problem.reach, 1);
            if (places.empty()) break;
            const double centre =
                b < problem.angleCentres.size() ? problem.angleCentres[b] : SearchAngleCentre;
            placed.models.push_back(problem.models[b]);
            placed.angleCentres.push_back(centre);
            bodiesPlaced.push_back(bodyAt(problem.models[b], places.front(), centre));
            const bool first = bodiesPlaced.size() == 1;
            const auto known =
                std::find_if(firstPlaced.begin(), firstPlaced.end(), [&](const FirstPlaced& f) {
                    return f.model == problem.models[b] && f.centre == centre;
                });
            std::optional<SearchedModel> m;
            if (first && known != firstPlaced.end()) {
                m = known->placed;
            } else {
                m = placeBody(placed, bodiesPlaced, bodiesPlaced.size() - 1, places.front());
                // The largest departure may be no anomaly's (the ends of a profile on a steep
                // regional): the first body is also scanned across the profile.
                if (first) {
                    std::optional<SearchedModel> scanned = scanBody(placed, bodiesPlaced, 0);
                    if (scanned && (!m || scanned->sumSquares < m->sumSquares)) {
                        m = std::move(scanned);
                    }
                }
                if (!m) break;
                // The bodies placed so far then move together to the bottom of their basin, so
                // that the residuals the next body is placed on are those of their best fit.
                if (bodies <= MostDescentBodies) {
                    LinearizedModel sub(placed);
                    if (const std::optional<std::vector<SearchBound>> box = sub.bounds()) {
                        const SearchPoint end =
                            descend(sub, *box, sub.encode(m->bodies), DescentSteps);
                        if (end.energy < m->sumSquares) {
                            if (std::optional<SearchedModel> moved = sub.modelAt(end.x)) {
                                m = std::move(moved);
                            }
                        }
                    }
                }
                if (first) firstPlaced.push_back({problem.models[b], centre, *m});
            }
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
