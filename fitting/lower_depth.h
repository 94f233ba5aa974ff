#pragma once
// The lower edge of sheets read without it: a model file may hold a sheet's row without its H
// (no "#H" line), whose anomaly is then only in the file's curve. Its H is estimated as the
// one that makes the curve of the loaded rows, computed on the 1-metre grid as the run
// computes it, match the loaded curve best, by least squares over the H of every such sheet
// together (from a scan of each over 0.1 m to 100 km).

#include <array>
#include <optional>

#include "records/history.h"
#include "records/interpretation.h"
#include "records/profile.h"

namespace korvelan {

// Estimates the H of every sheet row of `table` that has none, from `loaded` (the model as
// Model input left it, whose rows include those sheets): the H that makes the curve of the
// loaded rows, computed on the 1-metre grid as the run computes it, match the loaded curve
// best. Entry k holds row k + 1's estimate; nothing for rows that need none. Returns nothing
// at all, with `failedRow` set, when a row's H cannot be estimated (no loaded model or
// curve, the row not a sheet without H there, or a sheet whose H the curve does not
// determine).
std::optional<std::array<std::optional<float>, MaxBodies>> estimateLowerDepths(
    const ProfileData& profile, const ModelTable& table, const ModelState* loaded, int& failedRow);

}  // namespace korvelan
