// The print preview: any byte stream, fed in pieces, renders into at least one and at most
// the allowed number of pages, and the same bytes fed whole give the same pages.

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "printing/printview.h"

using namespace korvelan::printview;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr int maxPages = 3;
    std::vector<Page> pieces;
    PaperRenderer renderer([&pieces](const Page& page) { pieces.push_back(page); }, maxPages);
    const std::span<const std::uint8_t> bytes(data, size);
    // Piece lengths from the first byte, so that commands split across feeds are exercised.
    const std::size_t step = size > 0 ? 1 + data[0] % 7 : 1;
    for (std::size_t at = 0; at < size; at += step)
        renderer.feed(bytes.subspan(at, std::min(step, size - at)));
    renderer.finish();
    if (pieces.empty() || pieces.size() > static_cast<std::size_t>(maxPages)) std::abort();
    const std::vector<Page> whole = renderPrinterStream(bytes, maxPages);
    if (whole != pieces) std::abort();
    return 0;
}
