#pragma once
// Why a refinement could not run, in words: one text for each outcome on which it did not,
// which korvelan-fit writes after "cannot refine:" (or "cannot search:") and the
// interpretation run's notice shows after F and A.

#include <array>
#include <optional>
#include <string>

#include "fitting/refine.h"
#include "records/interpretation.h"
#include "records/profile.h"

namespace korvelan {

// The text of one outcome. `line` is korvelan-fit's one line ("every parameter is held"; a
// held value is named with the bounds it had to lie within); `notice` the notice's three
// lines over the plot, each at most 43 characters, beginning "Nothing was changed:" or
// "Nothing to refine:". Where the notice has room for the line's words they are the same
// words, broken where the notice breaks them; where it has not, it says the same in fewer.
struct NotRefinedText {
    std::string line;
    std::array<std::string, 3> notice;
};

// The text of r's outcome, from the profile and the curve the refinement started from;
// nothing for an outcome on which the refinement ran (Refined, StepLimitReached, NotLower),
// whose results the notice and the report give instead.
std::optional<NotRefinedText> notRefinedText(const RefineResult& r, const ProfileData& profile,
                                             const ModelCurve& curve);

}  // namespace korvelan
