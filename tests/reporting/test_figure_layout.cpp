// The report figure as laid out, without drawing it: the panels and their axes, round ticks,
// the bodies where they belong, the legend and caption, and no text over another.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "reporting/csv_tables.h"
#include "reporting/figure_layout.h"
#include "reporting/figure_parts.h"
#include "reporting/ticks.h"
#include "tests/reporting/small_model.h"

namespace korvelan::reporting {
namespace {

using testing::SmallModel;

// Widths somewhat above DejaVu Sans's (its digits are 0.64 of the size wide): each code
// point 0.62 of the size, a bold one 0.68.
class FixedWidths final : public TextMeasure {
  public:
    double width(std::string_view text, double size, bool bold) const override {
        const auto points = std::count_if(text.begin(), text.end(), [](char c) {
            return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        });
        return static_cast<double>(points) * size * (bold ? 0.68 : 0.62);
    }
};

// Some callers pass a temporary SmallModel, and the FixedWidths here is a temporary too. Both are
// gone once the calling statement ends, so the returned layout must not refer back to them.
FigureLayout layout(const SmallModel& m, std::string title = "SMALL.MOD") {
    return layoutFigure({m.table, m.profile, m.curve, std::move(title)}, FixedWidths());
}

// The kind must be among f's panels, since the search result is dereferenced without a check. The
// reference points into f, which must outlive it.
const Panel& panel(const FigureLayout& f, PanelKind kind) {
    return *std::find_if(f.panels.begin(), f.panels.end(),
                         [kind](const Panel& p) { return p.kind == kind; });
}

// The items drawn clipped to a panel's frame: its data.
std::vector<Item> dataOf(const FigureLayout& f, const Panel& p) {
    std::vector<Item> items;
    for (const Layer& layer : f.layers) {
        // The top edge alone tells the panels apart because they are stacked. The comparison is
        // exact, so a layer's clip must carry the very value of its panel's frame.
        if (layer.clip && layer.clip->top == p.frame.top) {
            items.insert(items.end(), layer.items.begin(), layer.items.end());
        }
    }
    return items;
}

// The tolerance is this tight because the expected points go through the same pageX and pageY as
// the layout's. Where a test recomputes a position by other arithmetic it allows 1e-6 instead. A
// NaN coordinate is near nothing.
bool near(Point a, Point b) {
    return std::fabs(a.x - b.x) < 1e-9 && std::fabs(a.y - b.y) < 1e-9;
}

TEST(Ticks, RoundStepsWithinTheRange) {
    struct Case {
        double lo, hi;
        int maxTicks;
        double step;
        std::vector<std::string> labels;
    };
    // The steps are 1, 2 or 5 times a power of ten, and the tick count must stay within maxTicks.
    // For -4.48 to 4.48 with at most 5, a step of 1 would give nine ticks from -4 to 4, while 2
    // gives exactly five. Negative labels use the minus sign U+2212, not a hyphen.
    const Case cases[] = {
        {0, 1000, 6, 200, {"0", "200", "400", "600", "800", "1000"}},
        {-20,
         1020,
         12,
         100,
         {"0", "100", "200", "300", "400", "500", "600", "700", "800", "900", "1000"}},
        {-4.48, 4.48, 5, 2, {"\u22124", "\u22122", "0", "2", "4"}},
        {0.0011, 0.0095, 5, 0.002, {"0.002", "0.004", "0.006", "0.008"}},
        {499990,
         501510,
         9,
         200,
         {"500000", "500200", "500400", "500600", "500800", "501000", "501200", "501400"}},
        {1e30, 3e30, 6, 5e29, {"1.0e+30", "1.5e+30", "2.0e+30", "2.5e+30", "3.0e+30"}},
        {-0.3, 0.3, 3, 0.2, {"\u22120.2", "0", "0.2"}},
    };
    for (const Case& c : cases) {
        const Ticks t = chooseTicks(c.lo, c.hi, c.maxTicks);
        EXPECT_DOUBLE_EQ(t.step, c.step) << c.lo << ".." << c.hi;
        std::vector<std::string> labels;
        for (const double v : t.values) labels.push_back(tickLabel(v, t));
        // Comparing the text also pins the zero tick to a plain "0" with no sign, and one number
        // of decimals across an axis, as in "1.0e+30" beside "1.5e+30".
        EXPECT_EQ(labels, c.labels) << c.lo << ".." << c.hi;
    }
    // A range that is no range has no ticks rather than a loop without end.
    EXPECT_TRUE(chooseTicks(5, 5, 6).values.empty());
    // Each ordered comparison with NaN is false, so a test of the form hi <= lo alone would let
    // this range through.
    EXPECT_TRUE(chooseTicks(0, NAN, 6).values.empty());
}

TEST(FigureLayout, ThreeStackedPanelsOnOneXAxis) {
    const FigureLayout f = layout(SmallModel());
    ASSERT_EQ(f.panels.size(), 3u);
    EXPECT_EQ(f.panels[0].kind, PanelKind::Profile);
    EXPECT_EQ(f.panels[1].kind, PanelKind::Residuals);
    EXPECT_EQ(f.panels[2].kind, PanelKind::CrossSection);
    for (std::size_t i = 0; i < 3; ++i) {
        const Panel& p = f.panels[i];
        // Exact equality of the frame sides and the x ranges puts a given x at the same page
        // position in all three panels, so a station can be followed straight down the page.
        EXPECT_EQ(p.frame.left, f.panels[0].frame.left);
        EXPECT_EQ(p.frame.right, f.panels[0].frame.right);
        EXPECT_EQ(p.x.lo, f.panels[0].x.lo);
        EXPECT_EQ(p.x.hi, f.panels[0].x.hi);
        if (i > 0) {
            // Page y grows downwards, so a larger top means lower on the page, with a gap between
            // the frames.
            EXPECT_GT(p.frame.top, f.panels[i - 1].frame.bottom);
        }
    }
    // Potentials and residuals grow upwards, depth downwards from the surface at the top.
    const Panel& profile = panel(f, PanelKind::Profile);
    const Panel& section = panel(f, PanelKind::CrossSection);
    EXPECT_LT(profile.pageY(2.0), profile.pageY(1.0));
    EXPECT_GT(section.pageY(40.0), section.pageY(3.0));
    EXPECT_LE(section.y.lo, 0.0);
    // 40 is the H of the second sheet, the deepest known depth in the model.
    EXPECT_GE(section.y.hi, 40.0);
    // The depth axis may start a little above the surface, but zero depth has to fall within the
    // top tenth of the frame.
    EXPECT_NEAR(section.pageY(0.0), section.frame.top, 0.1 * section.frame.height());
    EXPECT_EQ(f.panels[1].y.lo, -f.panels[1].y.hi);  // residuals about their zero line
}

TEST(FigureLayout, BodiesAtTheirPositions) {
    const SmallModel m;
    const FigureLayout f = layout(m);
    const Panel& s = panel(f, PanelKind::CrossSection);
    const Point sphere{s.pageX(120), s.pageY(10)};
    const Point sheetTop{s.pageX(80.5), s.pageY(3)};
    // The lower edge (H - h) / tan(alpha) to the side, alpha = 135 * 3.14 / 180 as a real.
    const double offset =
        (40.0 - 3.0) / std::tan(static_cast<double>(static_cast<float>(135.0 * 3.14 / 180.0)));
    const Point sheetBottom{s.pageX(80.5 + offset), s.pageY(40)};
    const Point unknownTop{s.pageX(200), s.pageY(12)};

    bool sphereSeen = false, segmentSeen = false, openTopSeen = false;
    for (const Item& item : dataOf(f, s)) {
        // A sheet with a known H is a line of exactly two points, top first. The order matters,
        // because both checks below look for the top in points[0].
        if (const auto* line = std::get_if<Polyline>(&item); line && line->points.size() == 2) {
            if (near(line->points[0], sheetTop)) {
                segmentSeen = true;
                EXPECT_NEAR(line->points[1].x, sheetBottom.x, 1e-6);
                EXPECT_NEAR(line->points[1].y, sheetBottom.y, 1e-6);
            }
            EXPECT_FALSE(near(line->points[0], unknownTop)) << "a sheet whose H is unknown";
        }
        if (const auto* marks = std::get_if<Markers>(&item)) {
            for (const Point& c : marks->centres) {
                if (marks->shape == MarkerShape::Disc && near(c, sphere)) sphereSeen = true;
                if (marks->shape == MarkerShape::OpenDownTriangle && near(c, unknownTop)) {
                    openTopSeen = true;
                }
            }
        }
    }
    EXPECT_TRUE(sphereSeen);
    EXPECT_TRUE(segmentSeen);
    EXPECT_TRUE(openTopSeen);
    // "H unknown" beside the open triangle.
    const auto texts = f.texts();
    // The note must start within 60 page units sideways and 12 vertically of the triangle, which
    // leaves the layout room to move it away from other texts.
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const Text* t) {
        return t->text == "H unknown" && std::fabs(t->bounds.top - unknownTop.y) < 12 &&
               std::fabs(t->bounds.left - unknownTop.x) < 60;
    }));
}

TEST(FigureLayout, PointsResidualsAndCurveInTheirPanels) {
    const SmallModel m;
    const FigureLayout f = layout(m);
    const Panel& profile = panel(f, PanelKind::Profile);
    const Panel& residuals = panel(f, PanelKind::Residuals);
    const auto markers = [&](const Panel& p) {
        std::vector<Point> all;
        for (const Item& item : dataOf(f, p)) {
            if (const auto* mk = std::get_if<Markers>(&item)) {
                all.insert(all.end(), mk->centres.begin(), mk->centres.end());
            }
        }
        return all;
    };
    // Every point; the residuals of the three within the curve, 1, -0.5 and -2.4583333.
    const std::vector<Point> points = markers(profile);
    ASSERT_EQ(points.size(), 5u);
    // The float literals matter: the profile stores floats, and 1234.567 as a double differs from
    // the stored value by about 1e-5, too much for near().
    EXPECT_TRUE(near(points[4], {profile.pageX(1234.567f), profile.pageY(0.1f)}));
    const std::vector<Point> r = markers(residuals);
    // The first and last points have no model value and are dropped, so r[0] is the profile's
    // second point. At 10.25 the curve gives 0 + 0.25 * 4 = 1, and 2 - 1 = 1. At 11.5 it is
    // halfway between 4 and -2, and 0.5 - 1 = -0.5.
    ASSERT_EQ(r.size(), 3u);
    EXPECT_TRUE(near(r[0], {residuals.pageX(10.25), residuals.pageY(1.0)}));
    EXPECT_TRUE(near(r[1], {residuals.pageX(11.5), residuals.pageY(-0.5)}));
    EXPECT_NEAR(r[2].y, residuals.pageY(-2.125 - static_cast<double>(1.0f / 3.0f)), 1e-9);
}

// The model curve as drawn: the polyline in the model's colour in the profile panel.
std::vector<Point> modelLine(const FigureLayout& f) {
    std::vector<Point> points;
    for (const Item& item : dataOf(f, panel(f, PanelKind::Profile))) {
        const auto* line = std::get_if<Polyline>(&item);
        if (line && line->stroke.colour.r == figure::ModelRed.r &&
            line->stroke.colour.g == figure::ModelRed.g) {
            points.insert(points.end(), line->points.begin(), line->points.end());
        }
    }
    return points;
}

// With every row computed at its own x the curve is the model at least 8 times to each
// median spacing of the points (here 1.25 m over 1225 m: 7842 x) and at least 1000 times
// along the line, from the first point's x to the last's, whatever grid the program's curve
// has; with a row the formulas cannot compute it is the curve's own samples.
TEST(FigureLayout, TheModelCurveIsDrawnFinerThanThePoints) {
    SmallModel m;
    m.table.nextRow = 3.0f;  // the sphere and the sheet with its H
    const FigureLayout dense = layout(m);
    const std::vector<Point> drawn = modelLine(dense);
    const double length = 1234.567 - 9.5, median = 1.25;  // steps 0.75, 1.25, 1.5, 1221.067
    ASSERT_EQ(drawn.size(), static_cast<std::size_t>(std::ceil(8.0 * length / median) + 1));
    const Panel& profile = panel(dense, PanelKind::Profile);
    EXPECT_NEAR(drawn.front().x, profile.pageX(9.5), 1e-9);
    EXPECT_NEAR(drawn.back().x, profile.pageX(static_cast<double>(1234.567f)), 1e-9);
    EXPECT_GE(drawn.size(), 1000u);

    m.table.nextRow = 4.0f;  // and the sheet without its H
    EXPECT_EQ(modelLine(layout(m)).size(), 4u);
}

TEST(FigureLayout, LegendAndCaption) {
    const FigureLayout f = layout(SmallModel());
    std::vector<std::string> labels;
    for (const LegendEntry& e : f.legend) labels.push_back(e.label);
    EXPECT_EQ(labels,
              (std::vector<std::string>{"Observed", "Model curve", "Observed \u2212 model",
                                        "Sphere", "Sheet, top to H", "Sheet top, H unknown"}));
    // Residuals 1, -0.5 and -2.458: RMS 1.559, the points span 4.125 mV.
    const std::string caption =
        "RMS misfit 1.559 mV (NRMS 37.8 %, largest residual 2.458 mV) at N = 3 of 5 stations; 3 "
        "bodies: 1 sphere, 2 sheets (H unknown for 1).";
    // The caption comes back broken into lines. Joining them with single spaces keeps the check
    // independent of where the breaks fall.
    std::string joined;
    for (const std::string& line : f.caption) joined += (joined.empty() ? "" : " ") + line;
    // The squares 1, 0.25 and 6.043 have the mean 2.431, whose root is 1.559. Divided by the span
    // 2 - (-2.125) = 4.125 this gives 37.8 %.
    EXPECT_EQ(joined, caption);
    EXPECT_EQ(f.title, "SMALL.MOD");

    SmallModel none;
    // nextRow is one past the last row in use, counted from 1, so 1 means an empty table.
    none.table.nextRow = 1.0f;
    none.curve.sampleCount = 0;
    EXPECT_EQ(figureCaption(none.table, none.profile, none.curve),
              "No model curve, so no misfit (N = 0 of 5 stations); no bodies.");
}

// A posterior's band: shaded between its ends under the model curve in the profile panel,
// which widens to hold it; the bodies' regions under their markers in the cross-section;
// both in the legend and the caption, and no text over another.
TEST(FigureLayout, APosteriorsBandAndRegionsUnderTheModel) {
    const SmallModel m;
    PosteriorBand band;
    band.samples = 5000;
    band.draws = BandDraws;
    band.curveLow = {-1, 3, -9, 0};
    band.curveHigh = {1, 5, -1, 0.5};
    band.regions = {{1, {{119, 9}, {121, 9}, {120, 11}}, {{118, 8}, {122, 8}, {120, 13}}},
                    {2, {{80.5, 3}}, {{80.5, 3}}}};
    const FigureLayout f =
        layoutFigure({m.table, m.profile, m.curve, "SMALL.MOD", &band}, FixedWidths());
    const Panel& profile = panel(f, PanelKind::Profile);
    EXPECT_LE(profile.y.lo, -9.0);
    const std::vector<Item> data = dataOf(f, profile);
    std::vector<const Polygon*> areas;
    for (const Item& item : data) {
        if (const auto* a = std::get_if<Polygon>(&item)) areas.push_back(a);
    }
    ASSERT_EQ(areas.size(), 1u);
    ASSERT_EQ(areas[0]->points.size(), 8u);  // the upper ends forwards, the lower ones back
    EXPECT_TRUE(near(areas[0]->points[0], {profile.pageX(10), profile.pageY(1)}));
    EXPECT_TRUE(near(areas[0]->points[7], {profile.pageX(10), profile.pageY(-1)}));
    EXPECT_TRUE(near(areas[0]->points[5], {profile.pageX(12), profile.pageY(-9)}));
    // Drawn first: the data and the model curve lie over it.
    EXPECT_TRUE(std::holds_alternative<Polygon>(data.front()));

    const Panel& section = panel(f, PanelKind::CrossSection);
    const std::vector<Item> below = dataOf(f, section);
    std::vector<const Polygon*> regions;
    for (const Item& item : below) {
        if (const auto* a = std::get_if<Polygon>(&item)) regions.push_back(a);
    }
    ASSERT_EQ(regions.size(), 2u);  // the sphere's two; the sheet's point is none
    EXPECT_TRUE(near(regions[0]->points[2], {section.pageX(120), section.pageY(13)}));
    EXPECT_LE(section.y.lo, 8.0);
    EXPECT_GE(section.y.hi, 13.0);

    std::vector<std::string> labels;
    for (const LegendEntry& e : f.legend) labels.push_back(e.label);
    EXPECT_EQ(labels,
              (std::vector<std::string>{"Observed", "Model curve", "Model 2.5\u201397.5 %",
                                        "Observed \u2212 model", "Sphere", "Sheet, top to H",
                                        "Sheet top, H unknown", "68 % region", "95 % region"}));
    std::string joined;
    for (const std::string& line : f.caption) joined += (joined.empty() ? "" : " ") + line;
    EXPECT_TRUE(
        joined.ends_with(" The band (2.5\u201397.5 %) and the regions (68 % and 95 %) "
                         "are those of 200 draws of the posterior's 5000 samples."))
        << joined;
    const std::vector<const Text*> texts = f.texts();
    for (std::size_t i = 0; i < texts.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            EXPECT_FALSE(texts[i]->bounds.overlaps(texts[j]->bounds)) << texts[i]->text;
        }
    }
}

// The regional as a dashed line on its values across the profile panel, a masked point as a
// ring in place of its dot, both in the legend and the caption; the stations table marks the
// masked point.
TEST(FigureLayout, RegionalDashedAndMaskedPointsHollow) {
    SmallModel m;
    m.table.regional = RegionalBackground{true, 11.0f, 0.5f, 0.25f};
    m.table.masked[1] = true;
    const FigureLayout f = layout(m);
    std::vector<std::string> labels;
    for (const LegendEntry& e : f.legend) labels.push_back(e.label);
    EXPECT_EQ(std::vector<std::string>(labels.begin(), labels.begin() + 4),
              (std::vector<std::string>{"Observed", "Masked", "Model curve", "Regional"}));
    std::string joined;
    for (const std::string& line : f.caption) joined += (joined.empty() ? "" : " ") + line;
    EXPECT_TRUE(
        joined.ends_with(" Regional background 0.50 mV at x = 11.00 m, gradient "
                         "250.00 mV/km. 1 masked station (hollow) left out of the misfit."))
        << joined;

    const Panel& profile = panel(f, PanelKind::Profile);
    int dashed = 0, rings = 0, dots = 0;
    for (const Item& item : dataOf(f, profile)) {
        if (const auto* line = std::get_if<Polyline>(&item); line && line->stroke.dash > 0.0) {
            ++dashed;
            for (const Point& p : line->points) {
                const double x = profile.x.lo + (p.x - profile.frame.left) / profile.frame.width() *
                                                    (profile.x.hi - profile.x.lo);
                EXPECT_NEAR(p.y, profile.pageY(0.5 + 0.25 * (x - 11.0)), 1e-6);
            }
        }
        if (const auto* marks = std::get_if<Markers>(&item)) {
            if (marks->shape == MarkerShape::Ring) {
                rings += static_cast<int>(marks->centres.size());
                ASSERT_EQ(marks->centres.size(), 1u);
                EXPECT_TRUE(near(marks->centres[0], {profile.pageX(10.25), profile.pageY(2.0)}));
            } else {
                dots += static_cast<int>(marks->centres.size());
            }
        }
    }
    EXPECT_EQ(dashed, 1);
    EXPECT_EQ(rings, 1);
    EXPECT_EQ(dots, 4);
    const std::string csv = stationsCsv(m.profile, m.table, m.curve);
    const std::size_t line = csv.find("\n10.25,");
    ASSERT_NE(line, std::string::npos) << csv;
    const std::string masked = csv.substr(line + 1, csv.find('\n', line + 1) - line - 1);
    EXPECT_TRUE(masked.ends_with(",1")) << masked;
    std::size_t ones = 0;
    for (std::size_t at = 0; (at = csv.find(",1\n", at)) != std::string::npos; ++at) ++ones;
    EXPECT_EQ(ones, 1u);
}

TEST(FigureLayout, DrawableText) {
    // The literals are split because a hex escape takes in every hex digit that follows, and B and
    // C are such digits. A control character becomes one space, also the two-byte U+0085, while a
    // stray byte becomes U+FFFD.
    EXPECT_EQ(drawableText("A\x01"
                           "B\xff"
                           "C\xc3\xa9\xc2\x85."),
              "A B\uFFFDC\u00e9 .");
    // Each byte of a malformed sequence gets its own U+FFFD, so the number of marks equals the
    // number of bad bytes.
    EXPECT_EQ(drawableText("\xc0\xaf"), "\uFFFD\uFFFD");            // an overlong slash
    EXPECT_EQ(drawableText("\xed\xa0\x80"), "\uFFFD\uFFFD\uFFFD");  // a surrogate
    EXPECT_EQ(drawableText("\xe2\x82"), "\uFFFD\uFFFD");            // cut short
}

// --- every text on the page, none over another, for figures that crowd it

struct Crowded {
    // This becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    // Changes the default model and title in place before the layout is made. A plain function
    // pointer takes only lambdas without captures.
    void (*make)(SmallModel&, std::string& title);
};

const Crowded CrowdedCases[] = {
    {"small", [](SmallModel&, std::string&) {}},
    {"long_title",
     [](SmallModel&, std::string& title) {
         title =
             "\xc3\x9c"
             "ber-long title of a model " +
             std::string(300, 'W') + "\xff\x01";
     }},
    {"no_bodies_no_curve",
     [](SmallModel& m, std::string&) {
         m.table.nextRow = 1.0f;
         m.curve.sampleCount = 0;
     }},
    {"no_point_within_the_curve",
     [](SmallModel& m, std::string&) {
         // Both samples lie beyond the last point at 1234.567 m, so no point gets a residual, yet
         // the residual panel still needs an axis with ticks.
         m.samples({{2000, 1}, {2001, 2}});
     }},
    {"utm_coordinates",
     [](SmallModel& m, std::string&) {
         std::vector<std::pair<float, float>> p;
         // Whole numbers of this size are exact in a float, so the 1500 stations stay one metre
         // apart. The six-digit x labels and the swing of 12000 mV test the room around the axes.
         for (int i = 0; i < 1500; ++i) {
             p.push_back({500000.0f + static_cast<float>(i), 12000.0f * std::sin(i * 0.01f)});
         }
         m.points(p);
         m.table.rows[0].originX = 500700.0f;
     }},
    {"huge_and_tiny",
     [](SmallModel& m, std::string&) {
         // The span of these values, 6e38, exceeds the largest float, so a range computed in float
         // would be infinite.
         m.points({{1e-3f, 3e38f}, {1.001e-3f, -3e38f}, {1.002e-3f, 1.0f}});
         m.table.rows[0].depth = 1e30f;
     }},
    {"one_point",
     [](SmallModel& m, std::string&) {
         // A single point spans no range of its own, and chooseTicks returns nothing for equal
         // ends.
         m.points({{13, 5}});
         m.table.nextRow = 2.0f;
     }},
    {"thirty_five_sheets_without_h",
     [](SmallModel& m, std::string&) {
         for (std::size_t i = 0; i < MaxBodies; ++i) {
             // Row 2 is itself overwritten during the loop. That does no harm, as each copy gets
             // its own position and depth next. The tops form a grid seven wide: i = 16 lands at x
             // = 2 * 2 + 9 = 13 and depth 3.
             m.table.rows[i] = m.table.rows[2];
             m.table.rows[i].originX = static_cast<float>(i % 7) * 2.0f + 9.0f;
             m.table.rows[i].depth = static_cast<float>(i / 7) + 1.0f;
             m.table.lowerDepthKnown[i] = false;
         }
         m.table.nextRow = 36.0f;
     }},
};

class CrowdedFigure : public ::testing::TestWithParam<Crowded> {};

TEST_P(CrowdedFigure, EveryTextOnThePageAndNoneOverAnother) {
    SmallModel m;
    std::string title = "SMALL.MOD";
    GetParam().make(m, title);
    const FigureLayout f = layout(m, title);
    const Rect page{0, 0, f.width, f.height};
    const std::vector<const Text*> texts = f.texts();
    // Without a minimum count, a layout that returned few or no texts would pass the checks below
    // unnoticed.
    ASSERT_GE(texts.size(), 20u);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const Text& t = *texts[i];
        EXPECT_TRUE(page.contains(t.bounds)) << t.text;
        // An infinite or NaN edge makes the whole sum non-finite, so one test covers all four.
        EXPECT_TRUE(std::isfinite(t.bounds.left + t.bounds.right + t.bounds.top + t.bounds.bottom));
        // A text lies inside a panel (a note) or clear of every panel.
        for (const Panel& p : f.panels) {
            // What fails here is a text that straddles a frame's edge.
            EXPECT_TRUE(p.frame.contains(t.bounds) || !p.frame.overlaps(t.bounds)) << t.text;
        }
        for (std::size_t j = 0; j < i; ++j) {
            EXPECT_FALSE(t.bounds.overlaps(texts[j]->bounds))
                << "'" << t.text << "' over '" << texts[j]->text << "'";
        }
    }
    // Every point drawn lies within its panel (the ranges hold all the data), and every axis
    // has round ticks with labels.
    for (const Panel& p : f.panels) {
        // The frame is widened by 12 on each side, so a point may overshoot it by that much. The
        // point itself is tested as a rectangle of no size.
        const Rect wide{p.frame.left - 12, p.frame.top - 12, p.frame.right + 12,
                        p.frame.bottom + 12};
        for (const Item& item : dataOf(f, p)) {
            std::vector<Point> pts;
            if (const auto* line = std::get_if<Polyline>(&item)) pts = line->points;
            if (const auto* marks = std::get_if<Markers>(&item)) pts = marks->centres;
            for (const Point& q : pts) {
                EXPECT_TRUE(wide.contains({q.x, q.y, q.x, q.y})) << q.x << "," << q.y;
            }
        }
        for (const Axis* axis : {&p.x, &p.y}) {
            const Ticks& t = axis->ticks;
            // Two ticks are the least from which a reader can tell the scale, and this holds for
            // panels with no data too.
            ASSERT_GE(t.values.size(), 2u) << axis->title;
            const double mantissa = t.step / std::pow(10.0, t.exponent);
            EXPECT_TRUE(mantissa == 1 || mantissa == 2 || mantissa == 5) << t.step;
            for (const double v : t.values) {
                EXPECT_GE(v, axis->lo);
                EXPECT_LE(v, axis->hi);
                EXPECT_NEAR(v / t.step, std::round(v / t.step), 1e-6);
                // The panels share one x axis, so only the lowest one has to show its labels. The
                // range and step checks above still apply to all three.
                if (axis == &p.x && p.kind != PanelKind::CrossSection) continue;
                const std::string label = tickLabel(v, t);
                EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const Text* x) {
                    return x->text == label;
                })) << label;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Figures, CrowdedFigure, ::testing::ValuesIn(CrowdedCases),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace korvelan::reporting
