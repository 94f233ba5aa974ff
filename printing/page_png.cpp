/*
 * Stores a preview page as a 1-bit greyscale PNG and reads one back. Both directions go row by row
 * through a single buffer of Page::RowBytes and swap the polarity, because a set bit is ink in a
 * Page but white in the file. Failures leave through the setjmp branch or an early return, with
 * libpng's state freed first.
 */
#include "printing/page_png.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "files/stdio_file.h"

namespace korvelan::printview {

namespace {

void setError(std::string* error, std::string message) {
    if (error) *error = std::move(message);
}

}  // namespace

bool writePagePng(const std::string& path, const Page& page, std::string* error) {
    StdioFile file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        setError(error, path + ": " + std::strerror(errno));
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        setError(error, "out of memory");
        return false;
    }
    // In a 1-bit greyscale PNG a set bit is white, so every row goes out inverted.
    std::vector<std::uint8_t> row(Page::RowBytes);
    // Errors in the libpng calls below land here, so the row buffer has to exist already: a jump
    // past its construction would skip its destructor.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        setError(error, path + ": libpng failed to write the file");
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, PageWidth, PageHeight, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Pixels per metre, an inch being 0.0254 m. Multiplying first keeps the precision: 300 pixels
    // per inch would give 3000000 / 254 = 11811, rounded down.
    const png_uint_32 ppm = static_cast<png_uint_32>(PixelsPerInch * 10000 / 254);
    png_set_pHYs(png, info, ppm, ppm, PNG_RESOLUTION_METER);
    png_write_info(png, info);
    for (int y = 0; y < PageHeight; ++y) {
        const std::uint8_t* ink = page.row(y);
        for (int i = 0; i < Page::RowBytes; ++i) {
            // An ink byte 0x80, its leftmost pixel black, goes out as 0x7F; the cast drops the
            // high bits that ~ sets in the promoted int.
            row[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(~ink[i]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    if (std::fflush(file.get()) != 0 || std::ferror(file.get())) {
        setError(error, path + ": " + std::strerror(errno));
        return false;
    }
    return true;
}

std::optional<Page> readPagePng(const std::string& path, std::string* error) {
    StdioFile file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        setError(error, path + ": " + std::strerror(errno));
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
    auto page = std::make_unique<Page>();
    std::vector<std::uint8_t> row(Page::RowBytes);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        setError(error, path + ": not a readable PNG file");
        return std::nullopt;
    }
    png_init_io(png, file.get());
    png_read_info(png, info);
    // Must pass before any row is read: png_read_row fills a buffer of fixed size, and the single
    // pass below cannot assemble an interlaced picture.
    if (png_get_image_width(png, info) != PageWidth ||
        png_get_image_height(png, info) != PageHeight || png_get_bit_depth(png, info) != 1 ||
        png_get_color_type(png, info) != PNG_COLOR_TYPE_GRAY ||
        png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
        png_destroy_read_struct(&png, &info, nullptr);
        setError(error, path + ": not a 1-bit page of the preview's size");
        return std::nullopt;
    }
    for (int y = 0; y < PageHeight; ++y) {
        png_read_row(png, row.data(), nullptr);
        for (int x = 0; x < PageWidth; ++x) {
            // The leftmost pixel is the top bit: x = 10 tests mask 0x20 of byte 1. A clear bit is
            // black and inks the one pixel from x up to, not including, x + 1. White pixels are
            // left alone, as inkRow can only add ink.
            if ((row[static_cast<std::size_t>(x / 8)] & (0x80 >> (x % 8))) == 0) {
                page->inkRow(y, x, x + 1);
            }
        }
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return *page;
}

}  // namespace korvelan::printview
