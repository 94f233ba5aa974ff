#include "printing/printview.h"

#include <algorithm>
#include <string_view>

#include "printing/dot_font.h"

namespace korvelan::printview {

namespace {

// Control bytes and ESC commands of the printer.
constexpr std::uint8_t Backspace = 8;
constexpr std::uint8_t Tab = 9;
constexpr std::uint8_t LineFeed = 10;
constexpr std::uint8_t FormFeed = 12;
constexpr std::uint8_t CarriageReturn = 13;
constexpr std::uint8_t Escape = 27;

constexpr std::int64_t TabStop = 8 * CharacterPitch;  // tabs every 8 columns
// The head goes no further right than this; everything beyond the paper is clipped.
constexpr std::int64_t MaxHeadX = 2 * PageWidth * UnitsPerPixel;

// ESC commands with one parameter byte that the preview does not show (print modes,
// character sets, margins, reverse feed); the parameter is skipped with them.
constexpr std::string_view SkippedWithParameter = "!-CNQRSUWjklprtx";

const Page& blankPage() {
    static const Page page;
    return page;
}

}  // namespace

void Page::inkRow(int y, int x1, int x2) {
    if (y < 0 || y >= PageHeight) return;
    x1 = std::max(x1, 0);
    x2 = std::min(x2, PageWidth);
    std::uint8_t* r = bits_.data() + static_cast<std::size_t>(y) * RowBytes;
    for (int x = x1; x < x2; ++x) r[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
}

bool Page::blank() const {
    return std::all_of(bits_.begin(), bits_.end(), [](std::uint8_t b) { return b == 0; });
}

PaperRenderer::PaperRenderer(PageSink sink, int maxPages)
    : sink_(std::move(sink)), maxPages_(std::max(maxPages, 1)) {}

void PaperRenderer::feed(std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t b : bytes) byte(b);
}

void PaperRenderer::byte(std::uint8_t b) {
    switch (state_) {
        case State::Text:
            break;
        case State::Escape:
            escape(b);
            return;
        case State::Parameter:
            parameter(b);
            state_ = State::Text;
            return;
        case State::ImageLow:
            imageColumns_ = b;
            state_ = State::ImageHigh;
            return;
        case State::ImageHigh:
            imageColumns_ += 256 * std::int64_t{b};
            state_ = imageColumns_ > 0 ? State::ImageData : State::Text;
            return;
        case State::ImageData:
            // Image bytes are pins, whatever their value: a 13 among them is no CR.
            imageColumn(b);
            if (--imageColumns_ == 0) state_ = State::Text;
            return;
    }
    switch (b) {
        case Escape:
            state_ = State::Escape;
            break;
        case CarriageReturn:
            x_ = 0;
            break;
        case LineFeed:
            advance(lineSpacing_);
            break;
        case FormFeed:
            // To the top of the next page, also from the top of this one.
            advance(PageLength - y_ % PageLength);
            x_ = 0;
            break;
        case Backspace:
            x_ = std::max<std::int64_t>(x_ - CharacterPitch, 0);
            break;
        case Tab:
            moveRight(TabStop - x_ % TabStop);
            break;
        default:
            // Printable ASCII prints; every other byte is skipped.
            if (b >= 32 && b <= 126) character(b);
            break;
    }
}

void PaperRenderer::escape(std::uint8_t command) {
    command_ = command;
    state_ = State::Text;
    switch (command) {
        case 'L':  // double-density bit image, 120 dots per inch
        case 'Y':  // the same at high speed
            imageColumnWidth_ = DoubleDensityColumn;
            state_ = State::ImageLow;
            break;
        case 'K':  // single-density bit image, 60 dots per inch
            imageColumnWidth_ = SingleDensityColumn;
            state_ = State::ImageLow;
            break;
        case 'J':  // advance the paper n/216 inch
        case '3':  // line spacing n/216 inch
        case 'A':  // line spacing n/72 inch
            state_ = State::Parameter;
            break;
        case '2':  // line spacing 1/6 inch
        case '@':  // initialise the printer
            lineSpacing_ = LinePitch;
            break;
        case '0':  // line spacing 1/8 inch
            lineSpacing_ = UnitsPerInch / 8;
            break;
        default:
            if (SkippedWithParameter.find(static_cast<char>(command)) != std::string_view::npos) {
                state_ = State::Parameter;
            }
            break;  // any other command: skipped
    }
}

void PaperRenderer::parameter(std::uint8_t value) {
    switch (command_) {
        case 'J':
            advance(FeedStep * value);
            break;
        case '3':
            lineSpacing_ = FeedStep * value;
            break;
        case 'A':
            lineSpacing_ = DotRowPitch * value;
            break;
        default:
            break;
    }
}

void PaperRenderer::character(unsigned char code) {
    const DotGlyph& glyph = dotGlyph(code);
    for (int r = 0; r < DotGlyphRows; ++r) {
        for (int c = 0; c < DotGlyphColumns; ++c) {
            if ((glyph[static_cast<std::size_t>(r)] & (0x10 >> c)) == 0) continue;
            inkRect(x_ + c * GlyphColumnPitch, y_ + r * DotRowPitch, GlyphColumnPitch, DotRowPitch);
        }
    }
    moveRight(CharacterPitch);
}

void PaperRenderer::imageColumn(std::uint8_t pins) {
    // Bit 7 fires the top pin.
    for (int j = 0; j < 8; ++j) {
        if ((pins & (0x80 >> j)) != 0) {
            inkRect(x_, y_ + j * DotRowPitch, imageColumnWidth_, DotRowPitch);
        }
    }
    moveRight(imageColumnWidth_);
}

void PaperRenderer::moveRight(std::int64_t units) {
    x_ = std::min(x_ + units, MaxHeadX);
}

void PaperRenderer::advance(std::int64_t units) {
    // Beyond the last page the paper needs to go no further.
    y_ = std::min(y_ + units, (maxPages_ + std::int64_t{1}) * PageLength);
    emitUpTo(std::min<std::int64_t>(y_ / PageLength, maxPages_));
}

void PaperRenderer::inkRect(std::int64_t x, std::int64_t y, std::int64_t width,
                            std::int64_t height) {
    const std::int64_t px1 = LeftMargin + x / UnitsPerPixel;
    const std::int64_t px2 = LeftMargin + (x + width) / UnitsPerPixel;
    if (px1 >= PageWidth || px2 <= 0) return;
    for (std::int64_t row = y / UnitsPerPixel; row < (y + height) / UnitsPerPixel; ++row) {
        const std::int64_t page = row / PageHeight;
        if (page >= maxPages_) {
            truncated_ = true;
            return;
        }
        // Ink lands at or below the head, on no page that has been handed out.
        const std::int64_t held = page - emitted_;
        if (held < 0) continue;
        while (static_cast<std::int64_t>(held_.size()) <= held) held_.emplace_back();
        held_[static_cast<std::size_t>(held)].inkRow(static_cast<int>(row % PageHeight),
                                                     static_cast<int>(px1), static_cast<int>(px2));
        lastInkPage_ = std::max(lastInkPage_, page);
    }
}

void PaperRenderer::emitUpTo(std::int64_t pageCount) {
    while (emitted_ < pageCount) {
        if (held_.empty()) {
            sink_(blankPage());
        } else {
            sink_(held_.front());
            held_.pop_front();
        }
        ++emitted_;
    }
}

void PaperRenderer::finish() {
    const std::int64_t reached = (y_ + PageLength - 1) / PageLength;
    const std::int64_t count = std::max({lastInkPage_ + 1, reached, std::int64_t{1}});
    emitUpTo(std::min<std::int64_t>(count, maxPages_));
    held_.clear();
}

std::vector<Page> renderPrinterStream(std::span<const std::uint8_t> bytes, int maxPages) {
    std::vector<Page> pages;
    PaperRenderer renderer([&pages](const Page& p) { pages.push_back(p); }, maxPages);
    renderer.feed(bytes);
    renderer.finish();
    return pages;
}

}  // namespace korvelan::printview
