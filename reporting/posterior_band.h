#pragma once
// What a posterior allows, drawn from its chain: the chain that korvelan-fit --samples wrote
// for a model, read back for that model, and from 200 of its samples the band of the model
// curve between its 2.5 and 97.5 % points and each body's 68 % and 95 % regions of (x0, h).
//
// The draws are the chain's samples 1 + floor(k n / 200), k = 0 .. 199, of its n samples
// (repeated where n is below 200), spread over the whole chain. Each is the model with the
// chain's values in place of its free parameters (as single-precision reals, as a table
// holds them), the held ones as the model has them, computed as the misfit computes the
// model at a point. A body's region holds the 68 % (95 %) of the draws nearest the draws'
// mean of (x0, h), as their covariance measures nearness, and is the convex hull of them; a
// parameter the chain does not give (held) makes it a line, both a point, which is no
// region.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fitting/fit_problem.h"
#include "records/interpretation.h"
#include "records/profile.h"

namespace korvelan::reporting {

inline constexpr std::size_t BandDraws = 200;

// One column of a chain: row `row`'s parameter, or the regional's (row 0).
struct ChainColumn {
    int row = 0;
    FitParameter parameter = FitParameter::OriginX;
};

struct ChainDraws {
    std::vector<ChainColumn> columns;
    std::size_t samples = 0;  // n, the chain's samples
    // The draws, draw-major: BandDraws x columns.size().
    std::vector<double> values;
};

// Reads the chain file `path` for the model of `table`: its header line names, in the order
// korvelan-fit writes them (row by row x0, M, h, H, angle, then level and gradient), free
// parameters of the model, each body's among them (x0_1, ..., a sheet's H_k, the regional's
// only while it is on); then one line of as many numbers, separated by commas, for each
// sample, LF or CR LF ended. Only the lines drawn are read as numbers; the others are
// counted. Nothing, or one line saying why it cannot be used: "cannot open C.csv: No such
// file or directory", "C.csv: not a chain of this model: ...", "C.csv: line 7 does not hold
// 4 numbers", "C.csv: the chain holds no samples".
std::optional<std::string> readChainDraws(const std::string& path, const ModelTable& table,
                                          ChainDraws& draws);

// The same for a chain's text, named `name` in the messages.
std::optional<std::string> chainDrawsOf(std::string_view text, const std::string& name,
                                        const ModelTable& table, ChainDraws& draws);

// A point of the cross-section: x0 and h in metres.
struct SectionPoint {
    double x = 0.0, depth = 0.0;
};

struct BodyRegions {
    int row = 0;
    // Convex hulls, anticlockwise in (x0, h); fewer than 3 points for a line or a point.
    std::vector<SectionPoint> inner, outer;  // 68 % and 95 %
};

struct PosteriorBand {
    std::size_t samples = 0;  // of the chain
    std::size_t draws = 0;
    // At each of the curve's samples (their x), and at each station of the profile: the
    // model's 2.5 and 97.5 % points over the draws; NaN where a draw has no value.
    std::vector<double> curveLow, curveHigh;
    std::vector<double> stationLow, stationHigh;
    std::vector<BodyRegions> regions;  // each body's, in table order
};

// The band of the model of `table` (whose rows every draw must compute: a sheet's H known,
// or given by the chain) over the curve's samples and the profile's stations; nothing, or
// why not.
std::optional<std::string> posteriorBand(const ChainDraws& draws, const ModelTable& table,
                                         const ProfileData& profile, const ModelCurve& curve,
                                         PosteriorBand& band);

}  // namespace korvelan::reporting
