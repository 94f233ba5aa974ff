/*
 * Works out the geometry of a one-page figure with three stacked panels: a measured profile with
 * its model curve, the residuals, and a depth section of the bodies. layoutFigure first turns the
 * input into stations and value ranges, then settles the legend's width, the caption's line count
 * and with them the panel frames, and last maps the data through Panel::pageX and Panel::pageY
 * into layers of lines, markers and texts. That order matters, since the mapping needs finished
 * frames and axis ranges. Text widths come from the caller's TextMeasure, so the spacing follows
 * the font it measures.
 */
#include "reporting/figure_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "bodies/forward_models.h"
#include "bodies/single_precision.h"
#include "fitting/misfit.h"

namespace korvelan::reporting {

namespace {

// --- the page's measures, in points

constexpr double MarginLeft = 30.0;
constexpr double MarginRight = 30.0;
constexpr double MarginTop = 26.0;
constexpr double MarginBottom = 22.0;
constexpr double PanelGap = 14.0;
// Ticks stick out of the frame by this much, so the length is also part of the room kept to the
// left of the panels and below them.
constexpr double TickLength = 3.5;
constexpr double LegendSymbolWidth = 20.0;
constexpr double LegendGap = 16.0;  // between the panels and the legend
// The three panels' shares of the height they have together.
constexpr double ProfileShare = 0.46;
// The cross-section gets what these two shares leave, 1 - 0.46 - 0.20 = 0.34: of 500 shared points
// the panels take 230, 100 and 170. Together the two must stay below 1, or the last panel has no
// height.
constexpr double ResidualShare = 0.20;

constexpr double TitleSize = 14.0;
constexpr double AxisTitleSize = 9.0;
constexpr double TickSize = 8.0;
constexpr double LegendSize = 8.5;
constexpr double CaptionSize = 8.5;
constexpr double NoteSize = 7.5;  // "H unknown" beside a sheet, notes inside a panel

// Ink above the baseline for bounds (accented capitals reach 0.93 of the size in DejaVu
// Sans), and the digits' height, on which tick labels are centred.
constexpr double AscentHeight = 0.93;

// --- colours: a dark ink, a light grid, and a palette that stays apart for colour-blind
// readers (Okabe and Ito)

constexpr Colour Ink{0.10, 0.10, 0.10};
constexpr Colour GridGrey{0.87, 0.87, 0.87};
constexpr Colour ObservedInk{0.20, 0.20, 0.20};
constexpr Colour ObservedLine{0.55, 0.55, 0.55};
constexpr Colour ModelRed{0.835, 0.369, 0.0};
constexpr Colour ResidualBlue{0.0, 0.447, 0.698};
constexpr Colour ResidualLine{0.45, 0.65, 0.82};
constexpr Colour SphereBlue{0.337, 0.706, 0.914};
constexpr Colour CylinderGreen{0.0, 0.620, 0.451};
constexpr Colour SheetOrange{0.902, 0.624, 0.0};
constexpr Colour OtherGrey{0.45, 0.45, 0.45};
constexpr Colour RegionalPurple{0.80, 0.475, 0.655};
// Shared by the regional line and its legend sample, so that both show the same dashes.
constexpr double RegionalDash = 4.0;

constexpr double PointRadius = 1.3;
constexpr double MaskedRadius = 2.2;  // a masked point's ring, to be seen beside the dots
// Sets more than the drawn size: the notes beside sheets keep out of a box of this radius plus 1
// around a body's marker.
constexpr double BodyRadius = 3.8;

// A stored count is not taken at its word: a negative one becomes 0 and one above the capacity
// becomes the capacity, so that loops up to the result stay inside the fixed arrays. With a
// capacity of 100, -3 gives 0 and 250 gives 100.
std::size_t usable(std::int32_t count, int capacity) {
    return static_cast<std::size_t>(std::clamp(count, 0, capacity));
}

// --- ranges

struct Range {
    // Starting with lo above hi makes the first finite value set both ends, and lets empty() tell
    // a range that received nothing from one of a single value, where lo equals hi.
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();
    void add(double v) {
        // An infinity or a NaN would spoil the whole axis. Points with such values are skipped
        // again when they come to be drawn.
        if (!std::isfinite(v)) return;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    bool empty() const { return lo > hi; }
};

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

// --- text

Text horizontalText(const TextMeasure& m, std::string text, double left, double baseline,
                    double size, bool bold = false, Colour colour = Ink) {
    Text t;
    // Measured before the move below, after which the parameter no longer holds the text.
    const double w = m.width(text, size, bold);
    t.text = std::move(text);
    t.origin = {left, baseline};
    t.size = size;
    t.bold = bold;
    t.colour = colour;
    // Page y grows downwards, so the ascent is subtracted and the descent added. The box takes the
    // full height whatever letters occur, so texts of one size have equal heights in the overlap
    // tests.
    t.bounds = {left, baseline - AscentHeight * size, left + w, baseline + DescentDepth * size};
    return t;
}

// A text reading upwards, centred on (centreX, centreY).
Text verticalText(const TextMeasure& m, std::string text, double centreX, double centreY,
                  double size) {
    Text t;
    const double w = m.width(text, size, false);
    // Turned by a quarter, the text has its height along x and its width along y.
    const double depth = (AscentHeight + DescentDepth) * size;
    // The baseline lies right of the ink's centre, since the ascent points left.
    const double baselineX = centreX + depth / 2.0 - DescentDepth * size;
    t.text = std::move(text);
    // The text starts at its lower end and reads up, so half its width lies below centreY.
    t.origin = {baselineX, centreY + w / 2.0};
    t.size = size;
    t.vertical = true;
    t.colour = Ink;
    t.bounds = {baselineX - AscentHeight * size, centreY - w / 2.0, baselineX + DescentDepth * size,
                centreY + w / 2.0};
    return t;
}

// The text cut short with an ellipsis so that it is at most `width` wide.
std::string fitted(const TextMeasure& m, std::string text, double size, bool bold, double width) {
    // Text that fits comes back unchanged. Below, the ellipsis is measured together with the
    // shortened text, so its own width is allowed for.
    if (m.width(text, size, bold) <= width) return text;
    // No line of the page holds more than a few hundred characters: a longer text is first
    // cut to that, so that shortening it a character at a time stays quick.
    constexpr std::size_t MostCodePoints = 400;
    std::size_t points = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // UTF-8 continuation bytes have the top bits 10 and are passed over, so that points counts
        // code points. At the lead byte of the 401st the text is cut just before it, which leaves
        // 400 whole ones and no split sequence.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (++points > MostCodePoints) {
            text.resize(i);
            break;
        }
    }
    while (!text.empty()) {
        // Drop one code point (and any continuation bytes before it).
        do {
            text.pop_back();
        } while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80);
        if (!text.empty()) text.pop_back();  // the lead byte
        std::string shortened = text + "\u2026";
        if (m.width(shortened, size, bold) <= width) return shortened;
    }
    // Reached when the ellipsis by itself is still too wide; it is returned all the same, so the
    // caller does not get an empty string.
    return "\u2026";
}

// Words of `text` in lines no wider than `width` (a single word wider than it stands alone).
std::vector<std::string> wrapped(const TextMeasure& m, std::string_view text, double size,
                                 double width) {
    // Greedy filling: a word joins the current line if the longer line still measures within the
    // width, else it starts the next one. With room for five letters of equal width, "aa bb cc"
    // gives "aa bb" and "cc". Empty text gives no lines.
    std::vector<std::string> lines;
    std::string line;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view word = text.substr(start, end - start);
        // After the last word this points past the end of the text, which ends the loop.
        start = end + 1;
        // Leading blanks and runs of blanks produce empty words; skipping them leaves single
        // blanks between the words of a line.
        if (word.empty()) continue;
        std::string longer = line.empty() ? std::string(word) : line + " " + std::string(word);
        // Without the first test, an over-wide word at the start of a line would push an empty
        // line ahead of itself.
        if (!line.empty() && m.width(longer, size, false) > width) {
            lines.push_back(std::move(line));
            line = std::string(word);
        } else {
            line = std::move(longer);
        }
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

// Zero takes the plural form, as in "0 stations".
std::string plural(int n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// --- what the records hold

enum class Shape { Sphere, Cylinder, Sheet, Other };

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

// One measured point joined with its fit, in double precision. residual stays empty when the point
// does not count in the fit or its residual is not finite, which keeps "no residual" apart from a
// residual of zero.
struct Station {
    double x = 0.0;
    double v = 0.0;
    std::optional<double> residual;
    bool masked = false;
};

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

// Polylines through the points in order, broken where a point is missing.
void addBrokenLine(std::vector<Item>& items, const std::vector<std::optional<Point>>& points,
                   Stroke stroke) {
    // One Polyline serves for the successive runs: it is copied out at a gap and its points are
    // cleared, while its stroke stays.
    Polyline line{{}, stroke};
    for (const std::optional<Point>& p : points) {
        if (p) {
            line.points.push_back(*p);
            continue;
        }
        // A run of one point has no segment to draw and is dropped. Points 1, 2, gap, 4, gap, 6, 7
        // give two lines, 1-2 and 6-7.
        if (line.points.size() >= 2) items.emplace_back(line);
        line.points.clear();
    }
    if (line.points.size() >= 2) items.emplace_back(std::move(line));
}

// The part of the segment a-b inside the rectangle (Liang and Barsky), or nothing.
std::optional<std::pair<Point, Point>> clipped(Point a, Point b, const Rect& r) {
    // The parameter t runs from 0 at a to 1 at b, and t0 to t1 is the part still inside after the
    // edges applied so far. From (0, 5) to (20, 5) in a rectangle of x 5 to 15 and y 0 to 10, the
    // left edge gives t0 = 5/20 = 0.25 and the right edge t1 = 15/20 = 0.75, so the result runs
    // from (5, 5) to (15, 5).
    double t0 = 0.0, t1 = 1.0;
    const double dx = b.x - a.x, dy = b.y - a.y;
    // Both arrays go left, right, top, bottom. p is negative when the segment heads inwards across
    // that edge and positive when it heads outwards; q is how far a lies inside the edge, negative
    // when it lies outside.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - r.left, r.right - a.x, a.y - r.top, r.bottom - a.y};
    for (int i = 0; i < 4; ++i) {
        // Parallel to this edge: either the whole segment lies beyond it or the edge sets no
        // limit. Dividing by p would give an infinity or a NaN.
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return std::nullopt;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0) {
            t0 = std::max(t0, t);
        } else {
            t1 = std::min(t1, t);
        }
        // Entering after leaving means that the segment misses the rectangle.
        if (t0 > t1) return std::nullopt;
    }
    return std::pair{Point{a.x + t0 * dx, a.y + t0 * dy}, Point{a.x + t1 * dx, a.y + t1 * dy}};
}

// The ticks of an axis `length` points long, at least `minSpacing` points apart.
Ticks ticksFor(double lo, double hi, double length, double minSpacing) {
    // The number of ticks is one more than the number of gaps: a length of 100 at a spacing of
    // 19.2 holds 5 whole gaps, hence a limit of 6 ticks.
    return chooseTicks(lo, hi, static_cast<int>(std::floor(length / minSpacing)) + 1);
}

// The symbol occupies LegendSymbolWidth points from left and is centred on the height middle. The
// samples for bodies repeat the marker shapes, colours and sizes written out in the cross-section
// part of layoutFigure, so a change to a body's marker has to be made in both places.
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
            items.emplace_back(Polyline{{{left, middle}, {right, middle}},
                                        {RegionalPurple, 1.1, RegionalDash}});
            break;
        case LegendSymbol::HollowPoint:
            items.emplace_back(
                Markers{MarkerShape::Ring, MaskedRadius, ObservedInk, 0.7, {{centre, middle}}});
            break;
        case LegendSymbol::Sphere:
            // The disc goes in first so that the dark rim is drawn over its edge.
            items.emplace_back(
                Markers{MarkerShape::Disc, BodyRadius, SphereBlue, 0.8, {{centre, middle}}});
            items.emplace_back(
                Markers{MarkerShape::Ring, BodyRadius, Ink, 0.6, {{centre, middle}}});
            break;
        case LegendSymbol::Cylinder:
            items.emplace_back(Markers{
                MarkerShape::DotInRing, BodyRadius, CylinderGreen, 1.2, {{centre, middle}}});
            break;
        case LegendSymbol::Sheet:
            // A slanted stroke with the triangle at its upper end, since the triangle marks a
            // sheet's top and the stroke leads from there to its lower edge.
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
    }
}

}  // namespace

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

// Turns arbitrary bytes into valid UTF-8 without control characters. A control character becomes a
// blank, and a byte that does not begin a well-formed sequence becomes U+FFFD, so that no input is
// refused as a whole.
std::string drawableText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = bytes[i];
        if (c < 0x80) {
            out += (c < 0x20 || c == 0x7F) ? ' ' : static_cast<char>(c);
            ++i;
            continue;
        }
        // The length of a well-formed sequence and the range its code point must lie in.
        std::size_t length = 0;
        char32_t cp = 0, least = 0;
        // The lead byte's high bits give the length of the sequence, its low bits the first part
        // of the code point. A stray continuation byte, or a lead byte of F8 or above, matches no
        // case, leaves length at 0 and is refused.
        if ((c & 0xE0) == 0xC0) {
            length = 2, cp = c & 0x1F, least = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3, cp = c & 0x0F, least = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4, cp = c & 0x07, least = 0x10000;
        }
        // The end of the text is checked first, so that the loop below reads nothing past a
        // sequence that is cut off there.
        bool valid = length > 0 && i + length <= n;
        for (std::size_t k = 1; valid && k < length; ++k) {
            valid = (bytes[i + k] & 0xC0) == 0x80;
            cp = (cp << 6) | (bytes[i + k] & 0x3F);
        }
        // Refuses what the bit patterns alone let through: overlong forms such as C0 80 for code
        // point 0, values above 10FFFF, and the surrogates.
        valid = valid && cp >= least && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        if (!valid) {
            // Moving on by one byte, not by the claimed length, gives the next byte its own
            // chance: the bytes C3 28 become U+FFFD followed by an opening bracket, which is byte
            // 28.
            out += "\uFFFD";
            ++i;
            continue;
        }
        if (cp >= 0x80 && cp < 0xA0) {
            out += ' ';  // the C1 controls
        } else {
            out.append(text.substr(i, length));
        }
        i += length;
    }
    return out;
}

namespace {

// The caption's sentences on the regional and the masked points, each with a blank before.
std::string regionalAndMasks(const ModelTable& table, const ProfileData& profile) {
    std::string text;
    if (table.regional.on) {
        const RegionalBackground& g = table.regional;
        char line[160];
        // The factor of 1000 turns mV per metre into mV per kilometre: 0.002 is printed as 2.00.
        // snprintf stays within the buffer, so numbers with very many digits cut the sentence
        // short.
        std::snprintf(line, sizeof line,
                      " Regional background %.2f mV at x = %.2f m, gradient %.2f mV/km.",
                      widen(g.level), widen(g.centreX), 1000.0 * widen(g.gradient));
        text += line;
    }
    // The mask array is counted only as far as the points in use, so marks in its remaining
    // entries do not add to the number.
    const auto points = static_cast<std::ptrdiff_t>(usable(profile.pointCount, MaxPoints));
    const auto masked =
        static_cast<int>(std::count(table.masked.begin(), table.masked.begin() + points, true));
    if (masked > 0) {
        text += " " + plural(masked, "masked station", "masked stations") +
                " (hollow) left out of the misfit.";
    }
    return text;
}

}  // namespace

// Builds the caption as one string: first the misfit, then the bodies by shape, then the regional
// and the masked points. Breaking it into lines is left to layoutFigure. Each path gives some
// words, and layoutFigure depends on that, since it needs at least one caption line.
std::string figureCaption(const ModelTable& table, const ProfileData& profile,
                          const ModelCurve& curve) {
    const Misfit misfit = computeMisfit(profile, table, curve);
    const int points = static_cast<int>(usable(profile.pointCount, MaxPoints));
    std::string caption;
    // With a count of 0 there is no misfit to quote; the caption then says so and still gives N =
    // 0 beside the number of stations.
    if (misfit.count > 0) {
        caption = "RMS misfit " + formatSignificant(misfit.rms, 4) + " mV (";
        // When there is no percentage, the bracket starts with the largest residual.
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
    // Indexed by Shape, in the order sphere, cylinder, sheet, other.
    int count[4] = {0, 0, 0, 0};
    int unknownH = 0;
    const int bodies = table.bodyCount();
    for (int i = 0; i < bodies; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const Shape s = shapeOf(table.rows[k]);
        ++count[static_cast<int>(s)];
        if (s == Shape::Sheet && !table.lowerDepthKnown[k]) ++unknownH;
    }
    // Returns early so that no colon is written with nothing after it.
    if (bodies == 0) return caption + "; no bodies." + regionalAndMasks(table, profile);
    caption += "; " + plural(bodies, "body", "bodies") + ":";
    // The shapes that occur are gathered first, so that commas fall only between them. One sphere
    // and two sheets, one of them without H, give "; 3 bodies: 1 sphere, 2 sheets (H unknown for
    // 1)."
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

// The curve may have no samples and the table no bodies: the three panels are laid out all the
// same, on default or padded ranges, with a note in the panel that lacks its data.
FigureLayout layoutFigure(const FigureInput& input, const TextMeasure& measure) {
    FigureLayout fig;
    const ModelTable& table = input.table;
    const ModelCurve& curve = input.curve;
    const std::vector<Station> stations = stationsOf(input.profile, table, curve);
    const std::size_t samples = usable(curve.sampleCount, MaxSamples);
    const int bodies = table.bodyCount();

    // --- the ranges of the data
    Range xs, vs, rs, depths;
    for (const Station& s : stations) {
        xs.add(s.x);
        vs.add(s.v);
        // Magnitudes, because the residual axis is symmetric about zero and needs nothing but the
        // largest size.
        if (s.residual) rs.add(std::fabs(*s.residual));
    }
    for (std::size_t i = 0; i < samples; ++i) {
        xs.add(widen(curve.sampleX[i]));
        vs.add(widen(curve.sampleV[i]));
    }
    bool shapes[4] = {false, false, false, false};
    bool knownH = false, unknownH = false;
    for (int i = 0; i < bodies; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const BodyRow& row = table.rows[k];
        // Bodies widen the x range as well, since the three panels share one x axis; a body beside
        // the profile would otherwise fall outside its panel.
        xs.add(widen(row.originX));
        depths.add(widen(row.depth));
        const Shape s = shapeOf(row);
        shapes[static_cast<int>(s)] = true;
        if (s == Shape::Sheet) {
            // lowerDepth is read, here and when the sheet is drawn, only after this flag says that
            // it is known.
            if (table.lowerDepthKnown[k]) {
                knownH = true;
                depths.add(widen(table.lowerDepth[k]));
            } else {
                unknownH = true;
            }
        }
    }
    const Range xRange = padded(xs, 0.02, 0.02);
    // The regional line takes no part in this range. It is clipped when drawn, so a steep one does
    // not squeeze the measured values.
    const Range vRange = padded(vs, 0.06, 0.06);
    // Residuals that are exactly zero would give an axis without height, so they get -1 to 1, as
    // an empty set does. A largest magnitude of 5 gives -5.6 to 5.6.
    const double rMax = rs.empty() || !(rs.hi > 0.0) ? 1.0 : rs.hi * 1.12;
    Range dRange{0.0, 10.0};
    if (!depths.empty()) {
        // Depth 0 is taken into the range so that the surface stays in view: depths from 2 to 10
        // become 0 to 10 and, once padded, -0.5 to 11.
        Range d{std::min(0.0, depths.lo), std::max(0.0, depths.hi)};
        dRange = padded(d, 0.05, 0.10);
    }

    // --- the legend, beside the panels at the right
    const bool residuals = !rs.empty();
    // The order of these pushes is the order from top to bottom within a panel's part of the
    // legend.
    fig.legend.push_back({PanelKind::Profile, LegendSymbol::PointsAndLine, "Observed"});
    if (std::any_of(stations.begin(), stations.end(), [](const Station& s) { return s.masked; })) {
        fig.legend.push_back({PanelKind::Profile, LegendSymbol::HollowPoint, "Masked"});
    }
    if (samples > 0) fig.legend.push_back({PanelKind::Profile, LegendSymbol::Line, "Model curve"});
    if (table.regional.on) {
        fig.legend.push_back({PanelKind::Profile, LegendSymbol::DashedLine, "Regional"});
    }
    if (residuals) {
        fig.legend.push_back(
            {PanelKind::Residuals, LegendSymbol::PointsAndLine, "Observed \u2212 model"});
    }
    if (shapes[0]) fig.legend.push_back({PanelKind::CrossSection, LegendSymbol::Sphere, "Sphere"});
    if (shapes[1]) {
        fig.legend.push_back({PanelKind::CrossSection, LegendSymbol::Cylinder, "Cylinder"});
    }
    if (knownH) {
        fig.legend.push_back({PanelKind::CrossSection, LegendSymbol::Sheet, "Sheet, top to H"});
    }
    if (unknownH) {
        fig.legend.push_back(
            {PanelKind::CrossSection, LegendSymbol::SheetTopOnly, "Sheet top, H unknown"});
    }
    if (shapes[3]) {
        fig.legend.push_back({PanelKind::CrossSection, LegendSymbol::OtherBody, "Other body"});
    }
    double legendWidth = 0.0;
    for (const LegendEntry& e : fig.legend) {
        legendWidth = std::max(legendWidth, measure.width(e.label, LegendSize, false));
    }
    // The 5 points between symbol and label are written again where the labels are placed; the two
    // must agree for the widest label to end at the right margin.
    legendWidth += LegendSymbolWidth + 5.0;
    const double legendLeft = PageWidth - MarginRight - legendWidth;

    // --- from the top: the title; from the bottom: the caption, the x axis's title and its
    // tick labels; the panels share what lies between, and their left edge leaves room for
    // the widest tick label
    const double titleBaseline = MarginTop + AscentHeight * TitleSize;
    const double panelsTop = titleBaseline + DescentDepth * TitleSize + 12.0;
    const double textWidth = PageWidth - MarginLeft - MarginRight;
    const double captionLine = 1.3 * CaptionSize;
    const double lastCaptionBaseline = PageHeight - MarginBottom - DescentDepth * CaptionSize;
    // These three arrays are read with one index, in the panels' order from top to bottom. The
    // code further down takes panels 0, 1 and 2 by number and depends on the same order.
    const PanelKind kinds[3] = {PanelKind::Profile, PanelKind::Residuals, PanelKind::CrossSection};
    const char* yTitles[3] = {"Potential V (mV)", "Residual (mV)", "Depth (m)"};
    const Range yRanges[3] = {vRange, {-rMax, rMax}, dRange};
    // What a given number of caption lines settles, apart from the panels themselves, which
    // arrange writes straight into fig.panels.
    struct Arrangement {
        double firstCaptionBaseline = 0.0;
        double xTitleBaseline = 0.0;
        double xLabelBaseline = 0.0;
        double frameLeft = 0.0;
    };
    // Works upwards from the caption to the bottom of the panels, then downwards through the
    // panels. captionLines must be at least 1, since 1 is taken off an unsigned number. Each call
    // rebuilds fig.panels, so the last call made has to be the one whose result is used.
    const auto arrange = [&](std::size_t captionLines) {
        Arrangement a;
        // The last line stays fixed and the first moves up: with four lines it stands 3 x 11.05 =
        // 33.15 points higher.
        a.firstCaptionBaseline =
            lastCaptionBaseline - static_cast<double>(captionLines - 1) * captionLine;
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
        // Starts from fresh panels, so that nothing of an earlier trial remains. The frames' left
        // and right edges and the x axis are filled in once the arrangement is settled.
        fig.panels.assign(3, Panel{});
        for (int p = 0; p < 3; ++p) {
            Panel& panel = fig.panels[static_cast<std::size_t>(p)];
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
                labelWidth = std::max(labelWidth,
                                      measure.width(tickLabel(v, panel.y.ticks), TickSize, false));
            }
        }
        // Counted from the margin: the upright axis title, a gap of 5, the widest tick label of
        // the three panels, a gap of 3 and the tick. One left edge serves the three panels, so
        // that equal x values stand above one another.
        a.frameLeft = MarginLeft + (AscentHeight + DescentDepth) * AxisTitleSize + 5.0 +
                      labelWidth + 3.0 + TickLength;
        return a;
    };
    // The caption stands under the panels from their left edge; should its lines not fit
    // there as counted, it takes the page's whole width.
    const std::string caption = figureCaption(table, input.profile, curve);
    // The page's full width gives the first guess at the line count. The width under the panels
    // depends on frameLeft, which depends on the tick labels, then on the panel heights and so on
    // the line count itself.
    fig.caption = wrapped(measure, caption, CaptionSize, textWidth);
    Arrangement arranged = arrange(fig.caption.size());
    double captionLeft = MarginLeft;
    const auto underPanels = [&](const Arrangement& a) {
        return wrapped(measure, caption, CaptionSize, PageWidth - MarginRight - a.frameLeft);
    };
    std::vector<std::string> under = underPanels(arranged);
    // The narrower caption has another number of lines than the panels were built for, so they are
    // rebuilt for that number and the caption is wrapped again. It is kept if the number holds.
    // Otherwise the full-width lines stay, and a further arrange puts the panels back to their
    // count. Nothing loops, so there are at most three arrangements.
    if (under.size() != fig.caption.size()) {
        const Arrangement again = arrange(under.size());
        std::vector<std::string> lines = underPanels(again);
        if (lines.size() == under.size()) {
            arranged = again;
            under = std::move(lines);
        } else {
            // Left empty, under tells the test below to keep the full-width caption at the page
            // margin.
            under.clear();
            arranged = arrange(fig.caption.size());
        }
    }
    if (!under.empty()) {
        fig.caption = std::move(under);
        captionLeft = arranged.frameLeft;
    }
    const double firstCaptionBaseline = arranged.firstCaptionBaseline;
    const double xTitleBaseline = arranged.xTitleBaseline;
    const double xLabelBaseline = arranged.xLabelBaseline;
    const double frameLeft = arranged.frameLeft;
    const double frameRight = legendLeft - LegendGap;

    // The x axis: as many ticks as keep their labels 10 points apart at least.
    Axis x{"Position x (m)", xRange.lo, xRange.hi, false, {}};
    const double frameWidth = frameRight - frameLeft;
    // Starts from about one tick per 50 points and tries fewer until the labels have room: a frame
    // 400 points wide starts at 9. If no try down to 3 passes, the ticks of the last one stay.
    for (int maxTicks = static_cast<int>(frameWidth / 50.0) + 1; maxTicks >= 3; --maxTicks) {
        x.ticks = chooseTicks(x.lo, x.hi, maxTicks);
        double widest = 0.0;
        for (const double v : x.ticks.values) {
            widest = std::max(widest, measure.width(tickLabel(v, x.ticks), TickSize, false));
        }
        // The step is in data units; dividing by the range and multiplying by the frame's width
        // turns it into points on the page.
        if (x.ticks.step / (x.hi - x.lo) * frameWidth >= widest + 10.0) break;
    }
    // After this loop the frames and axes are complete, and pageX and pageY may be used.
    for (Panel& panel : fig.panels) {
        panel.frame.left = frameLeft;
        panel.frame.right = frameRight;
        panel.x = x;
    }

    // --- the layers: grids, then the data clipped to their frames, then frames, ticks and
    // texts over everything
    Layer grid;
    for (const Panel& panel : fig.panels) {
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
    fig.layers.push_back(std::move(grid));

    // Must hold Text items and nothing else: std::get<Text>, which gathers their bounds further
    // down, throws on another kind.
    Layer notes;  // texts inside the panels, checked against one another
    // Centres the text in the panel. The baseline goes 0.36 of the size below the middle, about
    // half the height of a capital, because the text stands on it.
    const auto note = [&](const Panel& panel, const std::string& text) {
        const double w = measure.width(text, NoteSize + 1.0, false);
        notes.items.emplace_back(
            horizontalText(measure, text, (panel.frame.left + panel.frame.right - w) / 2.0,
                           (panel.frame.top + panel.frame.bottom) / 2.0 + 0.36 * (NoteSize + 1.0),
                           NoteSize + 1.0, false, OtherGrey));
    };

    {  // the profile with the model curve over it
        const Panel& panel = fig.panels[0];
        Layer data{panel.frame, {}};
        std::vector<std::optional<Point>> line;
        Markers dots{MarkerShape::Disc, PointRadius, ObservedInk, 0.8, {}};
        Markers rings{MarkerShape::Ring, MaskedRadius, ObservedInk, 0.7, {}};
        for (const Station& s : stations) {
            // An empty entry breaks the connecting line here, so that it does not run straight
            // across a point that cannot be placed.
            if (!std::isfinite(s.x) || !std::isfinite(s.v)) {
                line.emplace_back();
                continue;
            }
            const Point p{panel.pageX(s.x), panel.pageY(s.v)};
            // A masked point stays in the connecting line; its ring alone sets it apart.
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
            const Point a = at(panel.x.lo), b = at(panel.x.hi);
            if (std::isfinite(a.y) && std::isfinite(b.y)) {
                // Cutting 10 points outside the frame keeps the cut ends out of sight, since the
                // layer is clipped to the frame itself.
                const Rect wide{panel.frame.left - 10, panel.frame.top - 10,
                                panel.frame.right + 10, panel.frame.bottom + 10};
                if (const auto part = clipped(a, b, wide)) {
                    data.items.emplace_back(Polyline{{part->first, part->second},
                                                     {RegionalPurple, 1.1, RegionalDash}});
                }
            }
        }
        std::vector<std::optional<Point>> model;
        for (std::size_t i = 0; i < samples; ++i) {
            const double sx = widen(curve.sampleX[i]), sv = widen(curve.sampleV[i]);
            if (std::isfinite(sx) && std::isfinite(sv)) {
                model.emplace_back(Point{panel.pageX(sx), panel.pageY(sv)});
            } else {
                model.emplace_back();
            }
        }
        addBrokenLine(data.items, model, {ModelRed, 1.3});
        fig.layers.push_back(std::move(data));
        if (samples == 0) note(panel, "No model curve");
    }
    {  // the residuals about their zero line
        const Panel& panel = fig.panels[1];
        Layer data{panel.frame, {}};
        // The range runs from -rMax to rMax, so this is the middle of the frame.
        const double zero = panel.pageY(0.0);
        data.items.emplace_back(
            Polyline{{{panel.frame.left, zero}, {panel.frame.right, zero}}, {Ink, 0.7}});
        std::vector<std::optional<Point>> line;
        Markers dots{MarkerShape::Disc, PointRadius, ResidualBlue, 0.8, {}};
        for (const Station& s : stations) {
            // A station without a residual leaves a gap in the line and gets no dot, where a dot
            // at zero would look like a perfect fit.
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
        fig.layers.push_back(std::move(data));
        if (!residuals) note(panel, "No station lies within the model curve");
    }
    // Kept beyond the block below, because the notes beside these tops can be placed only when the
    // other texts have their positions.
    std::vector<Point> unknownTops;
    std::vector<Point> bodyMarks;  // every body's marker, which the notes beside sheets avoid
    {  // the cross-section: sheets first, the markers of every body over them
        const Panel& panel = fig.panels[2];
        Layer data{panel.frame, {}};
        // Without depths the range starts at 0 and the frame's top edge is itself the surface. The
        // line is needed once padding has moved depth 0 into the panel.
        if (panel.y.lo < 0.0) {
            const double surface = panel.pageY(0.0);
            data.items.emplace_back(
                Polyline{{{panel.frame.left, surface}, {panel.frame.right, surface}}, {Ink, 0.8}});
        }
        Markers spheres{MarkerShape::Disc, BodyRadius, SphereBlue, 0.8, {}};
        Markers sphereRims{MarkerShape::Ring, BodyRadius, Ink, 0.6, {}};
        Markers cylinders{MarkerShape::DotInRing, BodyRadius, CylinderGreen, 1.2, {}};
        Markers sheetTops{MarkerShape::DownTriangle, 3.2, SheetOrange, 0.8, {}};
        Markers openTops{MarkerShape::OpenDownTriangle, 3.2, SheetOrange, 1.0, {}};
        Markers others{MarkerShape::Cross, 3.0, OtherGrey, 1.0, {}};
        // A frame widened by the marker size, so that a sheet leaving the panel is cut at
        // its edge and no coordinate grows without bound.
        const Rect wide{panel.frame.left - 10, panel.frame.top - 10, panel.frame.right + 10,
                        panel.frame.bottom + 10};
        for (int i = 0; i < bodies; ++i) {
            const auto k = static_cast<std::size_t>(i);
            const BodyRow& row = table.rows[k];
            // A body without a finite position has no point on the page; the caption still counts
            // it.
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
                    // Without H the lower end has no position, so the sheet is shown by its top
                    // alone and remembered for a note.
                    if (!table.lowerDepthKnown[k]) {
                        openTops.centres.push_back(at);
                        unknownTops.push_back(at);
                        break;
                    }
                    sheetTops.centres.push_back(at);
                    // The lower edge lies (H - h) / tan(alpha) to the side, alpha converted
                    // as the sheet's formula converts it.
                    const float h = table.lowerDepth[k];
                    // Here h is the lower depth and row.depth the upper one. Taking edgeOffset
                    // from sheetFormula keeps the drawing in step with the formula, with no
                    // trigonometry repeated here.
                    const BodyFormula f = sheetFormula(row.moment, row.depth, h, row.polAngle);
                    const double bottomX = widen(row.originX) + widen(f.edgeOffset);
                    // The top marker is already recorded and stays; only the line is left out.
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
        // The order of this list is the drawing order, with the rims after the discs. The markers
        // are moved into the layer, so these sets must not be used afterwards.
        for (Markers* m : {&spheres, &sphereRims, &cylinders, &sheetTops, &openTops, &others}) {
            if (!m->centres.empty()) data.items.emplace_back(std::move(*m));
        }
        fig.layers.push_back(std::move(data));
        if (bodies == 0) note(panel, "No bodies");
    }

    // --- frames, ticks and their labels, axis titles
    Layer axes;
    std::vector<Rect> taken;  // the texts so far, which a note beside a sheet must avoid
    // Titles, tick labels, caption and legend go through here. The box is recorded before the text
    // is moved away; a text added to the layer directly would go unseen when the sheet notes look
    // for a free place.
    const auto addText = [&](Text t) {
        taken.push_back(t.bounds);
        axes.items.emplace_back(std::move(t));
    };
    for (std::size_t p = 0; p < fig.panels.size(); ++p) {
        const Panel& panel = fig.panels[p];
        const Rect& f = panel.frame;
        axes.items.emplace_back(Box{f, std::nullopt, Stroke{Ink, 0.8}});
        // The panels share their x axis, so the numbers stand under the lowest one and the others
        // carry bare ticks.
        const bool bottomPanel = p + 1 == fig.panels.size();
        for (const double v : panel.x.ticks.values) {
            const double px = panel.pageX(v);
            axes.items.emplace_back(
                Polyline{{{px, f.bottom}, {px, f.bottom + TickLength}}, {Ink, 0.6}});
            if (!bottomPanel) continue;
            const std::string label = tickLabel(v, panel.x.ticks);
            const double w = measure.width(label, TickSize, false);
            addText(horizontalText(measure, label, px - w / 2.0, xLabelBaseline, TickSize));
        }
        for (const double v : panel.y.ticks.values) {
            const double py = panel.pageY(v);
            axes.items.emplace_back(
                Polyline{{{f.left - TickLength, py}, {f.left, py}}, {Ink, 0.6}});
            const std::string label = tickLabel(v, panel.y.ticks);
            // The width is needed to align the labels at their right ends, 3 points from the tick;
            // arrange has set aside room for the widest.
            const double w = measure.width(label, TickSize, false);
            // Centred on the tick by the digits' height.
            addText(horizontalText(measure, label, f.left - TickLength - 3.0 - w,
                                   py + 0.365 * TickSize, TickSize));
        }
        addText(verticalText(measure, panel.y.title,
                             MarginLeft + (AscentHeight + DescentDepth) * AxisTitleSize / 2.0,
                             (f.top + f.bottom) / 2.0, AxisTitleSize));
    }
    {
        const Panel& bottom = fig.panels.back();
        const double w = measure.width(x.title, AxisTitleSize, false);
        addText(horizontalText(measure, x.title, (bottom.frame.left + bottom.frame.right - w) / 2.0,
                               xTitleBaseline, AxisTitleSize));
    }

    // The title over the panels, cut short to the page's width.
    fig.title = fitted(measure, drawableText(input.title), TitleSize, true, textWidth);
    {
        // The title is centred over the frames and pushed back inside the margins when it is long.
        // std::clamp needs a lower limit no greater than the upper one, which holds while the
        // title is no wider than textWidth, the limit given to fitted.
        const double w = measure.width(fig.title, TitleSize, true);
        const double centre = (frameLeft + frameRight) / 2.0;
        const double left = std::clamp(centre - w / 2.0, MarginLeft, PageWidth - MarginRight - w);
        addText(horizontalText(measure, fig.title, left, titleBaseline, TitleSize, true));
    }
    // The last of these lines lands on lastCaptionBaseline, because firstCaptionBaseline was
    // worked out for this same number of lines.
    for (std::size_t i = 0; i < fig.caption.size(); ++i) {
        addText(horizontalText(measure, fig.caption[i], captionLeft,
                               firstCaptionBaseline + static_cast<double>(i) * captionLine,
                               CaptionSize));
    }

    // The legend: each panel's entries from its top down.
    for (const Panel& panel : fig.panels) {
        // The first label's top lies 1 point below the panel's top edge, so its baseline is 0.93 x
        // 8.5 + 1, about 8.9 points down. Further entries follow at steps of 1.5 x 8.5 = 12.75
        // points.
        double baseline = panel.frame.top + AscentHeight * LegendSize + 1.0;
        for (const LegendEntry& e : fig.legend) {
            if (e.panel != panel.kind) continue;
            addLegendSymbol(axes.items, e.symbol, legendLeft, baseline - 0.3 * LegendSize);
            addText(horizontalText(measure, e.label, legendLeft + LegendSymbolWidth + 5.0, baseline,
                                   LegendSize));
            baseline += 1.5 * LegendSize;
        }
    }

    // "H unknown" beside each sheet top that has no H: right of the marker, else left, else a
    // line lower or higher, wherever it stays inside the panel clear of every other text and
    // every body's marker; a sheet with no such place is marked by its open triangle and the
    // legend alone.
    for (const Item& item : notes.items) taken.push_back(std::get<Text>(item).bounds);
    // Each box reaches 3.8 + 1 = 4.8 points from the marker's centre. The places tried below begin
    // 5 points to the side or 6 points below, so a label does not collide with the marker of its
    // own sheet.
    for (const Point& m : bodyMarks) {
        const double r = BodyRadius + 1.0;
        taken.push_back({m.x - r, m.y - r, m.x + r, m.y + r});
    }
    const Rect& sectionFrame = fig.panels[2].frame;
    for (const Point& at : unknownTops) {
        const std::string label = "H unknown";
        const double w = measure.width(label, NoteSize, false);
        // The same share of the size that centres tick labels on their ticks: about 2.74 points at
        // size 7.5.
        const double lift = 0.365 * NoteSize;
        const double line = 1.3 * NoteSize;
        const Point tries[] = {
            {at.x + 5.0, at.y + lift},
            {at.x - 5.0 - w, at.y + lift},
            {at.x + 5.0, at.y + lift + line},
            {at.x - 5.0 - w, at.y + lift + line},
            {at.x + 5.0, at.y + lift - line},
            {at.x - 5.0 - w, at.y + lift - line},
            {at.x - w / 2.0, at.y + 6.0 + AscentHeight * NoteSize},
        };
        // The first place that passes both tests is taken. Of two sheets with the same top, the
        // first gets the right side if it is free; the second finds that taken and tries the left
        // side next.
        for (const Point& origin : tries) {
            Text t = horizontalText(measure, label, origin.x, origin.y, NoteSize, false, Ink);
            if (!sectionFrame.contains(t.bounds)) continue;
            if (std::any_of(taken.begin(), taken.end(),
                            [&](const Rect& r) { return r.overlaps(t.bounds); })) {
                continue;
            }
            // Recorded at once, so that the note of the next sheet keeps clear of this one.
            taken.push_back(t.bounds);
            notes.items.emplace_back(std::move(t));
            break;
        }
    }
    // Both layers are added only now because they were still being filled: the legend and the
    // caption went into axes, the sheet labels into notes. Coming last, they are drawn over the
    // data.
    fig.layers.push_back(std::move(axes));
    fig.layers.push_back(std::move(notes));
    return fig;
}

}  // namespace korvelan::reporting
