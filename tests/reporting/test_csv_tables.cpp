// The CSV tables' numbers and the cases the tool's own test does not show: no curve, a body
// name that must be quoted. The three tables of a model file are checked whole through the
// tool (test_export_tool.cpp).

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "reporting/csv_tables.h"
#include "tests/reporting/small_model.h"

namespace korvelan::reporting {
namespace {

TEST(CsvNumber, SevenSignificantDigitsAsShortAsTheyAllow) {
    const std::pair<double, const char*> cases[] = {
        {250.0, "250"},
        {0.5, "0.5"},
        {-12.25, "-12.25"},
        {static_cast<double>(1.0f / 3.0f), "0.3333333"},
        {static_cast<double>(1234.567f), "1234.567"},  // the real's 1234.56701...
        {static_cast<double>(0.1f), "0.1"},
        {1.5e-5, "1.5e-05"},
        {25000000.0, "2.5e+07"},
        {9999999.6, "1e+07"},  // rounded to seven digits
        {-0.0, "0"},
        {std::numeric_limits<double>::infinity(), ""},
        {std::nan(""), ""},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(csvNumber(value), text) << value;
}

TEST(CsvTables, NoCurveLeavesModelAndResidualEmpty) {
    testing::SmallModel m;
    m.curve.sampleCount = 0;
    EXPECT_EQ(curveCsv(m.curve), "x_m,v_mv\n");
    const std::string stations = stationsCsv(m.profile, m.table, m.curve);
    EXPECT_EQ(stations,
              "x_m,v_mv,model_mv,residual_mv,masked\n9.5,1,,,0\n10.25,2,,,0\n11.5,0.5,,,0\n"
              "13,-2.125,,,0\n1234.567,0.1,,,0\n");
}

// With every sheet's H known the model is the rows' at each point's own x, beyond the
// curve's span too, as the misfit takes it; a masked point keeps its values and says so.
TEST(CsvTables, TheStationsHoldTheMisfitsModel) {
    testing::SmallModel m;
    m.table.lowerDepth[2] = 30;
    m.table.lowerDepthKnown[2] = true;
    const std::array<bool, 5> masked{false, true, false, false, false};
    const std::string stations = stationsCsv(m.profile, m.table, m.curve, PointMask(masked));
    const std::vector<PointFit> fits = fitAtPoints(m.profile, m.table, m.curve);
    std::string expected = "x_m,v_mv,model_mv,residual_mv,masked\n";
    for (std::size_t i = 0; i < 5; ++i) {
        expected += csvNumber(static_cast<double>(m.profile.x[i])) + "," +
                    csvNumber(static_cast<double>(m.profile.v[i])) + "," +
                    csvNumber(*fits[i].model) + "," + csvNumber(fits[i].residual) +
                    (i == 1 ? ",1\n" : ",0\n");
    }
    EXPECT_EQ(stations, expected);
    EXPECT_EQ(stations.substr(stations.rfind('\n', stations.size() - 2) + 1, 10), "1234.567,0");
}

// Where the profile lies on the ground comes last, in full: a survey line's map coordinates
// (here one running north, so that they are exact), or an offset's positions.
TEST(CsvTables, PlacesOnTheGroundComeLastInFull) {
    testing::SmallModel m;
    m.table.nextRow = 2.0f;
    m.profile.hasSurveyLine = true;
    m.profile.surveyLine = {512345.125, 5800000.0625, 0};
    const GroundPlace line = groundPlaceOf(m.profile);
    const std::string stations = stationsCsv(m.profile, m.table, m.curve);
    EXPECT_TRUE(
        stations.starts_with("x_m,v_mv,model_mv,residual_mv,masked,easting_m,northing_m\n"));
    EXPECT_NE(stations.find(",0,512345.125,5800009.5625\n"), std::string::npos) << stations;
    EXPECT_EQ(bodiesCsv(m.table, line),
              "row,model,x0_m,m_mv,depth_m,lower_depth_m,angle_deg,easting_m,northing_m\n"
              "1,SPHERE,120,50,10,,30,512345.125,5800120.0625\n");

    m.profile.hasSurveyLine = false;
    m.profile.hasXOffset = true;
    m.profile.xOffset = 5800000.25;
    const std::string offset = stationsCsv(m.profile, m.table, m.curve);
    EXPECT_TRUE(offset.starts_with("x_m,v_mv,model_mv,residual_mv,masked,x_abs_m\n"));
    // x 1234.567 as the single-precision real holds it, 1234.5670166015625.
    EXPECT_TRUE(offset.ends_with(",0,5801234.817016602\n")) << offset;
    EXPECT_EQ(bodiesCsv(m.table, groundPlaceOf(m.profile)),
              "row,model,x0_m,m_mv,depth_m,lower_depth_m,angle_deg,x_abs_m\n"
              "1,SPHERE,120,50,10,,30,5800120.25\n");
}

TEST(CsvTables, ABodyNameWithACommaIsQuoted) {
    testing::SmallModel m;
    m.table.rows[0].bodyName = FixedText<8>("A,\"B\"");
    m.table.nextRow = 2.0f;
    EXPECT_EQ(bodiesCsv(m.table),
              "row,model,x0_m,m_mv,depth_m,lower_depth_m,angle_deg\n"
              "1,\"A,\"\"B\"\"\",120,50,10,,30\n");
    m.table.nextRow = 1.0f;
    EXPECT_EQ(bodiesCsv(m.table), "row,model,x0_m,m_mv,depth_m,lower_depth_m,angle_deg\n");
}

}  // namespace
}  // namespace korvelan::reporting
