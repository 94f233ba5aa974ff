// What a posterior allows, from its chain: the chain read for its model (its header naming
// the model's parameters, the draws spread over it), the band of the model at the stations
// and the curve's samples, and each body's regions of (x0, h).

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "records/heap_record.h"
#include "fitting/misfit.h"
#include "reporting/posterior_band.h"
#include "tests/formats/model_records.h"

namespace korvelan::reporting {
namespace {

using testing::body;

// A sphere at 50 m and a sheet with its H at 120 m under a regional, on 0..200 m.
struct TwoBodies {
    ModelTable table;
    // The profile and the curve on the heap, too large for a test's stack frame.
    HeapRecord<ProfileData> profileRecord;
    HeapRecord<ModelCurve> curveRecord;
    ProfileData& profile = *profileRecord;
    ModelCurve& curve = *curveRecord;
    TwoBodies(const TwoBodies&) = delete;
    TwoBodies& operator=(const TwoBodies&) = delete;
    TwoBodies() {
        table.rows[0] = body(50, "SPHERE", 400, 12, 30);
        table.rows[1] = body(120, "SHEET", 20, 5, 60);
        table.lowerDepth[1] = 40;
        table.lowerDepthKnown[1] = true;
        table.nextRow = 3.0f;
        table.regional = {true, 100, 2, 0.01f};
        profile.pointCount = 41;
        for (std::size_t i = 0; i < 41; ++i) profile.x[i] = 5.0f * static_cast<float>(i);
        curve.sampleCount = 201;
        for (std::size_t i = 0; i < 201; ++i) curve.sampleX[i] = static_cast<float>(i);
    }
};

// A chain of `rows` samples with the header given, sample i holding i + c / 10 in column c.
std::string chainText(const std::string& header, int rows) {
    std::string text = header + "\n";
    const auto columns = std::count(header.begin(), header.end(), ',') + 1;
    for (int i = 0; i < rows; ++i) {
        for (long c = 0; c < columns; ++c) {
            text += (c > 0 ? "," : "") + std::to_string(i) + "." + std::to_string(c);
        }
        text += "\n";
    }
    return text;
}

// The header must name parameters of the model's rows, each row among them, in the order
// korvelan-fit writes them; anything else is a chain of another model.
TEST(ChainDraws, TheHeaderNamesTheModelsParameters) {
    const TwoBodies m;
    struct Case {
        const char* header;
        const char* problem;  // how the message goes on after "C.csv: ", or "" for none
    };
    const Case cases[] = {
        {"x0_1,M_1,h_1,angle_1,x0_2,M_2,h_2,H_2,angle_2,level,gradient", ""},
        {"x0_1,h_1,M_2", ""},  // some held
        {"x0_1,M_1,h_1,angle_1", "not a chain of this model: it gives no parameter of row 2"},
        {"x0_1,M_1,x0_2,x0_3",
         "not a chain of this model: 'x0_3' names row 3, and the model has 2"},
        {"x0_1,H_1,x0_2", "not a chain of this model: 'H_1': row 1 is a SPHERE"},
        {"M_1,x0_1,x0_2", "not a chain of this model: 'x0_1' stands out of the order"},
        {"x0_1,x0_1,x0_2", "not a chain of this model: 'x0_1' stands out of the order"},
        {"x0_1,x0_2,depth_2", "not a chain of this model: 'depth_2' is no parameter of a row"},
        {"x0_01,x0_2", "not a chain of this model: 'x0_01' is no parameter of a row"},
        {"level,x0_1,x0_2", "not a chain of this model: 'x0_1' stands out of the order"},
    };
    for (const Case& c : cases) {
        ChainDraws draws;
        const std::optional<std::string> bad =
            chainDrawsOf(chainText(c.header, 3), "C.csv", m.table, draws);
        if (*c.problem == '\0') {
            EXPECT_FALSE(bad) << c.header << ": " << *bad;
            continue;
        }
        ASSERT_TRUE(bad) << c.header;
        EXPECT_TRUE(bad->starts_with(std::string("C.csv: ") + c.problem)) << *bad;
    }
    ModelTable noRegional = m.table;
    noRegional.regional.on = false;
    ChainDraws draws;
    const auto bad = chainDrawsOf(chainText("x0_1,x0_2,level", 3), "C.csv", noRegional, draws);
    ASSERT_TRUE(bad);
    EXPECT_EQ(*bad,
              "C.csv: not a chain of this model: 'level' names the regional, which the "
              "model has not");
    EXPECT_EQ(*chainDrawsOf("x0_1,x0_2\n", "C.csv", m.table, draws),
              "C.csv: the chain holds no samples");
    EXPECT_EQ(*chainDrawsOf("", "C.csv", m.table, draws), "C.csv: the chain holds no samples");
}

// The draws are the samples 1 + floor(k n / 200), k = 0 .. 199: spread over a long chain,
// repeated over a short one; only those are read as numbers, and a bad one is named by its
// line.
TEST(ChainDraws, AreSpreadOverTheWholeChain) {
    const TwoBodies m;
    for (const int n : {7, 1000, 12345}) {
        ChainDraws draws;
        ASSERT_FALSE(chainDrawsOf(chainText("x0_1,x0_2", n), "C.csv", m.table, draws));
        EXPECT_EQ(draws.samples, static_cast<std::size_t>(n));
        ASSERT_EQ(draws.values.size(), 2 * BandDraws);
        for (std::size_t k = 0; k < BandDraws; ++k) {
            EXPECT_EQ(draws.values[2 * k], std::floor(static_cast<double>(k * n / 200)))
                << n << " " << k;
            EXPECT_DOUBLE_EQ(draws.values[2 * k + 1], static_cast<double>(k * n / 200) + 0.1);
        }
    }
    // Sample 6 of 1000 (line 8) is not drawn; sample 10 (line 12) is.
    std::string text = chainText("x0_1,x0_2", 1000);
    const auto lineStart = [&text](int line) {
        std::size_t at = 0;
        for (int l = 1; l < line; ++l) at = text.find('\n', at) + 1;
        return at;
    };
    ChainDraws draws;
    std::string undrawn = text;
    undrawn.replace(lineStart(8), 3, "x,y");
    EXPECT_FALSE(chainDrawsOf(undrawn, "C.csv", m.table, draws));
    for (const char* bad : {"1,2,3", "1", "1,", "1,nan", "1,1e999"}) {
        std::string drawn = text;
        drawn.replace(lineStart(12), text.find('\n', lineStart(12)) - lineStart(12), bad);
        const auto why = chainDrawsOf(drawn, "C.csv", m.table, draws);
        ASSERT_TRUE(why) << bad;
        EXPECT_EQ(*why, "C.csv: line 12 does not hold 2 numbers") << bad;
    }
    // CR LF line ends, and blanks about the numbers, read alike.
    ChainDraws crlf;
    ASSERT_FALSE(chainDrawsOf("x0_1 , x0_2\r\n 50, 120\r\n", "C.csv", m.table, crlf));
    EXPECT_EQ(crlf.values[0], 50.0);
    EXPECT_EQ(crlf.values[1], 120.0);
}

// A chain that holds the model's own values at every sample: the band has no width and is
// the model at every station, and each region is the one point.
TEST(PosteriorBand, OfAChainOfTheModelItselfIsTheModel) {
    const TwoBodies m;
    std::string text = "x0_1,M_1,h_1,angle_1,x0_2,M_2,h_2,H_2,angle_2,level,gradient\n";
    for (int i = 0; i < 30; ++i) text += "50,400,12,30,120,20,5,40,60,2,0.01\n";
    ChainDraws draws;
    ASSERT_FALSE(chainDrawsOf(text, "C.csv", m.table, draws));
    PosteriorBand band;
    ASSERT_FALSE(posteriorBand(draws, m.table, m.profile, m.curve, band));
    EXPECT_EQ(band.samples, 30u);
    EXPECT_EQ(band.draws, BandDraws);
    const PointModel model(m.table, m.curve);
    ASSERT_EQ(band.stationLow.size(), 41u);
    for (std::size_t i = 0; i < 41; ++i) {
        const double at = *model.valueAt(static_cast<double>(m.profile.x[i]));
        EXPECT_EQ(band.stationLow[i], at) << i;
        EXPECT_EQ(band.stationHigh[i], at) << i;
    }
    ASSERT_EQ(band.curveLow.size(), 201u);
    EXPECT_EQ(band.curveHigh[77], *model.valueAt(77.0));
    ASSERT_EQ(band.regions.size(), 2u);
    EXPECT_EQ(band.regions[1].outer.size(), 1u);
    EXPECT_EQ(band.regions[1].outer[0].x, 120.0);
    EXPECT_EQ(band.regions[1].outer[0].depth, 5.0);
}

// Draws scattered in (x0, h): the 68 % region lies within the 95 % one, each the hull of at
// least its share of the draws; where h is held the regions are lines at its depth.
TEST(PosteriorBand, RegionsHoldTheirShareOfTheDraws) {
    const TwoBodies m;
    std::string text = "x0_1,h_1,x0_2\n";
    for (int i = 0; i < 400; ++i) {
        const double a = 0.37 * i, r = std::fmod(0.618 * i, 1.0);
        text += std::to_string(50 + 3 * r * std::cos(a)) + "," +
                std::to_string(12 + 1.5 * r * std::sin(a)) + "," + std::to_string(118 + 0.01 * i) +
                "\n";
    }
    ChainDraws draws;
    ASSERT_FALSE(chainDrawsOf(text, "C.csv", m.table, draws));
    PosteriorBand band;
    ASSERT_FALSE(posteriorBand(draws, m.table, m.profile, m.curve, band));
    const auto inside = [](const std::vector<SectionPoint>& hull, double x, double h) {
        for (std::size_t i = 0; i < hull.size(); ++i) {
            const SectionPoint& a = hull[i];
            const SectionPoint& b = hull[(i + 1) % hull.size()];
            if ((b.x - a.x) * (h - a.depth) - (b.depth - a.depth) * (x - a.x) < -1e-9) return false;
        }
        return true;
    };
    const BodyRegions& sphere = band.regions[0];
    ASSERT_GE(sphere.inner.size(), 3u);
    for (const SectionPoint& p : sphere.inner) EXPECT_TRUE(inside(sphere.outer, p.x, p.depth));
    std::size_t inInner = 0, inOuter = 0;
    const std::size_t width = draws.columns.size();
    for (std::size_t d = 0; d < BandDraws; ++d) {
        const double x = static_cast<float>(draws.values[d * width]);
        const double h = static_cast<float>(draws.values[d * width + 1]);
        inInner += inside(sphere.inner, x, h);
        inOuter += inside(sphere.outer, x, h);
    }
    EXPECT_GE(inInner, 136u);
    EXPECT_GE(inOuter, 190u);
    // The sheet's h is held: its regions are a line at 5 m.
    const BodyRegions& sheet = band.regions[1];
    ASSERT_EQ(sheet.outer.size(), 2u);
    EXPECT_EQ(sheet.outer[0].depth, 5.0);
    EXPECT_EQ(sheet.outer[1].depth, 5.0);
    EXPECT_LT(sheet.outer[0].x, sheet.outer[1].x);
}

// A sheet whose H neither the model nor the chain gives cannot be drawn.
TEST(PosteriorBand, NeedsEverySheetsH) {
    TwoBodies m;
    m.table.lowerDepthKnown[1] = false;
    ChainDraws draws;
    ASSERT_FALSE(chainDrawsOf(chainText("x0_1,x0_2", 5), "C.csv", m.table, draws));
    PosteriorBand band;
    EXPECT_EQ(posteriorBand(draws, m.table, m.profile, m.curve, band),
              "the H of sheet row 2 is neither in the model nor in the chain");
    ASSERT_FALSE(chainDrawsOf(chainText("x0_1,H_2", 5), "C.csv", m.table, draws));
    EXPECT_FALSE(posteriorBand(draws, m.table, m.profile, m.curve, band));
}

}  // namespace
}  // namespace korvelan::reporting
