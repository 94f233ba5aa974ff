#pragma once
// What korvelan-fit writes of a search's model comparison and of a posterior, without a
// screen: aligned tables, JSON and the chain as CSV.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "formats/staged_file.h"
#include "inference/model_comparison.h"
#include "inference/posterior.h"
#include "inference/search.h"
#include "reporting/ground_place.h"

namespace korvelan::reporting {

// The comparison as a table, best first: rank, model ("NONE", "SPHERE+SHEET"), RMS (mV), P,
// AIC, BIC, delta BIC and its marks ("at bound", "degenerate").
std::string comparisonReport(const ModelComparison& c);
// The heading's words for the models compared: "no body and one sphere, one cylinder and
// one sheet", or "no body and every set of 1 to 3 spheres, cylinders and sheets (20 models)".
std::string comparedModelsWords(int maxBodies, std::size_t models);
// The verdict in words, one line each without a heading: the best over the runner-up with
// their difference of BIC on Kass and Raftery's scale, and whether no body is needed.
std::vector<std::string> verdictLines(const ModelComparison& c);
// What is to be said of the best beside the verdict, one line each without a heading: that it
// stands on a bound (its parameters named), and, as a warning, that it is degenerate (why).
std::vector<std::string> bestModelNotes(const ModelComparison& c);
// The comparison as a JSON array, best first: [{"model": "SPHERE", "rms": .., "p": ..,
// "aic": .., "bic": .., "delta_bic": .., "bodies": [.. as fitJson's ..], "at_bound":
// ["1:h", ..], "degenerate": [{"row": 1, "param": "H"}, {"pair": ["1:M", "1:h"], "r": ..},
// ..]}, ..], the bodies' places on the ground as `place` gives them.
std::string comparisonJson(const ModelComparison& c, const GroundPlace& place = {});
// {"best": "SPHERE", "runner_up": "SHEET", "delta_bic": x, "evidence": "positive"}, the
// runner-up, its difference and the evidence null when one model alone was ranked.
std::string verdictJson(const ModelComparison& c);

// The line that says whether the posterior converged: "Converged: each walker's 3000 steps
// are more than 50 autocorrelation times of every parameter (the longest 41.2 steps)", or
// "Not converged: each walker's 32 steps are not more than 50 autocorrelation times of h_1
// (tau 62.6 steps), ...".
std::string convergenceLine(const Posterior& post);
// What the report warns of, one line each without a heading ("warning: ..."): a posterior
// that has not converged, naming its parameters; --mcmc auto stopped at its limit; each
// parameter whose interval reaches its bound.
std::vector<std::string> posteriorWarnings(const Posterior& post);

// The posterior as a heading (the samples, walkers, burn-in, steps, acceptance fraction and
// autocorrelation time, then the convergence line), a table with a line for each free
// parameter: the row, the body, the parameter, its median and its 2.5, 16, 84 and 97.5
// percentiles, its autocorrelation time and effective samples; then its warnings but the
// one the convergence line says, each headed by `name`. `table` holds the rows the posterior was
// sampled around.
std::string posteriorReport(const Posterior& post, const ModelTable& table, std::string_view name);
// The posterior as a JSON object: {"samples": N, "walkers": W, "burn_in": B, "steps": S,
// "acceptance": f, "autocorrelation": tau, "converged": true, "stopped": "converged" |
// "limit" (with --mcmc auto only), "rows": [{"row": 1, "x0": {"median": .., "p2.5": ..,
// "p16": .., "p84": .., "p97.5": ..}, .., "at_bound": ["h"]}, ..], "regional": {"level":
// {..}, "gradient": {..}}, "tau": {"rows": [{"row": 1, "x0": tau, ..}], "regional": {..}},
// "ess": {.. the same}}, with "regional" only when its parameters were sampled.
std::string posteriorJson(const Posterior& post);
// The chain: a header line naming each free parameter ("x0_1", "M_1", .., "level",
// "gradient"), then one line per sample, commas between the values, LF line ends; written
// in pieces, or as one text.
void writeSamplesCsv(const Posterior& post, const PieceWriter& write);
std::string samplesCsv(const Posterior& post);

}  // namespace korvelan::reporting
