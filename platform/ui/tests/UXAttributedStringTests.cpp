#include <gtest/gtest.h>

#include "platform/ui/UXAttributedString.h"

namespace {

UXTextAttributes coloured(UXColorRef colour)
{
    UXTextAttributes attributes;
    attributes.foregroundColor = std::move(colour);
    return attributes;
}

TEST(UXAttributedStringEdits, ReplaceInsertAppendAndDeleteCountUTF16Units)
{
    // The emoji takes two units: "b" is at 3.
    auto text = UXMutableAttributedString::initWithString("a\U0001F600bc", coloured(UXColor::redColor()));
    ASSERT_EQ(text->length(), 5u);
    text->replaceCharactersInRangeWithString({3, 1}, "XY");
    EXPECT_EQ(text->string(), "a\U0001F600XYc");
    EXPECT_TRUE(UXColorEqual(text->attributesAtIndex(4).foregroundColor, UXColor::redColor()))
        << "plain text takes the replaced unit's attributes";

    auto blue = UXAttributedString::initWithString("<", coloured(UXColor::systemBlueColor()));
    text->insertAttributedStringAtIndex(*blue, 0);
    text->appendAttributedString(*blue);
    EXPECT_EQ(text->string(), "<a\U0001F600XYc<");
    EXPECT_TRUE(UXColorEqual(text->attributesAtIndex(0).foregroundColor, UXColor::systemBlueColor()));
    EXPECT_TRUE(UXColorEqual(text->attributesAtIndex(1).foregroundColor, UXColor::redColor()));
    EXPECT_TRUE(UXColorEqual(text->attributesAtIndex(text->length() - 1).foregroundColor, UXColor::systemBlueColor()));

    text->deleteCharactersInRange({2, 2});
    EXPECT_EQ(text->string(), "<aXYc<");
    EXPECT_EQ(text->length(), 6u);
    EXPECT_FALSE(UXAttributedString::initWithString("\U0001F600")->isCharacterBoundary(1));
    EXPECT_TRUE(UXAttributedString::initWithString("\U0001F600")->isCharacterBoundary(2));

    auto empty = UXMutableAttributedString::initWithString("");
    empty->replaceCharactersInRangeWithString({0, 0}, "new");
    EXPECT_EQ(empty->string(), "new");
}

TEST(UXAttributedStringEdits, SearchLinksHeadIndentAndCopies)
{
    auto text = UXMutableAttributedString::initWithString("\U0001F600 no and no");
    EXPECT_EQ(text->rangeOfString("no"), (UXRange{3, 2})) << "the first occurrence, in units";
    EXPECT_EQ(text->rangeOfString("yes"), std::nullopt);
    EXPECT_EQ(text->rangeOfString(""), std::nullopt);

    UXTextAttributes link;
    link.link = "scheme://target";
    text->addAttributesRange(link, {3, 2});
    auto runs = text->runs();
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[1].range, (UXRange{3, 2}));
    EXPECT_EQ(runs[1].attributes.link, "scheme://target");

    UXParagraphStyle indented;
    indented.headIndent = 12.5;
    UXTextAttributes paragraph;
    paragraph.paragraphStyle = indented;
    text->addAttributesRange(paragraph, {0, text->length()});
    EXPECT_EQ(text->attributesAtIndex(4).link, "scheme://target") << "adding keeps the others";
    EXPECT_DOUBLE_EQ(text->attributesAtIndex(0).paragraphStyle->headIndent, 12.5);

    auto copy = UXMutableAttributedString::mutableCopyOf(*text->immutableCopy());
    copy->appendAttributedString(*UXAttributedString::initWithString("!"));
    EXPECT_EQ(text->string(), "\U0001F600 no and no") << "the copy is apart";
    EXPECT_EQ(copy->string(), "\U0001F600 no and no!");
}

TEST(UXAttributedStringEdits, BoundingRectsWrapWordsAtTheWidthWithEachLineAsTallAsItsTallestFont)
{
    auto font = UXFont::systemFontOfSize(16);
    auto text = UXAttributedString::initWithString("aaaa bbbb cc", UXTextAttributes::withFont(font));
    const double whole = font->widthOfText("aaaa bbbb cc"), twoWords = font->widthOfText("aaaa bbbb");
    EXPECT_EQ(UXAttributedStringBoundingRectWithSize(*text, {1000, 1000}), (GRRect{0, 0, whole, font->lineHeight()}));
    EXPECT_EQ(UXAttributedStringBoundingRectWithSize(*text, {twoWords + 1, 1000}), (GRRect{0, 0, twoWords, 2 * font->lineHeight()}));
    EXPECT_EQ(UXAttributedStringBoundingRectWithSize(*text, {0, 1000}).height(), 3 * font->lineHeight()) << "one word a line";
    auto kerned = UXTextAttributes::withFont(font);
    kerned.kern = 4.0;
    EXPECT_DOUBLE_EQ(UXAttributedStringBoundingRectWithSize(*UXAttributedString::initWithString("ab", kerned), {100, 100}).width(),
                     font->widthOfText("ab") + 8);
}

}  // namespace
