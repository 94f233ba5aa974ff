/*
 * Reads and writes single pixels of planar images held in byte buffers. Reading and writing share
 * planeByteIndex, so both follow one layout. Pixel access checks no bounds: a buffer is confirmed
 * with imageSize before it is read.
 */
#include "raster/image.h"

namespace korvelan {

namespace {

// For width 10 the stride is 2, so pixel (9, 1) in plane 2 lies at 4 + (1 * 4 + 2) * 2 + 1 = 17.
std::size_t planeByteIndex(ImageSize size, int x, int y, int plane) {
    const std::size_t stride = planeBytes(size.width);
    return ImageHeaderBytes +
           (static_cast<std::size_t>(y) * 4 + static_cast<std::size_t>(plane)) * stride +
           static_cast<std::size_t>(x / 8);
}

}  // namespace

std::optional<ImageSize> imageSize(std::span<const std::uint8_t> image) {
    if (image.size() < ImageHeaderBytes) return std::nullopt;
    const ImageSize size{image[0] | (image[1] << 8), image[2] | (image[3] << 8)};
    // Extra bytes after the last row are accepted.
    if (imageBytes(size.width, size.height) > image.size()) return std::nullopt;
    return size;
}

int imagePixel(std::span<const std::uint8_t> image, ImageSize size, int x, int y) {
    const int bit = 7 - (x % 8);
    int colour = 0;
    for (int plane = 0; plane < 4; ++plane) {
        if ((image[planeByteIndex(size, x, y, plane)] >> bit) & 1) colour |= 1 << plane;
    }
    return colour;
}

void writeImageHeader(std::span<std::uint8_t> image, ImageSize size) {
    image[0] = static_cast<std::uint8_t>(size.width & 0xFF);
    image[1] = static_cast<std::uint8_t>((size.width >> 8) & 0xFF);
    image[2] = static_cast<std::uint8_t>(size.height & 0xFF);
    image[3] = static_cast<std::uint8_t>((size.height >> 8) & 0xFF);
}

void setImagePixel(std::span<std::uint8_t> image, ImageSize size, int x, int y, int colour) {
    const int bit = 7 - (x % 8);
    for (int plane = 0; plane < 4; ++plane) {
        // Bits are only ever set, so a second write to a pixel would mix both colours.
        if ((colour >> plane) & 1) {
            image[planeByteIndex(size, x, y, plane)] |= static_cast<std::uint8_t>(1 << bit);
        }
    }
}

}  // namespace korvelan
