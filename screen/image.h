#pragma once
// The image layout of saveImage and putImage, which the resource file uses as well:
// a 16-bit little-endian width in pixels, a 16-bit little-endian height in rows, then for
// each row from the top the four colour planes of that row (plane p holds bit p of each
// pixel's colour index), each plane ceil(width / 8) bytes, the leftmost pixel in the most
// significant bit.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace korvelan {

struct ImageSize {
    int width = 0;
    int height = 0;
};

inline constexpr std::size_t ImageHeaderBytes = 4;

inline constexpr std::size_t planeBytes(int width) {
    return static_cast<std::size_t>((width + 7) / 8);
}

// Bytes an image of the given size takes, header included.
inline constexpr std::size_t imageBytes(int width, int height) {
    return ImageHeaderBytes + static_cast<std::size_t>(height) * 4 * planeBytes(width);
}

// The size recorded in an image, if the buffer holds a header and every byte the header
// promises; otherwise nothing.
std::optional<ImageSize> imageSize(std::span<const std::uint8_t> image);

// Colour index of pixel (x, y) of an image whose size imageSize has confirmed.
int imagePixel(std::span<const std::uint8_t> image, ImageSize size, int x, int y);

// Decodes the pixels of columns from..to (0 <= from <= to < width) of row y into `out` as
// colour indices. Whole bytes of the planes are decoded, so `out` receives the columns from
// from - from % 8 on and must hold to - from + 16 bytes; returns the index in `out` of
// column `from`.
std::size_t decodeImageRow(std::span<const std::uint8_t> image, ImageSize size, int y, int from,
                           int to, std::uint8_t* out);

// Writes the header of an image of the given size into `image` (which must hold 4 bytes).
void writeImageHeader(std::span<std::uint8_t> image, ImageSize size);

// Sets pixel (x, y) of an image to `colour`; the image's planes must start zeroed.
void setImagePixel(std::span<std::uint8_t> image, ImageSize size, int x, int y, int colour);

}  // namespace korvelan
