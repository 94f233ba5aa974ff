#pragma once
// The search's models as the table's rows and back: a searched model as rows of a table, its
// values as single-precision reals within the bounds; the table's rows as bodies of the
// search; and the misfit of no body at all, a search's start without rows.

#include <optional>
#include <vector>

#include "fitting/bounds.h"
#include "fitting/fit_problem.h"
#include "fitting/misfit.h"
#include "inference/linearized_model.h"
#include "records/heap_record.h"
#include "records/interpretation.h"
#include "records/profile.h"

namespace korvelan {

// The misfit of no body at the points that count: the residuals are the values, less the
// regional when it is on.
Misfit misfitOfNoBody(const ProfileData& profile, const FitPoints& points,
                      const RegionalBackground& regional);

// `frame` (its masks and regional) with the searched bodies as its rows and the regional's
// level and gradient as single-precision reals, each within its bounds (a body's angle and
// moment within the search's, a sheet's angle around centres[b]), the rows holding values as
// found; nothing when a
// value is not finite.
std::optional<ModelTable> tableOf(const ModelTable& frame, const SearchedModel& model,
                                  const ProfileReach& reach, const std::vector<double>& centres);

// The curve of the table as a run computes it over the profile's span (none for a row that
// cannot be computed), on the heap.
HeapRecord<ModelCurve> curveOf(const CurveSpan& span, const ModelTable& table);

// The table's first rows as bodies of the search, of `models`; a sheet without its H is
// given one.
std::vector<FitBody> bodiesOfTable(const ModelTable& table, const std::vector<BodyModel>& models);

}  // namespace korvelan
