// The words of each outcome on which a refinement does not run: korvelan-fit's line and the
// run's notice, the same words where the notice holds them.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "bodies/superposition.h"
#include "fitting/fit_outcome.h"
#include "records/heap_record.h"

namespace korvelan {
namespace {

// One row of the table below: the state a refinement stopped in and the words expected for it. The
// outcome alone does not settle the words; the point count, the direction of x and the sample
// count choose between variants of the same outcome.
struct OutcomeCase {
    const char* name;
    RefineOutcome outcome;
    int points;      // the profile's (and r.points)
    // Tells apart the two cases with no samples: with x decreasing, both texts add that a curve
    // needs x increasing along the file.
    bool backwards;  // the profile's x decrease
    // NoCurve with 5 samples reads as a profile that misses the curve, with 0 samples as a model
    // that has none.
    int samples;     // the curve's
    std::string line;
    // Compared whole, so a notice shorter than three lines has to leave the rest as empty strings.
    std::array<std::string, 3> notice;
};

// Each case builds a profile, a curve and a result by hand and asks for the text directly, so no
// refinement is run here.
TEST(FitOutcome, EachOutcomeHasItsLineAndItsNotice) {
    const OutcomeCase cases[] = {
        {"nothing free",
         RefineOutcome::NothingFree,
         5,
         false,
         5,
         "every parameter is held",
         {"Nothing was changed: every", "parameter is held.", ""}},
        {"too few points",
         RefineOutcome::TooFewPoints,
         3,
         false,
         5,
         "3 points are too few for 4 free parameters",
         {"Nothing was changed: 3 points", "are too few for 4 free parameters.", ""}},
        {"one point",
         RefineOutcome::TooFewPoints,
         1,
         false,
         5,
         "1 point is too few for 4 free parameters",
         {"Nothing was changed: 1 point", "is too few for 4 free parameters.", ""}},
        {"unknown model",
         RefineOutcome::UnknownModel,
         5,
         false,
         5,
         "row 1 is not a sphere, cylinder or sheet",
         {"Nothing was changed: row 1 is not", "a sphere, cylinder or sheet.", ""}},
        {"not finite",
         RefineOutcome::NotFinite,
         5,
         false,
         5,
         "refining would give values that are not finite",
         {"Nothing was changed: refining", "would give values that are not finite.", ""}},
        {"off the curve",
         RefineOutcome::NoCurve,
         5,
         false,
         5,
         "no point of the profile lies on the model curve",
         {"Nothing to refine: no point of the profile", "lies on the model curve.", ""}},
        {"no curve",
         RefineOutcome::NoCurve,
         5,
         false,
         0,
         "the model has no computed curve",
         {"Nothing to refine: there is no model curve.", "", ""}},
        {"no curve backwards",
         RefineOutcome::NoCurve,
         5,
         true,
         0,
         "the model has no computed curve (a curve needs x increasing along the file)",
         {"Nothing to refine: there is no model curve.",
          "A curve needs x increasing along the file.", ""}},
        {"no bodies",
         RefineOutcome::NoBodies,
         5,
         false,
         0,
         "the model holds no body",
         {"Nothing to refine: the table holds no body.", "Add bodies with P, C or S first.", ""}},
        {"H unknown",
         RefineOutcome::LowerDepthUnknown,
         5,
         false,
         5,
         "the H of sheet row 1 is not in the file, and the file's curve does not give it",
         {"Nothing was changed: the H of", "sheet row 1 is not known, and the file's",
          "curve does not give it."}},
        // The profile from 0 to 100 m: h within [L/10000, 10 L].
        {"held outside",
         RefineOutcome::HeldOutsideBounds,
         5,
         false,
         5,
         "row 1: the held h = 0 lies outside its bounds, h within [0.01, 1000]",
         {"Nothing was changed: row 1's", "held h lies outside its bounds.", ""}},
    };
    for (const OutcomeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto profileRecord = std::make_unique<ProfileData>();
        ProfileData& profile = *profileRecord;
        profile.pointCount = c.points;
        for (int i = 0; i < c.points; ++i) {
            // Points lie 25 m apart from 0 m. Five of them span 0 to 100 m, or run 100, 75, 50,
            // 25, 0 when backwards. That length of 100 m gives the bounds [0.01, 1000] in the
            // "held outside" case.
            const float x = 25.0f * static_cast<float>(c.backwards ? c.points - 1 - i : i);
            profile.x[static_cast<std::size_t>(i)] = x;
        }
        const auto curveRecord = std::make_unique<ModelCurve>();
        ModelCurve& curve = *curveRecord;
        curve.sampleCount = c.samples;
        RefineResult r;
        r.outcome = c.outcome;
        // The row, the parameter and the free count are set alike for every case; only the
        // outcomes whose words name them show them.
        r.problemRow = 1;
        r.problemParameter = FitParameter::Depth;
        r.points = c.points;
        r.freeParameters = 4;
        // The depth of 0 is the "held h = 0" of the last case. The same sphere row is there for
        // the outcomes that speak of no body, an unknown model or a sheet, so those words follow
        // the outcome and not the table.
        recordBody(r.table, 50.0f, "SPHERE", 100.0f, 0.0f, 30.0f);
        const std::optional<NotRefinedText> text = notRefinedText(r, profile, curve);
        // Ends the test here if there is no text, since the next lines dereference it.
        ASSERT_TRUE(text);
        EXPECT_EQ(text->line, c.line);
        EXPECT_EQ(text->notice, c.notice);
    }
    // The outcomes of a refinement that ran say what came of it elsewhere.
    for (const RefineOutcome ran :
         {RefineOutcome::Refined, RefineOutcome::StepLimitReached, RefineOutcome::NotLower}) {
        RefineResult r;
        r.outcome = ran;
        // The empty profile and curve would suit a "nothing to refine" text, yet none may come
        // back: the outcome decides first.
        EXPECT_FALSE(notRefinedText(r, HeapRecord<ProfileData>(), HeapRecord<ModelCurve>()));
    }
}

}  // namespace
}  // namespace korvelan
