// Word-wrapped measurement of styled text with the deterministic metrics:
// at 16 points a line is 19 tall; widths are the font's.

#include <gtest/gtest.h>

#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXTextWrapping.h"

namespace {

class TextWrappingTest : public KQTestEnvironment {};

TEST_F(TextWrappingTest, WrapsAtSpacesAndBreaksAndKeepsLongWordsWhole) {
    auto font = UXFont::systemFontOfSize(16);
    const double a = font->widthOfText("a"), space = font->widthOfText(" ");
    struct Case {
        const char* text;
        double width;
        double expectedWidth, expectedHeight;
        int64_t lines;
    };
    const Case cases[] = {
        {"aaaa aaaa", 100, 8 * a + space, 19, 1},
        {"aaaa aaaa", 50, 4 * a, 38, 2},
        {"aaaa aaaa", 8 * a + space, 8 * a + space, 19, 1},
        {"aaaa\naa", 100, 4 * a, 38, 2},
        {"aaaaaaaaaa", 50, 10 * a, 19, 1},
        {"aaaa  aaaa aa", 40, 4 * a, 57, 3},
        {"  aaaa", 100, 4 * a, 19, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << '"' << c.text << "\" in " << c.width);
        auto measured = UXMeasureWrappedText(*UXAttributedString::initWithString(c.text, UXTextAttributes::withFont(font)), c.width);
        EXPECT_DOUBLE_EQ(measured.size.width, c.expectedWidth);
        EXPECT_DOUBLE_EQ(measured.size.height, c.expectedHeight);
        EXPECT_EQ(measured.lineCount, c.lines);
        EXPECT_DOUBLE_EQ(measured.firstBaseline, 15);
    }
}

// As a label wraps: a word wider than the line breaks between characters, at least one a line.
TEST_F(TextWrappingTest, LongWordsMayBreakBetweenCharacters) {
    auto font = UXFont::systemFontOfSize(16);
    const double a = font->widthOfText("a");
    auto text = UXAttributedString::initWithString("aa aaaaa", UXTextAttributes::withFont(font));
    auto lines = UXWrapTextIntoLines(*text, 3.5 * a, UXLongWords::BreakBetweenCharacters);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].range, (UXRange{0, 2}));
    EXPECT_EQ(lines[1].range, (UXRange{3, 3}));
    EXPECT_EQ(lines[2].range, (UXRange{6, 2}));
    EXPECT_EQ(UXWrapTextIntoLines(*text, 0.5 * a, UXLongWords::BreakBetweenCharacters).size(), 7u);
    EXPECT_EQ(UXWrapTextIntoLines(*text, 3.5 * a).size(), 2u) << "kept whole";
    EXPECT_EQ(UXWrapTextIntoLines(*text, 0).size(), 1u) << "no width: explicit breaks only";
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
