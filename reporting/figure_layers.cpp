// The layers of the report figure over its placed panels: the grid, each panel's data
// clipped to its frame, then the frames, ticks, texts and legend over everything, and the
// notes beside the sheets whose H is unknown.

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "bodies/forward_models.h"
#include "bodies/single_precision.h"
#include "bodies/superposition.h"
#include "raster/segment_clip.h"
#include "reporting/figure_parts.h"

namespace korvelan::reporting::figure {

namespace {

// Polylines through the points in order, broken where a point is missing.
void addBrokenLine(std::vector<Item>& items, const std::vector<std::optional<Point>>& points,
                   Stroke stroke) {
    // Missing points split the list into runs. Points A, B, gap, C give the one polyline A-B: C
    // stands alone, and a run of one point draws nothing here, so callers add markers themselves.
    Polyline line{{}, stroke};
    for (const std::optional<Point>& p : points) {
        if (p) {
            line.points.push_back(*p);
            continue;
        }
        // Copied, not moved, because the same object and its stroke go on to hold the next run.
        if (line.points.size() >= 2) items.emplace_back(line);
        line.points.clear();
    }
    // The last run has no gap after it to trigger the push in the loop, so it is added here, and
    // can be moved.
    if (line.points.size() >= 2) items.emplace_back(std::move(line));
}

// The part of the segment a-b inside the rectangle, or nothing (clippedSegment).
std::optional<std::pair<Point, Point>> clipped(Point a, Point b, const Rect& r) {
    // Page y grows downwards, so left-top is the corner with the smaller values and right-bottom
    // the one with the larger.
    const auto part =
        clippedSegment({a.x, a.y}, {b.x, b.y}, {r.left, r.top}, {r.right, r.bottom});
    if (!part) return std::nullopt;
    return std::pair{Point{part->first.x, part->first.y}, Point{part->second.x, part->second.y}};
}

// The symbols repeat the colours, radii and stroke widths that the data layers below use, so that
// the key looks like the drawing. A change to a marker or line there has to be made here too.
// `middle` is the page y the symbol is centred on, not a text baseline. A symbol without a case
// would leave its label with nothing beside it.
void addLegendSymbol(std::vector<Item>& items, LegendSymbol symbol, double left, double middle) {
    const double right = left + LegendSymbolWidth;
    const double centre = (left + right) / 2.0;
    switch (symbol) {
        case LegendSymbol::PointsAndLine:
            items.emplace_back(Polyline{{{left, middle}, {right, middle}}, {ObservedLine, 0.5}});
            items.emplace_back(
                Markers{MarkerShape::Disc,
                        PointRadius,
                        ObservedInk,
                        0.8,
                        {{left + 3, middle}, {centre, middle}, {right - 3, middle}}});
            break;
        case LegendSymbol::Line:
            items.emplace_back(Polyline{{{left, middle}, {right, middle}}, {ModelRed, 1.3}});
            break;
        case LegendSymbol::DashedLine:
            items.emplace_back(
                Polyline{{{left, middle}, {right, middle}}, {RegionalPurple, 1.1, RegionalDash}});
            break;
        case LegendSymbol::HollowPoint:
            items.emplace_back(
                Markers{MarkerShape::Ring, MaskedRadius, ObservedInk, 0.7, {{centre, middle}}});
            break;
        case LegendSymbol::Sphere:
            items.emplace_back(
                Markers{MarkerShape::Disc, BodyRadius, SphereBlue, 0.8, {{centre, middle}}});
            // Added after the disc, so that the rim lies over its edge when items are painted in
            // list order.
            items.emplace_back(
                Markers{MarkerShape::Ring, BodyRadius, Ink, 0.6, {{centre, middle}}});
            break;
        case LegendSymbol::Cylinder:
            items.emplace_back(Markers{
                MarkerShape::DotInRing, BodyRadius, CylinderGreen, 1.2, {{centre, middle}}});
            break;
        case LegendSymbol::Sheet:
            items.emplace_back(
                Polyline{{{centre - 3, middle - 4}, {centre + 5, middle + 4}}, {SheetOrange, 2.0}});
            items.emplace_back(Markers{
                MarkerShape::DownTriangle, 3.2, SheetOrange, 0.8, {{centre - 3, middle - 4}}});
            break;
        case LegendSymbol::SheetTopOnly:
            items.emplace_back(
                Markers{MarkerShape::OpenDownTriangle, 3.2, SheetOrange, 1.0, {{centre, middle}}});
            break;
        case LegendSymbol::OtherBody:
            items.emplace_back(
                Markers{MarkerShape::Cross, 3.0, OtherGrey, 1.0, {{centre, middle}}});
            break;
        case LegendSymbol::Band:
            // The tinted box goes in before the line, as the line would otherwise be painted over
            // by the tint.
            items.emplace_back(Box{{left, middle - 3.5, right, middle + 3.5}, BandTint, {}});
            items.emplace_back(Polyline{{{left, middle}, {right, middle}}, {ModelRed, 1.3}});
            break;
        // Both regions share one box shape and differ in the tint alone, chosen as regionLayer
        // chooses it.
        case LegendSymbol::InnerRegion:
        case LegendSymbol::OuterRegion:
            items.emplace_back(
                Box{{left + 3, middle - 3.5, right - 3, middle + 3.5},
                    tinted(OtherGrey, symbol == LegendSymbol::InnerRegion ? InnerTint : OuterTint),
                    {}});
            break;
    }
}

}  // namespace

// One layer serves all the panels, so it is given no clip: a single frame could not fit them. The
// lines end on the frame's own edges instead, and nothing here checks that a tick lies within the
// axis.
Layer gridLayer(const std::vector<Panel>& panels) {
    Layer grid;
    for (const Panel& panel : panels) {
        for (const double v : panel.x.ticks.values) {
            const double px = panel.pageX(v);
            grid.items.emplace_back(
                Polyline{{{px, panel.frame.top}, {px, panel.frame.bottom}}, {GridGrey, 0.5}});
        }
        for (const double v : panel.y.ticks.values) {
            const double py = panel.pageY(v);
            grid.items.emplace_back(
                Polyline{{{panel.frame.left, py}, {panel.frame.right, py}}, {GridGrey, 0.5}});
        }
    }
    return grid;
}

Text panelNote(const TextMeasure& measure, const Panel& panel, const std::string& text) {
    // Size and weight must be the ones passed on below, or the note is off centre. In a frame from
    // 50 to 450 a note 100 wide starts at (50 + 450 - 100) / 2 = 200 and ends at 300.
    const double w = measure.width(text, NoteSize + 1.0, false);
    return horizontalText(measure, text, (panel.frame.left + panel.frame.right - w) / 2.0,
                          (panel.frame.top + panel.frame.bottom) / 2.0 + 0.36 * (NoteSize + 1.0),
                          NoteSize + 1.0, false, OtherGrey);
}

// Items are added from back to front: observed line, discs, rings, regional, model curve. The
// panel's frame is the layer's clip, so points outside the axes may be added as they are.
Layer profileLayer(const Panel& panel, const FigureData& d, const ModelTable& table) {
    Layer data{panel.frame, {}};
    std::vector<std::optional<Point>> line;
    Markers dots{MarkerShape::Disc, PointRadius, ObservedInk, 0.8, {}};
    Markers rings{MarkerShape::Ring, MaskedRadius, ObservedInk, 0.7, {}};
    for (const Station& s : d.stations) {
        if (!std::isfinite(s.x) || !std::isfinite(s.v)) {
            // An empty entry, not a skipped one: skipping would join the neighbours straight
            // across the missing station.
            line.emplace_back();
            continue;
        }
        const Point p{panel.pageX(s.x), panel.pageY(s.v)};
        // A masked station stays in the line and differs from the others in its marker only.
        line.emplace_back(p);
        (s.masked ? rings : dots).centres.push_back(p);
    }
    addBrokenLine(data.items, line, {ObservedLine, 0.5});
    data.items.emplace_back(std::move(dots));
    if (!rings.centres.empty()) data.items.emplace_back(std::move(rings));
    if (table.regional.on) {
        // The regional as a straight dashed line across the panel, clipped with the data.
        const auto at = [&](double xv) {
            return Point{panel.pageX(xv), panel.pageY(regionalValue(table.regional, xv))};
        };
        // The two ends of the x axis are enough for a straight line. Their y values may lie far
        // outside the panel when the regional is steep, hence the clipping below.
        const Point a = at(panel.x.lo), b = at(panel.x.hi);
        // The x values come from the axis limits, so it is the regional's own values that are
        // tested here. A NaN or infinite end would leave the clipping nothing meaningful to work
        // with.
        if (std::isfinite(a.y) && std::isfinite(b.y)) {
            // The margin of 10 puts the cut ends of the line outside the frame, where the layer's
            // clip hides them.
            const Rect wide{panel.frame.left - 10, panel.frame.top - 10, panel.frame.right + 10,
                            panel.frame.bottom + 10};
            if (const auto part = clipped(a, b, wide)) {
                data.items.emplace_back(
                    Polyline{{part->first, part->second}, {RegionalPurple, 1.1, RegionalDash}});
            }
        }
    }
    std::vector<std::optional<Point>> model;
    for (const auto& [sx, sv] : d.model) {
        if (std::isfinite(sx) && std::isfinite(sv)) {
            model.emplace_back(Point{panel.pageX(sx), panel.pageY(sv)});
        } else {
            // As with the stations, a sample that is not finite leaves a gap in the curve.
            model.emplace_back();
        }
    }
    addBrokenLine(data.items, model, {ModelRed, 1.3});
    return data;
}

namespace {

// A point held within a rectangle about the panel, so that no coordinate grows without
// bound; the clip cuts it at the frame.
Point heldNear(const Panel& panel, double x, double y) {
    // With a frame from 50 to 450, an x of 9000 becomes 460. Infinity is held in the same way, but
    // std::clamp lets NaN through, so callers test their values for being finite first.
    const Rect& f = panel.frame;
    return {std::clamp(x, f.left - 10.0, f.right + 10.0),
            std::clamp(y, f.top - 10.0, f.bottom + 10.0)};
}

}  // namespace

Layer bandLayer(const Panel& panel, const PosteriorBand& band, const ModelCurve& curve) {
    Layer data{panel.frame, {}};
    // The band's ends and the curve's samples are paired by index, so the shortest of the three
    // sets the count and no index runs past an end.
    const std::size_t n = std::min(
        {band.curveLow.size(), band.curveHigh.size(), usable(curve.sampleCount, MaxSamples)});
    // One area for each run of samples where the band has its two ends: the upper end
    // forwards, the lower one back.
    std::vector<Point> upper, lower;
    // Ends the current run. Three samples make a polygon of six points: upper 0, 1, 2, then lower
    // 2, 1, 0, so the outline goes round without crossing itself. A run of one sample has no area
    // and is dropped.
    const auto close = [&] {
        if (upper.size() >= 2) {
            Polygon area{std::move(upper), BandTint, std::nullopt};
            area.points.insert(area.points.end(), lower.rbegin(), lower.rend());
            data.items.emplace_back(std::move(area));
        }
        // The upper points may just have been moved from, which leaves a vector valid but with
        // unspecified contents. Clearing makes both lists empty for the next run.
        upper.clear();
        lower.clear();
    };
    for (std::size_t i = 0; i < n; ++i) {
        const double x = widen(curve.sampleX[i]), lo = band.curveLow[i], hi = band.curveHigh[i];
        if (!std::isfinite(x) || !std::isfinite(lo) || !std::isfinite(hi)) {
            close();
            continue;
        }
        upper.push_back(heldNear(panel, panel.pageX(x), panel.pageY(hi)));
        lower.push_back(heldNear(panel, panel.pageX(x), panel.pageY(lo)));
    }
    // A run that reaches the last sample has met no gap, so it is still open here.
    close();
    return data;
}

Layer regionLayer(const Panel& panel, const PosteriorBand& band, const ModelTable& table) {
    Layer data{panel.frame, {}};
    // All outer regions go in before the first inner one. Taking both body by body would let the
    // outer region of a later body cover the inner region of an earlier one.
    for (const bool inner : {false, true}) {
        const Colour fill = tinted(OtherGrey, inner ? InnerTint : OuterTint);
        for (const BodyRegions& r : band.regions) {
            // Rows are numbered from 1: with three bodies, rows 1 to 3 pass, while 0 and 4 are
            // skipped.
            if (r.row < 1 || r.row > table.bodyCount()) continue;
            const std::vector<SectionPoint>& hull = inner ? r.inner : r.outer;
            if (hull.size() < 2) continue;  // a point is no region
            // The outline has the fill's colour, so that a hull of two points, which has no area,
            // still shows as a thin line.
            Polygon area{{}, fill, Stroke{fill, 1.0}};
            for (const SectionPoint& p : hull) {
                // A point that is not finite is left out and the hull closes over it, which is why
                // the number of points is tested again after the loop.
                if (!std::isfinite(p.x) || !std::isfinite(p.depth)) continue;
                area.points.push_back(heldNear(panel, panel.pageX(p.x), panel.pageY(p.depth)));
            }
            if (area.points.size() >= 2) data.items.emplace_back(std::move(area));
        }
    }
    return data;
}

Layer residualLayer(const Panel& panel, const FigureData& d) {
    Layer data{panel.frame, {}};
    // The panel must be the one whose y axis carries residuals, as this puts the zero line at
    // residual 0. It is added first, to lie under the points.
    const double zero = panel.pageY(0.0);
    data.items.emplace_back(
        Polyline{{{panel.frame.left, zero}, {panel.frame.right, zero}}, {Ink, 0.7}});
    std::vector<std::optional<Point>> line;
    Markers dots{MarkerShape::Disc, PointRadius, ResidualBlue, 0.8, {}};
    for (const Station& s : d.stations) {
        // A station without a residual or a finite x breaks the line and gets no dot. The mask is
        // not looked at, so a masked station that has a residual is drawn like the rest.
        if (!s.residual || !std::isfinite(s.x)) {
            line.emplace_back();
            continue;
        }
        const Point p{panel.pageX(s.x), panel.pageY(*s.residual)};
        line.emplace_back(p);
        dots.centres.push_back(p);
    }
    addBrokenLine(data.items, line, {ResidualLine, 0.5});
    data.items.emplace_back(std::move(dots));
    return data;
}

// Besides the layer, this appends page positions to two lists that addSheetNotes needs: the bodies
// drawn, and the sheets whose lower depth is unknown. It has to run before that method. `bodies`
// is used as an index limit without a check, so it must not exceed the rows or the lower depths in
// the table.
Layer sectionLayer(const Panel& panel, const ModelTable& table, int bodies,
                   std::vector<Point>& bodyMarks, std::vector<Point>& unknownTops) {
    Layer data{panel.frame, {}};
    // The surface, depth 0, gets its own line when the axis starts above it. With a lower limit of
    // 0 or more it would lie on the frame or outside the panel.
    if (panel.y.lo < 0.0) {
        const double surface = panel.pageY(0.0);
        data.items.emplace_back(
            Polyline{{{panel.frame.left, surface}, {panel.frame.right, surface}}, {Ink, 0.8}});
    }
    // Markers are gathered by shape and added after the loop, while the sheets' lines are added
    // inside it. The markers therefore lie over the lines, whatever the order of the bodies.
    Markers spheres{MarkerShape::Disc, BodyRadius, SphereBlue, 0.8, {}};
    Markers sphereRims{MarkerShape::Ring, BodyRadius, Ink, 0.6, {}};
    Markers cylinders{MarkerShape::DotInRing, BodyRadius, CylinderGreen, 1.2, {}};
    Markers sheetTops{MarkerShape::DownTriangle, 3.2, SheetOrange, 0.8, {}};
    Markers openTops{MarkerShape::OpenDownTriangle, 3.2, SheetOrange, 1.0, {}};
    Markers others{MarkerShape::Cross, 3.0, OtherGrey, 1.0, {}};
    // A frame widened by the marker size, so that a sheet leaving the panel is cut at its
    // edge and no coordinate grows without bound.
    const Rect wide{panel.frame.left - 10, panel.frame.top - 10, panel.frame.right + 10,
                    panel.frame.bottom + 10};
    for (int i = 0; i < bodies; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const BodyRow& row = table.rows[k];
        // A body without a finite place gets neither marker nor mark, so it does not take up room
        // among the notes either.
        if (!std::isfinite(row.originX) || !std::isfinite(row.depth)) continue;
        const Point at{panel.pageX(widen(row.originX)), panel.pageY(widen(row.depth))};
        bodyMarks.push_back(at);
        switch (shapeOf(row)) {
            case Shape::Sphere:
                spheres.centres.push_back(at);
                sphereRims.centres.push_back(at);
                break;
            case Shape::Cylinder:
                cylinders.centres.push_back(at);
                break;
            case Shape::Other:
                others.centres.push_back(at);
                break;
            case Shape::Sheet: {
                // Without a lower depth there is no lower edge to draw to. The sheet gets the open
                // triangle, and its place is kept for the note.
                if (!table.lowerDepthKnown[k]) {
                    openTops.centres.push_back(at);
                    unknownTops.push_back(at);
                    break;
                }
                sheetTops.centres.push_back(at);
                // The lower edge lies (H - h) / tan(alpha) to the side, alpha converted as
                // the sheet's formula converts it.
                const float h = table.lowerDepth[k];
                // Mind the names: `h` in the code is the lower depth, the H of the formula, and
                // row.depth is the formula's h. With a top at 2, a lower depth of 6 and tan(alpha)
                // = 1 the offset is 4, so a sheet starting at x = 10 ends at x = 14.
                const BodyFormula f = sheetFormula(row.moment, row.depth, h, row.polAngle);
                const double bottomX = widen(row.originX) + widen(f.edgeOffset);
                // A very flat sheet can give an offset that is not finite. The line is then left
                // out, but the triangle at its top has already been added and stays.
                if (!std::isfinite(bottomX) || !std::isfinite(h)) break;
                const Point end{panel.pageX(bottomX), panel.pageY(widen(h))};
                if (const auto part = clipped(at, end, wide)) {
                    data.items.emplace_back(
                        Polyline{{part->first, part->second}, {SheetOrange, 2.0}});
                }
                break;
            }
        }
    }
    // The order of this list is the painting order: the rims come after the discs they surround.
    // The lists are moved from, so they must not be used afterwards.
    for (Markers* m : {&spheres, &sphereRims, &cylinders, &sheetTops, &openTops, &others}) {
        if (!m->centres.empty()) data.items.emplace_back(std::move(*m));
    }
    return data;
}

// The bounds of the texts placed here are appended to `taken`. addSheetNotes avoids what it finds
// there, so this has to run first.
Layer axesLayer(const FigureLayout& fig, const TextPlaces& at, const TextMeasure& measure,
                std::vector<Rect>& taken) {
    Layer axes;
    const auto addText = [&](Text t) {
        // The bounds are read before the text is moved into the layer.
        taken.push_back(t.bounds);
        axes.items.emplace_back(std::move(t));
    };
    // Frames, ticks and their labels, axis titles.
    for (std::size_t p = 0; p < fig.panels.size(); ++p) {
        const Panel& panel = fig.panels[p];
        const Rect& f = panel.frame;
        axes.items.emplace_back(Box{f, std::nullopt, Stroke{Ink, 0.8}});
        const bool bottomPanel = p + 1 == fig.panels.size();
        for (const double v : panel.x.ticks.values) {
            const double px = panel.pageX(v);
            axes.items.emplace_back(
                Polyline{{{px, f.bottom}, {px, f.bottom + TickLength}}, {Ink, 0.6}});
            // Upper panels get tick marks without labels; the numbers stand once, under the lowest
            // panel.
            if (!bottomPanel) continue;
            const std::string label = tickLabel(v, panel.x.ticks);
            const double w = measure.width(label, TickSize, false);
            addText(horizontalText(measure, label, px - w / 2.0, at.xLabelBaseline, TickSize));
        }
        for (const double v : panel.y.ticks.values) {
            const double py = panel.pageY(v);
            axes.items.emplace_back(
                Polyline{{{f.left - TickLength, py}, {f.left, py}}, {Ink, 0.6}});
            const std::string label = tickLabel(v, panel.y.ticks);
            const double w = measure.width(label, TickSize, false);
            // Centred on the tick by the digits' height.
            addText(horizontalText(measure, label, f.left - TickLength - 3.0 - w,
                                   py + 0.365 * TickSize, TickSize));
        }
        // Half the text's height is added to the margin because the position is the middle of the
        // turned text. The title thus stays at the left margin, however wide the tick labels are.
        addText(verticalText(measure, panel.y.title,
                             MarginLeft + (AscentHeight + DescentDepth) * AxisTitleSize / 2.0,
                             (f.top + f.bottom) / 2.0, AxisTitleSize));
    }
    // There must be at least one panel, as back() on an empty vector is undefined.
    const Panel& bottom = fig.panels.back();
    {
        const double w = measure.width(bottom.x.title, AxisTitleSize, false);
        addText(horizontalText(measure, bottom.x.title,
                               (bottom.frame.left + bottom.frame.right - w) / 2.0,
                               at.xTitleBaseline, AxisTitleSize));
    }

    // The title over the panels, within the page's width.
    {
        const double w = measure.width(fig.title, TitleSize, true);
        const double centre = (bottom.frame.left + bottom.frame.right) / 2.0;
        // Centred over the panels, then pushed inwards if it would cross a margin: with its centre
        // at 300 and a width of 640 it would start at -20, and is moved to MarginLeft. std::clamp
        // needs its lower limit not to exceed the upper one, so the title must already fit between
        // the margins.
        const double left = std::clamp(centre - w / 2.0, MarginLeft, PageWidth - MarginRight - w);
        addText(horizontalText(measure, fig.title, left, at.titleBaseline, TitleSize, true));
    }
    for (std::size_t i = 0; i < fig.caption.size(); ++i) {
        addText(horizontalText(measure, fig.caption[i], at.captionLeft,
                               at.firstCaptionBaseline + static_cast<double>(i) * at.captionLine,
                               CaptionSize));
    }

    // The legend: each panel's entries from its top down.
    for (const Panel& panel : fig.panels) {
        // The baseline starts again in each panel, one ascent below the frame's top, so that the
        // tops of the letters do not rise above it.
        double baseline = panel.frame.top + AscentHeight * LegendSize + 1.0;
        for (const LegendEntry& e : fig.legend) {
            if (e.panel != panel.kind) continue;
            addLegendSymbol(axes.items, e.symbol, at.legendLeft, baseline - 0.3 * LegendSize);
            addText(horizontalText(measure, e.label, at.legendLeft + LegendSymbolWidth + 5.0,
                                   baseline, LegendSize));
            // Reached for entries of this panel only, so those of other panels leave no empty
            // lines. At a size of 8 the lines would be 12 apart.
            baseline += 1.5 * LegendSize;
        }
    }
    return axes;
}

// Right of the marker, else left, else a line lower or higher, wherever the note stays
// inside the panel clear of every other text and every body's marker; a sheet with no such
// place is marked by its open triangle and the legend alone.
void addSheetNotes(Layer& notes, std::vector<Rect>& taken, const std::vector<Point>& unknownTops,
                   const std::vector<Point>& bodyMarks, const Rect& sectionFrame,
                   const TextMeasure& measure) {
    // Notes already in the layer count as taken as well. They must all be Text: std::get throws
    // std::bad_variant_access for another kind of item.
    for (const Item& item : notes.items) taken.push_back(std::get<Text>(item).bounds);
    for (const Point& m : bodyMarks) {
        // A sheet's own marker is among these boxes too. The 5.0 offsets below must therefore not
        // be smaller than this half-width, or the sheet would block the places beside itself.
        const double r = BodyRadius + 1.0;
        taken.push_back({m.x - r, m.y - r, m.x + r, m.y + r});
    }
    for (const Point& at : unknownTops) {
        const std::string label = "H unknown";
        const double w = measure.width(label, NoteSize, false);
        const double lift = 0.365 * NoteSize;
        const double line = 1.3 * NoteSize;
        // The order is the order of preference. For a marker at x = 100 and a label 40 wide, the
        // right place starts at 105 and the left one at 55, ending at 95. The last try is centred
        // below the marker.
        const Point tries[] = {
            {at.x + 5.0, at.y + lift},
            {at.x - 5.0 - w, at.y + lift},
            {at.x + 5.0, at.y + lift + line},
            {at.x - 5.0 - w, at.y + lift + line},
            {at.x + 5.0, at.y + lift - line},
            {at.x - 5.0 - w, at.y + lift - line},
            {at.x - w / 2.0, at.y + 6.0 + AscentHeight * NoteSize},
        };
        for (const Point& origin : tries) {
            Text t = horizontalText(measure, label, origin.x, origin.y, NoteSize, false, Ink);
            // The whole text has to fit, not just its origin, as the note would otherwise run over
            // the frame.
            if (!sectionFrame.contains(t.bounds)) continue;
            if (std::any_of(taken.begin(), taken.end(),
                            [&](const Rect& r) { return r.overlaps(t.bounds); })) {
                continue;
            }
            // Recorded at once, so that the notes of later sheets keep clear of this one. Where
            // two sheets compete for a place, the earlier in the list gets it.
            taken.push_back(t.bounds);
            notes.items.emplace_back(std::move(t));
            break;
        }
    }
}

}  // namespace korvelan::reporting::figure
