// Word-wrapped measurement of styled text with the deterministic metrics:
// at 16 points a lower-case letter is 8 wide, a space 4, a line 19 tall.

#include <gtest/gtest.h>

#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXTextWrapping.h"

namespace {

class TextWrappingTest : public KQTestEnvironment {};

TEST_F(TextWrappingTest, WrapsAtSpacesAndBreaksAndKeepsLongWordsWhole) {
    struct Case {
        const char* text;
        double width;
        double expectedWidth, expectedHeight;
        int64_t lines;
    };
    const Case cases[] = {
        {"aaaa aaaa", 100, 68, 19, 1},
        {"aaaa aaaa", 50, 32, 38, 2},
        {"aaaa aaaa", 68, 68, 19, 1},
        {"aaaa\naa", 100, 32, 38, 2},
        {"aaaaaaaaaa", 50, 80, 19, 1},
        {"aaaa  aaaa aa", 40, 32, 57, 3},
    };
    auto font = UXFont::systemFontOfSize(16);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << '"' << c.text << "\" in " << c.width);
        auto measured = UXMeasureWrappedText(*UXAttributedString::initWithString(c.text, UXTextAttributes::withFont(font)), c.width);
        EXPECT_DOUBLE_EQ(measured.size.width, c.expectedWidth);
        EXPECT_DOUBLE_EQ(measured.size.height, c.expectedHeight);
        EXPECT_EQ(measured.lineCount, c.lines);
        EXPECT_DOUBLE_EQ(measured.firstBaseline, 15);
    }
}

TEST_F(TextWrappingTest, EachLineIsAsTallAsItsLargestFont) {
    auto text = UXMutableAttributedString::initWithString("aaaa ", UXTextAttributes::withFont(UXFont::systemFontOfSize(16)));
    text->appendAttributedString(*UXAttributedString::initWithString("bb", UXTextAttributes::withFont(UXFont::systemFontOfSize(32))));
    auto measured = UXMeasureWrappedText(*text, 40);
    EXPECT_EQ(measured.lineCount, 2);
    EXPECT_DOUBLE_EQ(measured.size.height, 19 + 38);
    EXPECT_DOUBLE_EQ(measured.firstBaseline, 15);
    auto oneLine = UXMeasureWrappedText(*text, 1000);
    EXPECT_DOUBLE_EQ(oneLine.size.height, 38);
    EXPECT_DOUBLE_EQ(oneLine.firstBaseline, 30);
}

}  // namespace
