#include <gtest/gtest.h>

#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXAttributedString.h"
#include "platform/ui/UXFont.h"

class UXFontTests : public KQTestEnvironment {};

TEST_F(UXFontTests, MetricsComeFromTheFixedTables)
{
    auto font = UXFont::systemFontOfSize(16);
    EXPECT_EQ(font->ascender(), 15);
    EXPECT_EQ(font->descender(), -4);
    EXPECT_EQ(font->lineHeight(), 19);
    // At this size an em set 9/10 wide is the face's 2048 units, so advances read as the face's own.
    const double units = 2048 / 0.9;
    struct Case {
        const char* text;
        UXFontWeight weight;
        double width;
    };
    const Case cases[] = {
        {"a", UXFontWeight::Regular, 1255},
        {"a", UXFontWeight::Medium, 1255},
        {"a", UXFontWeight::Semibold, 1382},  // drawn in the bold
        {"1 ", UXFontWeight::Regular, 1303 + 651},
        {"1 ", UXFontWeight::Bold, 1425 + 713},
        {"\u2026", UXFontWeight::Regular, 2048},          // multi-byte counts as one character
        {"\u4E00", UXFontWeight::Regular, 5.0 / 8 * units},  // one the face lacks: 5/8 em
        {"a\nb", UXFontWeight::Regular, 1255 + 1300},     // a break has no width
        {"", UXFontWeight::Regular, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_NEAR(UXFont::systemFontOfSizeWeight(units, c.weight)->widthOfText(c.text), c.width, 1e-6);
    }
}

TEST_F(UXFontTests, FeaturesAndGradeAreDataThatDistinguishFonts)
{
    auto plain = UXFont::systemFontOfSizeWeight(15, UXFontWeight::Medium);
    auto featured = UXFont::fontWithDescriptorSize(plain->fontDescriptor().fontDescriptorByAddingFeature({10, 1}), 0);
    EXPECT_EQ(featured->pointSize(), 15);
    ASSERT_EQ(featured->features().size(), 1u);
    EXPECT_EQ(featured->features()[0], (UXFontFeature{10, 1}));
    EXPECT_FALSE(plain->isEqual(*featured));
    EXPECT_EQ(plain->fontWithGrade(3)->grade(), 3);
    EXPECT_FALSE(plain->isEqual(*plain->fontWithGrade(3)));
    EXPECT_TRUE(plain->isEqual(*UXFont::systemFontOfSizeWeight(15, UXFontWeight::Medium)));
    // Metrics ignore weight and features.
    EXPECT_EQ(featured->widthOfText("x2"), UXFont::systemFontOfSize(15)->widthOfText("x2"));
}

TEST_F(UXFontTests, StyledTextRangesCountUTF16UnitsAndMeasurePerRun)
{
    auto big = UXFont::systemFontOfSize(32);
    auto small = UXFont::systemFontOfSize(16);
    // "sin" + U+2212 + "1": the minus is one unit although three UTF-8 bytes.
    auto text = UXMutableAttributedString::initWithString("sin\u22121", UXTextAttributes::withFont(big));
    ASSERT_EQ(text->length(), 5u);
    text->setAttributesRange(UXTextAttributes::withFont(small), {3, 2});
    EXPECT_EQ(text->substringWithRange({3, 2}), "\u22121");
    auto runs = text->runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].range, (UXRange{3, 2}));
    // "sin" at 32, minus and 1 at 16.
    EXPECT_DOUBLE_EQ(text->size().width, big->widthOfText("sin") + small->widthOfText("\u22121"));
    EXPECT_EQ(text->size().height, big->lineHeight());
}
