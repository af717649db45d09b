#include <gtest/gtest.h>

#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXAttributedString.h"
#include "platform/ui/UXFont.h"

class UXFontTests : public KQTestEnvironment {};

TEST_F(UXFontTests, MetricsComeFromTheFixedTable)
{
    auto font = UXFont::systemFontOfSize(16);
    EXPECT_EQ(font->ascender(), 15);
    EXPECT_EQ(font->descender(), -4);
    EXPECT_EQ(font->lineHeight(), 19);
    // digit 9, lower case 8, upper case 11, narrow 4, other 10 (ems x 16)
    EXPECT_EQ(font->widthOfText("1a"), 17);
    EXPECT_EQ(font->widthOfText("A.l"), 19);
    EXPECT_EQ(font->widthOfText("\u00D7+"), 20);  // multi-byte counts as one character
    EXPECT_EQ(font->widthOfText(""), 0);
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
    // s i n at 32: 16 + 8 + 16; minus and 1 at 16: 10 + 9
    EXPECT_EQ(text->size().width, 59);
    EXPECT_EQ(text->size().height, big->lineHeight());
}
