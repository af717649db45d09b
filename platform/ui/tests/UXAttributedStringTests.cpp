/*
 * Checks how attributed strings keep text and styling together when positions are counted in
 * UTF-16 units while callers hold UTF-8 text. The first tests edit, search, copy and measure
 * strings, reading the outcome back through the text, the runs and the attributes at an index. The
 * later ones convert offsets between bytes and units, then use such ranges to style a label inside
 * a longer string. Accents, emoji and CJK make the two counts differ, so a mix-up of bytes and
 * units shows up as a shifted range. The last test feeds malformed bytes and requires the separate
 * length calculations to agree.
 */
#include <gtest/gtest.h>

#include "platform/core/KQString.h"
#include "platform/ui/UXAttributedString.h"

namespace {

// Sets the foreground colour alone, so the other attributes keep their defaults.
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
    // The text grows from 5 units to 6: X lands at 3, Y at 4 and c at 5. Index 4 is thus an
    // inserted unit, past the single one that was replaced.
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

    // After the insertion at 0 the emoji sits at units 2 and 3, so this range removes both halves
    // of the pair and takes 8 units down to 6.
    text->deleteCharactersInRange({2, 2});
    EXPECT_EQ(text->string(), "<aXYc<");
    EXPECT_EQ(text->length(), 6u);
    EXPECT_FALSE(UXAttributedString::initWithString("\U0001F600")->isCharacterBoundary(1));
    EXPECT_TRUE(UXAttributedString::initWithString("\U0001F600")->isCharacterBoundary(2));

    // An empty string has no unit to inherit attributes from, yet the empty range at 0 is still a
    // valid place to insert.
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
    // Runs cover unstyled text as well: {0, 3} before the link, {3, 2} for it and {5, 7} after it.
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
    // The narrower width expected below is that of "aaaa bbbb" without the space after it: a space
    // at a wrap adds nothing to the line.
    const double whole = font->widthOfText("aaaa bbbb cc"), twoWords = font->widthOfText("aaaa bbbb");
    EXPECT_EQ(UXAttributedStringBoundingRectWithSize(*text, {1000, 1000}), (GRRect{0, 0, whole, font->lineHeight()}));
    EXPECT_EQ(UXAttributedStringBoundingRectWithSize(*text, {twoWords + 1, 1000}), (GRRect{0, 0, twoWords, 2 * font->lineHeight()}));
    // At width 0 a word overflows instead of being split, so three words give three lines.
    EXPECT_EQ(UXAttributedStringBoundingRectWithSize(*text, {0, 1000}).height(), 3 * font->lineHeight()) << "one word a line";
    auto kerned = UXTextAttributes::withFont(font);
    kerned.kern = 4.0;
    // Kerning follows the last letter too: two letters at 4 points add 8, not 4.
    EXPECT_DOUBLE_EQ(UXAttributedStringBoundingRectWithSize(*UXAttributedString::initWithString("ab", kerned), {100, 100}).width(),
                     font->widthOfText("ab") + 8);
}

// Names as a person types them: an accent, precomposed and as a combining
// mark, a two-unit emoji, CJK.
TEST(UXAttributedStringOffsets, ByteAndUnitOffsetsConvertAndRefuseACutInsideACharacter)
{
    constexpr std::optional<size_t> none = std::nullopt;
    struct Case {
        const char* text;
        size_t byte;
        std::optional<size_t> unit;  // none: inside a character or beyond the end
    };
    // In "Zoë mobile" the ë fills bytes 2 and 3 but only unit 2, so byte 4 is unit 3 and byte 3
    // has no unit. Byte 11 is the end, which is a valid offset; 12 is past it. A combining accent
    // counts as a character of its own: byte 4 of "José" spelled that way, between the e and its
    // mark, is accepted.
    const Case cases[] = {
        {"Zo\u00EB mobile", 4, 3},        {"Zo\u00EB mobile", 3, none},       {"Zo\u00EB mobile", 11, 10},
        {"Zo\u00EB mobile", 12, none},    {"Ada \U0001F600 iPhone", 8, 6},    {"Ada \U0001F600 iPhone", 5, none},
        {"\u674E\u5C0F\u9F8D work", 10, 4}, {"\u674E\u5C0F\u9F8D work", 1, none}, {"Jose\u0301 home", 4, 4},
        {"Jose\u0301 home", 5, none},     {"Jose\u0301 home", 6, 5},          {"", 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UXUTF16OffsetOfUTF8Offset(c.text, c.byte), c.unit) << c.text << " byte " << c.byte;
        // Only offsets that converted can be taken back, and they must return the byte they came
        // from.
        if (c.unit) {
            EXPECT_EQ(UXUTF8OffsetOfUTF16Offset(c.text, *c.unit), c.byte) << c.text << " unit " << *c.unit;
        }
    }
    EXPECT_EQ(UXUTF8OffsetOfUTF16Offset("Ada \U0001F600 iPhone", 5), none) << "between the two units of a pair";
    EXPECT_EQ(UXUTF8OffsetOfUTF16Offset("Zo\u00EB", 4), none);
}

TEST(UXAttributedStringOffsets, SubstringsAndByteRangesStyleTheRunTheCallerMeant)
{
    struct Case {
        std::string name, label;
        UXRange labelUnits;
    };
    // The label starts one unit after the name: "José Ñúñez" is 10 units, giving 11, while the
    // last name's separate accent makes 5 units, giving 6.
    const Case cases[] = {
        {"Zo\u00EB", "mobile", {4, 6}},
        {"Jos\u00E9 \u00D1\u00FA\u00F1ez", "home", {11, 4}},
        {"\u674E\u5C0F\u9F8D", "work", {4, 4}},
        {"Ada \U0001F600", "iPhone", {7, 6}},
        {"Jose\u0301", "home", {6, 4}},
    };
    const auto bold = UXTextAttributes::withFont(UXFont::systemFontOfSizeWeight(12, UXFontWeight::Bold));
    for (const Case& c : cases) {
        const std::string whole = c.name + " " + c.label;
        EXPECT_EQ(UXRangeOfString(whole, c.label), c.labelUnits) << whole;
        // The name's size is in bytes and the 1 is the space: "Zoë" gives byte 5, which must come
        // out as unit 4.
        EXPECT_EQ(UXRangeOfUTF8Range(whole, c.name.size() + 1, c.label.size()), c.labelUnits) << whole;
        auto byBytes = UXMutableAttributedString::initWithString(whole);
        ASSERT_TRUE(byBytes->addAttributesUTF8Range(bold, c.name.size() + 1, c.label.size())) << whole;
        auto bySubstring = UXMutableAttributedString::initWithString(whole);
        ASSERT_TRUE(bySubstring->setAttributesForString(bold, c.label)) << whole;
        for (const auto& styled : {byBytes, bySubstring}) {
            const auto runs = styled->runs();
            // One run holds the name and space, the other the label. The count is asserted because
            // runs[1] is read next.
            ASSERT_EQ(runs.size(), 2u) << whole;
            EXPECT_EQ(runs[1].range, c.labelUnits) << whole;
            EXPECT_EQ(styled->substringWithRange(runs[1].range), c.label);
        }
    }

    auto text = UXMutableAttributedString::initWithString("Zo\u00EB mobile");
    EXPECT_FALSE(text->addAttributesUTF8Range(bold, 3, 2)) << "starts inside the accented letter";
    EXPECT_FALSE(text->addAttributesUTF8Range(bold, 5, 7)) << "ends beyond the text";
    // Adding 6 to npos wraps round to 5, so a check on the sum alone would take this range for one
    // inside the text.
    EXPECT_FALSE(text->addAttributesUTF8Range(bold, std::string::npos, 6)) << "a failed find";
    EXPECT_FALSE(text->setAttributesForString(bold, "home"));
    EXPECT_FALSE(text->setAttributesForString(bold, ""));
    // This byte is the first half of the ë in the text, so a plain byte search would find it.
    EXPECT_FALSE(text->addAttributesForString(bold, "\xC3")) << "a needle ending inside a character matches nothing";
    EXPECT_EQ(text->runs().size(), 1u) << "a refused range styles nothing";

    UXTextAttributes spaced;
    spaced.kern = 4.0;
    ASSERT_TRUE(text->addAttributesForString(spaced, "mobile"));
    EXPECT_EQ(text->attributesAtIndex(4).kern, 4.0) << "adding carries every attribute it is given";
}

// Text from outside need not be well formed: every reading agrees on its
// length, so a range measured with one stays inside a text made with another.
TEST(UXAttributedStringOffsets, IllFormedTextHasOneLengthEverywhere)
{
    // The samples are lead bytes without their continuation, stray continuation bytes, an overlong
    // form and one well-formed string. "A" is a separate literal because a hex escape would
    // otherwise swallow it as another digit.
    for (const char* text : {"Zo\xC3 mobile", "\xC3" "A", "\xF0\x9F\x98" "A", "\x80\x80", "\xF0\x80\x80\x80", "\xE2\x82",
                             "a\U0001F600b"}) {
        const size_t length = UXAttributedString::initWithString(text)->length();
        EXPECT_EQ(KQString::utf16Length(text), length) << text;
        EXPECT_EQ(UXUTF16OffsetOfUTF8Offset(text, std::string_view(text).size()), length) << text;
    }
    // The lone byte counts as one unit, so "mobile" starts at 4, just as it does after a proper ë.
    EXPECT_EQ(UXRangeOfString("Zo\xC3 mobile", "mobile"), (UXRange{4, 6}));
}

}  // namespace
