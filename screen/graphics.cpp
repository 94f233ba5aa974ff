#include "screen/graphics.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>

#include "files/whole_file.h"
#include "resources/resources.h"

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
    clip_ = clipOf(viewport_);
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

Graphics::ClipRect Graphics::clipOf(const Viewport& v) {
    return {std::max<std::int64_t>(v.x1, 0), std::max<std::int64_t>(v.y1, 0),
            std::min<std::int64_t>(v.x2, ScreenWidth - 1),
            std::min<std::int64_t>(v.y2, ScreenHeight - 1)};
}

void Graphics::plot(const ClipRect& c, std::int64_t x, std::int64_t y) {
    if (x < c.x1 || x > c.x2 || y < c.y1 || y > c.y2) return;
    framebuffer_.set(static_cast<int>(x), static_cast<int>(y), colour_);
}

// Pixel k of the line from (x0, y0) to (x1, y1), k = 0 .. n along the major axis, lies
// at major = start + k and minor = start + round(k * dMinor / n), halves rounded up, that
// is floor((2 k dMinor + n) / 2n). The line is clipped once: the steps whose major
// coordinate lies inside the clip rectangle, narrowed to those whose minor coordinate does
// (the minor coordinate never decreases along the steps, so they are one run). The run is
// then walked with the numerator's remainder, one addition a step and no division. The
// mask bit is that of the step's number on the whole line, so clipping keeps the dashes
// where they would be on the unclipped line.
//
// Both ends carry the same viewport offset and lie within CoordinateLimit of its origin,
// so n and dMinor are at most 2^30 and every product below stays inside 64 bits.
void Graphics::drawLine(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
    const ClipRect& c = clip();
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

    // The run of steps to draw, and the numerator 2 k dMinor + n of its first step split
    // into the offset and the remainder. A line with both ends inside the clip rectangle
    // (the usual piece of a curve) is drawn whole.
    std::int64_t kFirst = 0, kLast = n, offset = 0, remainder = n;
    const bool inside = x0 >= c.x1 && x0 <= c.x2 && x1 >= c.x1 && x1 <= c.x2 && y0 >= c.y1 &&
                        y0 <= c.y2 && y1 >= c.y1 && y1 <= c.y2;
    if (!inside) {
        if (c.x1 > c.x2 || c.y1 > c.y2) return;
        const std::int64_t majorLow = majorX ? c.x1 : c.y1, majorHigh = majorX ? c.x2 : c.y2;
        const std::int64_t minorLow = majorX ? c.y1 : c.x1, minorHigh = majorX ? c.y2 : c.x2;

        // Steps k with majorLow <= majorStart + majorStep * k <= majorHigh.
        kFirst = std::max<std::int64_t>(
            majorStep > 0 ? majorLow - majorStart : majorStart - majorHigh, 0);
        kLast = std::min(majorStep > 0 ? majorHigh - majorStart : majorStart - majorLow, n);
        if (kFirst > kLast) return;

        // Offsets o (minor = minorStart + minorStep * o) that lie inside the clip rectangle.
        const std::int64_t oLow = minorStep > 0 ? minorLow - minorStart : minorStart - minorHigh;
        const std::int64_t oHigh = minorStep > 0 ? minorHigh - minorStart : minorStart - minorLow;
        if (oHigh < 0 || oLow > dMinor) return;
        // The first step whose offset is o, for 1 <= o <= dMinor: the least k with
        // 2 k dMinor + n >= 2 n o.
        const auto firstStepAt = [n, dMinor](std::int64_t o) {
            const std::int64_t need = n * (2 * o - 1);
            return (need + 2 * dMinor - 1) / (2 * dMinor);
        };
        if (oLow > 0) kFirst = std::max(kFirst, firstStepAt(oLow));
        if (oHigh < dMinor) kLast = std::min(kLast, firstStepAt(oHigh + 1) - 1);
        if (kFirst > kLast) return;

        if (n > 0 && kFirst > 0) {
            const std::int64_t numerator = 2 * kFirst * dMinor + n;
            offset = numerator / (2 * n);
            remainder = numerator % (2 * n);
        }
    }
    const std::int64_t major = majorStart + majorStep * kFirst;
    const std::int64_t minor = minorStart + minorStep * offset;
    const std::int64_t x = majorX ? major : minor, y = majorX ? minor : major;
    const std::int64_t majorDelta = majorX ? majorStep : majorStep * ScreenWidth;
    const std::int64_t minorDelta = majorX ? minorStep * ScreenWidth : minorStep;
    std::uint8_t* const pixels = framebuffer_.data();
    std::int64_t index = y * ScreenWidth + x;
    const std::int64_t twoN = 2 * n, twoDMinor = 2 * dMinor;
    const std::uint8_t colour = colour_;
    const std::uint32_t mask = lineMask_;
    // One step: to the next pixel along the major axis, and along the minor one when the
    // remainder carries.
    const auto step = [&] {
        index += majorDelta;
        remainder += twoDMinor;
        const bool carry = remainder >= twoN;
        remainder -= carry ? twoN : 0;
        index += carry ? minorDelta : 0;
    };
    if (mask == SolidLine) {
        for (std::int64_t k = kFirst; k < kLast; ++k, step()) pixels[index] = colour;
    } else {
        for (std::int64_t k = kFirst; k < kLast; ++k, step()) {
            if ((mask >> (k & 15)) & 1) pixels[index] = colour;
        }
    }
    if ((mask >> (kLast & 15)) & 1) pixels[index] = colour;
}

void Graphics::lineTo(int x, int y) {
    const std::int64_t tx = bounded(x), ty = bounded(y);
    drawLine(posX_ + viewport_.x1, posY_ + viewport_.y1, tx + viewport_.x1, ty + viewport_.y1);
    posX_ = tx;
    posY_ = ty;
}

// A curve of many points is mostly lines of one or no pixel's length (points closer than a
// pixel or two). With a solid mask the first pixel of each line after the first is the end
// of the line before, drawn already in the same colour, so such a short line adds at most
// its end pixel: that is set directly, or nothing for a line of no length.
void Graphics::polyline(std::span<const PixelPoint> points) {
    if (points.empty()) return;
    moveTo(points[0].x, points[0].y);
    const bool solid = lineMask_ == SolidLine;
    const ClipRect& c = clip();
    for (std::size_t i = 1; i < points.size(); ++i) {
        const std::int64_t tx = bounded(points[i].x), ty = bounded(points[i].y);
        const std::int64_t dx = tx - posX_, dy = ty - posY_;
        const std::int64_t x0 = posX_ + viewport_.x1, y0 = posY_ + viewport_.y1;
        const std::int64_t x1 = tx + viewport_.x1, y1 = ty + viewport_.y1;
        const bool endInside = x1 >= c.x1 && x1 <= c.x2 && y1 >= c.y1 && y1 <= c.y2;
        if (solid && i > 1 && dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1) {
            if (endInside) framebuffer_.set(static_cast<int>(x1), static_cast<int>(y1), colour_);
        } else if (solid && dx >= -1 && dx <= 1 && (dy != 0 || dx == 0) && endInside &&
                   x0 >= c.x1 && x0 <= c.x2 && y0 >= c.y1 && y0 <= c.y2) {
            // A line at most one column wide and at least as tall, inside the clip rectangle
            // (the usual piece of a curve of many points): pixel k = 0 .. n = |dy| lies in
            // the start's column while 2 k < n, in the end's from then on.
            const std::int64_t n = dy < 0 ? -dy : dy;
            const std::int64_t step = dy < 0 ? -ScreenWidth : ScreenWidth;
            const std::int64_t firstInEndColumn = dx == 0 ? n + 1 : (n + 1) / 2;
            std::uint8_t* const pixels = framebuffer_.data();
            const std::uint8_t colour = colour_;
            std::int64_t index = y0 * ScreenWidth + x0;
            for (std::int64_t k = 0; k < firstInEndColumn; ++k, index += step)
                pixels[index] = colour;
            index += dx;
            for (std::int64_t k = firstInEndColumn; k <= n; ++k, index += step) {
                pixels[index] = colour;
            }
        } else {
            drawLine(x0, y0, x1, y1);
        }
        posX_ = tx;
        posY_ = ty;
    }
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
    if (x1 > x2 || y1 > y2) return;
    // The colour in a local: a store through the row pointer could otherwise change the
    // member as far as the compiler knows, and the fill would not become one memset a row.
    const std::uint8_t colour = colour_;
    std::uint8_t* target = framebuffer_.row(static_cast<int>(y1)) + x1;
    if (x1 == x2) {  // a column, as the sides of outlines are
        for (std::int64_t y = y1; y < y2; ++y, target += ScreenWidth) *target = colour;
        *target = colour;
        return;
    }
    for (std::int64_t y = y1; y < y2; ++y, target += ScreenWidth) {
        std::fill_n(target, x2 - x1 + 1, colour);
    }
    std::fill_n(target, x2 - x1 + 1, colour);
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
    if (fromX > toX) return;
    const std::size_t stride = planeBytes(size->width);
    const auto firstByte = static_cast<std::size_t>(fromX / 8);
    const auto lastByte = static_cast<std::size_t>(toX / 8);
    for (std::int64_t iy = fromY; iy <= toY; ++iy) {
        const std::uint8_t* const planes =
            image.data() + ImageHeaderBytes + static_cast<std::size_t>(iy) * 4 * stride;
        // The screen row from the image's column fromX on.
        std::uint8_t* const target = framebuffer_.row(static_cast<int>(top + iy)) + (left + fromX);
        for (std::size_t b = firstByte; b <= lastByte; ++b) {
            const std::uint64_t eight = decodeImageByte(planes, stride, b);
            const auto byteStart = static_cast<std::int64_t>(8 * b);
            const std::int64_t from = std::max(fromX, byteStart);
            const std::int64_t to = std::min(toX, byteStart + 7);
            std::uint8_t* const pixels = target + (from - fromX);
            if constexpr (std::endian::native == std::endian::little) {
                // All eight pixels visible (a glyph's row, say): the eight screen bytes at
                // once, which in memory order are the decoded bytes from the least significant.
                if (to - from == 7) {
                    std::uint64_t screen = eight;
                    if (action == Xor) {
                        std::memcpy(&screen, pixels, 8);
                        screen ^= eight;
                    }
                    std::memcpy(pixels, &screen, 8);
                    continue;
                }
            }
            for (std::int64_t ix = from; ix <= to; ++ix) {
                const auto pixel = static_cast<std::uint8_t>(eight >> (8 * (ix - byteStart)));
                pixels[ix - from] = action == Xor ? pixels[ix - from] ^ pixel : pixel;
            }
        }
    }
}

void Graphics::setViewport(int x1, int y1, int x2, int y2) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    viewport_ = {x1, y1, x2, y2};
    clip_ = clipOf(viewport_);
    posX_ = posY_ = 0;
}

int Graphics::loadFontFile(std::string_view name) {
    for (std::size_t i = 0; i < fonts_.size(); ++i) {
        if (fonts_[i].fileName == name) return static_cast<int>(i);
    }
    const std::string path = (fontFolder_ / std::string(name)).string();
    // A font file unloaded before is taken again, already parsed, while the same file is
    // there unchanged.
    const std::optional<FontFileStamp> stamp = fontFileStamp(path);
    if (stamp) {
        const auto kept = std::find_if(
            unloaded_.begin(), unloaded_.end(),
            [&](const LoadedFont& f) { return f.fileName == name && f.stamp == stamp; });
        if (kept != unloaded_.end()) {
            fonts_.push_back(std::move(*kept));
            unloaded_.erase(kept);
            return static_cast<int>(fonts_.size() - 1);
        }
    }
    std::string bytes;
    FileIdentity file;
    if (readWholeFile(path, bytes, std::numeric_limits<std::size_t>::max(), &file) !=
        FileReadStatus::Read) {
        return -1;
    }
    auto face =
        parseFontFile(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    if (!face) return -2;
    addProgramFile(file);
    // The stamp taken before the reading: should the file change in between, the next load
    // sees a different one and reads the file again.
    fonts_.push_back({std::string(name), std::move(*face), stamp});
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
        // The glyph's cell on the screen, clipped once.
        const std::int64_t left = pen + viewport_.x1, top = posY_ + viewport_.y1;
        const std::int64_t fromCol = std::max<std::int64_t>(0, area.x1 - left);
        const std::int64_t toCol = std::min<std::int64_t>(glyph->width - 1, area.x2 - left);
        const std::int64_t fromRow = std::max<std::int64_t>(0, area.y1 - top);
        const std::int64_t toRow = std::min<std::int64_t>(size->height - 1, area.y2 - top);
        const auto stride = static_cast<std::size_t>((glyph->width + 7) / 8);
        const std::uint8_t colour = colour_;
        for (std::int64_t row = fromRow; fromCol <= toCol && row <= toRow; ++row) {
            std::uint8_t* const target =
                framebuffer_.row(static_cast<int>(top + row)) + (left + fromCol);
            const std::uint8_t* const bits =
                glyph->bits.data() + static_cast<std::size_t>(row) * stride;
            // A byte of bits at a time, visiting only the set ones (most of a glyph is blank).
            for (std::int64_t byte = fromCol >> 3; byte <= toCol >> 3; ++byte) {
                const std::int64_t first = std::max(fromCol, byte * 8);
                const std::int64_t last = std::min(toCol, byte * 8 + 7);
                // The byte's bits of columns first..last; the leftmost column is the top bit.
                unsigned set =
                    bits[byte] & (0xFFu >> (first - byte * 8)) & (0xFFu << (byte * 8 + 7 - last));
                while (set != 0) {
                    const int leading = std::countl_zero(static_cast<std::uint8_t>(set));
                    target[byte * 8 + leading - fromCol] = colour;
                    set &= ~(0x80u >> leading);
                }
            }
        }
        pen += glyph->advance;
    }
    posX_ = bounded(pen);
}

std::optional<Graphics::FontFileStamp> Graphics::fontFileStamp(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return FontFileStamp{
        static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
        static_cast<std::int64_t>(info.st_size), static_cast<std::int64_t>(info.st_mtim.tv_sec),
        static_cast<std::int64_t>(info.st_mtim.tv_nsec)};
}

void Graphics::unloadFonts() {
    constexpr std::size_t KeptFiles = 8;
    for (LoadedFont& font : fonts_) {
        if (!font.stamp) continue;
        std::erase_if(unloaded_, [&](const LoadedFont& f) { return f.fileName == font.fileName; });
        if (unloaded_.size() == KeptFiles) unloaded_.erase(unloaded_.begin());
        unloaded_.push_back(std::move(font));
    }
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
