/*
 * Saves the screen as a paletted PNG and turns such a picture back into colour indices. writePng
 * gives libpng pointers straight into the framebuffer, one byte per pixel; readPng has libpng
 * unpack the file into a byte buffer and then maps each pixel to an index below ColourCount. In
 * both, a libpng error after setjmp jumps back to that branch, which frees libpng's state and
 * reports failure. The caller gets false or an empty optional, and the reason if it passed a
 * string.
 */
#include "png/png.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "files/stdio_file.h"

namespace korvelan {

namespace {

void setError(std::string* error, std::string message) {
    if (error) *error = std::move(message);
}

}  // namespace

bool writePng(const std::string& path, const Framebuffer& screen, std::string* error) {
    StdioFile file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        setError(error, std::strerror(errno));
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Covers both failed allocations: info is also null when png is, and the destroy call accepts
    // a pointer to a null png.
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        setError(error, "out of memory");
        return false;
    }
    // Both vectors are built ahead of setjmp, as a longjmp past their construction would skip
    // their destructors.
    std::vector<png_color> palette;
    for (const Rgb& c : VgaPalette) palette.push_back({c.r, c.g, c.b});
    std::vector<png_bytep> rows(ScreenHeight);
    for (int y = 0; y < ScreenHeight; ++y) {
        // libpng takes non-const row pointers but only reads them when writing.
        rows[static_cast<std::size_t>(y)] =
            const_cast<png_bytep>(screen.data() + static_cast<std::size_t>(y) * ScreenWidth);
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        setError(error, "libpng failed to write the file");
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, ScreenWidth, ScreenHeight, 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    // Bytes may still sit in the stdio buffer, so a full disk can show up only at this flush.
    if (std::fflush(file.get()) != 0 || std::ferror(file.get())) {
        setError(error, std::strerror(errno));
        return false;
    }
    return true;
}

std::optional<Framebuffer> readPng(const std::string& path, std::string* error) {
    StdioFile file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        setError(error, std::strerror(errno));
        return std::nullopt;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        setError(error, "out of memory");
        return std::nullopt;
    }
    // Declared before setjmp so that a longjmp leaves nothing to destroy but libpng's state.
    auto screen = std::make_unique<Framebuffer>();
    std::vector<std::uint8_t> pixels;
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        setError(error, "not a readable PNG file");
        return std::nullopt;
    }
    png_init_io(png, file.get());
    png_read_info(png, info);
    if (png_get_image_width(png, info) != ScreenWidth ||
        png_get_image_height(png, info) != ScreenHeight) {
        png_destroy_read_struct(&png, &info, nullptr);
        setError(error, "not a 640 x 480 picture");
        return std::nullopt;
    }
    const int colourType = png_get_color_type(png, info);
    const bool indexed = colourType == PNG_COLOR_TYPE_PALETTE;
    if (png_get_bit_depth(png, info) == 16) png_set_strip_16(png);
    if (indexed) {
        // Spreads 1, 2 or 4-bit indices to one byte each, so that row[x] below is one pixel at
        // every depth.
        png_set_packing(png);
    } else {
        // Grey and RGB files, with or without alpha, all end up as three bytes per pixel;
        // transparency plays no part in the match.
        png_set_expand(png);
        png_set_gray_to_rgb(png);
        png_set_strip_alpha(png);
    }
    png_read_update_info(png, info);
    // Asked for after the update, since the transformations change the row size: 640 bytes for
    // indices, 1920 for RGB.
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    pixels.resize(rowBytes * ScreenHeight);
    rows.resize(ScreenHeight);
    for (int y = 0; y < ScreenHeight; ++y) {
        rows[static_cast<std::size_t>(y)] = pixels.data() + rowBytes * static_cast<std::size_t>(y);
    }
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    // The pixels are in our own buffer by now, so the returns below have no libpng state to free.
    png_destroy_read_struct(&png, &info, nullptr);

    for (int y = 0; y < ScreenHeight; ++y) {
        const std::uint8_t* row = rows[static_cast<std::size_t>(y)];
        for (int x = 0; x < ScreenWidth; ++x) {
            int index = -1;
            if (indexed) {
                index = row[x];
            } else {
                const Rgb c{row[3 * x], row[3 * x + 1], row[3 * x + 2]};
                for (int i = 0; i < ColourCount; ++i) {
                    if (VgaPalette[static_cast<std::size_t>(i)] == c) index = i;
                }
            }
            // Catches an RGB colour without a match, still -1, as well as a file index such as 16
            // or 200.
            if (index < 0 || index >= ColourCount) {
                setError(error, "a pixel outside the 16 colours");
                return std::nullopt;
            }
            screen->set(x, y, static_cast<std::uint8_t>(index));
        }
    }
    return *screen;
}

}  // namespace korvelan
