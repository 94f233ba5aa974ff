// JSON strings of names from outside (file names): UTF-8 kept as it is, each byte outside a
// well-formed sequence one U+FFFD, and the name's bytes in hexadecimal for the lossy case.

#include <gtest/gtest.h>

#include <string>

#include "formats/utf8.h"
#include "reporting/fit_report.h"

namespace korvelan::reporting {
namespace {

struct JsonCase {
    const char* name;
    std::string text;
    std::string json;
    bool wellFormed;
};

class JsonText : public testing::TestWithParam<JsonCase> {};

TEST_P(JsonText, WellFormedUtf8AsItIsEachStrayByteOneReplacement) {
    const JsonCase& c = GetParam();
    EXPECT_EQ(jsonString(c.text), c.json);
    EXPECT_EQ(isWellFormedUtf8(c.text), c.wellFormed);
}

INSTANTIATE_TEST_SUITE_P(
    Names, JsonText,
    testing::Values(
        JsonCase{"Ascii", "SPHERE.DAT", "\"SPHERE.DAT\"", true},
        JsonCase{"Escapes", "a\"b\\c\td\x7f", "\"a\\\"b\\\\c\\u0009d\\u007f\"", true},
        JsonCase{"Umlaut", "\xc3\x84rger.DAT", "\"\xc3\x84rger.DAT\"", true},
        JsonCase{"FourBytes", "\xf0\x9f\x8c\x8b.csv", "\"\xf0\x9f\x8c\x8b.csv\"", true},
        JsonCase{"Latin1Byte", "\xc4rger.DAT", "\"\xef\xbf\xbdrger.DAT\"", false},
        JsonCase{"ByteFF", "a\xff", "\"a\xef\xbf\xbd\"", false},
        // An overlong slash, a surrogate and a lead byte cut off at the end: one replacement a byte.
        JsonCase{"Overlong", "\xc0\xaf", "\"\xef\xbf\xbd\xef\xbf\xbd\"", false},
        JsonCase{"Surrogate", "\xed\xa0\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\"", false},
        JsonCase{"CutOff", "x\xe2\x82", "\"x\xef\xbf\xbd\xef\xbf\xbd\"", false},
        JsonCase{"BeyondUnicode", "\xf4\x90\x80\x80",
                 "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\"", false}),
    [](const testing::TestParamInfo<JsonCase>& c) { return std::string(c.param.name); });

TEST(JsonText, HexBytesOfAName) {
    EXPECT_EQ(hexBytes("\xc4r\xff"), "c472ff");
    EXPECT_EQ(hexBytes(""), "");
}

}  // namespace
}  // namespace korvelan::reporting
