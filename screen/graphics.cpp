#include "screen/graphics.h"

#include <algorithm>
#include <limits>

#include "screen/resources.h"
#include "screen/whole_file.h"

namespace korvelan {

namespace {

// Coordinates beyond this distance from the screen are moved onto it. Nothing out there
// can be seen, and the bound keeps every product of the line routine inside 64 bits.
constexpr std::int64_t CoordinateLimit = std::int64_t{1} << 29;

std::int64_t bounded(std::int64_t v) {
    return std::clamp(v, -CoordinateLimit, CoordinateLimit);
}

}  // namespace

Graphics::Graphics(Display& display, KeySource& keys, PrinterPort& printer)
    : display_(display), keys_(keys), printer_(printer) {
    printer_.setWaitHandler([&display] { display.pollEvents(); });
}

Graphics::~Graphics() {
    printer_.setWaitHandler({});
}

int Graphics::openGraphics() {
    if (!display_.open()) return 0;
    framebuffer_.clear(0);
    colour_ = 15;
    lineMask_ = SolidLine;
    viewport_ = FullScreen;
    posX_ = posY_ = 0;
    display_.present(framebuffer_);
    return 1;
}

void Graphics::closeGraphics() {
    display_.present(framebuffer_);
    display_.close();
}

void Graphics::setColour(int colour) {
    colour_ = static_cast<std::uint8_t>(colour & 0x0F);
}

void Graphics::moveTo(int x, int y) {
    posX_ = bounded(x);
    posY_ = bounded(y);
}

Graphics::ClipRect Graphics::clip() const {
    return {std::max<std::int64_t>(viewport_.x1, 0), std::max<std::int64_t>(viewport_.y1, 0),
            std::min<std::int64_t>(viewport_.x2, ScreenWidth - 1),
            std::min<std::int64_t>(viewport_.y2, ScreenHeight - 1)};
}

void Graphics::plot(const ClipRect& c, std::int64_t x, std::int64_t y) {
    if (x < c.x1 || x > c.x2 || y < c.y1 || y > c.y2) return;
    framebuffer_.set(static_cast<int>(x), static_cast<int>(y), colour_);
}

// Pixel k of the line from (x0, y0) to (x1, y1), k = 0 .. n along the major axis, lies
// at major = start + k and minor = start + round(k * dMinor / n), halves rounded up. Only
// the steps whose major coordinate falls inside the clip rectangle are visited, and the
// mask bit is that of the step's number on the whole line, so clipping keeps the dashes
// where they would be on the unclipped line.
void Graphics::drawLine(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
    const ClipRect c = clip();
    if (c.x1 > c.x2 || c.y1 > c.y2) return;
    const std::int64_t dx = x1 - x0, dy = y1 - y0;
    const std::int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    const std::int64_t sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    const bool majorX = adx >= ady;
    const std::int64_t n = majorX ? adx : ady;
    const std::int64_t dMinor = majorX ? ady : adx;
    const std::int64_t majorStart = majorX ? x0 : y0;
    const std::int64_t minorStart = majorX ? y0 : x0;
    const std::int64_t majorStep = majorX ? sx : sy;
    const std::int64_t minorStep = majorX ? sy : sx;
    const std::int64_t lowBound = majorX ? c.x1 : c.y1;
    const std::int64_t highBound = majorX ? c.x2 : c.y2;

    // Steps k with lowBound <= majorStart + majorStep * k <= highBound.
    std::int64_t kFirst, kLast;
    if (majorStep > 0) {
        kFirst = lowBound - majorStart;
        kLast = highBound - majorStart;
    } else {
        kFirst = majorStart - highBound;
        kLast = majorStart - lowBound;
    }
    kFirst = std::max<std::int64_t>(kFirst, 0);
    kLast = std::min(kLast, n);

    for (std::int64_t k = kFirst; k <= kLast; ++k) {
        if (!((lineMask_ >> (k % 16)) & 1)) continue;
        const std::int64_t offset = n == 0 ? 0 : (2 * k * dMinor + n) / (2 * n);
        const std::int64_t major = majorStart + majorStep * k;
        const std::int64_t minor = minorStart + minorStep * offset;
        if (majorX) {
            plot(c, major, minor);
        } else {
            plot(c, minor, major);
        }
    }
}

void Graphics::lineTo(int x, int y) {
    const std::int64_t tx = bounded(x), ty = bounded(y);
    drawLine(posX_ + viewport_.x1, posY_ + viewport_.y1, tx + viewport_.x1, ty + viewport_.y1);
    posX_ = tx;
    posY_ = ty;
}

void Graphics::setPixel(int x, int y) {
    plot(clip(), bounded(x) + viewport_.x1, bounded(y) + viewport_.y1);
}

int Graphics::getPixel(int x, int y) const {
    const std::int64_t sx = bounded(x) + viewport_.x1, sy = bounded(y) + viewport_.y1;
    if (sx < 0 || sx >= ScreenWidth || sy < 0 || sy >= ScreenHeight) return 0;
    return framebuffer_.at(static_cast<int>(sx), static_cast<int>(sy));
}

void Graphics::fillRect(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
    const ClipRect c = clip();
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    x1 = std::max(x1, c.x1);
    y1 = std::max(y1, c.y1);
    x2 = std::min(x2, c.x2);
    y2 = std::min(y2, c.y2);
    for (std::int64_t y = y1; y <= y2; ++y) {
        for (std::int64_t x = x1; x <= x2; ++x) {
            framebuffer_.set(static_cast<int>(x), static_cast<int>(y), colour_);
        }
    }
}

void Graphics::drawRect(RectStyle style, int x1, int y1, int x2, int y2) {
    std::int64_t ax = bounded(x1) + viewport_.x1, ay = bounded(y1) + viewport_.y1;
    std::int64_t bx = bounded(x2) + viewport_.x1, by = bounded(y2) + viewport_.y1;
    if (ax > bx) std::swap(ax, bx);
    if (ay > by) std::swap(ay, by);
    if (style == Filled) {
        fillRect(ax, ay, bx, by);
        return;
    }
    fillRect(ax, ay, bx, ay);
    fillRect(ax, by, bx, by);
    fillRect(ax, ay, ax, by);
    fillRect(bx, ay, bx, by);
}

std::size_t Graphics::saveImage(int x1, int y1, int x2, int y2,
                                std::span<std::uint8_t> image) const {
    std::int64_t ax = bounded(x1) + viewport_.x1, ay = bounded(y1) + viewport_.y1;
    std::int64_t bx = bounded(x2) + viewport_.x1, by = bounded(y2) + viewport_.y1;
    if (ax > bx) std::swap(ax, bx);
    if (ay > by) std::swap(ay, by);
    // The header holds 16-bit sizes; a rectangle larger than that cannot be saved.
    if (bx - ax + 1 > 0xFFFF || by - ay + 1 > 0xFFFF) return 0;
    const ImageSize size{static_cast<int>(bx - ax + 1), static_cast<int>(by - ay + 1)};
    const std::size_t bytes = imageBytes(size.width, size.height);
    if (image.size() < bytes) return 0;
    std::fill_n(image.begin(), bytes, std::uint8_t{0});
    writeImageHeader(image, size);
    for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
            const std::int64_t sx = ax + x, sy = ay + y;
            if (sx < 0 || sx >= ScreenWidth || sy < 0 || sy >= ScreenHeight) continue;
            setImagePixel(image, size, x, y,
                          framebuffer_.at(static_cast<int>(sx), static_cast<int>(sy)));
        }
    }
    return bytes;
}

void Graphics::putImage(int x, int y, std::span<const std::uint8_t> image, PutAction action) {
    const auto size = imageSize(image);
    if (!size) return;
    const ClipRect c = clip();
    const std::int64_t left = bounded(x) + viewport_.x1, top = bounded(y) + viewport_.y1;
    const std::int64_t fromX = std::max<std::int64_t>(0, c.x1 - left);
    const std::int64_t toX = std::min<std::int64_t>(size->width - 1, c.x2 - left);
    const std::int64_t fromY = std::max<std::int64_t>(0, c.y1 - top);
    const std::int64_t toY = std::min<std::int64_t>(size->height - 1, c.y2 - top);
    for (std::int64_t iy = fromY; iy <= toY; ++iy) {
        for (std::int64_t ix = fromX; ix <= toX; ++ix) {
            const int sx = static_cast<int>(left + ix), sy = static_cast<int>(top + iy);
            const int pixel = imagePixel(image, *size, static_cast<int>(ix), static_cast<int>(iy));
            const int value = action == Xor ? (framebuffer_.at(sx, sy) ^ pixel) : pixel;
            framebuffer_.set(sx, sy, static_cast<std::uint8_t>(value));
        }
    }
}

void Graphics::setViewport(int x1, int y1, int x2, int y2) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    viewport_ = {x1, y1, x2, y2};
    posX_ = posY_ = 0;
}

int Graphics::loadFontFile(std::string_view name) {
    for (std::size_t i = 0; i < fonts_.size(); ++i) {
        if (fonts_[i].fileName == name) return static_cast<int>(i);
    }
    std::string bytes;
    FileIdentity file;
    if (readWholeFile((fontFolder_ / std::string(name)).string(), bytes,
                      std::numeric_limits<std::size_t>::max(), &file) != FileReadStatus::Read) {
        return -1;
    }
    auto face =
        parseFontFile(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    if (!face) return -2;
    addProgramFile(file);
    fonts_.push_back({std::string(name), std::move(*face)});
    return static_cast<int>(fonts_.size() - 1);
}

void Graphics::selectFont(std::string_view options) {
    font_ = parseFontOptions(options);
}

const FontSize* Graphics::selectedSize() const {
    if (!font_) return nullptr;
    for (const LoadedFont& font : fonts_) {
        if (font.face.typeface == font_->typeface) {
            return font.face.nearest(font_->height, font_->width);
        }
    }
    return nullptr;
}

int Graphics::fontTextWidth(std::string_view text) const {
    const FontSize* size = selectedSize();
    return size ? size->textWidth(text) : 0;
}

void Graphics::drawFontText(std::string_view text) {
    const FontSize* size = selectedSize();
    if (!size) return;
    const FontGlyph* blank = size->glyph(' ');
    const ClipRect area = clip();
    std::int64_t pen = posX_;
    for (const char c : text) {
        const FontGlyph* glyph = size->glyph(static_cast<unsigned char>(c));
        if (!glyph) {
            pen += blank ? blank->advance : 0;
            continue;
        }
        for (int row = 0; row < size->height; ++row) {
            for (int col = 0; col < glyph->width; ++col) {
                if (glyph->pixel(col, row)) {
                    plot(area, pen + col + viewport_.x1, posY_ + row + viewport_.y1);
                }
            }
        }
        pen += glyph->advance;
    }
    posX_ = bounded(pen);
}

void Graphics::unloadFonts() {
    fonts_.clear();
}

void Graphics::addProgramFile(FileIdentity file) {
    if (!isProgramFile(file)) programFiles_.push_back(file);
}

bool Graphics::isProgramFile(FileIdentity file) const {
    return std::find(programFiles_.begin(), programFiles_.end(), file) != programFiles_.end();
}

int Graphics::readKey() {
    display_.pollEvents();
    display_.present(framebuffer_);
    return keys_.nextKey(framebuffer_);
}

// The printer takes both modes as one byte stream: line mode differs only in what
// printLine adds, raw mode in that printBytes adds nothing. Opening and closing mark
// nothing; the destination opens with a job's first byte and closes at its end.
void Graphics::openPrinter(bool) {}

void Graphics::sendToPrinter(std::span<const std::uint8_t> bytes) {
    if (printerFailed_) return;
    if (!printer_.write(bytes)) printerFailed_ = true;
}

void Graphics::printLine(std::string_view text) {
    std::vector<std::uint8_t> line;
    if (!text.empty()) line.assign(text.begin() + 1, text.end());
    line.push_back('\r');
    line.push_back('\n');
    sendToPrinter(line);
}

void Graphics::printBytes(std::span<const std::uint8_t> bytes) {
    sendToPrinter(bytes);
}

void Graphics::closePrinter() {}

bool Graphics::endPrintJob() {
    const bool ended = printer_.endJob();
    const bool ok = ended && !printerFailed_;
    printerFailed_ = false;
    return ok;
}

std::string Graphics::printerError() const {
    return printer_.error();
}

void Graphics::pause(int milliseconds) {
    display_.present(framebuffer_);
    display_.pause(milliseconds);
}

}  // namespace korvelan
