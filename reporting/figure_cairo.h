#pragma once
// Drawing a laid-out figure (figure_layout.h) with cairo: the same calls for an SVG file, a
// PDF page (A4 landscape) and a PNG picture (150 dots per inch, the page's proportions).
// Text is DejaVu Sans, read from its font files through FreeType (or, where they are
// missing, found by cairo's font selection), with unhinted metrics, so that the widths
// measured for the layout are the widths drawn in every format.

#include <optional>
#include <string>
#include <string_view>

#include "reporting/figure_layout.h"

namespace korvelan::reporting {

enum class FigureFormat { Svg, Pdf, Png };

inline constexpr double PngDotsPerInch = 150.0;
// The picture's size in pixels: the page at 150 dots per inch, rounded.
int pngWidth();
int pngHeight();

// Text widths as cairo draws them.
class CairoTextMeasure final : public TextMeasure {
  public:
    CairoTextMeasure();
    ~CairoTextMeasure() override;
    CairoTextMeasure(const CairoTextMeasure&) = delete;
    CairoTextMeasure& operator=(const CairoTextMeasure&) = delete;
    double width(std::string_view text, double size, bool bold) const override;

  private:
    struct Context;
    Context* context_;
};

// The figure as the bytes of a file of the format; nothing when cairo or libpng failed,
// with `why` saying what they reported. `title` goes into the file's metadata.
std::optional<std::string> renderFigure(const FigureLayout& figure, FigureFormat format,
                                        std::string_view title, std::string& why);

}  // namespace korvelan::reporting
