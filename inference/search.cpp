#include "inference/search.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <numeric>
#include <utility>

#include "bodies/body_terms.h"
#include "bodies/single_precision.h"
#include "bodies/superposition.h"
#include "fitting/file_values.h"

namespace korvelan {

namespace {

using Eigen::MatrixXd;

constexpr double Infinity = std::numeric_limits<double>::infinity();

// How far a search's angle may stand from the row's.
constexpr double SearchAngleReach = 180.0;

// The solve is refused when a pivot of the scaled normal matrix (whose diagonal is 1) is this
// near 0: two bodies in one place, or a body the points do not see.
constexpr double LeastPivot = 1.0e-12;

// Differential evolution's crossover: most of a trial from the mutant, which suits bodies whose
// parameters move together.
constexpr double SearchCrossover = 0.9;

// The refinement's steps for each candidate of the search; the best of them is then refined
// to the end.
constexpr int ExploringSteps = 25;

// The most members of a search's population, and the most work of its evaluations (points
// times the linear columns' products; some 3 10^8 a second).
constexpr std::size_t MostMembers = 300;
constexpr double MostSearchWork = 3.0e9;
// The most work of refining the candidates (steps times N P^2).
constexpr double MostPolishWork = 3.0e9;

// Up to this many bodies, the characteristic places are given to them in every order.
constexpr std::size_t MostPermutedBodies = 4;
// How many of the bodies' orders placed one at a time are starts (pursuitStarts).
constexpr std::size_t MostPursuitStarts = 2;

bool isSheet(BodyModel m) {
    return m == BodyModel::Sheet;
}

// The search's values of one body: x0, ln h, and for a sheet ln(H - h) and the angle.
std::size_t searchedValues(BodyModel m) {
    return isSheet(m) ? 4 : 2;
}
// The linear columns of one body: M cos(theta) and M sin(theta) for a sphere or cylinder, M
// for a sheet.
std::size_t linearColumns(BodyModel m) {
    return isSheet(m) ? 1 : 2;
}

// The model the search works on: for a trial of the values that enter non-linearly, the
// best linear ones by least squares. It holds its working space, so an evaluation allocates
// nothing.
class LinearizedModel {
  public:
    explicit LinearizedModel(const BodySearchProblem& problem) : problem_(problem) {
        const std::size_t n = problem.models.size();
        for (std::size_t b = 0; b < n; ++b) {
            const BodyModel m = problem.models[b];
            firstValue_.push_back(dimensions_);
            firstColumn_.push_back(columns_);
            dimensions_ += searchedValues(m);
            columns_ += linearColumns(m);
            const double centre =
                b < problem.angleCentres.size() ? problem.angleCentres[b] : SearchAngleCentre;
            angles_.push_back(searchAngleBounds(problem.reach, centre));
            centres_.push_back(centre);
        }
        if (problem.regionalCentre) columns_ += 2;
        origin_ = parameterBounds(FitParameter::OriginX, problem.reach, 0.0);
        depth_ = parameterBounds(FitParameter::Depth, problem.reach, 0.0);
        height_ = parameterBounds(FitParameter::LowerDepth, problem.reach, 0.0);
        moment_ = parameterBounds(FitParameter::Moment, problem.reach, 0.0);
        const auto points = static_cast<Eigen::Index>(problem.x.size());
        const auto k = static_cast<Eigen::Index>(columns_);
        g_.resize(points, k);
        normal_.assign(columns_ * columns_, 0.0);
        right_.assign(columns_, 0.0);
        scale_.assign(columns_, 0.0);
        solution_.assign(columns_, 0.0);
        coefficients_.assign(columns_, 0.0);
        fitted_.assign(problem.x.size(), 0.0);
        bodies_.resize(n);
        for (std::size_t b = 0; b < n; ++b) {
            bodies_[b].model = problem.models[b];
            bodies_[b].free.fill(true);
        }
    }

    std::size_t dimensions() const { return dimensions_; }
    std::size_t columns() const { return columns_; }

    // The box of the search's values; nothing when one of them has no room.
    std::optional<std::vector<SearchBound>> bounds() const {
        std::vector<SearchBound> bounds;
        if (origin_.empty() || depth_.empty() || !(depth_.low > 0.0) || height_.empty() ||
            !(height_.low > 0.0)) {
            return std::nullopt;
        }
        for (std::size_t b = 0; b < problem_.models.size(); ++b) {
            bounds.push_back({origin_.low, origin_.high});
            bounds.push_back({std::log(depth_.low), std::log(depth_.high)});
            if (!isSheet(problem_.models[b])) continue;
            if (sheetAngles(b).empty()) return std::nullopt;
            bounds.push_back({std::log(height_.low), std::log(height_.high)});
            bounds.push_back({origin_.low, origin_.high});
        }
        return bounds;
    }

    // The search's values of whole bodies (each put within the box).
    std::vector<double> encode(const std::vector<FitBody>& bodies) const {
        std::vector<double> z;
        for (std::size_t b = 0; b < problem_.models.size(); ++b) {
            const FitBody& body = bodies[b];
            const double h = std::clamp(body[FitParameter::Depth], depth_.low, depth_.high);
            z.push_back(std::clamp(body[FitParameter::OriginX], origin_.low, origin_.high));
            z.push_back(std::log(h));
            if (!isSheet(problem_.models[b])) continue;
            const double height = std::clamp(body[FitParameter::LowerDepth] - h, height_.low,
                                             height_.high);
            z.push_back(std::log(height));
            const double lowerX = body[FitParameter::OriginX] +
                                  height / std::tan(body[FitParameter::Angle] * RadiansPerDegree);
            z.push_back(std::clamp(std::isfinite(lowerX) ? lowerX : body[FitParameter::OriginX],
                                   origin_.low, origin_.high));
        }
        return z;
    }

    // The sum of squared residuals at the search's values z, the linear ones solved for;
    // +infinity where they are not determined or leave their fields.
    double energy(std::span<const double> z) {
        decode(z);
        return solve() ? sumSquares_ : Infinity;
    }

    // The whole model at the bodies' non-linear values (their linear ones ignored).
    std::optional<SearchedModel> model(const std::vector<FitBody>& bodies) {
        for (std::size_t b = 0; b < bodies_.size(); ++b) {
            for (const FitParameter p : {FitParameter::OriginX, FitParameter::Depth,
                                         FitParameter::LowerDepth, FitParameter::Angle}) {
                bodies_[b][p] = bodies[b][p];
            }
        }
        if (!solve()) return std::nullopt;
        return current();
    }
    std::optional<SearchedModel> modelAt(std::span<const double> z) {
        decode(z);
        if (!solve()) return std::nullopt;
        return current();
    }

  private:
    Interval sheetAngles(std::size_t b) const {
        return intersection(angles_[b], {centres_[b] - SheetAnglePeriod / 2.0,
                                      centres_[b] + SheetAnglePeriod / 2.0});
    }

    void decode(std::span<const double> z) {
        for (std::size_t b = 0; b < bodies_.size(); ++b) {
            const double* at = z.data() + firstValue_[b];
            FitBody& body = bodies_[b];
            body[FitParameter::OriginX] = at[0];
            body[FitParameter::Depth] = std::exp(at[1]);
            if (!isSheet(body.model)) continue;
            // The lower edge at (x1, H): the angle of the line from the top edge, within one
            // period of the tangent around the row's angle.
            const double height = std::exp(at[2]);
            body[FitParameter::LowerDepth] = body[FitParameter::Depth] + height;
            const double dip = std::atan2(height, at[3] - at[0]) / RadiansPerDegree;
            const double periods = std::round((centres_[b] - dip) / SheetAnglePeriod);
            body[FitParameter::Angle] = dip + periods * SheetAnglePeriod;
        }
    }

    // The columns of the linear parameters at the points, for bodies_.
    bool fillColumns() {
        const std::size_t n = problem_.x.size();
        const double* x = problem_.x.data();
        for (std::size_t b = 0; b < bodies_.size(); ++b) {
            const FitBody& body = bodies_[b];
            const double x0 = body[FitParameter::OriginX];
            const double h = body[FitParameter::Depth];
            const auto c = static_cast<Eigen::Index>(firstColumn_[b]);
            double* first = g_.col(c).data();
            switch (body.model) {
                case BodyModel::Sphere:
                case BodyModel::Cylinder: {
                    // k M (d cos - h sin) / q^e: the columns of M cos and M sin.
                    double* second = g_.col(c + 1).data();
                    for (std::size_t i = 0; i < n; ++i) {
                        const DipoleColumns columns = dipoleColumns(body.model, h, x[i] - x0);
                        first[i] = columns.cosine;
                        second[i] = columns.sine;
                    }
                    break;
                }
                case BodyModel::Sheet: {
                    // M ln((d^2 + h^2) / ((d - a)^2 + H^2)): the column of M.
                    const double lower = body[FitParameter::LowerDepth];
                    const double a = sheetEdgeOffset(
                        h, lower, std::tan(body[FitParameter::Angle] * RadiansPerDegree));
                    for (std::size_t i = 0; i < n; ++i) {
                        first[i] = sheetColumn(h, lower, a, x[i] - x0);
                    }
                    break;
                }
            }
        }
        if (problem_.regionalCentre) {
            const auto c = static_cast<Eigen::Index>(columns_ - 2);
            const double xc = *problem_.regionalCentre;
            for (std::size_t i = 0; i < n; ++i) {
                g_(static_cast<Eigen::Index>(i), c) = 1.0;
                g_(static_cast<Eigen::Index>(i), c + 1) = x[i] - xc;
            }
        }
        return g_.allFinite();
    }

    // Solves for the linear parameters of bodies_ and fills their moments and angles: the
    // normal equations of the columns scaled to unit length, by a Cholesky factor written
    // out for these few columns (a general solver's set-up would cost more than the solve).
    bool solve() {
        if (!fillColumns()) return false;
        const std::size_t k = columns_, n = problem_.x.size();
        const double* v = problem_.v.data();
        const auto column = [this](std::size_t c) {
            return g_.col(static_cast<Eigen::Index>(c)).data();
        };
        for (std::size_t a = 0; a < k; ++a) {
            const double* ga = column(a);
            double rhs = 0.0;
            for (std::size_t i = 0; i < n; ++i) rhs += ga[i] * v[i];
            right_[a] = rhs;
            for (std::size_t b = 0; b <= a; ++b) {
                const double* gb = column(b);
                double dot = 0.0;
                for (std::size_t i = 0; i < n; ++i) dot += ga[i] * gb[i];
                normal_[a * k + b] = dot;
            }
        }
        for (std::size_t j = 0; j < k; ++j) {
            const double s = std::sqrt(normal_[j * k + j]);
            if (!(s > 0.0) || !std::isfinite(s)) return false;
            scale_[j] = 1.0 / s;
        }
        // L L^T of the scaled matrix (unit diagonal), in place in its lower triangle; a pivot
        // near 0 is a direction the points do not determine.
        for (std::size_t a = 0; a < k; ++a) {
            for (std::size_t b = 0; b <= a; ++b) normal_[a * k + b] *= scale_[a] * scale_[b];
        }
        for (std::size_t j = 0; j < k; ++j) {
            double pivot = normal_[j * k + j];
            for (std::size_t c = 0; c < j; ++c) pivot -= normal_[j * k + c] * normal_[j * k + c];
            if (!(pivot > LeastPivot)) return false;
            const double l = std::sqrt(pivot);
            normal_[j * k + j] = l;
            for (std::size_t a = j + 1; a < k; ++a) {
                double sum = normal_[a * k + j];
                for (std::size_t c = 0; c < j; ++c) sum -= normal_[a * k + c] * normal_[j * k + c];
                normal_[a * k + j] = sum / l;
            }
        }
        // L y = S rhs, L^T z = y, coefficients S z.
        for (std::size_t a = 0; a < k; ++a) {
            double sum = scale_[a] * right_[a];
            for (std::size_t c = 0; c < a; ++c) sum -= normal_[a * k + c] * solution_[c];
            solution_[a] = sum / normal_[a * k + a];
        }
        for (std::size_t a = k; a-- > 0;) {
            double sum = solution_[a];
            for (std::size_t c = a + 1; c < k; ++c) sum -= normal_[c * k + a] * solution_[c];
            solution_[a] = sum / normal_[a * k + a];
        }
        for (std::size_t a = 0; a < k; ++a) {
            coefficients_[a] = scale_[a] * solution_[a];
            if (!std::isfinite(coefficients_[a])) return false;
        }
        std::fill(fitted_.begin(), fitted_.end(), 0.0);
        for (std::size_t a = 0; a < k; ++a) {
            const double* ga = column(a);
            const double ca = coefficients_[a];
            for (std::size_t i = 0; i < n; ++i) fitted_[i] += ca * ga[i];
        }
        double sum = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            const double r = v[i] - fitted_[i];
            sum += r * r;
        }
        sumSquares_ = sum;
        if (!std::isfinite(sumSquares_)) return false;
        for (std::size_t b = 0; b < bodies_.size(); ++b) {
            if (!takeLinear(b)) return false;
        }
        return true;
    }

    // Body b's moment (and angle, for a sphere or cylinder) from its coefficients: of the
    // two ways to write M cos(theta), M sin(theta) within a turn, the angle nearest the
    // row's, or else the other, whichever its fields hold.
    bool takeLinear(std::size_t b) {
        FitBody& body = bodies_[b];
        const std::size_t c = firstColumn_[b];
        if (isSheet(body.model)) {
            body[FitParameter::Moment] = coefficients_[c];
            return moment_.holds(coefficients_[c]);
        }
        const double cosine = coefficients_[c], sine = coefficients_[c + 1];
        const double magnitude = std::hypot(cosine, sine);
        if (magnitude == 0.0) {
            body[FitParameter::Moment] = 0.0;
            body[FitParameter::Angle] = centres_[b];
            return true;
        }
        const double theta = std::atan2(sine, cosine);
        const double centre = centres_[b] * RadiansPerDegree;
        const double turns = (centre - theta) / std::numbers::pi;
        const double nearest = std::round(turns);
        for (const double half : {nearest, nearest + (turns >= nearest ? 1.0 : -1.0)}) {
            const bool odd = std::fmod(std::fabs(half), 2.0) == 1.0;
            const double m = odd ? -magnitude : magnitude;
            const double angle = (theta + half * std::numbers::pi) / RadiansPerDegree;
            if (moment_.holds(m) && angles_[b].holds(angle)) {
                body[FitParameter::Moment] = m;
                body[FitParameter::Angle] = angle;
                return true;
            }
        }
        return false;
    }

    SearchedModel current() const {
        SearchedModel m;
        m.bodies = bodies_;
        m.sumSquares = sumSquares_;
        if (problem_.regionalCentre) {
            m.level = coefficients_[columns_ - 2];
            m.gradient = coefficients_[columns_ - 1];
        }
        return m;
    }

    const BodySearchProblem& problem_;
    std::vector<std::size_t> firstValue_, firstColumn_;
    std::size_t dimensions_ = 0, columns_ = 0;
    std::vector<Interval> angles_;
    std::vector<double> centres_;
    Interval origin_, depth_, height_, moment_;
    MatrixXd g_;  // the columns at the points, column-major
    std::vector<double> normal_, right_, scale_, solution_, coefficients_, fitted_;
    std::vector<FitBody> bodies_;
    double sumSquares_ = Infinity;
};

// A characteristic point of a profile: where an anomaly stands out, and its half-width.
struct Place {
    double x, width;
};

// The profile's largest departures from its median, largest first, each at least a
// half-width from the others, at most `most` of them.
std::vector<Place> characteristicPlaces(const std::vector<double>& px, const std::vector<double>& pv,
                                        const ProfileReach& reach, std::size_t most) {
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

// A body of the model at a place: its depth the place's half-width, a sheet upright with a
// height of twice that, a quarter turn from the centre of its angles.
FitBody bodyAt(BodyModel model, const Place& place, double angleCentre) {
    FitBody body;
    body.model = model;
    body.free.fill(true);
    body[FitParameter::OriginX] = place.x;
    body[FitParameter::Depth] = place.width;
    body[FitParameter::LowerDepth] = 3.0 * place.width;
    body[FitParameter::Angle] = isSheet(model) ? angleCentre - 90.0 : angleCentre;
    return body;
}

// Bodies at the profile's characteristic points. While the table is short, every way of
// giving the places to the bodies in order; else the places by size and by position along
// the profile, each body taking the next.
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
        std::stable_sort(along.begin(), along.end(), [&](std::size_t p, std::size_t q) {
            return places[p].x < places[q].x;
        });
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
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t p, std::size_t q) { return modelOf(p) < modelOf(q); });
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
                if (problem.regionalCentre) v += m->gradient * (problem.x[i] - *problem.regionalCentre);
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
    } while (std::next_permutation(order.begin(), order.end(), [&](std::size_t p, std::size_t q) {
                 return modelOf(p) < modelOf(q);
             }));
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

// The misfit of no body at the points that count: the residuals are the values, less the
// regional when it is on.
Misfit misfitOfNoBody(const ProfileData& profile, const FitPoints& points,
                      const RegionalBackground& regional) {
    Misfit m;
    m.count = static_cast<std::int32_t>(points.v.size());
    for (std::size_t i = 0; i < points.v.size(); ++i) {
        const double r =
            points.v[i] - (regional.on ? regionalValue(regional, points.x[i]) : 0.0);
        m.sumSquares += r * r;
        m.maxAbs = std::max(m.maxAbs, std::fabs(r));
    }
    if (m.count == 0) return m;
    m.rms = std::sqrt(m.sumSquares / m.count);
    const auto count =
        static_cast<std::size_t>(std::clamp<std::int32_t>(profile.pointCount, 0, MaxPoints));
    double low = Infinity, high = -Infinity;
    for (std::size_t i = 0; i < count; ++i) {
        low = std::min(low, widen(profile.v[i]));
        high = std::max(high, widen(profile.v[i]));
    }
    if (high > low) m.nrmsPercent = 100.0 * m.rms / (high - low);
    return m;
}

// `frame` (its masks and regional) with the searched bodies as its rows and the regional's
// level and gradient, as the model file holds them, each within its bounds; nothing when a
// value does not fit its field.
std::optional<ModelTable> tableOf(const ModelTable& frame, const SearchedModel& model,
                                  const ProfileReach& reach, const std::vector<double>& centres) {
    ModelTable t = frame;
    t.rows = {};
    t.nextRow = 1.0f;
    t.lowerDepth = {};
    t.lowerDepthKnown = {};
    if (t.regional.on) {
        const std::optional<float> level = regionalLineValue(model.level);
        const std::optional<float> gradient = regionalLineValue(model.gradient);
        if (!level || !gradient) return std::nullopt;
        t.regional.level = *level;
        t.regional.gradient = *gradient;
    }
    const Interval origin = parameterBounds(FitParameter::OriginX, reach, 0.0);
    const Interval depth = parameterBounds(FitParameter::Depth, reach, 0.0);
    const Interval height = parameterBounds(FitParameter::LowerDepth, reach, 0.0);
    const Interval moment = parameterBounds(FitParameter::Moment, reach, 0.0);
    for (std::size_t b = 0; b < model.bodies.size(); ++b) {
        const FitBody& body = model.bodies[b];
        const Interval angle = searchAngleBounds(reach, centres[b]);
        const auto x0 = columnValue(std::clamp(body[FitParameter::OriginX], origin.low, origin.high));
        const auto m = columnValue(std::clamp(body[FitParameter::Moment], moment.low, moment.high));
        const auto h = columnValue(std::clamp(body[FitParameter::Depth], depth.low, depth.high));
        const auto a = columnValue(std::clamp(body[FitParameter::Angle], angle.low, angle.high));
        if (!x0 || !m || !h || !a) return std::nullopt;
        std::optional<float> lower;
        if (isSheet(body.model)) {
            const double rise = std::clamp(body[FitParameter::LowerDepth] - widen(*h), height.low,
                                           height.high);
            lower = lowerDepthLineValue(widen(*h) + rise);
            if (!lower) return std::nullopt;
        }
        if (!recordBody(t, *x0, bodyName(body.model), *m, *h, *a, lower)) return std::nullopt;
    }
    return t;
}

// The curve of the table as a run computes it (none for a row that cannot be computed).
ModelCurve curveOf(const ProfileData& span, const ModelTable& table) {
    return computedCurve(span, table).value_or(ModelCurve{});
}

// The table's rows as bodies of the search; a sheet without its H is given one.
std::vector<FitBody> bodiesOfTable(const ModelTable& table, const std::vector<BodyModel>& models) {
    std::vector<FitBody> bodies;
    for (std::size_t i = 0; i < models.size(); ++i) {
        const BodyRow& row = table.rows[i];
        FitBody b;
        b.model = models[i];
        b.free.fill(true);
        b[FitParameter::OriginX] = widen(row.originX);
        b[FitParameter::Moment] = widen(row.moment);
        b[FitParameter::Depth] = widen(row.depth);
        b[FitParameter::Angle] = widen(row.polAngle);
        b[FitParameter::LowerDepth] = table.lowerDepthKnown[i] ? widen(table.lowerDepth[i])
                                                               : 3.0 * widen(row.depth);
        bodies.push_back(b);
    }
    return bodies;
}

}  // namespace

Interval searchAngleBounds(const ProfileReach& reach, double centre) {
    const Interval field = parameterBounds(FitParameter::Angle, reach, centre);
    const double c = std::clamp(centre, field.low, field.high);
    return intersection(field, {columnCeiling(c - SearchAngleReach), columnFloor(c + SearchAngleReach)});
}

int bodyParameterCount(BodyModel model) {
    return isSheet(model) ? 5 : 4;
}

std::optional<SearchedModel> solveLinearParameters(const BodySearchProblem& problem,
                                                   const std::vector<FitBody>& bodies) {
    if (bodies.size() != problem.models.size() || problem.x.size() != problem.v.size()) {
        return std::nullopt;
    }
    LinearizedModel model(problem);
    return model.model(bodies);
}

BodySearchResult searchBodies(const BodySearchProblem& problem, const BodySearchSettings& settings) {
    BodySearchResult result;
    if (problem.models.empty() || problem.x.size() != problem.v.size()) return result;
    LinearizedModel model(problem);
    const std::optional<std::vector<SearchBound>> bounds = model.bounds();
    if (!bounds) return result;

    DifferentialEvolutionSettings de;
    de.seed = settings.seed;
    de.crossover = SearchCrossover;
    // Large tables: fewer members per parameter, and a limit to the work, so that even 35
    // bodies on the longest profile end within seconds (with the best found).
    de.populationPerParameter = std::clamp<std::size_t>(MostMembers / bounds->size(), 2,
                                                        de.populationPerParameter);
    const double columns = static_cast<double>(model.columns());
    const double work = static_cast<double>(problem.x.size()) * (columns * columns + 10.0 * columns);
    const auto mostEvaluations = static_cast<std::size_t>(std::max(1.0, MostSearchWork / work));
    bool budgetSpent = false;
    de.stop = [&settings, &budgetSpent, mostEvaluations](const SearchProgress& p) {
        budgetSpent = p.evaluations >= mostEvaluations;
        return budgetSpent || (settings.stop && settings.stop(p));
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
    for (const std::vector<double>& z : de.starts) {
        if (std::optional<SearchedModel> m = model.modelAt(z)) result.starts.push_back(*m);
    }

    DifferentialEvolution search([&model](std::span<const double> z) { return model.energy(z); },
                                 *bounds, de);
    const SearchResult& found = search.solve();
    result.outcome = found.outcome;
    result.budgetSpent = budgetSpent;
    result.evaluations = found.evaluations;
    result.generations = found.generations;
    if (found.found()) {
        if (std::optional<SearchedModel> best = model.modelAt(found.best.x)) result.best = *best;
    }
    return result;
}

ModelSearchResult searchModel(const ProfileData& profile, const ModelTable& table,
                              std::span<const BodyModel> models, const ModelSearchOptions& options) {
    ModelSearchResult s;
    RefineResult& r = s.result;
    r.outcome = RefineOutcome::NotLower;
    const bool fromRows = models.empty();
    std::vector<BodyModel> searched;
    if (fromRows) {
        for (int k = 1; k <= table.bodyCount(); ++k) {
            const std::optional<BodyModel> m = modelOfRow(table.rows[static_cast<std::size_t>(k - 1)]);
            if (!m) {
                s.outcome = ModelSearchOutcome::UnknownModel;
                r.outcome = RefineOutcome::UnknownModel;
                r.problemRow = k;
                return s;
            }
            searched.push_back(*m);
        }
    } else {
        searched.assign(models.begin(), models.end());
    }
    if (searched.empty()) {
        r.outcome = RefineOutcome::NoBodies;
        return s;
    }
    if (searched.size() > static_cast<std::size_t>(MaxBodies)) {
        s.outcome = ModelSearchOutcome::TooManyBodies;
        return s;
    }

    // The points that count: those the table and the options leave in.
    std::array<bool, MaxPoints> masked = table.masked;
    for (std::size_t i = 0; i < MaxPoints; ++i) masked[i] = masked[i] || options.mask.masked(i);
    const PointMask mask(masked);
    BodySearchProblem problem;
    problem.models = searched;
    problem.reach = profileReach(profile);
    const FitPoints points = pointsThatCount(profile, mask);
    problem.x = points.x;
    problem.v = points.v;
    for (std::size_t b = 0; b < searched.size(); ++b) {
        problem.angleCentres.push_back(fromRows ? widen(table.rows[b].polAngle) : SearchAngleCentre);
    }
    if (table.regional.on) problem.regionalCentre = widen(table.regional.centreX);
    if (parameterBounds(FitParameter::OriginX, problem.reach, 0.0).empty() ||
        parameterBounds(FitParameter::Depth, problem.reach, 0.0).empty()) {
        s.outcome = ModelSearchOutcome::ProfileBeyondFields;
        r.outcome = RefineOutcome::ProfileBeyondFields;
        return s;
    }
    // A curve runs from the first point to the last: a profile whose x decrease has none,
    // and neither would a result.
    const ProfileData span = spannedProfile(profile);
    if (span.endX < span.startX) {
        s.outcome = ModelSearchOutcome::NoCurve;
        r.outcome = RefineOutcome::NoCurve;
        return s;
    }
    for (const BodyModel m : searched) s.freeParameters += bodyParameterCount(m);
    if (table.regional.on) s.freeParameters += 2;
    r.points = static_cast<int>(points.x.size());
    r.freeParameters = s.freeParameters;
    if (r.points <= s.freeParameters) {
        s.outcome = ModelSearchOutcome::TooFewPoints;
        r.outcome = RefineOutcome::TooFewPoints;
        return s;
    }
    s.outcome = ModelSearchOutcome::Searched;

    // The start: the rows (a sheet's unknown H estimated as F estimates it), or no body (and
    // the regional as the table holds it).
    ModelTable startTable = table;
    ModelCurve startCurve;
    if (fromRows) {
        int failedRow = 0;
        const auto estimates = estimateLowerDepths(profile, table, options.loaded, failedRow);
        for (std::size_t i = 0; estimates && i < searched.size(); ++i) {
            if (!(*estimates)[i]) continue;
            startTable.lowerDepth[i] = *(*estimates)[i];
            startTable.lowerDepthKnown[i] = true;
        }
        startCurve = curveOf(span, startTable);
    }
    const bool startComputed =
        fromRows && startCurve.sampleCount > 0 && PointModel(startTable, startCurve).fromRows();
    r.before = startComputed ? computeMisfit(profile, startTable, startCurve, mask)
                             : misfitOfNoBody(profile, points, table.regional);
    r.after = r.before;
    r.table = startTable;
    r.curve = startCurve;

    BodySearchSettings settings;
    settings.seed = options.seed;
    settings.stop = options.stop;
    if (fromRows) settings.starts.push_back(bodiesOfTable(startTable, searched));
    const BodySearchResult found = searchBodies(problem, settings);
    s.stopped = found.outcome == SearchOutcome::Stopped && !found.budgetSpent;
    s.limitReached = found.budgetSpent;
    s.evaluations = found.evaluations;
    s.generations = found.generations;
    // The best of the search and of each start, each polished as F refines; what the polish
    // reports (steps, N, standard errors) is the result's.
    std::vector<const SearchedModel*> candidates;
    if (!found.best.bodies.empty()) candidates.push_back(&found.best);
    for (const SearchedModel& m : found.starts) candidates.push_back(&m);
    RefineOptions refine;
    refine.mask = options.mask;
    for (const double centre : problem.angleCentres) {
        refine.angleBounds.push_back(searchAngleBounds(problem.reach, centre));
    }
    RefineOptions explore = refine;
    explore.stepLimit = ExploringSteps;
    std::optional<RefineResult> best;
    ModelTable bestTable;
    Misfit bestMisfit;
    // Each candidate's refinement costs about its steps times N P^2; past a limit the
    // candidates left are not refined (a large table on a long profile).
    const double polishWork = ExploringSteps * static_cast<double>(points.x.size()) *
                              s.freeParameters * s.freeParameters;
    double polishSpent = 0.0;
    const auto polish = [&](const SearchedModel& candidate) {
        if (best && polishSpent > MostPolishWork) {
            s.limitReached = true;
            return false;
        }
        polishSpent += polishWork;
        const std::optional<ModelTable> rows =
            tableOf(table, candidate, problem.reach, problem.angleCentres);
        if (!rows) return false;
        RefineResult polished = refineModel(profile, *rows, curveOf(span, *rows), explore);
        if (!polished.changed() && polished.outcome != RefineOutcome::NotLower) return false;
        const Misfit misfit = polished.changed() ? polished.after : polished.before;
        if (best && !(misfit.rms < bestMisfit.rms)) return false;
        bestTable = polished.changed() ? polished.table : *rows;
        bestMisfit = misfit;
        best = std::move(polished);
        return true;
    };
    const auto stopAsked = [&] {
        if (!options.stop || !options.stop(SearchProgress{})) return false;
        s.stopped = true;
        return true;
    };
    for (const SearchedModel* candidate : candidates) {
        if (best && stopAsked()) break;
        polish(*candidate);
    }
    // Bodies of two models may each have taken the other's anomaly: each pair of bodies of
    // different models changes places (origin and depth), and is kept when it fits better.
    // Each round lowers the RMS; a few rounds per body at most.
    std::size_t rounds = 0;
    for (bool better = best.has_value(); better && !s.stopped && rounds < 3 * searched.size();
         ++rounds) {
        better = false;
        const std::vector<FitBody> bodies = bodiesOfTable(bestTable, searched);
        for (std::size_t i = 0; i < bodies.size() && !better; ++i) {
            for (std::size_t j = i + 1; j < bodies.size() && !better; ++j) {
                if (bodies[i].model == bodies[j].model || stopAsked()) continue;
                std::vector<FitBody> swapped = bodies;
                const Place atI{bodies[i][FitParameter::OriginX], bodies[i][FitParameter::Depth]};
                const Place atJ{bodies[j][FitParameter::OriginX], bodies[j][FitParameter::Depth]};
                swapped[i] = bodyAt(bodies[i].model, atJ, problem.angleCentres[i]);
                swapped[j] = bodyAt(bodies[j].model, atI, problem.angleCentres[j]);
                if (const std::optional<SearchedModel> m = solveLinearParameters(problem, swapped)) {
                    better = polish(*m);
                }
            }
        }
        // A body may sit where it explains little: each in turn moves to where the residuals
        // stand out most.
        if (better || stopAsked()) continue;
        std::vector<double> residuals(problem.x.size());
        const PointModel at(bestTable, curveOf(span, bestTable));
        for (std::size_t i = 0; i < residuals.size(); ++i) {
            residuals[i] = problem.v[i] - at.valueAt(problem.x[i]).value_or(0.0);
        }
        const std::vector<Place> places =
            characteristicPlaces(problem.x, residuals, problem.reach, 1);
        for (std::size_t i = 0; i < bodies.size() && !places.empty() && !better; ++i) {
            if (stopAsked()) break;
            std::vector<FitBody> moved = bodies;
            moved[i] = bodyAt(bodies[i].model, places.front(), problem.angleCentres[i]);
            if (const std::optional<SearchedModel> m = solveLinearParameters(problem, moved)) {
                better = polish(*m);
            }
        }
    }
    if (!best) return s;
    // The best candidate refined to the end, as F would go on from it.
    {
        RefineResult last = refineModel(profile, bestTable, curveOf(span, bestTable), refine);
        if (last.changed()) {
            bestTable = last.table;
            bestMisfit = last.after;
            best = std::move(last);
        } else if (last.outcome == RefineOutcome::NotLower) {
            best = std::move(last);
        }
    }

    const Misfit before = r.before;
    if (!(bestMisfit.count == before.count && bestMisfit.rms < before.rms)) {
        // Nothing found beats the start. From the rows, F's refinement of them says so (with
        // the rows' standard errors), or, should it still find better, is the result.
        if (!fromRows || !startComputed) {
            r.outcome = RefineOutcome::NotLower;
            return s;
        }
        r = refineModel(profile, startTable, startCurve, refine);
        if (!r.changed()) {
            r.outcome = RefineOutcome::NotLower;
            r.table = table;
            r.curve = startCurve;
        }
        return s;
    }
    const RefineOutcome polishOutcome = best->outcome;
    r = std::move(*best);
    r.before = before;
    for (ParameterResult& pr : r.parameters) {
        const bool given = fromRows || (pr.row == 0 && table.regional.on);
        pr.start = given ? rowParameter(startTable, pr.row, pr.parameter) : 0.0f;
    }
    r.outcome = polishOutcome == RefineOutcome::StepLimitReached ? RefineOutcome::StepLimitReached
                                                                 : RefineOutcome::Refined;
    r.table = bestTable;
    r.curve = curveOf(span, bestTable);
    r.after = bestMisfit;
    return s;
}

std::vector<ComparedModel> compareModels(const ProfileData& profile, const ModelTable& table,
                                         const ModelSearchOptions& options) {
    std::vector<ComparedModel> compared;
    for (const BodyModel model : {BodyModel::Sphere, BodyModel::Cylinder, BodyModel::Sheet}) {
        ComparedModel c;
        c.model = model;
        c.search = searchModel(profile, table, std::span<const BodyModel>(&model, 1), options);
        const RefineResult& r = c.search.result;
        if (c.search.outcome != ModelSearchOutcome::Searched || !r.changed()) continue;
        c.parameters = c.search.freeParameters;
        const double n = r.after.count;
        // A perfect fit has no logarithm: the least positive sum stands for it.
        const double rss = std::max(r.after.sumSquares, std::numeric_limits<double>::min());
        const double fit = n * std::log(rss / n);
        c.aic = fit + 2.0 * c.parameters;
        c.bic = fit + c.parameters * std::log(n);
        compared.push_back(std::move(c));
    }
    std::stable_sort(compared.begin(), compared.end(),
                     [](const ComparedModel& a, const ComparedModel& b) { return a.bic < b.bic; });
    for (ComparedModel& c : compared) c.deltaBic = c.bic - compared.front().bic;
    return compared;
}

}  // namespace korvelan
