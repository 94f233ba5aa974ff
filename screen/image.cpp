/*
 * Packs and unpacks images that keep each pixel's four colour bits in separate planes. Readers
 * first call imageSize, which checks the buffer's length, since imagePixel and decodeImageRow
 * index it with no check of their own. Single pixels are found through planeByteIndex, while
 * decodeImageRow takes eight at a time through the SpreadBits table.
 */
#include "screen/image.h"

#include <array>
#include <cstring>

namespace korvelan {

namespace {

// The eight bits of a plane byte spread over eight bytes, the leftmost pixel (the most
// significant bit) in the lowest byte.
constexpr std::array<std::uint64_t, 256> SpreadBits = [] {
    // Byte 0x81 becomes 0x0100000000000001: its top bit lands in the lowest byte, its bottom bit
    // in the highest.
    std::array<std::uint64_t, 256> table{};
    for (std::size_t byte = 0; byte < 256; ++byte) {
        for (int bit = 0; bit < 8; ++bit) {
            if ((byte >> (7 - bit)) & 1) table[byte] |= std::uint64_t{1} << (8 * bit);
        }
    }
    return table;
}();

// At width 10 a plane row is 2 bytes, so pixel (9, 1) in plane 2 lies at 4 + (1 * 4 + 2) * 2 + 1 =
// 17.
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
    // A longer buffer passes; a shorter one would let the pixel readers run past its end.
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

std::size_t decodeImageRow(std::span<const std::uint8_t> image, ImageSize size, int y, int from,
                           int to, std::uint8_t* out) {
    const std::size_t stride = planeBytes(size.width);
    const std::uint8_t* const planes =
        image.data() + ImageHeaderBytes + static_cast<std::size_t>(y) * 4 * stride;
    const auto firstByte = static_cast<std::size_t>(from / 8);
    const auto lastByte = static_cast<std::size_t>(to / 8);
    // Columns 10 to 17 take plane bytes 1 and 2, so 16 entries are written and 2 is returned.
    // Spread bytes are 0 or 1, so shifts up to 3 stay inside their pixel's byte.
    for (std::size_t b = firstByte; b <= lastByte; ++b) {
        // Eight pixels at once: byte i of `eight` (from the least significant) is the
        // colour index of the byte's pixel i from the left.
        const std::uint64_t eight = SpreadBits[planes[b]] | SpreadBits[planes[stride + b]] << 1 |
                                    SpreadBits[planes[2 * stride + b]] << 2 |
                                    SpreadBits[planes[3 * stride + b]] << 3;
        std::uint8_t bytes[8];
        // Shifting the bytes out puts the leftmost pixel first whatever the machine's byte order.
        for (int i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(eight >> (8 * i));
        std::memcpy(out + 8 * (b - firstByte), bytes, 8);
    }
    return static_cast<std::size_t>(from % 8);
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
        // Bits are only switched on here: colour 1 and then 2 on one pixel leaves 3.
        if ((colour >> plane) & 1) {
            image[planeByteIndex(size, x, y, plane)] |= static_cast<std::uint8_t>(1 << bit);
        }
    }
}

}  // namespace korvelan
