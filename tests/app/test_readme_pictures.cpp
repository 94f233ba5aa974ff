// The screenshots and the printout of the README and the manual are the program's own: made
// from the key scripts of docs/ by tools/readme-pictures.sh. Run again here, the keys give the
// committed pictures pixel for pixel, so a picture never shows what the program no longer
// does.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "png/png.h"
#include "printing/page_png.h"
#include "printing/printview.h"
#include "tests/support/harness.h"

namespace korvelan {
namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(ReadmePictures, TheKeysGiveTheCommittedScreensAndPrintout) {
    const fs::path docs = fs::path(KORVELAN_SOURCE_DIR) / "docs";
    testing::TempWorkDir dir;
    fs::copy_file(testing::runDir() / "BODIES.DAT", dir.path() / "BODIES.DAT");
    testing::ScriptedRun run(readText(docs / "screens.keys"));
    ASSERT_EQ(run.run(), 0) << run.errors();

    for (const char* name : {"screen-fitting.png", "screen-help.png"}) {
        SCOPED_TRACE(name);
        const std::optional<Framebuffer> made = readPng((dir.path() / name).string());
        const std::optional<Framebuffer> committed = readPng((docs / name).string());
        ASSERT_TRUE(made && committed);
        EXPECT_TRUE(*made == *committed) << "tools/readme-pictures.sh makes it again";
    }
    const std::vector<printview::Page> pages =
        printview::renderPrinterStream(run.printer().bytes());
    ASSERT_EQ(pages.size(), 1u);
    const std::optional<printview::Page> committed =
        printview::readPagePng((docs / "printout.png").string());
    ASSERT_TRUE(committed);
    EXPECT_TRUE(pages[0] == *committed) << "tools/readme-pictures.sh makes it again";
}

// The worked example of field data: docs/survey-fit.keys gives the committed screen, and the
// model it saves holds the spikes' masks.
TEST(ReadmePictures, TheSurveyKeysGiveTheCommittedScreen) {
    const fs::path docs = fs::path(KORVELAN_SOURCE_DIR) / "docs";
    testing::TempWorkDir dir;
    fs::copy_file(testing::runDir() / "SURVEY.DAT", dir.path() / "SURVEY.DAT");
    testing::ScriptedRun run(readText(docs / "survey-fit.keys"));
    ASSERT_EQ(run.run(), 0) << run.errors();
    const std::optional<Framebuffer> made = readPng((dir.path() / "screen-survey.png").string());
    const std::optional<Framebuffer> committed = readPng((docs / "screen-survey.png").string());
    ASSERT_TRUE(made && committed);
    EXPECT_TRUE(*made == *committed) << "tools/readme-pictures.sh makes it again";
    EXPECT_TRUE(readText(dir.path() / "SURVEY.MOD").ends_with("\r\n#X 98\r\n#X 141\r\n"));
}

// The section of the bodies after F: docs/section.keys gives the committed screen.
TEST(ReadmePictures, TheSectionKeysGiveTheCommittedScreen) {
    const fs::path docs = fs::path(KORVELAN_SOURCE_DIR) / "docs";
    testing::TempWorkDir dir;
    fs::copy_file(testing::runDir() / "BODIES.DAT", dir.path() / "BODIES.DAT");
    testing::ScriptedRun run(readText(docs / "section.keys"));
    ASSERT_EQ(run.run(), 0) << run.errors();
    const std::optional<Framebuffer> made = readPng((dir.path() / "screen-section.png").string());
    const std::optional<Framebuffer> committed = readPng((docs / "screen-section.png").string());
    ASSERT_TRUE(made && committed);
    EXPECT_TRUE(*made == *committed) << "tools/readme-pictures.sh makes it again";
}

}  // namespace
}  // namespace korvelan
