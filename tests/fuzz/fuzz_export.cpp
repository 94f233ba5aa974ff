// korvelan-export's work on any model file the reader takes, and on any chain after it for
// --band: the CSV tables and the figure's layout (with fixed text widths), whose
// coordinates must all be finite, whose texts must lie on the page and keep clear of one
// another.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>

#include "formats/model_format.h"
#include "reporting/csv_tables.h"
#include "reporting/figure_layout.h"
#include "reporting/posterior_band.h"

using namespace korvelan;
using namespace korvelan::reporting;

namespace {

class FixedWidths final : public TextMeasure {
  public:
    double width(std::string_view text, double size, bool) const override {
        return static_cast<double>(text.size()) * size * 0.6;
    }
};

bool finite(const Rect& r) {
    return std::isfinite(r.left) && std::isfinite(r.right) && std::isfinite(r.top) &&
           std::isfinite(r.bottom);
}

}  // namespace

// Where the model file ends and a chain for --band begins, when the input holds one.
constexpr std::string_view ChainMark = "\n=chain\n";

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t mark = input.find(ChainMark);
    const std::string_view text = input.substr(0, mark);
    const auto model = std::make_unique<ModelFileContents>(parseModelFile(text));
    if (!model->complete) return 0;
    auto profile = std::make_unique<ProfileData>();
    auto table = std::make_unique<ModelTable>();
    auto curve = std::make_unique<ModelCurve>();
    applyModelFile(*model, *table, *profile, *curve);

    // The stations: five fields on every line, the fifth the mask's 1 for the points of the
    // "#X" lines, else 0, then the place on the ground of a profile along a survey line (two
    // fields) or from an offset (one).
    const std::string stations = stationsCsv(*profile, *table, *curve);
    if (!stations.starts_with("x_m,")) std::abort();
    const std::size_t places = profile->hasSurveyLine ? 2 : profile->hasXOffset ? 1 : 0;
    std::size_t point = 0;
    for (std::size_t at = 0, end; at < stations.size(); at = end + 1) {
        end = stations.find('\n', at);
        const std::string_view line = std::string_view(stations).substr(at, end - at);
        if (static_cast<std::size_t>(std::count(line.begin(), line.end(), ',')) != 4 + places) {
            std::abort();
        }
        if (at == 0) continue;
        std::size_t fifth = 0;
        for (int commas = 0; commas < 4; ++fifth) commas += line[fifth] == ',' ? 1 : 0;
        if (line.substr(fifth, 1) != (table->masked[point++] ? "1" : "0")) std::abort();
    }
    if (!curveCsv(*curve).starts_with("x_m,")) std::abort();
    if (!bodiesCsv(*table, groundPlaceOf(*profile)).starts_with("row,")) std::abort();

    // A chain after the mark: read for the model, and when it is one of its chains, its
    // band within the model's reach, drawn with the figure.
    std::optional<PosteriorBand> band;
    if (mark != std::string_view::npos) {
        ChainDraws draws;
        const std::string_view chain = input.substr(mark + ChainMark.size());
        if (!chainDrawsOf(chain, "FUZZ.csv", *table, draws)) {
            if (draws.values.size() != BandDraws * draws.columns.size()) std::abort();
            band.emplace();
            if (posteriorBand(draws, *table, *profile, *curve, *band)) {
                band.reset();
            } else if (band->stationLow.size() != static_cast<std::size_t>(profile->pointCount) ||
                       band->regions.size() != static_cast<std::size_t>(table->bodyCount())) {
                std::abort();
            }
        }
    }
    const FigureLayout f = layoutFigure(
        {*table, *profile, *curve, "FUZZ.MOD", band ? &*band : nullptr}, FixedWidths());
    const Rect page{0, 0, f.width, f.height};
    const auto texts = f.texts();
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (!finite(texts[i]->bounds) || !page.contains(texts[i]->bounds)) std::abort();
        for (std::size_t j = 0; j < i; ++j) {
            if (texts[i]->bounds.overlaps(texts[j]->bounds)) std::abort();
        }
    }
    for (const Layer& layer : f.layers) {
        for (const Item& item : layer.items) {
            if (const auto* line = std::get_if<Polyline>(&item)) {
                for (const Point& p : line->points) {
                    if (!std::isfinite(p.x) || !std::isfinite(p.y)) std::abort();
                }
            }
            if (const auto* marks = std::get_if<Markers>(&item)) {
                for (const Point& p : marks->centres) {
                    if (!std::isfinite(p.x) || !std::isfinite(p.y)) std::abort();
                }
            }
            if (const auto* area = std::get_if<Polygon>(&item)) {
                for (const Point& p : area->points) {
                    if (!std::isfinite(p.x) || !std::isfinite(p.y)) std::abort();
                }
            }
        }
    }
    return 0;
}
