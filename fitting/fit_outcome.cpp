#include "fitting/fit_outcome.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "bodies/single_precision.h"
#include "fitting/bounds.h"
#include "formats/real_chars.h"

namespace korvelan {

namespace {

// The notice's first words, before the reason.
constexpr std::string_view NothingChanged = "Nothing was changed: ";
constexpr std::string_view NothingToRefine = "Nothing to refine: ";

// One reason in both forms: `reason` holds the words with '\n' where the notice breaks its
// lines; korvelan-fit's line is the words on one line, the notice its first words, the
// words and a full stop.
NotRefinedText sameWords(std::string_view first, const std::string& reason) {
    NotRefinedText t;
    t.line = reason;
    std::replace(t.line.begin(), t.line.end(), '\n', ' ');
    const std::string sentence = std::string(first) + reason + ".";
    std::size_t start = 0;
    for (std::string& line : t.notice) {
        if (start > sentence.size()) break;
        const std::size_t end = std::min(sentence.find('\n', start), sentence.size());
        line = sentence.substr(start, end - start);
        start = end + 1;
    }
    return t;
}

// A profile whose last x lies before its first, on which no curve is sampled.
bool decreasing(const ProfileData& p) {
    const auto count = std::clamp<std::int32_t>(p.pointCount, 0, MaxPoints);
    return count > 0 && p.x[static_cast<std::size_t>(count - 1)] < p.x[0];
}

// A body value in its shortest exact form, as the report shows the rows.
std::string exactValue(float value) {
    std::array<char, 64> buffer{};
    const auto result = writeShortest(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

std::string shortReal(double value) {
    std::array<char, 32> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%.7g", value);
    return buffer.data();
}

// The bounds that the held parameter of the outcome's row had to lie within, as a text:
// "x0 within [-1000, 2000]", "H within [h + 0.1, h + 20000]".
std::string heldBounds(const RefineResult& r, const ProfileData& profile) {
    const ProfileReach reach = profileReach(profile);
    const FitParameter p = r.problemParameter;
    const auto interval = [](const Interval& i) {
        return "[" + shortReal(i.low) + ", " + shortReal(i.high) + "]";
    };
    const Interval height = parameterBounds(FitParameter::LowerDepth, reach, 0.0);
    const Interval depth = parameterBounds(FitParameter::Depth, reach, 0.0);
    if (r.outcome == RefineOutcome::NoRoomForDepth) {
        return "h within " + interval(depth) + " and H within [h + " + shortReal(height.low) +
               ", h + " + shortReal(height.high) + "]";
    }
    if (p == FitParameter::LowerDepth) {
        return "H within [h + " + shortReal(height.low) + ", h + " + shortReal(height.high) + "]";
    }
    const double angle = widen(rowParameter(r.table, r.problemRow, FitParameter::Angle));
    return std::string(fitParameterName(p)) + " within " +
           interval(parameterBounds(p, reach, angle));
}

// No curve to compare the profile with, or none of its points on the curve.
NotRefinedText noCurve(const ProfileData& profile, const ModelCurve& curve) {
    const bool backwards = decreasing(profile);
    constexpr std::string_view Increasing = "a curve needs x increasing along the file";
    NotRefinedText t;
    if (curve.sampleCount > 0) {
        t.line = "no point of the profile lies on the model curve";
    } else {
        t.line = "the model has no computed curve" +
                 (backwards ? " (" + std::string(Increasing) + ")" : std::string());
    }
    if (curve.sampleCount > 0 && !backwards) {
        t.notice =
            sameWords(NothingToRefine, "no point of the profile\nlies on the model curve").notice;
    } else {
        // The notice's room gives the curve a shorter name.
        t.notice = {std::string(NothingToRefine) + "there is no model curve.",
                    backwards ? "A" + std::string(Increasing.substr(1)) + "." : "", ""};
    }
    return t;
}

}  // namespace

std::optional<NotRefinedText> notRefinedText(const RefineResult& r, const ProfileData& profile,
                                             const ModelCurve& curve) {
    const std::string row = std::to_string(r.problemRow);
    const std::string parameter(fitParameterName(r.problemParameter));
    const std::string nothing(NothingChanged);
    switch (r.outcome) {
        case RefineOutcome::Refined:
        case RefineOutcome::StepLimitReached:
        case RefineOutcome::NotLower:
            return std::nullopt;
        case RefineOutcome::NoBodies:
            // The run shows the model as its table of bodies, and says how to fill it.
            return NotRefinedText{"the model holds no body",
                                  {std::string(NothingToRefine) + "the table holds no body.",
                                   "Add bodies with P, C or S first.", ""}};
        case RefineOutcome::NoCurve:
            return noCurve(profile, curve);
        case RefineOutcome::UnknownModel:
            return sameWords(NothingChanged, "row " + row + " is not\na sphere, cylinder or sheet");
        case RefineOutcome::LowerDepthUnknown:
            return NotRefinedText{
                "the H of sheet row " + row +
                    " is not in the file, and the file's curve does not give it",
                {nothing + "the H of", "sheet row " + row + " is not known, and the file's",
                 "curve does not give it."}};
        case RefineOutcome::NothingFree:
            return sameWords(NothingChanged, "every\nparameter is held");
        case RefineOutcome::TooFewPoints:
            return sameWords(NothingChanged,
                             std::to_string(r.points) +
                                 (r.points == 1 ? " point\nis" : " points\nare") + " too few for " +
                                 std::to_string(r.freeParameters) + " free parameters");
        case RefineOutcome::HeldOutsideBounds:
            return NotRefinedText{
                "row " + row + ": the held " + parameter + " = " +
                    exactValue(rowParameter(r.table, r.problemRow, r.problemParameter)) +
                    " lies outside its bounds, " + heldBounds(r, profile),
                {nothing + "row " + row + "'s", "held " + parameter + " lies outside its bounds.",
                 ""}};
        case RefineOutcome::NoRoomForDepth:
            return NotRefinedText{
                "row " + row + ": the held H = " +
                    exactValue(rowParameter(r.table, r.problemRow, FitParameter::LowerDepth)) +
                    " leaves the free h no room within its bounds, " + heldBounds(r, profile),
                {nothing + "row " + row + "'s", "held H leaves its h no room.", ""}};
        case RefineOutcome::NotFinite:
            return sameWords(NothingChanged, "refining\nwould give values that are not finite");
    }
    return std::nullopt;
}

}  // namespace korvelan
