#include "reporting/figure_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "bodies/single_precision.h"
#include "fitting/misfit.h"
#include "records/curve_grid.h"
#include "reporting/figure_parts.h"

namespace korvelan::reporting {

namespace figure {

// The result also serves as an index from 0 to 3 into the arrays of figureCaption and
// layoutFigure, so a shape added to the enum needs a place in both. The two exact names are tried
// before isSheetRow, and a row that matches nothing is still drawn, as a cross.
Shape shapeOf(const BodyRow& row) {
    const std::string_view name = row.bodyName.trimmed();
    if (name == "SPHERE") return Shape::Sphere;
    if (name == "CYLINDER") return Shape::Cylinder;
    if (isSheetRow(row)) return Shape::Sheet;
    return Shape::Other;
}

}  // namespace figure

// Linear from x.lo at the frame's left edge to x.hi at its right. A value outside the range lands
// outside the frame and is not clamped, so callers rely on clipping. lo and hi must differ;
// layoutFigure gets them from padded, which sees to that.
double Panel::pageX(double value) const {
    return frame.left + (value - x.lo) / (x.hi - x.lo) * frame.width();
}

double Panel::pageY(double value) const {
    // Page y grows downwards. With a range of 0 to 10 in a frame from 100 to 200, the value 2.5
    // has t = 0.25 and lands at 125 on an axis that reads downwards, at 175 on one that reads
    // upwards.
    const double t = (value - y.lo) / (y.hi - y.lo);
    return y.downwards ? frame.top + t * frame.height() : frame.bottom - t * frame.height();
}

// The pointers refer to items inside the layers, so they hold only until the layers are changed or
// the layout is destroyed. They come in drawing order, layer by layer.
std::vector<const Text*> FigureLayout::texts() const {
    std::vector<const Text*> all;
    for (const Layer& layer : layers) {
        for (const Item& item : layer.items) {
            if (const auto* t = std::get_if<Text>(&item)) all.push_back(t);
        }
    }
    return all;
}

namespace {

// The caption's sentences on the regional and the masked points, each with a blank before.
std::string regionalAndMasks(const ModelTable& table, const ProfileData& profile) {
    using namespace figure;
    std::string text;
    if (table.regional.on) {
        const RegionalBackground& g = table.regional;
        char line[160];
        std::snprintf(line, sizeof line,
                      " Regional background %.2f mV at x = %.2f m, gradient %.2f mV/km.",
                      widen(g.level), widen(g.centreX), 1000.0 * widen(g.gradient));
        text += line;
    }
    const auto masked = static_cast<int>(
        countFlags(table.masked, static_cast<std::size_t>(usable(profile.pointCount, MaxPoints))));
    if (masked > 0) {
        text += " " + plural(masked, "masked station", "masked stations") +
                " (hollow) left out of the misfit.";
    }
    return text;
}

}  // namespace

std::string figureCaption(const ModelTable& table, const ProfileData& profile,
                          const ModelCurve& curve) {
    using namespace figure;
    const Misfit misfit = computeMisfit(profile, table, curve);
    const int points = static_cast<int>(usable(profile.pointCount, MaxPoints));
    std::string caption;
    if (misfit.count > 0) {
        caption = "RMS misfit " + formatSignificant(misfit.rms, 4) + " mV (";
        if (misfit.nrmsPercent) {
            caption += "NRMS " + formatSignificant(*misfit.nrmsPercent, 3) + " %, ";
        }
        caption += "largest residual " + formatSignificant(misfit.maxAbs, 4) +
                   " mV) at N = " + std::to_string(misfit.count) + " of " +
                   plural(points, "station", "stations");
    } else if (usable(curve.sampleCount, MaxSamples) == 0) {
        caption =
            "No model curve, so no misfit (N = 0 of " + plural(points, "station", "stations") + ")";
    } else {
        caption = "No station lies within the model curve, so no misfit (N = 0 of " +
                  plural(points, "station", "stations") + ")";
    }
    int count[4] = {0, 0, 0, 0};
    int unknownH = 0;
    const int bodies = table.bodyCount();
    for (int i = 0; i < bodies; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const Shape s = shapeOf(table.rows[k]);
        ++count[static_cast<int>(s)];
        if (s == Shape::Sheet && !table.lowerDepthKnown[k]) ++unknownH;
    }
    if (bodies == 0) return caption + "; no bodies." + regionalAndMasks(table, profile);
    caption += "; " + plural(bodies, "body", "bodies") + ":";
    std::vector<std::string> parts;
    if (count[0] > 0) parts.push_back(plural(count[0], "sphere", "spheres"));
    if (count[1] > 0) parts.push_back(plural(count[1], "cylinder", "cylinders"));
    if (count[2] > 0) {
        std::string sheets = plural(count[2], "sheet", "sheets");
        if (unknownH > 0) {
            sheets += count[2] == 1 ? " (its H unknown)"
                                    : " (H unknown for " + std::to_string(unknownH) + ")";
        }
        parts.push_back(std::move(sheets));
    }
    if (count[3] > 0) parts.push_back(plural(count[3], "other", "others"));
    for (std::size_t i = 0; i < parts.size(); ++i) caption += (i == 0 ? " " : ", ") + parts[i];
    return caption + "." + regionalAndMasks(table, profile);
}

namespace figure {

namespace {

// The range widened by `pad` of its span at each end; a range of one value (or values too
// close to tell apart on a page) is widened around it.
Range padded(Range r, double padLow, double padHigh) {
    // Even without data an axis needs hi above lo, because pageX and pageY divide by the
    // difference.
    if (r.empty()) return {0.0, 1.0};
    const double span = r.hi - r.lo;
    // The threshold grows with the values: a span below a millionth of the larger end counts as
    // none. A profile with the one value 100 becomes 95 to 105; with the one value 0 it becomes -1
    // to 1, since half is at least 1.
    if (!(span > 1e-6 * std::max(std::fabs(r.lo), std::fabs(r.hi)))) {
        // Halving before adding keeps the sum from overflowing when both ends are huge.
        const double centre = r.lo / 2.0 + r.hi / 2.0;
        const double half = std::max(std::fabs(centre) * 0.05, 1.0);
        return {centre - half, centre + half};
    }
    // With 0.06 at both ends, 0 to 50 becomes -3 to 53.
    return {r.lo - span * padLow, r.hi + span * padHigh};
}

std::vector<Station> stationsOf(const ProfileData& profile, const ModelTable& table,
                                const ModelCurve& curve) {
    const std::vector<PointFit> fits = fitAtPoints(profile, table, curve);
    std::vector<Station> stations;
    stations.reserve(fits.size());
    // Index i reads both the fits and the profile, so fitAtPoints has to return its results in the
    // order of the profile's points; the number of fits sets the number of stations.
    for (std::size_t i = 0; i < fits.size(); ++i) {
        Station s{widen(profile.x[i]), widen(profile.v[i]), std::nullopt, fits[i].masked};
        if (fits[i].counts() && std::isfinite(fits[i].residual)) s.residual = fits[i].residual;
        stations.push_back(s);
    }
    return stations;
}

// The most samples the figure's model curve takes: 8 to each median spacing of a profile of
// MaxPoints evenly spaced points, and more.
constexpr std::size_t MostCurveSamples = 1'000'000;

// The model curve the figure draws. With every row computed at its own x, the model at evenly
// spaced x from the smallest point's x to the largest's, at least 8 to each median spacing of
// the points and at least 1000 in all (at most MostCurveSamples), so that the curve is smooth
// whatever grid the program's curve has; where a row cannot be computed (a sheet whose H is
// not known), the curve's own samples, which are all the model there is. Nothing without a
// curve.
std::vector<std::pair<double, double>> modelCurve(const ProfileData& profile,
                                                  const ModelTable& table,
                                                  const ModelCurve& curve) {
    std::vector<std::pair<double, double>> model;
    const std::size_t samples = usable(curve.sampleCount, MaxSamples);
    if (samples == 0) return model;
    const std::size_t points = usable(profile.pointCount, MaxPoints);
    const PointModel at(table, curve);
    double low = 0.0, high = 0.0;
    if (points > 0) {
        const auto [lo, hi] =
            std::minmax_element(profile.x.begin(), profile.x.begin() + static_cast<long>(points));
        low = widen(*lo);
        high = widen(*hi);
    }
    const double length = high - low;
    if (!at.fromRows() || !(length > 0.0) || !std::isfinite(length)) {
        model.reserve(samples);
        for (std::size_t i = 0; i < samples; ++i) {
            model.emplace_back(widen(curve.sampleX[i]), widen(curve.sampleV[i]));
        }
        return model;
    }
    const double median = medianSpacing(std::span(profile.x).first(points));
    const double perMedian = std::ceil(8.0 * length / median) + 1.0;
    const auto count = static_cast<std::size_t>(
        std::clamp(perMedian, 1000.0, static_cast<double>(MostCurveSamples)));
    std::vector<double> xs(count), values(count);
    for (std::size_t k = 0; k < count; ++k) {
        xs[k] = k + 1 == count
                    ? high
                    : low + length * static_cast<double>(k) / static_cast<double>(count - 1);
    }
    at.valuesAt(xs, values);
    model.reserve(count);
    for (std::size_t k = 0; k < count; ++k) model.emplace_back(xs[k], values[k]);
    return model;
}

// The ticks of an axis `length` points long, at least `minSpacing` points apart.
Ticks ticksFor(double lo, double hi, double length, double minSpacing) {
    // The number of ticks is one more than the number of gaps: a length of 100 at a spacing of
    // 19.2 holds 5 whole gaps, hence a limit of 6 ticks.
    return chooseTicks(lo, hi, static_cast<int>(std::floor(length / minSpacing)) + 1);
}

// The stations, the curve's samples and the bodies, and the ranges of what each panel shows.
FigureData figureData(const FigureInput& input) {
    FigureData d;
    const ModelTable& table = input.table;
    const ModelCurve& curve = input.curve;
    d.stations = stationsOf(input.profile, table, curve);
    d.model = modelCurve(input.profile, table, curve);
    d.samples = d.model.size();
    d.bodies = table.bodyCount();

    Range xs, vs, rs, depths;
    for (const Station& s : d.stations) {
        xs.add(s.x);
        vs.add(s.v);
        if (s.residual) rs.add(std::fabs(*s.residual));
    }
    for (const auto& [x, v] : d.model) {
        xs.add(x);
        vs.add(v);
    }
    for (int i = 0; i < d.bodies; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const BodyRow& row = table.rows[k];
        xs.add(widen(row.originX));
        depths.add(widen(row.depth));
        const Shape s = shapeOf(row);
        d.shapes[static_cast<std::size_t>(s)] = true;
        if (s == Shape::Sheet) {
            if (table.lowerDepthKnown[k]) {
                d.knownH = true;
                depths.add(widen(table.lowerDepth[k]));
            } else {
                d.unknownH = true;
            }
        }
    }
    if (input.band) {
        // What the posterior allows is in view: the band, and the bodies' regions.
        d.band = input.band;
        for (std::size_t i = 0; i < std::min(d.samples, input.band->curveLow.size()); ++i) {
            vs.add(input.band->curveLow[i]);
            vs.add(input.band->curveHigh[i]);
        }
        for (const BodyRegions& r : input.band->regions) {
            for (const SectionPoint& p : r.outer) {
                xs.add(p.x);
                depths.add(p.depth);
            }
        }
    }
    d.xRange = padded(xs, 0.02, 0.02);
    d.vRange = padded(vs, 0.06, 0.06);
    d.rMax = rs.empty() || !(rs.hi > 0.0) ? 1.0 : rs.hi * 1.12;
    d.dRange = Range{0.0, 10.0};
    if (!depths.empty()) {
        Range range{std::min(0.0, depths.lo), std::max(0.0, depths.hi)};
        d.dRange = padded(range, 0.05, 0.10);
    }
    d.residuals = !rs.empty();
    return d;
}

// The legend's entries, each beside the panel it explains, in the order they stand.
std::vector<LegendEntry> legendEntries(const FigureData& d, const ModelTable& table) {
    std::vector<LegendEntry> legend;
    legend.push_back({PanelKind::Profile, LegendSymbol::PointsAndLine, "Observed"});
    if (std::any_of(d.stations.begin(), d.stations.end(),
                    [](const Station& s) { return s.masked; })) {
        legend.push_back({PanelKind::Profile, LegendSymbol::HollowPoint, "Masked"});
    }
    if (d.samples > 0) legend.push_back({PanelKind::Profile, LegendSymbol::Line, "Model curve"});
    if (d.band && d.samples > 0) {
        legend.push_back({PanelKind::Profile, LegendSymbol::Band, "Model 2.5\u201397.5 %"});
    }
    if (table.regional.on) {
        legend.push_back({PanelKind::Profile, LegendSymbol::DashedLine, "Regional"});
    }
    if (d.residuals) {
        legend.push_back(
            {PanelKind::Residuals, LegendSymbol::PointsAndLine, "Observed \u2212 model"});
    }
    const auto shown = [&d](Shape s) { return d.shapes[static_cast<std::size_t>(s)]; };
    if (shown(Shape::Sphere)) {
        legend.push_back({PanelKind::CrossSection, LegendSymbol::Sphere, "Sphere"});
    }
    if (shown(Shape::Cylinder)) {
        legend.push_back({PanelKind::CrossSection, LegendSymbol::Cylinder, "Cylinder"});
    }
    if (d.knownH) {
        legend.push_back({PanelKind::CrossSection, LegendSymbol::Sheet, "Sheet, top to H"});
    }
    if (d.unknownH) {
        legend.push_back(
            {PanelKind::CrossSection, LegendSymbol::SheetTopOnly, "Sheet top, H unknown"});
    }
    if (shown(Shape::Other)) {
        legend.push_back({PanelKind::CrossSection, LegendSymbol::OtherBody, "Other body"});
    }
    if (d.band && !d.band->regions.empty()) {
        legend.push_back({PanelKind::CrossSection, LegendSymbol::InnerRegion, "68 % region"});
        legend.push_back({PanelKind::CrossSection, LegendSymbol::OuterRegion, "95 % region"});
    }
    return legend;
}

// The legend's left edge: its widest label and the symbol before it end at the right margin.
double legendLeftEdge(const std::vector<LegendEntry>& legend, const TextMeasure& measure) {
    double legendWidth = 0.0;
    for (const LegendEntry& e : legend) {
        legendWidth = std::max(legendWidth, measure.width(e.label, LegendSize, false));
    }
    legendWidth += LegendSymbolWidth + 5.0;
    return PageWidth - MarginRight - legendWidth;
}

// The title's baseline, from the top of the page.
constexpr double TitleBaseline = MarginTop + AscentHeight * TitleSize;

// From the bottom of the page up, for a caption of some lines: the caption, the x axis's
// title and its tick labels; the panels share what lies between them and the title, and
// their left edge leaves room for the widest tick label of their y axes.
struct Arrangement {
    double firstCaptionBaseline = 0.0;
    double xTitleBaseline = 0.0;
    double xLabelBaseline = 0.0;
    double frameLeft = 0.0;
};

constexpr double CaptionLine = 1.3 * CaptionSize;

// The arrangement for a caption of `captionLines`, with the three panels placed in it top
// down (their left and right edges and x axis still to come).
Arrangement arrange(std::vector<Panel>& panels, const FigureData& d, std::size_t captionLines,
                    const TextMeasure& measure) {
    const double panelsTop = TitleBaseline + DescentDepth * TitleSize + 12.0;
    const double lastCaptionBaseline = PageHeight - MarginBottom - DescentDepth * CaptionSize;
    const PanelKind kinds[3] = {PanelKind::Profile, PanelKind::Residuals, PanelKind::CrossSection};
    const char* yTitles[3] = {"Potential V (mV)", "Residual (mV)", "Depth (m)"};
    const Range yRanges[3] = {d.vRange, {-d.rMax, d.rMax}, d.dRange};
    Arrangement a;
    a.firstCaptionBaseline =
        lastCaptionBaseline - static_cast<double>(captionLines - 1) * CaptionLine;
    const double captionTop = a.firstCaptionBaseline - AscentHeight * CaptionSize;
    a.xTitleBaseline = captionTop - 9.0 - DescentDepth * AxisTitleSize;
    const double xTitleTop = a.xTitleBaseline - AscentHeight * AxisTitleSize;
    a.xLabelBaseline = xTitleTop - 3.0 - DescentDepth * TickSize;
    const double panelsBottom = a.xLabelBaseline - AscentHeight * TickSize - 2.0 - TickLength;
    const double shared = panelsBottom - panelsTop - 2.0 * PanelGap;
    const double heights[3] = {shared * ProfileShare, shared * ResidualShare,
                               shared * (1.0 - ProfileShare - ResidualShare)};
    double top = panelsTop;
    double labelWidth = 0.0;
    panels.assign(3, Panel{});
    for (int p = 0; p < 3; ++p) {
        Panel& panel = panels[static_cast<std::size_t>(p)];
        panel.kind = kinds[p];
        panel.frame.top = top;
        panel.frame.bottom = top + heights[p];
        top = panel.frame.bottom + PanelGap;
        panel.y.title = yTitles[p];
        panel.y.lo = yRanges[p].lo;
        panel.y.hi = yRanges[p].hi;
        panel.y.downwards = panel.kind == PanelKind::CrossSection;
        // Labels at least 2.4 times their size apart: a clear line between neighbours.
        panel.y.ticks = ticksFor(panel.y.lo, panel.y.hi, heights[p], 2.4 * TickSize);
        for (const double v : panel.y.ticks.values) {
            labelWidth =
                std::max(labelWidth, measure.width(tickLabel(v, panel.y.ticks), TickSize, false));
        }
    }
    a.frameLeft = MarginLeft + (AscentHeight + DescentDepth) * AxisTitleSize + 5.0 + labelWidth +
                  3.0 + TickLength;
    return a;
}

// The x axis across `frameWidth`: as many ticks as keep their labels 10 points apart at
// least.
Axis xAxis(const Range& xRange, double frameWidth, const TextMeasure& measure) {
    Axis x{"Position x (m)", xRange.lo, xRange.hi, false, {}};
    for (int maxTicks = static_cast<int>(frameWidth / 50.0) + 1; maxTicks >= 3; --maxTicks) {
        x.ticks = chooseTicks(x.lo, x.hi, maxTicks);
        double widest = 0.0;
        for (const double v : x.ticks.values) {
            widest = std::max(widest, measure.width(tickLabel(v, x.ticks), TickSize, false));
        }
        if (x.ticks.step / (x.hi - x.lo) * frameWidth >= widest + 10.0) break;
    }
    return x;
}

// The panels placed between the title and the caption, left of the legend, on one x axis;
// the caption's lines; and where the texts around them stand. The caption stands under the
// panels from their left edge; should its lines not fit there as counted, it takes the
// page's whole width.
TextPlaces placePanels(FigureLayout& fig, const FigureData& d, const std::string& caption,
                       const TextMeasure& measure) {
    TextPlaces at;
    at.titleBaseline = TitleBaseline;
    at.captionLine = CaptionLine;
    at.legendLeft = legendLeftEdge(fig.legend, measure);
    fig.caption = wrapped(measure, caption, CaptionSize, TextWidth);
    Arrangement arranged = arrange(fig.panels, d, fig.caption.size(), measure);
    at.captionLeft = MarginLeft;
    const auto underPanels = [&](const Arrangement& a) {
        return wrapped(measure, caption, CaptionSize, PageWidth - MarginRight - a.frameLeft);
    };
    std::vector<std::string> under = underPanels(arranged);
    if (under.size() != fig.caption.size()) {
        const Arrangement again = arrange(fig.panels, d, under.size(), measure);
        std::vector<std::string> lines = underPanels(again);
        if (lines.size() == under.size()) {
            arranged = again;
            under = std::move(lines);
        } else {
            under.clear();
            arranged = arrange(fig.panels, d, fig.caption.size(), measure);
        }
    }
    if (!under.empty()) {
        fig.caption = std::move(under);
        at.captionLeft = arranged.frameLeft;
    }
    at.firstCaptionBaseline = arranged.firstCaptionBaseline;
    at.xTitleBaseline = arranged.xTitleBaseline;
    at.xLabelBaseline = arranged.xLabelBaseline;
    const double frameLeft = arranged.frameLeft;
    const double frameRight = at.legendLeft - LegendGap;
    const Axis x = xAxis(d.xRange, frameRight - frameLeft, measure);
    for (Panel& panel : fig.panels) {
        panel.frame.left = frameLeft;
        panel.frame.right = frameRight;
        panel.x = x;
    }
    return at;
}

}  // namespace

}  // namespace figure

FigureLayout layoutFigure(const FigureInput& input, const TextMeasure& measure) {
    using namespace figure;
    FigureLayout fig;
    const FigureData d = figureData(input);
    fig.legend = legendEntries(d, input.table);
    std::string caption = figureCaption(input.table, input.profile, input.curve);
    if (input.band) {
        caption += " The band (2.5\u201397.5 %) and the regions (68 % and 95 %) are those of " +
                   std::to_string(input.band->draws) + " draws of the posterior's " +
                   plural(static_cast<int>(std::min<std::size_t>(input.band->samples, 1u << 30)),
                          "sample", "samples") +
                   ".";
    }
    const TextPlaces at = placePanels(fig, d, caption, measure);
    fig.title = fitted(measure, drawableText(input.title), TitleSize, true, TextWidth);

    // The layers: grids, then the data clipped to their frames, then frames, ticks and texts
    // over everything, and the notes inside the panels, which are checked against those.
    fig.layers.push_back(gridLayer(fig.panels));
    Layer notes;
    const Panel& profile = fig.panels[0];
    const Panel& residual = fig.panels[1];
    const Panel& section = fig.panels[2];
    if (input.band) fig.layers.push_back(bandLayer(profile, *input.band, input.curve));
    fig.layers.push_back(profileLayer(profile, d, input.table));
    if (d.samples == 0) notes.items.emplace_back(panelNote(measure, profile, "No model curve"));
    fig.layers.push_back(residualLayer(residual, d));
    if (!d.residuals) {
        notes.items.emplace_back(
            panelNote(measure, residual, "No station lies within the model curve"));
    }
    std::vector<Point> bodyMarks;  // every body's marker, which the notes beside sheets avoid
    std::vector<Point> unknownTops;
    if (input.band) fig.layers.push_back(regionLayer(section, *input.band, input.table));
    fig.layers.push_back(sectionLayer(section, input.table, d.bodies, bodyMarks, unknownTops));
    if (d.bodies == 0) notes.items.emplace_back(panelNote(measure, section, "No bodies"));

    std::vector<Rect> taken;  // the texts so far, which a note beside a sheet must avoid
    Layer axes = axesLayer(fig, at, measure, taken);
    addSheetNotes(notes, taken, unknownTops, bodyMarks, section.frame, measure);
    fig.layers.push_back(std::move(axes));
    fig.layers.push_back(std::move(notes));
    return fig;
}

}  // namespace korvelan::reporting
