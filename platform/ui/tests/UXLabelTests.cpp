/*
 * Checks how a label turns its text, font and bounds into a scale, baselines, a size and drawn
 * lines. Expected widths are measured with the same font the label uses, so the cases hold
 * whatever the glyph widths are; heights rest on the 16-point font's line of 19. Sizes are asked
 * for directly, while drawing is checked by displaying the label and reading back the text
 * operations in its contents. The last test covers which of the label's font and the text's own
 * attributes wins.
 */
#include <gtest/gtest.h>

#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXLabel.h"

class UXLabelTests : public KQTestEnvironment {};

TEST_F(UXLabelTests, ShrinksToFitWidthDownToTheMinimumScale)
{
    auto label = UXLabel::initWithFrame({0, 0, 90, 40});
    label->setFont(UXFont::systemFontOfSize(32));
    label->setText("12345678");
    const double natural = label->font()->widthOfText("12345678");
    // 90 / 0.75 is 120: a text wider than that needs a scale below 0.75 to fit in 90 points, so
    // the minimum set later really takes effect.
    ASSERT_GT(natural, 90 / 0.75);
    EXPECT_EQ(label->actualScaleFactor(), 1);  // shrinking is off
    label->setAdjustsFontSizeToFitWidth(true);
    EXPECT_DOUBLE_EQ(label->actualScaleFactor(), 90.0 / natural);
    label->setMinimumScaleFactor(0.75);
    EXPECT_EQ(label->actualScaleFactor(), 0.75);
    // A short text is not enlarged to fill the width: the scale stops at 1.
    label->setText("1");
    EXPECT_EQ(label->actualScaleFactor(), 1);
}

TEST_F(UXLabelTests, BaselinesCentreTheLinesInTheBounds)
{
    auto label = UXLabel::initWithFrame({10, 10, 200, 100});
    label->setFont(UXFont::systemFontOfSize(16));  // ascender 15, line 19
    label->setText("one");
    // One line of 19 centred in 100 starts at 40.5, and its baseline lies 15 lower, at 55.5.
    EXPECT_EQ(label->firstBaseline(), (100 - 19) / 2.0 + 15);
    EXPECT_EQ(label->lastLineBaseline(), label->firstBaseline());
    label->setNumberOfLines(0);
    label->setText("one\ntwo");
    // Two lines take 38, so the block starts at 31: the first baseline is 46 and the last 65.
    EXPECT_EQ(label->firstBaseline(), (100 - 38) / 2.0 + 15);
    EXPECT_EQ(label->lastLineBaseline(), label->firstBaseline() + 19);
}

// A label's size is its text in its font: one line breaks only where the text does; more lines wrap
// at word boundaries within the width asked, at most that many.
TEST_F(UXLabelTests, SizeIsTheTextWrappedAtTheWidthInItsLines)
{
    auto font = UXFont::systemFontOfSize(16);  // lines 19 tall
    auto w = [&](const char* text) { return font->widthOfText(text); };
    struct Case {
        const char* name;
        const char* text;
        int64_t lines;
        double width;
        GRSize size;
    };
    const Case cases[] = {
        {"no width: the explicit lines", "ab\nabcd", 0, 0, {w("abcd"), 38}},
        {"wrapped at the width", "one two three", 0, w("one two") + 1, {w("one two"), 38}},
        {"at most its lines", "one two three four", 2, w("one two") + 1, {w("one two"), 38}},
        {"a word wider than the width breaks between characters", "abcdef", 0, w("abc") + 1, {w("abc"), 38}},
        {"one line does not wrap", "one two three", 1, 10, {w("one two three"), 19}},
        {"no text, no size", "", 0, 100, {0, 0}},
    };
    for (const auto& c : cases) {
        auto label = UXLabel::initWithFrame({});
        label->setFont(font);
        label->setNumberOfLines(c.lines);
        label->setText(c.text);
        // A height of 0 limits nothing: the wrapped cases still answer 38. A width of 0 likewise
        // means no wrapping.
        EXPECT_EQ(label->sizeThatFits({c.width, 0}), c.size) << c.name;
    }
    // The layout asks for the height at the width it found, or wraps at the preferred width.
    auto label = UXLabel::initWithFrame({});
    label->setFont(font);
    label->setNumberOfLines(0);
    label->setText("one two three");
    EXPECT_EQ(label->_layoutContentSize(), (GRSize{w("one two three"), 19}));
    EXPECT_EQ(label->_layoutContentHeightAtWidth(w("one two") + 1), 38);
    // Room for "three" but not for two words together, so the three words take three lines: 3 x 19
    // = 57.
    label->setPreferredMaxLayoutWidth(w("three") + 1);
    EXPECT_EQ(label->_layoutContentSize(), (GRSize{w("three"), 57}));
    // Sizing to fit ignores the preferred width and goes back to the single unwrapped line.
    label->sizeToFit();
    EXPECT_EQ(label->frame().size, (GRSize{w("one two three"), 19}));
}

// What a label draws: the lines its width and height hold, the last running on to be truncated
// to the width by the picture, with an ellipsis after it when text is left out.
TEST_F(UXLabelTests, DrawsTheLinesThatFitAndMarksWhatIsLeftOut)
{
    auto font = UXFont::systemFontOfSize(16);
    // One point more than "one two" needs, so these two words share a line and "three" has to go
    // to the next.
    const double oneTwo = font->widthOfText("one two") + 1;
    struct Case {
        const char* name;
        const char* text;
        int64_t lines;
        UXLineBreakMode mode;
        GRSize size;
        const char* drawn;
    };
    const Case cases[] = {
        {"every line fits", "one two three", 0, UXLineBreakMode::ByTruncatingTail, {oneTwo, 38}, "one two\nthree"},
        {"two lines of three: the last runs on", "one two three four five", 2, UXLineBreakMode::ByTruncatingTail, {oneTwo, 100},
         "one two\nthree four five"},
        {"the height holds one line", "one two three", 0, UXLineBreakMode::ByTruncatingTail, {oneTwo, 19}, "one two three"},
        {"a line after a break left out", "one\ntwo\nthree", 2, UXLineBreakMode::ByTruncatingTail, {200, 100}, "one\ntwo\u2026"},
        {"one line, the rest left out", "one\ntwo", 1, UXLineBreakMode::ByTruncatingTail, {200, 19}, "one\u2026"},
        {"clipping marks nothing", "one\ntwo", 1, UXLineBreakMode::ByClipping, {200, 19}, "one"},
    };
    for (const auto& c : cases) {
        auto label = UXLabel::initWithFrame({{0, 0}, c.size});
        label->setFont(font);
        label->setNumberOfLines(c.lines);
        label->setLineBreakMode(c.mode);
        label->setText(c.text);
        label->displayIfNeeded();
        ASSERT_TRUE(label->contents()) << c.name;
        // The operations' texts are joined with nothing between them, so a line break in the
        // result comes from the drawn text itself.
        std::string drawn;
        for (const auto& op : label->contents()->operations())
            if (op.kind == UXDrawOperation::Kind::DrawText && op.text) drawn += op.text->string();
        EXPECT_EQ(drawn, c.drawn) << c.name;
    }
}

TEST_F(UXLabelTests, PlainTextFollowsLabelStyleButStyledTextKeepsItsOwn)
{
    auto label = UXLabel::initWithFrame({});
    label->setText("7");
    // Set after the text, the font still reaches plain text, whose attributes follow the label.
    label->setFont(UXFont::systemFontOfSize(40));
    EXPECT_EQ(label->attributedText()->attributesAtIndex(0).font->pointSize(), 40);

    auto styled = UXAttributedString::initWithString("8", UXTextAttributes::withFont(UXFont::systemFontOfSize(24)));
    label->setAttributedText(styled);
    label->setFont(UXFont::systemFontOfSize(50));
    EXPECT_EQ(label->attributedText()->attributesAtIndex(0).font->pointSize(), 24);
    EXPECT_EQ(label->text(), "8");
    // Clearing the text drops the styled string too, leaving null, not an empty string.
    label->setText(std::nullopt);
    EXPECT_EQ(label->attributedText(), nullptr);
}
