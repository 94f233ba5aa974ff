#pragma once
// The report figure of a model, laid out as data: three panels stacked on one x axis (the
// profile with the model curve over it, the residuals, the cross-section of the bodies;
// with a posterior's band, the band under the curve and the bodies' regions under them),
// their axes with round ticks, a legend, the title and a caption with the misfit. Everything
// is placed here, in points on an A4 landscape page with y growing downwards, and drawn by
// figure_cairo.h, which adds nothing of its own; so the whole figure can be checked here
// without drawing it (what is where, that no two texts overlap).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "records/interpretation.h"
#include "records/profile.h"
#include "reporting/posterior_band.h"
#include "reporting/ticks.h"

namespace korvelan::reporting {

// A4 landscape, 297 x 210 mm, in points of 1/72 inch.
inline constexpr double PageWidth = 297.0 / 25.4 * 72.0;
inline constexpr double PageHeight = 210.0 / 25.4 * 72.0;

struct Point {
    double x = 0.0;
    double y = 0.0;
};

struct Rect {
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;
    double width() const { return right - left; }
    double height() const { return bottom - top; }
    bool contains(const Rect& r) const {
        return r.left >= left && r.right <= right && r.top >= top && r.bottom <= bottom;
    }
    bool overlaps(const Rect& r) const {
        return r.left < right && left < r.right && r.top < bottom && top < r.bottom;
    }
};

struct Colour {
    double r = 0.0, g = 0.0, b = 0.0;  // 0..1
};

struct Stroke {
    Colour colour;
    double width = 1.0;
    double dash = 0.0;  // the length of dashes and gaps; 0 for a solid line
};

// A connected line through the points.
struct Polyline {
    std::vector<Point> points;
    Stroke stroke;
};

enum class MarkerShape {
    Disc,              // filled circle
    Ring,              // open circle
    DotInRing,         // open circle with a dot at its centre
    DownTriangle,      // filled triangle standing on its point
    OpenDownTriangle,  // the same, open
    Cross,             // a diagonal cross
};

// The same marker at each of the centres; `radius` is the size of its outline.
struct Markers {
    MarkerShape shape = MarkerShape::Disc;
    double radius = 1.0;
    Colour colour;
    double lineWidth = 0.8;  // for the open shapes
    std::vector<Point> centres;
};

struct Box {
    Rect rect;
    std::optional<Colour> fill;
    std::optional<Stroke> outline;
};

// One line of text in DejaVu Sans. `origin` is the start of its baseline; a vertical text
// reads upwards, turned a quarter anticlockwise about its origin. `bounds` holds the ink the
// text may cover (its advance width by the font's digit and descender heights).
struct Text {
    std::string text;  // UTF-8, without control characters
    Point origin;
    double size = 10.0;
    bool bold = false;
    bool vertical = false;
    Colour colour;
    Rect bounds;
};

// A filled area inside its points, joined in order and closed; with an outline, also one of
// fewer than three points shows (as a line).
struct Polygon {
    std::vector<Point> points;
    Colour fill;
    std::optional<Stroke> outline;
};

using Item = std::variant<Polyline, Markers, Box, Text, Polygon>;

// Items drawn in order, clipped to `clip` when it is given.
struct Layer {
    std::optional<Rect> clip;
    std::vector<Item> items;
};

struct Axis {
    std::string title;  // with the unit: "x (m)"
    double lo = 0.0;    // the values at the frame's two ends
    double hi = 1.0;
    bool downwards = false;  // a vertical axis whose values grow downwards (depth)
    Ticks ticks;
};

enum class PanelKind { Profile, Residuals, CrossSection };

struct Panel {
    PanelKind kind = PanelKind::Profile;
    Rect frame;
    Axis x;  // the same for the three panels
    Axis y;
    // The page position of a value on each axis; `y` honours `downwards`.
    double pageX(double value) const;
    double pageY(double value) const;
};

enum class LegendSymbol {
    PointsAndLine,  // markers joined by a thin line
    Line,
    DashedLine,   // the regional background
    HollowPoint,  // a masked point
    Sphere,
    Cylinder,
    Sheet,
    SheetTopOnly,  // a sheet whose H is unknown: its top edge only
    OtherBody,
    Band,         // the posterior's band of the model curve
    InnerRegion,  // a body's 68 % region
    OuterRegion,  // its 95 % region
};

struct LegendEntry {
    PanelKind panel = PanelKind::Profile;  // the panel it stands beside
    LegendSymbol symbol = LegendSymbol::Line;
    std::string label;
};

// Measures text as it will be drawn: the advance width, in points, of a line of UTF-8 text
// at a size in points. Heights are the font's: DigitHeight above the baseline and
// DescentDepth below it, as fractions of the size (DejaVu Sans).
class TextMeasure {
  public:
    virtual ~TextMeasure() = default;
    virtual double width(std::string_view text, double size, bool bold) const = 0;
};
inline constexpr double DigitHeight = 0.76;
inline constexpr double DescentDepth = 0.24;

struct FigureInput {
    const ModelTable& table;
    const ProfileData& profile;
    const ModelCurve& curve;
    std::string title;
    // What the posterior allows, drawn under the model curve and the bodies; none without.
    const PosteriorBand* band = nullptr;
};

struct FigureLayout {
    double width = PageWidth;
    double height = PageHeight;
    std::vector<Panel> panels;  // the profile, the residuals, the cross-section, top down
    std::vector<LegendEntry> legend;
    std::string title;                       // as drawn (cut short with an ellipsis to fit)
    std::vector<std::string> caption;        // its lines as drawn
    std::vector<Layer> layers;               // everything to draw, in order
    std::vector<const Text*> texts() const;  // every text of the layers
};

// A title or label made drawable: invalid UTF-8 bytes become U+FFFD, control characters
// blanks.
std::string drawableText(std::string_view text);

// The caption: the RMS misfit with its normalised value and largest residual, N of the
// profile's points, the number of bodies by model, and the regional and the masked points
// when there are.
std::string figureCaption(const ModelTable& table, const ProfileData& profile,
                          const ModelCurve& curve);

FigureLayout layoutFigure(const FigureInput& input, const TextMeasure& measure);

}  // namespace korvelan::reporting
