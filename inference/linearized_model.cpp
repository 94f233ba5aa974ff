#include "inference/linearized_model.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "bodies/body_terms.h"
#include "fitting/file_values.h"
#include "fitting/robust_loss.h"

namespace korvelan {

namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();

// How far a search's angle may stand from the row's.
constexpr double SearchAngleReach = 180.0;

// The solve is refused when a pivot of the scaled normal matrix (whose diagonal is 1) is this
// near 0: two bodies in one place, or a body the points do not see.
constexpr double LeastPivot = 1.0e-12;

// The dot product of two runs of n values, summed in four interleaved parts so that each
// addition need not wait for the one before (a fixed order: the same sum at every call).
double dot(const double* a, const double* b, std::size_t n) {
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        s0 += a[i] * b[i];
        s1 += a[i + 1] * b[i + 1];
        s2 += a[i + 2] * b[i + 2];
        s3 += a[i + 3] * b[i + 3];
    }
    for (; i < n; ++i) s0 += a[i] * b[i];
    return (s0 + s1) + (s2 + s3);
}

// Two doubles side by side, for the products below: each lane is added and multiplied as a
// double is, so the sums are those of the scalar code, done two at a time.
using DoublePair = double __attribute__((vector_size(16)));

DoublePair pairAt(const double* p) {
    DoublePair v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The dot products of a with each of the M runs b[0..M), each summed exactly as dot sums
// it (its parts s0, s1 and s2, s3 held as pairs), in one pass over a.
template <std::size_t M>
void dotsOf(const double* a, const double* const* b, std::size_t n, double* out) {
    DoublePair low[M], high[M];  // (s0, s1) and (s2, s3) of each run
    for (std::size_t j = 0; j < M; ++j) low[j] = high[j] = DoublePair{0.0, 0.0};
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const DoublePair a01 = pairAt(a + i), a23 = pairAt(a + i + 2);
        for (std::size_t j = 0; j < M; ++j) {
            low[j] += a01 * pairAt(b[j] + i);
            high[j] += a23 * pairAt(b[j] + i + 2);
        }
    }
    for (std::size_t j = 0; j < M; ++j) {
        double s0 = low[j][0];
        for (std::size_t t = i; t < n; ++t) s0 += a[t] * b[j][t];
        out[j] = (s0 + low[j][1]) + (high[j][0] + high[j][1]);
    }
}

// True when each of the n values is finite: a value less itself is 0 for a finite one and
// NaN for an infinity or NaN, which is unequal to itself; tested two at a time, without a
// branch.
bool allFinite(const double* g, std::size_t n) {
    using Mask = decltype(DoublePair{} != DoublePair{});  // a lane of all ones where true
    Mask bad{0, 0};
    std::size_t i = 0;
    for (; i + 2 <= n; i += 2) {
        const DoublePair v = pairAt(g + i);
        const DoublePair zero = v - v;
        bad |= zero != zero;
    }
    bool finite = (bad[0] | bad[1]) == 0;
    for (; i < n; ++i) finite = finite && std::isfinite(g[i]);
    return finite;
}

// out[j] = dot(a, b[j], n) for each of the m runs, a few at a time.
void dots(const double* a, const double* const* b, std::size_t m, std::size_t n, double* out) {
    for (; m >= 4; m -= 4, b += 4, out += 4) dotsOf<4>(a, b, n, out);
    switch (m) {
        case 3:
            dotsOf<3>(a, b, n, out);
            break;
        case 2:
            dotsOf<2>(a, b, n, out);
            break;
        case 1:
            dotsOf<1>(a, b, n, out);
            break;
        default:
            break;
    }
}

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

}  // namespace

double searchScale(std::span<const double> x, std::span<const double> v) {
    // The points in the order of x, as they lie along the line.
    std::vector<std::size_t> order(x.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return x[a] < x[b]; });
    std::vector<double> second;
    double largest = 0.0;
    for (std::size_t k = 0; k < order.size(); ++k) {
        largest = std::max(largest, std::fabs(v[order[k]]));
        if (k + 2 < order.size()) {
            second.push_back(v[order[k]] - 2.0 * v[order[k + 1]] + v[order[k + 2]]);
        }
    }
    return robustScale(second, largest) / std::sqrt(6.0);
}

Interval searchAngleBounds(const ProfileReach& reach, double centre) {
    const Interval field = parameterBounds(FitParameter::Angle, reach, centre);
    const double c = std::clamp(centre, field.low, field.high);
    return intersection(field,
                        {columnCeiling(c - SearchAngleReach), columnFloor(c + SearchAngleReach)});
}

Interval searchAngleBounds(const ProfileReach& reach, BodyModel model, double centre) {
    if (isSheet(model)) return searchAngleBounds(reach, centre);
    return {0.0, SearchAngleTurn};
}

Interval searchMomentBounds(const ProfileReach& reach, BodyModel model) {
    const Interval field = parameterBounds(FitParameter::Moment, reach, 0.0);
    if (isSheet(model)) return field;
    return {0.0, field.high};
}

std::optional<SearchedModel> solveLinearParameters(const BodySearchProblem& problem,
                                                   const std::vector<FitBody>& bodies) {
    if (bodies.size() != problem.models.size() || problem.x.size() != problem.v.size()) {
        return std::nullopt;
    }
    LinearizedModel model(problem);
    return model.model(bodies);
}

LinearizedModel::LinearizedModel(const BodySearchProblem& problem) : problem_(problem) {
    const std::size_t n = problem.models.size();
    for (std::size_t b = 0; b < n; ++b) {
        const BodyModel m = problem.models[b];
        firstValue_.push_back(dimensions_);
        firstColumn_.push_back(columns_);
        dimensions_ += searchedValues(m);
        columns_ += linearColumns(m);
        const double centre =
            b < problem.angleCentres.size() ? problem.angleCentres[b] : SearchAngleCentre;
        angles_.push_back(searchAngleBounds(problem.reach, m, centre));
        moments_.push_back(searchMomentBounds(problem.reach, m));
        centres_.push_back(centre);
    }
    bodyColumns_ = columns_;
    if (problem.regionalCentre) columns_ += problem.levelOnly ? 1 : 2;
    origin_ = parameterBounds(FitParameter::OriginX, problem.reach, 0.0);
    depth_ = parameterBounds(FitParameter::Depth, problem.reach, 0.0);
    height_ = parameterBounds(FitParameter::LowerDepth, problem.reach, 0.0);
    g_.assign(problem.x.size() * columns_, 0.0);
    if (problem.regionalCentre) {
        // The regional's columns do not depend on the bodies: filled once.
        const std::size_t points = problem.x.size();
        const bool line = !problem.levelOnly;
        double* level = column(columns_ - (line ? 2 : 1));
        double* gradient = line ? column(columns_ - 1) : nullptr;
        const double xc = *problem.regionalCentre;
        for (std::size_t i = 0; i < points; ++i) {
            level[i] = 1.0;
            if (line) gradient[i] = problem.x[i] - xc;
        }
        const auto first = g_.begin() + static_cast<std::ptrdiff_t>(bodyColumns_ * points);
        regionalFinite_ = std::all_of(first, g_.end(), [](double g) { return std::isfinite(g); });
    }
    normal_.assign(columns_ * columns_, 0.0);
    right_.assign(columns_, 0.0);
    scale_.assign(columns_, 0.0);
    solution_.assign(columns_, 0.0);
    coefficients_.assign(columns_, 0.0);
    fitted_.assign(problem.x.size(), 0.0);
    runs_.assign(columns_ + 1, nullptr);
    products_.assign(columns_ + 1, 0.0);
    if (problem.robustScale > 0.0) {
        weights_.assign(problem.x.size(), 1.0);
        weighted_.assign(problem.x.size(), 0.0);
    }
    valueSquares_ = dot(problem.v.data(), problem.v.data(), problem.v.size());
    bodies_.resize(n);
    filled_.resize(n);
    for (std::size_t b = 0; b < n; ++b) {
        bodies_[b].model = problem.models[b];
        bodies_[b].free.fill(true);
    }
}

std::optional<std::vector<SearchBound>> LinearizedModel::bounds() const {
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

std::vector<double> LinearizedModel::encode(const std::vector<FitBody>& bodies) const {
    std::vector<double> z;
    for (std::size_t b = 0; b < problem_.models.size(); ++b) {
        const FitBody& body = bodies[b];
        const double h = std::clamp(body[FitParameter::Depth], depth_.low, depth_.high);
        z.push_back(std::clamp(body[FitParameter::OriginX], origin_.low, origin_.high));
        z.push_back(std::log(h));
        if (!isSheet(problem_.models[b])) continue;
        const double height =
            std::clamp(body[FitParameter::LowerDepth] - h, height_.low, height_.high);
        z.push_back(std::log(height));
        const double lowerX = body[FitParameter::OriginX] +
                              height / std::tan(body[FitParameter::Angle] * RadiansPerDegree);
        z.push_back(std::clamp(std::isfinite(lowerX) ? lowerX : body[FitParameter::OriginX],
                               origin_.low, origin_.high));
    }
    return z;
}

double LinearizedModel::energy(std::span<const double> z) {
    decode(z);
    return solve(false) ? sumSquares_ : Infinity;
}

bool LinearizedModel::residuals(std::span<const double> z, std::span<double> r) {
    decode(z);
    if (r.size() != fitted_.size() || !solve(true)) return false;
    for (std::size_t i = 0; i < r.size(); ++i) r[i] = problem_.v[i] - fitted_[i];
    if (problem_.robustScale > 0.0) {
        double slope = 0.0;
        for (double& ri : r) ri = huberRootResidual(ri, problem_.robustScale, slope);
    }
    return true;
}

std::optional<SearchedModel> LinearizedModel::model(const std::vector<FitBody>& bodies) {
    for (std::size_t b = 0; b < bodies_.size(); ++b) {
        for (const FitParameter p : {FitParameter::OriginX, FitParameter::Depth,
                                     FitParameter::LowerDepth, FitParameter::Angle}) {
            bodies_[b][p] = bodies[b][p];
        }
    }
    if (!solve(true)) return std::nullopt;
    return current();
}

std::optional<SearchedModel> LinearizedModel::modelAt(std::span<const double> z) {
    decode(z);
    if (!solve(true)) return std::nullopt;
    return current();
}

Interval LinearizedModel::sheetAngles(std::size_t b) const {
    return intersection(
        angles_[b], {centres_[b] - SheetAnglePeriod / 2.0, centres_[b] + SheetAnglePeriod / 2.0});
}

void LinearizedModel::decode(std::span<const double> z) {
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

// The columns of the linear parameters at the points, for bodies_ (body_terms.h).
bool LinearizedModel::fillColumns() {
    const std::size_t n = problem_.x.size();
    const double* x = problem_.x.data();
    bool finite = regionalFinite_;
    for (std::size_t b = 0; b < bodies_.size(); ++b) {
        const FitBody& body = bodies_[b];
        const double x0 = body[FitParameter::OriginX];
        const double h = body[FitParameter::Depth];
        // The values the body's columns depend on: when they are those its columns were last
        // filled for, bit for bit, the columns stand (a descent's difference moves one body).
        const std::array<double, 4> given = {
            x0, h, isSheet(body.model) ? body[FitParameter::LowerDepth] : 0.0,
            isSheet(body.model) ? body[FitParameter::Angle] : 0.0};
        ColumnsFilled& filled = filled_[b];
        if (filled.filled && std::memcmp(filled.values.data(), given.data(), sizeof given) == 0) {
            finite = finite && filled.finite;
            continue;
        }
        double* first = column(firstColumn_[b]);
        switch (body.model) {
            case BodyModel::Sphere:
            case BodyModel::Cylinder: {
                // k M (d cos - h sin) / q^e: the columns of M cos and M sin.
                double* second = column(firstColumn_[b] + 1);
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
                for (std::size_t i = 0; i < n; ++i) first[i] = sheetColumn(h, lower, a, x[i] - x0);
                break;
            }
        }
        filled.filled = true;
        filled.values = given;
        filled.finite = allFinite(first, linearColumns(body.model) * n);
        finite = finite && filled.finite;
    }
    // The regional's columns stand as the constructor filled them.
    return finite;
}

// Solves for the linear parameters of bodies_ and fills their moments and angles, and the
// sum of squared residuals they leave: from the residuals themselves when `exact`, else as
// v.v less the solution's product with the right-hand side (the same sum at a least-squares
// solution, good to some 1e-12 of v.v, which is close enough to rank the search's trials and
// saves a pass over the points).
bool LinearizedModel::solve(bool exact) {
    ++evaluations_;
    if (!fillColumns() || !solveNormalEquations()) return false;
    if (problem_.robustScale > 0.0) return robustEnergy();
    const std::size_t k = columns_, n = problem_.x.size();
    const double* v = problem_.v.data();
    if (exact) {
        fitColumns();
        double sum = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            const double r = v[i] - fitted_[i];
            sum += r * r;
        }
        sumSquares_ = sum;
    } else {
        double explained = 0.0;
        for (std::size_t a = 0; a < k; ++a) explained += coefficients_[a] * right_[a];
        sumSquares_ = std::max(0.0, valueSquares_ - explained);
    }
    if (!std::isfinite(sumSquares_)) return false;
    for (std::size_t b = 0; b < bodies_.size(); ++b) {
        if (!takeLinear(b)) return false;
    }
    return true;
}

// fitted_: the columns times their coefficients, summed column by column from 0 at each
// point (two points at a time, each summed in that order).
void LinearizedModel::fitColumns() {
    const std::size_t k = columns_, n = problem_.x.size();
    double* fitted = fitted_.data();
    std::size_t i = 0;
    for (; i + 2 <= n; i += 2) {
        DoublePair f{0.0, 0.0};
        for (std::size_t a = 0; a < k; ++a) f += coefficients_[a] * pairAt(column(a) + i);
        std::memcpy(fitted + i, &f, sizeof f);
    }
    for (; i < n; ++i) {
        double f = 0.0;
        for (std::size_t a = 0; a < k; ++a) f += coefficients_[a] * column(a)[i];
        fitted[i] = f;
    }
}

// A robust trial's energy: twice the Huber loss at the search's scale, of the residuals of the
// linear values solved by least squares and then once more with each point weighted by
// psi(u) / u of its residual (one step of iteratively re-weighted least squares), so that a
// spike beside a body pulls its moment little. The places and shapes of the bodies are
// ranked by a loss that a spike moves only in proportion to its size, so no trial gains by
// putting a body on one; the polish's robust refinements then find the loss's least.
bool LinearizedModel::robustEnergy() {
    const std::size_t n = problem_.x.size();
    const double* v = problem_.v.data();
    const double limit = HuberThreshold * problem_.robustScale;
    double loss = 0.0;
    for (int solve = 0; solve < 2; ++solve) {
        fitColumns();
        loss = 0.0;
        bool beyond = false;
        for (std::size_t i = 0; i < n; ++i) {
            const double magnitude = std::fabs(v[i] - fitted_[i]);
            const bool inside = magnitude <= limit;
            beyond = beyond || !inside;
            loss += inside ? 0.5 * magnitude * magnitude : limit * magnitude - 0.5 * limit * limit;
            weights_[i] = inside ? 1.0 : limit / magnitude;
        }
        // Within the threshold everywhere, least squares is the loss's least already.
        if (solve == 1 || !beyond) break;
        if (!solveReweighted()) return false;
    }
    sumSquares_ = 2.0 * loss;
    if (!std::isfinite(sumSquares_)) return false;
    for (std::size_t b = 0; b < bodies_.size(); ++b) {
        if (!takeLinear(b)) return false;
    }
    return true;
}

// The coefficients of the columns: the normal equations of the columns scaled to unit
// length, by a Cholesky factor written out for these few columns (a general solver's set-up
// would cost more than the solve).
bool LinearizedModel::solveNormalEquations() {
    const std::size_t k = columns_, n = problem_.x.size();
    const double* v = problem_.v.data();
    // Row a's products (with columns 0..a, then with v) in one pass over its column.
    for (std::size_t b = 0; b < k; ++b) runs_[b] = column(b);
    for (std::size_t a = 0; a < k; ++a) {
        runs_[a + 1] = v;
        dots(column(a), runs_.data(), a + 2, n, products_.data());
        runs_[a + 1] = a + 1 < k ? column(a + 1) : nullptr;
        for (std::size_t b = 0; b <= a; ++b) normal_[a * k + b] = products_[b];
        right_[a] = products_[a + 1];
    }
    return solveFormed();
}

// The normal equations of a robust trial, each point weighted by weights_, solved as least
// squares' are.
bool LinearizedModel::solveReweighted() {
    const std::size_t k = columns_, n = problem_.x.size();
    const double* v = problem_.v.data();
    for (std::size_t a = 0; a < k; ++a) {
        // The column times the weights, once for its products with every other.
        const double* ga = column(a);
        for (std::size_t i = 0; i < n; ++i) weighted_[i] = weights_[i] * ga[i];
        for (std::size_t b = 0; b <= a; ++b) runs_[b] = column(b);
        runs_[a + 1] = v;
        dots(weighted_.data(), runs_.data(), a + 2, n, products_.data());
        for (std::size_t b = 0; b <= a; ++b) normal_[a * k + b] = products_[b];
        right_[a] = products_[a + 1];
    }
    return solveFormed();
}

// The coefficients from the normal equations formed in normal_ (its lower triangle) and
// right_.
bool LinearizedModel::solveFormed() {
    const std::size_t k = columns_;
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
    return true;
}

// Body b's moment (and angle, for a sphere or cylinder) from its coefficients. A moment kept
// at 0 or above has the angle of atan2 within one turn; otherwise, of the two ways to write
// M cos(theta), M sin(theta) within a turn, the angle nearest the row's, or else the other,
// whichever its fields hold.
bool LinearizedModel::takeLinear(std::size_t b) {
    FitBody& body = bodies_[b];
    const std::size_t c = firstColumn_[b];
    if (isSheet(body.model)) {
        body[FitParameter::Moment] = coefficients_[c];
        return moments_[b].holds(coefficients_[c]);
    }
    const double cosine = coefficients_[c], sine = coefficients_[c + 1];
    const double magnitude = std::hypot(cosine, sine);
    if (magnitude == 0.0) {
        body[FitParameter::Moment] = 0.0;
        body[FitParameter::Angle] = std::clamp(centres_[b], angles_[b].low, angles_[b].high);
        return true;
    }
    const double theta = std::atan2(sine, cosine);
    if (moments_[b].low >= 0.0) {
        const double turn = 2.0 * std::numbers::pi / RadiansPerDegree;
        const double angle = theta / RadiansPerDegree;
        body[FitParameter::Moment] = magnitude;
        body[FitParameter::Angle] = angle < 0.0 ? angle + turn : angle + 0.0;  // no -0
        return moments_[b].holds(magnitude) && angles_[b].holds(body[FitParameter::Angle]);
    }
    const double centre = centres_[b] * RadiansPerDegree;
    const double turns = (centre - theta) / std::numbers::pi;
    const double nearest = std::round(turns);
    for (const double half : {nearest, nearest + (turns >= nearest ? 1.0 : -1.0)}) {
        const bool odd = std::fmod(std::fabs(half), 2.0) == 1.0;
        const double m = odd ? -magnitude : magnitude;
        const double angle = (theta + half * std::numbers::pi) / RadiansPerDegree;
        if (moments_[b].holds(m) && angles_[b].holds(angle)) {
            body[FitParameter::Moment] = m;
            body[FitParameter::Angle] = angle;
            return true;
        }
    }
    return false;
}

SearchedModel LinearizedModel::current() const {
    SearchedModel m;
    m.bodies = bodies_;
    m.sumSquares = sumSquares_;
    if (problem_.regionalCentre && problem_.levelOnly) {
        m.level = coefficients_[columns_ - 1];
        m.gradient = problem_.heldGradient;
    } else if (problem_.regionalCentre) {
        m.level = coefficients_[columns_ - 2];
        m.gradient = coefficients_[columns_ - 1];
    }
    return m;
}

}  // namespace korvelan
