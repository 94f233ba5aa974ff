#pragma once
// The print preview: a printer stream rendered as a 9-pin printer puts it on paper. Text
// at 10 characters per inch and 6 lines per inch in the draft face, ESC L bit images at
// 120 dots per inch across and 72 dot rows per inch down, ESC J n advancing n/216 inch,
// CR returning to the left margin, pages of 11 inches. Any bytes at all can be rendered:
// unknown control bytes and unknown ESC commands are skipped.
//
// The head's position is kept in whole 1/1080 inch units, a multiple of every step the
// printer takes (1/120, 1/60, 1/72, 1/216, 1/10 and 1/6 inch), so nothing drifts; the
// pages have 360 square pixels per inch, so that a screen dump keeps its proportions.

#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <vector>

namespace korvelan::printview {

inline constexpr std::int64_t UnitsPerInch = 1080;
inline constexpr int PixelsPerInch = 360;
inline constexpr std::int64_t UnitsPerPixel = UnitsPerInch / PixelsPerInch;

// Fanfold paper 8.5 by 11 inches; the print head's column 0 lies a quarter inch in from
// the paper's left edge, which leaves 80 columns of text on the paper.
inline constexpr int PageWidth = 17 * PixelsPerInch / 2;       // 3060 pixels
inline constexpr int PageHeight = 11 * PixelsPerInch;          // 3960 pixels
inline constexpr int LeftMargin = PixelsPerInch / 4;           // 90 pixels
inline constexpr std::int64_t PageLength = 11 * UnitsPerInch;  // units

inline constexpr std::int64_t CharacterPitch = UnitsPerInch / 10;        // 10 characters per inch
inline constexpr std::int64_t LinePitch = UnitsPerInch / 6;              // 6 lines per inch
inline constexpr std::int64_t DotRowPitch = UnitsPerInch / 72;           // the pins' spacing
inline constexpr std::int64_t FeedStep = UnitsPerInch / 216;             // ESC J and ESC 3 steps
inline constexpr std::int64_t DoubleDensityColumn = UnitsPerInch / 120;  // ESC L, ESC Y
inline constexpr std::int64_t SingleDensityColumn = UnitsPerInch / 60;   // ESC K
inline constexpr std::int64_t GlyphColumnPitch = UnitsPerInch / 60;      // draft dot columns

// More pages than this are not rendered: the rest of the stream is ignored.
inline constexpr int DefaultMaxPages = 1000;

// One page: a bit per pixel, set where the paper carries ink.
class Page {
  public:
    Page() : bits_(static_cast<std::size_t>(RowBytes) * PageHeight, 0) {}

    static constexpr int RowBytes = (PageWidth + 7) / 8;

    bool ink(int x, int y) const {
        if (x < 0 || x >= PageWidth || y < 0 || y >= PageHeight) return false;
        return (row(y)[x / 8] & (0x80 >> (x % 8))) != 0;
    }
    // Inks the pixels x1 <= x < x2 of row y, clipped to the page.
    void inkRow(int y, int x1, int x2);
    bool blank() const;
    // Row y, PageWidth bits, the leftmost in bit 7 of the first byte.
    const std::uint8_t* row(int y) const {
        return bits_.data() + static_cast<std::size_t>(y) * RowBytes;
    }

    friend bool operator==(const Page&, const Page&) = default;

  private:
    std::vector<std::uint8_t> bits_;
};

// Renders a stream fed in any pieces; each page is handed to the sink when the paper has
// left it (or at finish), in order, blank pages included.
class PaperRenderer {
  public:
    using PageSink = std::function<void(const Page&)>;

    explicit PaperRenderer(PageSink sink, int maxPages = DefaultMaxPages);

    void feed(std::span<const std::uint8_t> bytes);
    // Hands out the remaining pages: every page up to the last that carries ink or that
    // the paper has been moved into, at least one.
    void finish();

    int pagesOut() const { return emitted_; }
    // True when the stream went on beyond maxPages pages.
    bool truncated() const { return truncated_; }

  private:
    enum class State { Text, Escape, Parameter, ImageLow, ImageHigh, ImageData };

    void byte(std::uint8_t b);
    void escape(std::uint8_t command);
    void parameter(std::uint8_t value);
    void character(unsigned char code);
    void imageColumn(std::uint8_t pins);
    void advance(std::int64_t units);
    void moveRight(std::int64_t units);
    // Inks the rectangle of paper [x, x + width) x [y, y + height), in units from the
    // head's column 0 and the top of the first page.
    void inkRect(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height);
    void emitUpTo(std::int64_t pageCount);

    PageSink sink_;
    int maxPages_;
    State state_ = State::Text;
    std::uint8_t command_ = 0;
    std::int64_t x_ = 0;  // units right of column 0
    std::int64_t y_ = 0;  // units below the top of the first page
    std::int64_t lineSpacing_ = LinePitch;
    std::int64_t imageColumns_ = 0;
    std::int64_t imageColumnWidth_ = DoubleDensityColumn;
    std::int64_t lastInkPage_ = -1;
    bool truncated_ = false;
    // Pages that can still receive ink: firstHeld_, firstHeld_ + 1, ...
    std::deque<Page> held_;
    int emitted_ = 0;
};

// The whole stream at once, the pages returned (tests and small streams).
std::vector<Page> renderPrinterStream(std::span<const std::uint8_t> bytes,
                                      int maxPages = DefaultMaxPages);

}  // namespace korvelan::printview
