#pragma once
// The image layout of saveImage and putImage, which the resource file uses as well:
// a 16-bit little-endian width in pixels, a 16-bit little-endian height in rows, then for
// each row from the top the four colour planes of that row (plane p holds bit p of each
// pixel's colour index), each plane ceil(width / 8) bytes, the leftmost pixel in the most
// significant bit.

#include <array>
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

// The eight bits of each plane byte spread over eight bytes, the leftmost pixel (the most
// significant bit) in the lowest byte.
constexpr std::array<std::uint64_t, 256> spreadPlaneBitsTable() {
    std::array<std::uint64_t, 256> table{};
    for (std::size_t byte = 0; byte < 256; ++byte) {
        for (int bit = 0; bit < 8; ++bit) {
            if ((byte >> (7 - bit)) & 1) table[byte] |= std::uint64_t{1} << (8 * bit);
        }
    }
    return table;
}
inline constexpr std::array<std::uint64_t, 256> SpreadPlaneBits = spreadPlaneBitsTable();

// The eight pixels of byte `b` of one image row, whose four planes start at `planes`, each
// `stride` bytes long: byte i of the result (from the least significant) is the colour index
// of pixel 8 b + i.
inline std::uint64_t decodeImageByte(const std::uint8_t* planes, std::size_t stride,
                                     std::size_t b) {
    return SpreadPlaneBits[planes[b]] | SpreadPlaneBits[planes[stride + b]] << 1 |
           SpreadPlaneBits[planes[2 * stride + b]] << 2 |
           SpreadPlaneBits[planes[3 * stride + b]] << 3;
}

// Writes the header of an image of the given size into `image` (which must hold 4 bytes).
void writeImageHeader(std::span<std::uint8_t> image, ImageSize size);

// Sets pixel (x, y) of an image to `colour`; the image's planes must start zeroed.
void setImagePixel(std::span<std::uint8_t> image, ImageSize size, int x, int y, int colour);

}  // namespace korvelan
