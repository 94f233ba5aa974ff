#pragma once
// The standard errors of the bodies' origin x and depth h from the last refinement or search
// of the run (F or A), kept with the table and the profile they belong to: they hold only
// while the table is bit for bit the one that fit left and the profile's points are those it
// was fitted to. The section of the bodies (D) crosses each body with them.

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "records/history.h"
#include "records/interpretation.h"
#include "records/profile.h"

namespace korvelan {

struct FitStandardErrors {
    bool kept = false;  // a fit has left its errors (none before the run's first F or A)
    ModelTable table;   // the table as the fit left it
    // The profile's points it was fitted to, as many as it held (a long profile's would be too
    // large a copy to keep in full).
    std::vector<float> x;
    std::vector<float> v;

    // Row k (1-based) at index k - 1; has... false where the fit gave none (a held value,
    // one on its bound or one the data leave undetermined).
    std::array<float, MaxBodies> originX{};
    std::array<float, MaxBodies> depth{};
    std::array<bool, MaxBodies> hasOriginX{};
    std::array<bool, MaxBodies> hasDepth{};
};

// True while the errors belong to the table and the profile: both as the fit left them, bit
// for bit.
inline bool errorsHold(const FitStandardErrors& e, const ModelTable& table,
                       const ProfileData& profile) {
    const auto count = static_cast<std::size_t>(std::clamp(profile.pointCount, 0, MaxPoints));
    return e.kept && profile.pointCount >= 0 && e.x.size() == count && e.v.size() == count &&
           sameBits(e.table, table) &&
           std::memcmp(e.x.data(), profile.x.data(), count * sizeof(float)) == 0 &&
           std::memcmp(e.v.data(), profile.v.data(), count * sizeof(float)) == 0;
}

}  // namespace korvelan
