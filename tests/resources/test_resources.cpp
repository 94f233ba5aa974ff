/*
 * Checks the resource file ekmod.dkd from three sides: the committed file, the packer that makes
 * it from the art, and the parser that reads it. The parser tests build a file in memory with
 * ResourceFile, spoil or change one part, pass its bytes to parse, and then look at the error text
 * or at the returned pack. Where the drawn result matters, the pack's glyph font goes into a
 * Screen and single pixels are read back. The packer runs as a separate program in a temporary
 * folder. The last test covers which folder the program takes its resource files from.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "devices/keyscript.h"
#include "raster/image.h"
#include "resources/resource_folder.h"
#include "resources/resources.h"
#include "screen/graphics.h"
#include "screen/text.h"
#include "tests/support/harness.h"

namespace korvelan {
namespace {

namespace fs = std::filesystem;

const fs::path CommittedFile = fs::path(KORVELAN_SOURCE_DIR) / "assets" / "ekmod.dkd";
const fs::path ArtDir = fs::path(KORVELAN_SOURCE_DIR) / "assets" / "src";
// The sizes are written out as numbers so that a change to the layout shows up here. With 68-byte
// glyph images a record takes 8 + 68 = 76 bytes, so the 96 records run from 24822 to 24822 + 96 *
// 76 = 32118, and the model marker fills the remaining 518 bytes.
constexpr std::size_t FullFileBytes = 32636;
constexpr std::size_t GlyphRecordsAt = 24822;
constexpr std::size_t GlyphRecordBytes = 8 + GlyphImageBytes;

// A file that cannot be opened gives an empty vector, not an error, so a caller has to check the
// size or compare the content.
std::vector<std::uint8_t> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An 8 x 16 glyph image whose only ink is column `column` in colour 7, so that each glyph
// can be told apart on the screen by where its column lands.
std::vector<std::uint8_t> columnGlyph(int column) {
    std::vector<std::uint8_t> image(GlyphImageBytes, 0);
    const ImageSize size{GlyphWidth, GlyphHeight};
    // The header goes in first, because the image is raw zero bytes until it states a size; the
    // pixels left alone stay colour 0.
    writeImageHeader(image, size);
    for (int y = 0; y < GlyphHeight; ++y) setImagePixel(image, size, column, y, 7);
    return image;
}

// The count is kept apart from the image's real length so that a test can write a record whose
// count contradicts its bytes.
struct GlyphRecord {
    std::int32_t code;
    std::int32_t count;
    std::vector<std::uint8_t> image;  // written as it is, whatever `count` says
};

// A resource file written part by part. Every block is filled with its own byte value
// (the spare blocks too, so reading them instead of skipping them would show), and the
// glyph records are 32..127, each with a full image, until a test changes them.
struct ResourceFile {
    std::uint8_t arrowFill = 0xA1, spareFill = 0x5A, iconFill = 0xB2, markerFill = 0xC3;
    std::vector<GlyphRecord> glyphs;
    std::vector<std::uint8_t> trailer;

    // The ink column repeats every eight codes: code 32 has column 0, 33 has column 1 and 40 has
    // column 0 again. A test that must tell two records apart has to give them different columns
    // itself.
    ResourceFile() {
        for (int i = 0; i < GlyphCount; ++i) {
            glyphs.push_back(
                {32 + i, static_cast<std::int32_t>(GlyphImageBytes), columnGlyph(i % 8)});
        }
    }

    // The parts follow one another in file order with no table of offsets, so a part that changes
    // its length moves everything behind it. The bytes are built afresh on each call, so changes
    // to the fields must come before it.
    std::vector<std::uint8_t> bytes() const {
        std::vector<std::uint8_t> out(ArrowImageBytes, arrowFill);
        for (const std::size_t n : SpareBlockBytes) out.insert(out.end(), n, spareFill);
        out.insert(out.end(), MessageIconBytes, iconFill);
        for (const GlyphRecord& g : glyphs) {
            appendInt32(out, g.code);
            appendInt32(out, g.count);
            out.insert(out.end(), g.image.begin(), g.image.end());
        }
        out.insert(out.end(), ModelMarkerBytes, markerFill);
        out.insert(out.end(), trailer.begin(), trailer.end());
        return out;
    }

    static void appendInt32(std::vector<std::uint8_t>& out, std::int32_t value) {
        // The value is shifted as unsigned and written low byte first, whatever the host's byte
        // order: 68 becomes 44 00 00 00 in hex, and -1 becomes four FF bytes.
        const auto bits = static_cast<std::uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8) {
            out.push_back(static_cast<std::uint8_t>(bits >> shift));
        }
    }
};

// Several tests pass a temporary vector that is gone before they look at the pack, so the pack has
// to hold its own copy of the data.
std::optional<ResourcePack> parse(const std::vector<std::uint8_t>& bytes,
                                  std::string* error = nullptr) {
    return parseResources(bytes, error);
}

template <std::size_t N>
bool allBytes(const std::array<std::uint8_t, N>& block, std::uint8_t value) {
    return std::all_of(block.begin(), block.end(), [value](std::uint8_t b) { return b == value; });
}

// Screen services with nothing behind them, the glyph font of `pack` selected.
struct Screen {
    explicit Screen(const ResourcePack& pack) { g.setGlyphFont(pack.glyphFont); }
    Display display;
    QueuedKeys keys;
    NullPrinter printer;
    // Members are constructed in the order they are declared, so the graphics must stay below the
    // three devices it is given.
    Graphics g{display, keys, printer};
    int at(int x, int y) const { return g.getPixel(x, y); }
};

TEST(ResourceFile, CommittedFileIsCompleteAndUsable) {
    const std::vector<std::uint8_t> bytes = readFile(CommittedFile);
    ASSERT_EQ(bytes.size(), FullFileBytes);
    std::string error;
    const auto pack = parse(bytes, &error);
    ASSERT_TRUE(pack) << error;

    // Each picture is a whole image inside its block; the marker is erased by clearing
    // columns 131..161, so it may be at most 31 wide.
    ASSERT_TRUE(imageSize(pack->arrowImage));
    ASSERT_TRUE(imageSize(pack->messageIcon));
    const auto marker = imageSize(pack->modelMarker);
    ASSERT_TRUE(marker);
    EXPECT_LE(marker->width, 31);

    // Every printable character the program writes has an 8 x 16 glyph.
    for (int code = 32; code <= 126; ++code) {
        // The search stops at the first record for the code, the same one that glyph text draws
        // when a code occurs twice.
        const auto entry =
            std::find_if(pack->glyphFont.begin(), pack->glyphFont.end(),
                         [code](const GlyphEntry& e) { return e.glyphCode == code; });
        ASSERT_NE(entry, pack->glyphFont.end()) << "no glyph for " << code;
        const auto size = imageSize(entry->glyphImage);
        ASSERT_TRUE(size) << code;
        EXPECT_EQ(size->width, GlyphWidth) << code;
        EXPECT_EQ(size->height, GlyphHeight) << code;
    }
}

// Runs the packer with stderr caught in `errFile`; returns its exit status.
int runPacker(const fs::path& srcDir, const fs::path& outFile, const fs::path& errFile) {
    const std::string command = std::string("\"") + KORVELAN_PACKRES_PATH + "\" \"" +
                                srcDir.string() + "\" \"" + outFile.string() + "\" 2> \"" +
                                errFile.string() + "\"";
    // std::system returns a wait status, not the exit code, so it has to be unpacked; a packer
    // ended by a signal gives -1, which no test takes for success.
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ResourceFile, PackingTheArtGivesTheCommittedFile) {
    const testing::TempWorkDir dir(false);
    ASSERT_EQ(runPacker(ArtDir, dir.path() / "ekmod.dkd", dir.path() / "err.txt"), 0)
        << dir.read("err.txt");
    // The comparison sits inside EXPECT_TRUE so that a failure prints the advice below and not the
    // byte values of two long vectors.
    EXPECT_TRUE(readFile(dir.path() / "ekmod.dkd") == readFile(CommittedFile))
        << "assets/ekmod.dkd differs from its art: pack assets/src again and commit both";
}

// Art of the given picture sizes, every pixel grey.
std::string pictureArt(ImageSize arrow, ImageSize icon, ImageSize marker) {
    std::string art;
    const auto add = [&art](const char* name, ImageSize size) {
        art += std::string("picture ") + name + "\n";
        // Each row is one line of text: a 16 x 17 picture becomes 17 lines of 16 characters.
        for (int y = 0; y < size.height; ++y)
            art += std::string(static_cast<std::size_t>(size.width), '7') + "\n";
    };
    add("arrowImage", arrow);
    add("messageIcon", icon);
    add("modelMarker", marker);
    return art;
}

TEST(ResourceFile, PackerRefusesArtThatDoesNotFit) {
    struct Case {
        const char* name;
        std::string pictures;
        const char* message;  // empty: the art is accepted
    };
    // Each refused case has one fault. The 32 x 8 marker has far fewer pixels than the accepted 31
    // x 32 one, so it is its width that gets it refused, not its size in bytes.
    const std::vector<Case> cases = {
        {"largest that fit", pictureArt({16, 17}, {32, 32}, {31, 32}), ""},
        {"arrow too big", pictureArt({16, 18}, {32, 32}, {24, 16}), "arrowImage"},
        {"icon too big", pictureArt({16, 17}, {32, 33}, {24, 16}), "messageIcon"},
        {"marker too wide", pictureArt({16, 17}, {32, 32}, {32, 8}), "at most 31"},
        {"stray character", "picture arrowImage\n..x.\n",
         "pictures.txt:2: 'x' is not in the legend"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const testing::TempWorkDir dir(false);
        fs::create_directory(dir.path() / "src");
        fs::copy_file(ArtDir / "glyphs.txt", dir.path() / "src" / "glyphs.txt");
        dir.write("src/pictures.txt", c.pictures);
        const int status =
            runPacker(dir.path() / "src", dir.path() / "out.dkd", dir.path() / "err.txt");
        if (*c.message == '\0') {
            EXPECT_EQ(status, 0) << dir.read("err.txt");
            EXPECT_EQ(fs::file_size(dir.path() / "out.dkd"), FullFileBytes);
        } else {
            EXPECT_NE(status, 0);
            EXPECT_NE(dir.read("err.txt").find(c.message), std::string::npos)
                << dir.read("err.txt");
            // A refused run must leave no output behind that could be taken for a finished file.
            EXPECT_FALSE(dir.exists("out.dkd"));
        }
    }
}

TEST(ResourceFile, EachPartIsReadFromItsPlace) {
    ResourceFile file;
    file.trailer.assign(100, 0xEE);  // bytes after the marker are ignored
    std::string error;
    const auto pack = parse(file.bytes(), &error);
    ASSERT_TRUE(pack) << error;
    EXPECT_TRUE(allBytes(pack->arrowImage, 0xA1));
    EXPECT_TRUE(allBytes(pack->messageIcon, 0xB2));
    EXPECT_TRUE(allBytes(pack->modelMarker, 0xC3));
    for (std::size_t i = 0; i < pack->glyphFont.size(); ++i) {
        const GlyphEntry& entry = pack->glyphFont[i];
        EXPECT_EQ(entry.glyphCode, file.glyphs[i].code) << i;
        // This form of std::equal reads as many bytes from the test's image as the parsed entry
        // holds, so it needs records with full images, as they are here.
        EXPECT_TRUE(std::equal(entry.glyphImage.begin(), entry.glyphImage.end(),
                               file.glyphs[i].image.begin()))
            << i;
    }
}

TEST(ResourceFile, FileCutShortNamesThePartThatEnds) {
    struct Case {
        std::size_t length;
        const char* part;
    };
    // Records are counted from 1 in the messages, so record 5 is at index 4: 24822 + 4 * 76 =
    // 25126. A file of 25126 + 2 bytes ends halfway through its code, and one of 25126 + 7 bytes
    // lacks the last byte of its count.
    const std::size_t record5 = GlyphRecordsAt + 4 * GlyphRecordBytes;
    const std::size_t record96 = GlyphRecordsAt + 95 * GlyphRecordBytes;
    // Each length ends inside the part named beside it, often one byte before its end, where a
    // bounds check that is off by one would let it pass.
    const std::vector<Case> cases = {
        {0, "the arrow image"},
        {ArrowImageBytes - 1, "the arrow image"},
        {ArrowImageBytes + 3465 + 3465 + 100, "spare block 3"},
        {24304 + MessageIconBytes - 1, "the message icon"},
        {record5 + 2, "the code of glyph record 5"},
        {record5 + 4 + 3, "the byte count of glyph record 5"},
        {record96 + 8 + GlyphImageBytes - 1, "the image of glyph record 96"},
        {FullFileBytes - 1, "the model marker"},
    };
    std::vector<std::uint8_t> bytes = ResourceFile().bytes();
    ASSERT_EQ(bytes.size(), FullFileBytes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        std::string error;
        EXPECT_FALSE(
            parse({bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(c.length)}, &error));
        EXPECT_NE(error.find(c.part), std::string::npos) << error;
    }
}

TEST(ResourceFile, GlyphCountOutsideItsRangeFails) {
    // 69 is one more than a full image, and -1 would become a huge length if it were read as
    // unsigned. The file still holds every image byte, so the failure must come from the count and
    // not from a short file.
    for (const std::int32_t count : {-1, 69, 0x7FFFFFFF}) {
        SCOPED_TRACE(count);
        ResourceFile file;
        file.glyphs[2].count = count;
        std::string error;
        EXPECT_FALSE(parse(file.bytes(), &error));
        EXPECT_NE(error.find("the byte count of glyph record 3"), std::string::npos) << error;
    }
}

TEST(ResourceFile, GlyphTextUsesTheEarlierOfTwoRecordsForOneCode) {
    ResourceFile file;
    file.glyphs[0] = {'A', static_cast<std::int32_t>(GlyphImageBytes), columnGlyph(1)};
    file.glyphs[1] = {'A', static_cast<std::int32_t>(GlyphImageBytes), columnGlyph(5)};
    const auto pack = parse(file.bytes());
    ASSERT_TRUE(pack);
    Screen s(*pack);
    drawGlyphText(s.g, 100, 200, "A");
    // Rows 200 and 215 are the first and last of the 16-row glyph. Column 101 is the first
    // record's ink; 105 would be the second's.
    EXPECT_EQ(s.at(101, 200), 7);
    EXPECT_EQ(s.at(101, 215), 7);
    EXPECT_EQ(s.at(105, 208), 0);
}

TEST(ResourceFile, EmptyGlyphRecordDrawsNothingButTakesItsWidth) {
    ResourceFile file;
    file.glyphs[0] = {'B', 0, {}};
    file.glyphs[1] = {'A', static_cast<std::int32_t>(GlyphImageBytes), columnGlyph(0)};
    std::string error;
    const auto pack = parse(file.bytes(), &error);
    ASSERT_TRUE(pack) << error;
    // The record has no image bytes, so everything after it starts 68 bytes earlier.
    EXPECT_TRUE(allBytes(pack->modelMarker, 0xC3));

    Screen s(*pack);
    drawGlyphText(s.g, 100, 200, "BA");
    // The built file still has its usual record for 'B' further on, with ink in column 2. If the
    // empty record were passed over in the search, x = 102 would be lit.
    for (int x = 100; x < 108; ++x) EXPECT_EQ(s.at(x, 208), 0) << x;
    // The 'A' starts 8 columns on, at 108, and its ink is in column 0.
    EXPECT_EQ(s.at(108, 208), 7);
}

TEST(ResourceFolder, TheFirstFolderHoldingAnyOfTheFilesIsChosen) {
    const testing::TempWorkDir dir(false);
    // These names are relative, so the test depends on TempWorkDir having made its folder the
    // working directory; the empty path in the lists below stands for that folder.
    for (const char* folder : {"own", "installed", "build"}) fs::create_directory(folder);
    dir.write("installed/ekmod.dkd", "x");
    dir.write("build/ekmod.dkd", "x");
    const std::vector<fs::path> folders{"", "installed", "build"};
    // The working directory holds none of the files yet, so it is passed over, and "installed"
    // wins over "build" by its place in the list.
    EXPECT_EQ(chooseResourceFolder(folders), "installed");
    // A folder holding one font only, or a directory where a file belongs, still wins:
    // its start-up messages say what is wrong there.
    fs::create_directory("kvbole.fnt");
    EXPECT_EQ(chooseResourceFolder(folders), "");
    const std::vector<fs::path> others{"own", "build"};
    dir.write("own/kvtimes.fnt", "x");
    EXPECT_EQ(chooseResourceFolder(others), "own");
    // None holds any: the first, where the messages then name the resource file.
    const std::vector<fs::path> empty{"none", "own/none"};
    EXPECT_EQ(chooseResourceFolder(empty), "none");
}

}  // namespace
}  // namespace korvelan
