// korvelan-fit's progress line as text: the counts, the time taken cut to tenths (whole
// minutes and seconds from a minute on), the time left rounded (to minutes from a minute
// on, never under 1), and no estimate for a time that is none.

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <sstream>
#include <string>

#include "reporting/fit_progress.h"

namespace korvelan::reporting {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Infinity = std::numeric_limits<double>::infinity();

struct LineCase {
    std::size_t done, total;
    const char* unit;
    double elapsed;
    std::optional<double> left;
    const char* text;
};

TEST(FitProgress, LineSaysTheCountsTheTimeTakenAndTheTimeLeft) {
    const LineCase cases[] = {
        {12, 200, "files", 3.14, 47.6, "korvelan-fit: 12/200 files, 3.1 s, about 48 s left"},
        {40000, 100000, "samples", 0.59, 0.2,
         "korvelan-fit: 40000/100000 samples, 0.5 s, about 1 s left"},
        // No total known, and no estimate.
        {12800, 0, "samples", 2.0, std::nullopt, "korvelan-fit: 12800 samples, 2.0 s"},
        {3, 5, "profiles", 59.99, 59.4, "korvelan-fit: 3/5 profiles, 59.9 s, about 59 s left"},
        {3, 5, "files", 60.0, 59.6, "korvelan-fit: 3/5 files, 1 min 0 s, about 1 min left"},
        {1, 9, "files", 125.7, 750.0, "korvelan-fit: 1/9 files, 2 min 5 s, about 13 min left"},
        // Times that are no time: none left shown, the time taken never negative or not a
        // number, and a huge one cut, never turned into a number beyond range.
        {0, 1, "files", NaN, NaN, "korvelan-fit: 0/1 files, 0.0 s"},
        {0, 1, "files", -2.0, -1.0, "korvelan-fit: 0/1 files, 0.0 s"},
        {1, 2, "files", 1.0, Infinity, "korvelan-fit: 1/2 files, 1.0 s"},
        {1, 2, "files", Infinity, 1.0e300, "korvelan-fit: 1/2 files, 16666666 min 40 s"},
    };
    for (const LineCase& c : cases) {
        EXPECT_EQ(progressText(c.done, c.total, c.unit, c.elapsed, c.left), c.text);
    }
}

// The tests' and the page's streams never get a line, whatever the terminal of the process.
TEST(FitProgress, NoLineOnAStreamThatIsNotTheStandardError) {
    std::ostringstream err;
    EXPECT_FALSE(showsProgress(err));
}

}  // namespace
}  // namespace korvelan::reporting
