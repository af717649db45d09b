#include <gtest/gtest.h>

#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXLabel.h"

class UXLabelTests : public KQTestEnvironment {};

TEST_F(UXLabelTests, ShrinksToFitWidthDownToTheMinimumScale)
{
    auto label = UXLabel::initWithFrame({0, 0, 90, 40});
    label->setFont(UXFont::systemFontOfSize(32));
    label->setText("12345678");  // 8 digits x 18 = 144 wide
    EXPECT_EQ(label->actualScaleFactor(), 1);  // shrinking is off
    label->setAdjustsFontSizeToFitWidth(true);
    EXPECT_EQ(label->actualScaleFactor(), 90.0 / 144);
    label->setMinimumScaleFactor(0.75);
    EXPECT_EQ(label->actualScaleFactor(), 0.75);
    label->setText("1");
    EXPECT_EQ(label->actualScaleFactor(), 1);
}

TEST_F(UXLabelTests, BaselinesCentreTheLinesInTheBounds)
{
    auto label = UXLabel::initWithFrame({10, 10, 200, 100});
    label->setFont(UXFont::systemFontOfSize(16));  // ascender 15, line 19
    label->setText("one");
    EXPECT_EQ(label->firstBaseline(), (100 - 19) / 2.0 + 15);
    EXPECT_EQ(label->lastLineBaseline(), label->firstBaseline());
    label->setNumberOfLines(0);
    label->setText("one\ntwo");
    EXPECT_EQ(label->firstBaseline(), (100 - 38) / 2.0 + 15);
    EXPECT_EQ(label->lastLineBaseline(), label->firstBaseline() + 19);
}

TEST_F(UXLabelTests, NaturalSizeIsTheWidestLineAndEmptyTextHasNone)
{
    auto label = UXLabel::initWithFrame({});
    label->setFont(UXFont::systemFontOfSize(16));
    EXPECT_EQ(label->sizeThatFits({100, 100}), (GRSize{0, 0}));
    label->setNumberOfLines(0);
    label->setText("ab\nabcd");
    EXPECT_EQ(label->sizeThatFits({10, 10}), (GRSize{32, 38}));
    label->sizeToFit();
    EXPECT_EQ(label->frame().size, (GRSize{32, 38}));
}

TEST_F(UXLabelTests, PlainTextFollowsLabelStyleButStyledTextKeepsItsOwn)
{
    auto label = UXLabel::initWithFrame({});
    label->setText("7");
    label->setFont(UXFont::systemFontOfSize(40));
    EXPECT_EQ(label->attributedText()->attributesAtIndex(0).font->pointSize(), 40);

    auto styled = UXAttributedString::initWithString("8", UXTextAttributes::withFont(UXFont::systemFontOfSize(24)));
    label->setAttributedText(styled);
    label->setFont(UXFont::systemFontOfSize(50));
    EXPECT_EQ(label->attributedText()->attributesAtIndex(0).font->pointSize(), 24);
    EXPECT_EQ(label->text(), "8");
    label->setText(std::nullopt);
    EXPECT_EQ(label->attributedText(), nullptr);
}
