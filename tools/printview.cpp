// korvelan-printview SPOOL OUT.png: shows what the printer stream would put on paper, one
// PNG picture per page of 11 inches (OUT.png for one page; OUT-1.png, OUT-2.png, ... for
// several).

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "printing/page_png.h"
#include "printing/printview.h"

namespace {

using korvelan::printview::Page;

// The one description of the command line: --help prints it and the manual page is made
// from it (help2man).
constexpr const char* Usage =
    "Usage: korvelan-printview SPOOL OUT.png\n"
    "Renders a printer stream of korvelan (the file korvelan.prn, or - for standard input)\n"
    "as a 9-pin printer puts it on paper: 8.5 x 11 inch pages at 360 pixels per inch, black\n"
    "on white. One page is written to OUT.png; several go to OUT-1.png, OUT-2.png, ...\n"
    "\n"
    "Options:\n"
    "  -h, --help             print this help and exit\n"
    "  --version              print the version and exit\n"
    "\n"
    "Exit status:\n"
    "  0                      the pages were written\n"
    "  1                      the stream could not be read or a page could not be written\n"
    "  2                      bad command line\n"
    "\n"
    "Examples:\n"
    "  $ korvelan-printview korvelan.prn page.png\n";

// Writes the pages as they come. The first is kept back until it is known whether a
// second follows, which decides its name.
class PageFiles {
  public:
    explicit PageFiles(std::string out) : out_(std::move(out)) {
        base_ = out_;
        // Only a name longer than the suffix loses it: "page.png" gives the base "page", while a
        // bare ".png" stays whole, so the base is not left empty.
        if (base_.size() > 4 && base_.ends_with(".png")) base_.resize(base_.size() - 4);
    }

    void add(const Page& page) {
        ++count_;
        if (count_ == 1) {
            // Held as a copy, so it does not depend on the caller's page once this call returns.
            first_ = std::make_unique<Page>(page);
            return;
        }
        // With three pages, the second call writes page-1.png and then page-2.png, and the third
        // writes page-3.png directly, so files appear in page order.
        if (count_ == 2) {
            write(numbered(1), *first_);
            first_.reset();
        }
        write(numbered(count_), page);
    }

    // The first page is still held only if no second one came, so it gets the plain name here.
    // With no pages nothing is written, and a repeated call does nothing.
    void finish() {
        if (first_) write(out_, *first_);
        first_.reset();
    }

    bool failed() const { return failed_; }

  private:
    std::string numbered(int n) const { return base_ + "-" + std::to_string(n) + ".png"; }

    void write(const std::string& path, const Page& page) {
        // The first failure is final: later pages are skipped without another message.
        if (failed_) return;
        std::string error;
        if (!korvelan::printview::writePagePng(path, page, &error)) {
            std::cerr << "korvelan-printview: " << error << "\n";
            failed_ = true;
            return;
        }
        std::cout << path << "\n";
    }

    std::string out_;
    std::string base_;
    std::unique_ptr<Page> first_;
    int count_ = 0;
    bool failed_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << Usage;
        return 0;
    }
    if (args.size() == 1 && args[0] == "--version") {
        std::cout << "korvelan-printview " KORVELAN_VERSION "\n";
        return 0;
    }
    if (args.size() != 2 || args[1].empty()) {
        std::cerr << Usage;
        return 2;
    }
    const std::string spoolName(args[0]);
    std::FILE* spool = spoolName == "-" ? stdin : std::fopen(spoolName.c_str(), "rb");
    if (!spool) {
        std::cerr << "korvelan-printview: " << spoolName << ": " << std::strerror(errno) << "\n";
        return 1;
    }

    // Declared before the renderer, whose callback keeps a reference to it, so it is also
    // destroyed after it.
    PageFiles files{std::string(args[1])};
    korvelan::printview::PaperRenderer renderer([&files](const Page& p) { files.add(p); });
    std::vector<std::uint8_t> buffer(1 << 16);
    bool readFailed = false;
    for (;;) {
        const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), spool);
        renderer.feed(std::span(buffer.data(), got));
        // A short count means end of input or an error, and ferror tells which. The bytes that did
        // arrive have already been fed. A stream of exactly 65536 bytes takes a second read, which
        // returns 0.
        if (got < buffer.size()) {
            readFailed = std::ferror(spool) != 0;
            break;
        }
        // Once a page could not be written, reading the rest would produce nothing.
        if (files.failed()) break;
    }
    if (readFailed) {
        std::cerr << "korvelan-printview: " << spoolName << ": " << std::strerror(errno) << "\n";
    }
    if (spool != stdin) std::fclose(spool);
    // This order matters: any page the renderer still hands over must reach add() before
    // files.finish() settles the name of a lone page.
    renderer.finish();
    files.finish();
    // Reaching the page limit only gives this warning; the exit status stays as it was.
    if (renderer.truncated()) {
        std::cerr << "korvelan-printview: the stream goes on beyond "
                  << korvelan::printview::DefaultMaxPages << " pages; the rest is not shown\n";
    }
    // After a read error the pages rendered so far are still written, but the status is 1.
    return readFailed || files.failed() ? 1 : 0;
}
