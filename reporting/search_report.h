#pragma once
// What korvelan-fit writes of a search's model comparison and of a posterior, without a
// screen: aligned tables, JSON and the chain as CSV.

#include <string>
#include <string_view>
#include <vector>

#include "inference/posterior.h"
#include "inference/search.h"
#include "reporting/ground_place.h"

namespace korvelan::reporting {

// The comparison as a table, best first: rank, model, RMS (mV), P, AIC, BIC and ΔBIC.
std::string comparisonReport(const std::vector<ComparedModel>& ranked);
// The comparison as a JSON array, best first: [{"model": "SPHERE", "rms": .., "p": ..,
// "aic": .., "bic": .., "delta_bic": .., "bodies": [.. as fitJson's ..]}, ..], the bodies'
// places on the ground as `place` gives them.
std::string comparisonJson(const std::vector<ComparedModel>& ranked, const GroundPlace& place = {});

// The posterior as a heading (the samples, walkers, burn-in, acceptance fraction and
// autocorrelation time) and a table with a line for each free parameter: the row, the body,
// the parameter, its median and its 2.5, 16, 84 and 97.5 percentiles. `table` holds the rows
// the posterior was sampled around.
std::string posteriorReport(const Posterior& post, const ModelTable& table);
// The posterior as a JSON object: {"samples": N, "walkers": W, "burn_in": B, "acceptance": f,
// "autocorrelation": tau, "rows": [{"row": 1, "x0": {"median": .., "p2.5": .., "p16": ..,
// "p84": .., "p97.5": ..}, ..}, ..], "regional": {"level": {..}, "gradient": {..}}}, with
// "regional" only when its parameters were sampled.
std::string posteriorJson(const Posterior& post);
// The chain: a header line naming each free parameter ("x0_1", "M_1", .., "level",
// "gradient"), then one line per sample, commas between the values, LF line ends.
std::string samplesCsv(const Posterior& post);

}  // namespace korvelan::reporting
