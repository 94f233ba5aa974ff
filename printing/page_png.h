#pragma once
// Preview pages as 1-bit greyscale PNG files: white paper, black ink.

#include <optional>
#include <string>

#include "printing/printview.h"

namespace korvelan::printview {

bool writePagePng(const std::string& path, const Page& page, std::string* error = nullptr);

// Reads a page written by writePagePng back (any 1-bit greyscale PNG of the page's size).
std::optional<Page> readPagePng(const std::string& path, std::string* error = nullptr);

}  // namespace korvelan::printview
