#pragma once
// Screenshots: 640 x 480 PNG files with an 8-bit palette holding the 16 VGA colours in
// index order, so that every pixel's colour index reads back exactly.

#include <optional>
#include <string>

#include "raster/framebuffer.h"

namespace korvelan {

bool writePng(const std::string& path, const Framebuffer& screen, std::string* error = nullptr);

// Reads a 640 x 480 PNG back into colour indices: a paletted file by its indices, any
// other colour type by matching each pixel's colour exactly against the VGA palette.
std::optional<Framebuffer> readPng(const std::string& path, std::string* error = nullptr);

}  // namespace korvelan
