#include "interpretation/section_view.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "bodies/forward_models.h"
#include "bodies/single_precision.h"
#include "bodies/superposition.h"
#include "fielddata/plot.h"
#include "raster/image.h"
#include "raster/pixel.h"
#include "raster/segment_clip.h"
#include "screen/text.h"

namespace korvelan {

namespace {

// The area the section clears: the plot and the rows of its potential labels, down to the
// row above the x labels (drawn from row 422), which stay since the x scale is the plot's.
// What it draws stands there or in the plot's viewport, whose first column (172) the plot
// leaves uncleared; the area it puts back is both.
constexpr int AreaX1 = 173, AreaY1 = 29, AreaX2 = 635, AreaY2 = 421;
constexpr int KeptX1 = PlotWindow::ViewportX1;
// The plot's frame, in screen coordinates.
constexpr int FrameX1 = 201, FrameY1 = 29, FrameX2 = 635, FrameY2 = 411;
constexpr int FrameColour = 3;

// Depth 0 and the section's bottom depth on the rows of the plot.
constexpr float SurfaceRow = 1.0f, BottomRow = 380.0f;

// The depth lines run from 11 pixels left of the frame (tick marks, as the plot's grid)
// across it; their labels stand in glyph text just under them inside the frame, so a line's
// label must end above the frame's bottom edge.
constexpr int GridLeft = 190 - PlotWindow::ViewportX1;
constexpr int GridRight = PlotWindow::ViewportX2 - PlotWindow::ViewportX1;
constexpr int LabelColumn = FrameX1 + 4 - PlotWindow::ViewportX1;
constexpr int LabelBelowLine = 2;
constexpr int LastLabelledRow = FrameY2 - PlotWindow::ViewportY1 - LabelBelowLine - GlyphHeight;
// About five lines down the depth; never more than this many.
constexpr int MostTicks = 12;

// The axis title, written downwards in the margin left of the frame where the plot writes
// its own, then the unit under it.
constexpr int TitleX = 180, TitleY = 100, TitleStep = 20;
constexpr int UnitX = 175, UnitY = 210;

// A margin around the viewport to which a sheet is clipped before it becomes pixels, so that
// no coordinate grows without bound and the part on the screen keeps its slope.
constexpr double ClipMargin = 16.0;

// The depth the section reaches: 1.2 times the deepest finite h or known H of the bodies, or
// L / 2 (L = xMax - xMin, 1 m when that is 0) when no body lies below the surface; never
// more than the largest single-precision real.
float sectionBottom(const ProfileData& p, const ModelTable& table) {
    float deepest = 0.0f;
    const auto deeper = [&deepest](float depth) {
        if (std::isfinite(depth)) deepest = std::max(deepest, depth);
    };
    for (int k = 1; k <= table.bodyCount(); ++k) {
        const auto i = static_cast<std::size_t>(k - 1);
        const BodyRow& row = table.rows[i];
        const std::optional<BodyModel> model = modelOfRow(row);
        if (!model || !std::isfinite(row.originX) || !std::isfinite(row.depth)) continue;
        deeper(row.depth);
        if (*model == BodyModel::Sheet && table.lowerDepthKnown[i]) deeper(table.lowerDepth[i]);
    }
    constexpr float largest = std::numeric_limits<float>::max();
    if (deepest > 0.0f) return std::min(1.2f * deepest, largest);
    float length = p.xMax - p.xMin;
    if (!(length > 0.0f)) length = 1.0f;
    return std::min(length / 2.0f, largest);
}

// A round step (1, 2 or 5 times a power of ten) that divides [0, bottom] into about five.
double depthStep(double bottom) {
    const double raw = bottom / 5.0;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    const double n = raw / power;
    return (n < 1.5 ? 1.0 : n < 3.5 ? 2.0 : n < 7.5 ? 5.0 : 10.0) * power;
}

// A depth line's label: whole metres for a step of a metre or more, otherwise as many
// decimals as the step needs; a depth of seven digits or more in three significant ones.
std::string depthLabel(double depth, double step) {
    char text[40];
    if (depth >= 1.0e7) {
        std::snprintf(text, sizeof text, "%.3g", depth);
    } else {
        // A step of 0.5 needs one decimal, of 0.02 two; 1e-9 keeps a step of exactly a
        // power of ten, whose logarithm may come out a hair beyond its whole number, at its
        // own count.
        const double needed = std::ceil(-std::log10(step) - 1e-9);
        const int decimals = step >= 1.0 ? 0 : static_cast<int>(std::clamp(needed, 1.0, 6.0));
        std::snprintf(text, sizeof text, "%.*f", decimals, depth);
    }
    return text;
}

// The section's two scales through the plot's own mapping.
struct SectionScales {
    const ProfileData& p;
    float bottom;
    float column(float x) const {
        return mapToPlot(p.xMax, p.xMin, x, PlotWindow::FieldColumnLow,
                         PlotWindow::FieldColumnHigh);
    }
    float row(float depth) const { return mapToPlot(bottom, 0.0f, depth, SurfaceRow, BottomRow); }
};

int pixel(float mapped) {
    return toPixel(static_cast<double>(mapped));
}

// The sheet from its top to its lower edge as the sheet's formula places it, alpha
// converted as the formula converts it (3.14 for pi): x0 + (H - h) / tan(alpha) at H.
SectionLayout::Segment sheetSegment(const SectionScales& at, const BodyRow& row, float lower) {
    const int topColumn = pixel(at.column(row.originX)), topRow = pixel(at.row(row.depth));
    SectionLayout::Segment top{topColumn, topRow, topColumn, topRow};
    const BodyFormula f = sheetFormula(row.moment, row.depth, lower, row.polAngle);
    const float edgeX = roundToSingle(widen(row.originX) + widen(f.edgeOffset));
    const RealPoint a{widen(at.column(row.originX)), widen(at.row(row.depth))};
    const RealPoint b{widen(at.column(edgeX)), widen(at.row(lower))};
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) {
        return top;
    }
    constexpr double width = PlotWindow::ViewportX2 - PlotWindow::ViewportX1;
    constexpr double height = PlotWindow::ViewportY2 - PlotWindow::ViewportY1;
    const auto part =
        clippedSegment(a, b, {-ClipMargin, -ClipMargin}, {width + ClipMargin, height + ClipMargin});
    if (!part) return top;
    // An end the clip left where it was is the mapped point itself, as the discs have it.
    const auto& [from, to] = *part;
    return {toPixel(from.x), toPixel(from.y), toPixel(to.x), toPixel(to.y)};
}

void drawDisc(Graphics& g, int column, int row) {
    constexpr int r = SectionLayout::MarkRadius;
    for (int dy = -r; dy <= r; ++dy) {
        for (int dx = -r; dx <= r; ++dx) {
            // The pixels within r + 1/2 of the centre: a round disc seven pixels across.
            if (dx * dx + dy * dy <= r * r + r) g.setPixel(column + dx, row + dy);
        }
    }
}

void drawLine(Graphics& g, int x1, int y1, int x2, int y2) {
    g.moveTo(x1, y1);
    g.lineTo(x2, y2);
}

}  // namespace

SectionLayout sectionLayout(const ProfileData& profile, const ModelTable& table,
                            const FitStandardErrors& errors) {
    SectionLayout out;
    out.bottomDepth = sectionBottom(profile, table);
    const SectionScales at{profile, out.bottomDepth};

    const double step = depthStep(static_cast<double>(out.bottomDepth));
    for (int k = 0; k < MostTicks; ++k) {
        const double depth = k * step;
        if (depth > static_cast<double>(out.bottomDepth)) break;
        const int row = pixel(at.row(static_cast<float>(depth)));
        if (row > LastLabelledRow) break;
        out.ticks.push_back({row, depthLabel(depth, step)});
    }

    const bool crossed = errorsHold(errors, table, profile);
    for (int k = 1; k <= table.bodyCount(); ++k) {
        const auto i = static_cast<std::size_t>(k - 1);
        const BodyRow& row = table.rows[i];
        const std::optional<BodyModel> model = modelOfRow(row);
        if (!model || !std::isfinite(row.originX) || !std::isfinite(row.depth)) continue;
        const int column = pixel(at.column(row.originX)), depthRow = pixel(at.row(row.depth));

        if (crossed && (errors.hasOriginX[i] || errors.hasDepth[i])) {
            SectionLayout::Cross c{column, depthRow};
            const auto shifted = [](float value, float by) {
                return roundToSingle(widen(value) + widen(by));
            };
            if (errors.hasOriginX[i]) {
                c.across = true;
                c.left = pixel(at.column(shifted(row.originX, -errors.originX[i])));
                c.right = pixel(at.column(shifted(row.originX, errors.originX[i])));
            }
            if (errors.hasDepth[i]) {
                c.upDown = true;
                c.top = pixel(at.row(shifted(row.depth, -errors.depth[i])));
                c.bottom = pixel(at.row(shifted(row.depth, errors.depth[i])));
            }
            out.crosses.push_back(c);
        }

        switch (*model) {
            case BodyModel::Sphere:
                out.discs.push_back({column, depthRow, SectionLayout::SphereColour});
                break;
            case BodyModel::Cylinder:
                out.discs.push_back({column, depthRow, SectionLayout::CylinderColour});
                break;
            case BodyModel::Sheet:
                if (table.lowerDepthKnown[i]) {
                    out.sheets.push_back(sheetSegment(at, row, table.lowerDepth[i]));
                } else {
                    out.unknownTops.push_back({column, depthRow});
                }
                break;
        }
    }
    return out;
}

void drawSection(Graphics& g, const SectionLayout& layout) {
    const Viewport previous = g.viewport();
    const int colour = g.colour();
    const std::uint16_t mask = g.lineMask();
    const int atX = g.currentX(), atY = g.currentY();

    g.setViewport(FullScreen);
    g.setColour(0);
    g.drawRect(Filled, AreaX1, AreaY1, AreaX2, AreaY2);
    constexpr std::string_view title = "DEPTH";
    for (std::size_t i = 0; i < title.size(); ++i) {
        drawGlyphText(g, TitleX, TitleY + TitleStep * static_cast<int>(i), title.substr(i, 1));
    }
    drawGlyphText(g, UnitX, UnitY, "(m)");

    g.setViewport(PlotWindow::ViewportX1, PlotWindow::ViewportY1, PlotWindow::ViewportX2,
                  PlotWindow::ViewportY2);
    g.setColour(SectionLayout::GridColour);
    g.setLineMask(DashedLine);
    for (const SectionLayout::Tick& t : layout.ticks) {
        drawLine(g, GridLeft, t.row, GridRight, t.row);
    }
    g.setLineMask(SolidLine);
    for (const SectionLayout::Tick& t : layout.ticks) {
        drawGlyphText(g, LabelColumn, t.row + LabelBelowLine, t.label);
    }
    g.setColour(FrameColour);
    g.drawRect(Outline, FrameX1 - PlotWindow::ViewportX1, FrameY1 - PlotWindow::ViewportY1,
               FrameX2 - PlotWindow::ViewportX1, FrameY2 - PlotWindow::ViewportY1);

    // The crosses under the bodies, so that each body's mark stays whole.
    g.setColour(SectionLayout::CrossColour);
    for (const SectionLayout::Cross& c : layout.crosses) {
        if (c.across) drawLine(g, c.left, c.row, c.right, c.row);
        if (c.upDown) drawLine(g, c.column, c.top, c.column, c.bottom);
    }
    g.setColour(SectionLayout::SheetColour);
    for (const SectionLayout::Segment& s : layout.sheets) drawLine(g, s.x1, s.y1, s.x2, s.y2);
    for (const SectionLayout::Disc& d : layout.discs) {
        g.setColour(d.colour);
        drawDisc(g, d.column, d.row);
    }
    g.setColour(SectionLayout::SheetColour);
    constexpr int r = SectionLayout::MarkRadius;
    for (const SectionLayout::Top& t : layout.unknownTops) {
        drawLine(g, t.column - r, t.row, t.column + r, t.row);
    }
    for (const SectionLayout::Top& t : layout.unknownTops) {
        // The note's cells stand with their middle on the top's row. A top far off the plot
        // (toPixel keeps it within a thousand million pixels) puts the note off the screen
        // too, where the viewport clips it.
        drawGlyphText(g, t.column + r + SectionLayout::NoteGap, t.row - GlyphHeight / 2, "H?");
    }

    g.setViewport(previous);
    g.setColour(colour);
    g.setLineMask(mask);
    g.moveTo(atX, atY);
}

void showSection(Session& s) {
    Graphics& g = s.gfx;
    const SectionLayout layout = sectionLayout(s.profile, s.table, s.lastFitErrors);
    const Viewport previous = g.viewport();
    g.setViewport(FullScreen);
    std::vector<std::uint8_t> under(imageBytes(AreaX2 - KeptX1 + 1, AreaY2 - AreaY1 + 1));
    const bool saved = g.saveImage(KeptX1, AreaY1, AreaX2, AreaY2, under) > 0;
    g.setViewport(previous);
    drawSection(g, layout);
    g.readKey();
    if (saved) {
        g.setViewport(FullScreen);
        g.putImage(KeptX1, AreaY1, under, Replace);
        g.setViewport(previous);
    }
}

void keepFitErrors(FitStandardErrors& kept, const RefineResult& r, const ModelTable& table,
                   const ProfileData& profile) {
    kept.kept = true;
    kept.table = table;
    const auto count = static_cast<std::size_t>(std::clamp(profile.pointCount, 0, MaxPoints));
    kept.x.assign(profile.x.begin(), profile.x.begin() + static_cast<std::ptrdiff_t>(count));
    kept.v.assign(profile.v.begin(), profile.v.begin() + static_cast<std::ptrdiff_t>(count));
    kept.hasOriginX.fill(false);
    kept.hasDepth.fill(false);
    for (const ParameterResult& pr : r.parameters) {
        if (pr.row < 1 || pr.row > MaxBodies || !pr.standardError) continue;
        const double error = *pr.standardError;
        if (!std::isfinite(error)) continue;
        const auto i = static_cast<std::size_t>(pr.row - 1);
        const float single = roundToSingle(error);
        if (pr.parameter == FitParameter::OriginX) {
            kept.originX[i] = single;
            kept.hasOriginX[i] = true;
        } else if (pr.parameter == FitParameter::Depth) {
            kept.depth[i] = single;
            kept.hasDepth[i] = true;
        }
    }
}

}  // namespace korvelan
