/*
 * Recovers the unknown H of sheets from a loaded model curve. The known rows and the regional are
 * subtracted from the curve's samples, and what remains is fitted by the sheets whose H is sought.
 * A coarse scan finds a start for each sheet, a joint Levenberg-Marquardt fit refines them, and a
 * last check refuses an H that the samples do not depend on. The unknowns are held as u = ln H
 * throughout, which keeps every trial H from going negative.
 */
#include "fitting/lower_depth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "bodies/single_precision.h"
#include "bodies/superposition.h"
#include "fitting/bounds.h"
#include "fitting/fit_problem.h"
#include "fitting/levenberg_marquardt.h"
#include "raster/pixel.h"

namespace korvelan {

namespace {

using Eigen::MatrixXd;
using Eigen::VectorXd;

std::size_t index(FitParameter p) {
    return static_cast<std::size_t>(p);
}

// The loaded curve's samples as the sum of the loaded rows on the grid: the rows whose
// values are known, summed once, and the sheets whose H is sought.
struct LowerDepthProblem {
    std::vector<double> target;  // loaded sample less the known rows' values
    struct Sheet {
        int row = 0;
        FitBody body;  // H is the unknown
        FitBodyAngle angle;
        std::int64_t first = 0;  // the distance of sample 1
        std::size_t count = 0;   // the samples this sheet reaches
    };
    // Their order is the order of the entries of u and of the Jacobian's columns.
    std::vector<Sheet> sheets;

    double sheetValue(const Sheet& s, double lowerDepth, std::size_t i,
                      std::array<double, FitParameterCount>* gradient) const {
        // Works on a copy, so trials leave the stored sheet as it was. The angle can be formed
        // once per sheet because only H changes.
        FitBody b = s.body;
        b[FitParameter::LowerDepth] = lowerDepth;
        return fitBodyValue(b, s.angle, static_cast<double>(s.first + static_cast<std::int64_t>(i)),
                            gradient);
    }

    // r_i for the sheets' H = exp(u).
    void residuals(std::span<const double> u, std::span<double> r) const {
        for (std::size_t i = 0; i < target.size(); ++i) {
            double sum = 0.0;
            for (std::size_t k = 0; k < sheets.size(); ++k) {
                // Past its own count a sheet adds nothing, and jacobian writes 0 there to match.
                if (i < sheets[k].count) sum += sheetValue(sheets[k], std::exp(u[k]), i, nullptr);
            }
            r[i] = sum - target[i];
        }
    }
    void jacobian(std::span<const double> u, std::span<double> j) const {
        std::array<double, FitParameterCount> g{};
        const std::size_t n = target.size();
        for (std::size_t k = 0; k < sheets.size(); ++k) {
            const double lower = std::exp(u[k]);
            for (std::size_t i = 0; i < n; ++i) {
                double value = 0.0;
                if (i < sheets[k].count) {
                    sheetValue(sheets[k], lower, i, &g);
                    // The chain rule for H = exp(u): dV/du = dV/dH * H. With dV/dH = 0.02 at H =
                    // 100 the entry is 2.
                    value = g[index(FitParameter::LowerDepth)] * lower;
                }
                j[k * n + i] = value;
            }
        }
    }
    double squaredSum(std::span<const double> u) const {
        std::vector<double> r(target.size());
        residuals(u, r);
        double sum = 0.0;
        // A residual that is not finite adds a large penalty instead of spoiling the sum, so two
        // trials can still be compared.
        for (const double x : r) sum += std::isfinite(x) ? x * x : RefusedResidual;
        return sum;
    }
};

}  // namespace

// Rows are numbered from 1 in failedRow and from 0 in the arrays. When the whole result is empty,
// failedRow names the row that stopped the work. An empty entry inside a returned array only means
// that no estimate was made for that row.
std::optional<std::array<std::optional<float>, MaxBodies>> estimateLowerDepths(
    const ProfileData& profile, const ModelTable& table, const ModelState* loaded, int& failedRow) {
    std::array<std::optional<float>, MaxBodies> estimates{};
    std::vector<int> rows;
    for (int k = 1; k <= table.bodyCount(); ++k) {
        const auto i = static_cast<std::size_t>(k - 1);
        if (isSheetRow(table.rows[i]) && !table.lowerDepthKnown[i]) rows.push_back(k);
    }
    // With no H to seek this is a success with no estimates, and failedRow keeps the caller's
    // value.
    if (rows.empty()) return estimates;
    failedRow = rows.front();
    if (!loaded) return std::nullopt;
    const ModelTable& lt = loaded->table;
    const ModelCurve& lc = loaded->curve;
    const auto samples =
        static_cast<std::size_t>(std::clamp<std::int32_t>(lc.sampleCount, 0, MaxSamples));
    if (samples == 0) return std::nullopt;
    for (const int k : rows) {
        const auto i = static_cast<std::size_t>(k - 1);
        failedRow = k;
        // The curve can speak for row k only if the loaded table has a sheet without its H at the
        // same position.
        if (k > lt.bodyCount() || !isSheetRow(lt.rows[i]) || lt.lowerDepthKnown[i]) {
            return std::nullopt;
        }
    }

    const ProfileData span = spannedProfile(profile);
    LowerDepthProblem problem;
    problem.target.assign(lc.sampleV.begin(),
                          lc.sampleV.begin() + static_cast<std::ptrdiff_t>(samples));
    // A loaded regional is in the loaded curve's samples, beside the rows.
    if (lt.regional.on) {
        for (std::size_t j = 0; j < samples; ++j) {
            problem.target[j] -= regionalValue(lt.regional, widen(lc.sampleX[j]));
        }
    }
    for (int k = 1; k <= lt.bodyCount(); ++k) {
        const auto i = static_cast<std::size_t>(k - 1);
        const BodyRow& row = lt.rows[i];
        const std::optional<BodyModel> model = modelOfRow(row);
        failedRow = k;
        // One row without a model stops everything, even if its own H is not sought: its share of
        // the curve could not be subtracted.
        if (!model) return std::nullopt;
        const std::int64_t first = truncToInt32(widen(span.startX) - widen(row.originX));
        const auto count = static_cast<std::size_t>(
            std::min<std::int64_t>(samplesNeeded(span, row.originX), MaxSamples));
        // Asks the loaded table, not the present one. A sheet whose H has become known since
        // loading is still an unknown here, because its values are part of the loaded curve.
        if (*model == BodyModel::Sheet && !lt.lowerDepthKnown[i]) {
            LowerDepthProblem::Sheet s;
            s.row = k;
            s.body.model = BodyModel::Sheet;
            s.body[FitParameter::Moment] = widen(row.moment);
            s.body[FitParameter::Depth] = widen(row.depth);
            s.body[FitParameter::Angle] = widen(row.polAngle);
            s.angle = FitBodyAngle(s.body);
            s.first = first;
            s.count = std::min(count, samples);
            problem.sheets.push_back(s);
            continue;
        }
        // A known row adds what the run's sampling added: its finite values.
        const BodyFormula f = formulaOfRow(*model, row, lt.lowerDepth[i]);
        for (std::size_t j = 0; j < std::min(count, samples); ++j) {
            const double v = f.value(first + static_cast<std::int64_t>(j));
            if (std::isfinite(v)) problem.target[j] -= v;
        }
    }

    // A start for each H from a scan over 0.1 m to 100 km, the others at their best so far
    // (the residuals of all the others kept, so that each trial adds one sheet's values);
    // then all of them together by least squares.
    const std::size_t m = problem.sheets.size();
    // H = 100 stands in for the sheets that the first pass has not scanned yet.
    std::vector<double> u(m, std::log(100.0));
    std::vector<double> residual(samples), without(samples);
    problem.residuals(u, residual);
    const auto contribution = [&](std::size_t k, double lower, std::size_t i) {
        return i < problem.sheets[k].count
                   ? problem.sheetValue(problem.sheets[k], lower, i, nullptr)
                   : 0.0;
    };
    // The second pass scans each sheet again with the others at their scanned values, where the
    // first pass had some of them still at 100.
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t k = 0; k < m; ++k) {
            for (std::size_t i = 0; i < samples; ++i) {
                without[i] = residual[i] - contribution(k, std::exp(u[k]), i);
            }
            double bestU = u[k], best = std::numeric_limits<double>::infinity();
            for (int step = -12; step <= 60; ++step) {
                // Twelve steps to a decade, H = 10^(step / 12): step -12 gives 0.1, step 0 gives
                // 1, step 24 gives 100 and step 60 gives 100000.
                const double trial = std::log(10.0) * step / 12.0;
                double sum = 0.0;
                for (std::size_t i = 0; i < samples; ++i) {
                    const double r = without[i] + contribution(k, std::exp(trial), i);
                    sum += std::isfinite(r) ? r * r : RefusedResidual;
                }
                // Steps rise, so on equal sums the smaller H stays. If no sum is finite, u[k]
                // keeps its value.
                if (sum < best) {
                    best = sum;
                    bestU = trial;
                }
            }
            u[k] = bestU;
            for (std::size_t i = 0; i < samples; ++i) {
                // Puts the sheet back at its new H, so that the next sheet is scanned against a
                // current residual.
                residual[i] = without[i] + contribution(k, std::exp(u[k]), i);
            }
        }
    }
    // With no more samples than unknowns the joint fit is left out and the scanned values stand.
    if (samples > m) {
        auto functor = makeFunctor(
            m, samples,
            [&problem](const VectorXd& x, VectorXd& f) { problem.residuals(spanOf(x), spanOf(f)); },
            [&problem](const VectorXd& x, MatrixXd& j) { problem.jacobian(spanOf(x), spanOf(j)); });
        Eigen::LevenbergMarquardt<decltype(functor)> lm(functor);
        lm.setMaxfev(400);
        // The solver changes x in place. u stays apart as the result to fall back on.
        VectorXd x = Eigen::Map<const VectorXd>(u.data(), static_cast<Eigen::Index>(m));
        const double before = problem.squaredSum(u);
        lm.minimize(x);
        const std::vector<double> solved(x.data(), x.data() + m);
        // The solver's return status is not consulted. Its result is taken only when it is finite
        // and fits no worse than the scan.
        if (x.allFinite() && problem.squaredSum(solved) <= before) u = solved;
    }

    // An H the curve does not determine (the sheet adds the same whatever H is) is no
    // estimate.
    std::vector<double> j(samples * m);
    problem.jacobian(u, j);
    for (std::size_t k = 0; k < m; ++k) {
        // Set before the tests, so that a refusal names this sheet.
        failedRow = problem.sheets[k].row;
        const double lower = std::exp(u[k]);
        bool moves = false;
        for (std::size_t i = 0; i < samples; ++i) moves = moves || (j[k * samples + i] != 0.0);
        // The limit of 1e30 keeps the value within single-precision range for the cast below.
        if (!moves || !std::isfinite(lower) || !(lower <= 1.0e30)) return std::nullopt;
        const auto value = static_cast<float>(lower);
        // A very small positive double can become 0 in single precision, which is refused as an H.
        if (!(value > 0.0f)) return std::nullopt;
        estimates[static_cast<std::size_t>(problem.sheets[k].row - 1)] = value;
    }
    failedRow = 0;
    return estimates;
}

}  // namespace korvelan
