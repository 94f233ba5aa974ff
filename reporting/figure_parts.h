#pragma once
// The pieces the report figure is laid out from, shared by its three files: the page's
// measures and colours, ranges of values, the stations and bodies as the figure reads them,
// and texts measured and placed (figure_text.cpp). figure_layout.cpp places the panels and
// figure_layers.cpp fills the layers drawn over them; nothing outside the figure uses these.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "reporting/figure_layout.h"

namespace korvelan::reporting::figure {

// --- the page's measures, in points

inline constexpr double MarginLeft = 30.0;
inline constexpr double MarginRight = 30.0;
inline constexpr double MarginTop = 26.0;
inline constexpr double MarginBottom = 22.0;
inline constexpr double PanelGap = 14.0;
inline constexpr double TickLength = 3.5;
inline constexpr double LegendSymbolWidth = 20.0;
inline constexpr double LegendGap = 16.0;  // between the panels and the legend
// The three panels' shares of the height they have together.
inline constexpr double ProfileShare = 0.46;
inline constexpr double ResidualShare = 0.20;

inline constexpr double TitleSize = 14.0;
inline constexpr double AxisTitleSize = 9.0;
inline constexpr double TickSize = 8.0;
inline constexpr double LegendSize = 8.5;
inline constexpr double CaptionSize = 8.5;
inline constexpr double NoteSize = 7.5;  // "H unknown" beside a sheet, notes inside a panel

// Ink above the baseline for bounds (accented capitals reach 0.93 of the size in DejaVu
// Sans), and the digits' height, on which tick labels are centred.
inline constexpr double AscentHeight = 0.93;

// The page's width between its margins, which the title and a caption of full width take.
inline constexpr double TextWidth = PageWidth - MarginLeft - MarginRight;

// --- colours: a dark ink, a light grid, and a palette that stays apart for colour-blind
// readers (Okabe and Ito)

inline constexpr Colour Ink{0.10, 0.10, 0.10};
inline constexpr Colour GridGrey{0.87, 0.87, 0.87};
inline constexpr Colour ObservedInk{0.20, 0.20, 0.20};
inline constexpr Colour ObservedLine{0.55, 0.55, 0.55};
inline constexpr Colour ModelRed{0.835, 0.369, 0.0};
inline constexpr Colour ResidualBlue{0.0, 0.447, 0.698};
inline constexpr Colour ResidualLine{0.45, 0.65, 0.82};
inline constexpr Colour SphereBlue{0.337, 0.706, 0.914};
inline constexpr Colour CylinderGreen{0.0, 0.620, 0.451};
inline constexpr Colour SheetOrange{0.902, 0.624, 0.0};
inline constexpr Colour OtherGrey{0.45, 0.45, 0.45};
inline constexpr Colour RegionalPurple{0.80, 0.475, 0.655};
// The posterior's band, a light tint of the model's red, and the regions of the bodies,
// tints of grey under the bodies' colours: the 95 % one lighter than the 68 % one over it.
inline constexpr Colour BandTint{0.965, 0.855, 0.76};
inline constexpr double OuterTint = 0.22, InnerTint = 0.45;  // of the grey on white
inline constexpr Colour tinted(const Colour& c, double share) {
    return {1.0 - share * (1.0 - c.r), 1.0 - share * (1.0 - c.g), 1.0 - share * (1.0 - c.b)};
}
inline constexpr double RegionalDash = 4.0;

inline constexpr double PointRadius = 1.3;
inline constexpr double MaskedRadius = 2.2;  // a masked point's ring, to be seen beside the dots
inline constexpr double BodyRadius = 3.8;

inline std::size_t usable(std::int32_t count, int capacity) {
    return static_cast<std::size_t>(std::clamp(count, 0, capacity));
}

// --- ranges

struct Range {
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();
    void add(double v) {
        if (!std::isfinite(v)) return;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    bool empty() const { return lo > hi; }
};

// --- what the records hold

enum class Shape { Sphere, Cylinder, Sheet, Other };

Shape shapeOf(const BodyRow& row);

struct Station {
    double x = 0.0;
    double v = 0.0;
    std::optional<double> residual;
    bool masked = false;
};

// What the figure shows of the records: the stations with their residuals, the curve's
// samples and bodies that count, and the ranges of the three panels' values.
struct FigureData {
    std::vector<Station> stations;
    // The model curve as drawn, x and V (NaN where the model has no value): see modelCurve.
    std::vector<std::pair<double, double>> model;
    std::size_t samples = 0;  // model.size()
    int bodies = 0;
    Range xRange, vRange, dRange;
    double rMax = 1.0;             // the residual panel runs from -rMax to rMax
    bool residuals = false;        // some station has a residual
    std::array<bool, 4> shapes{};  // by Shape: some body has it
    bool knownH = false;           // some sheet has its H
    bool unknownH = false;         // some sheet has not
    const PosteriorBand* band = nullptr;
};

// --- text (figure_text.cpp)

Text horizontalText(const TextMeasure& m, std::string text, double left, double baseline,
                    double size, bool bold = false, Colour colour = Ink);
// A text reading upwards, centred on (centreX, centreY).
Text verticalText(const TextMeasure& m, std::string text, double centreX, double centreY,
                  double size);
// The text cut short with an ellipsis so that it is at most `width` wide.
std::string fitted(const TextMeasure& m, std::string text, double size, bool bold, double width);
// Words of `text` in lines no wider than `width` (a single word wider than it stands alone).
std::vector<std::string> wrapped(const TextMeasure& m, std::string_view text, double size,
                                 double width);
// "1 station", "3 stations".
std::string plural(int n, std::string_view one, std::string_view many);

// --- where the texts around the panels stand (figure_layout.cpp)

struct TextPlaces {
    double titleBaseline = 0.0;
    double captionLeft = 0.0;
    double firstCaptionBaseline = 0.0;
    double captionLine = 0.0;  // from one caption baseline to the next
    double xTitleBaseline = 0.0;
    double xLabelBaseline = 0.0;
    double legendLeft = 0.0;
};

// --- the layers (figure_layers.cpp)

// The grid lines of every panel, under everything.
Layer gridLayer(const std::vector<Panel>& panels);
// The profile's points and line, the regional and the model curve, clipped to the panel.
Layer profileLayer(const Panel& panel, const FigureData& data, const ModelTable& table);
// The posterior's band of the model curve between its 2.5 and 97.5 % points, under the
// profile's data, clipped to the panel.
Layer bandLayer(const Panel& panel, const PosteriorBand& band, const ModelCurve& curve);
// Each body's 95 % region and its 68 % one over it, under the bodies.
Layer regionLayer(const Panel& panel, const PosteriorBand& band, const ModelTable& table);
// The residuals about their zero line.
Layer residualLayer(const Panel& panel, const FigureData& data);
// The cross-section: sheets first, the markers of every body over them. `bodyMarks` gets
// every body's marker, `unknownTops` the top of each sheet whose H is unknown.
Layer sectionLayer(const Panel& panel, const ModelTable& table, int bodies,
                   std::vector<Point>& bodyMarks, std::vector<Point>& unknownTops);
// A note centred in a panel ("No bodies").
Text panelNote(const TextMeasure& measure, const Panel& panel, const std::string& text);
// Frames, ticks and their labels, the axis titles, the title, the caption and the legend:
// the layer over the data. `taken` gets the bounds of each of its texts.
Layer axesLayer(const FigureLayout& fig, const TextPlaces& at, const TextMeasure& measure,
                std::vector<Rect>& taken);
// "H unknown" beside each sheet top that has no H, where it stays inside the cross-section
// clear of every text and body marker so far; added to `notes`.
void addSheetNotes(Layer& notes, std::vector<Rect>& taken, const std::vector<Point>& unknownTops,
                   const std::vector<Point>& bodyMarks, const Rect& sectionFrame,
                   const TextMeasure& measure);

}  // namespace korvelan::reporting::figure
