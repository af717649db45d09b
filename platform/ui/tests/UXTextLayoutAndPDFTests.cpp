// Text flowed through consecutive containers over the fixed metrics, and
// PDF documents written page by page into a buffer.

#include <gtest/gtest.h>

#include <string>

#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXPDFContext.h"
#include "platform/ui/UXTextLayout.h"

namespace {

class UXTextLayoutAndPDFTest : public KQTestEnvironment {};

// Lower case is half an em: at 10 points "aaaa" is 20 wide, a space 2.5.
TEST_F(UXTextLayoutAndPDFTest, LinesBreakAtSpacesAndLongWordsBetweenCharacters) {
    auto font = UXFont::systemFontOfSize(10);
    const double two = font->widthOfText("aaaa aaaa"), four = font->widthOfText("aaaa");
    struct Case {
        std::string text;
        double width;
        std::vector<std::string> lines;
    } cases[] = {
        {"aaaa aaaa aaaa", two, {"aaaa aaaa", "aaaa"}},
        {"aaaa aaaa aaaa", two - 0.5, {"aaaa", "aaaa", "aaaa"}},
        {"aaaaaaaaaa", four + 0.5, {"aaaa", "aaaa", "aa"}},
        {"aa\n\naa", 100, {"aa", "", "aa"}},
        {"", 100, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> texts;
        for (const auto& line : UXBreakTextIntoLines(c.text, font, c.width)) texts.push_back(line.text);
        EXPECT_EQ(texts, c.lines) << c.text << " at " << c.width;
    }
    // Ranges cover everything, hanging spaces and breaks included.
    auto lines = UXBreakTextIntoLines("aaaa  aaaa", font, 30);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].range, (UXRange{0, 6}));
    EXPECT_EQ(lines[1].range, (UXRange{6, 4}));
    EXPECT_DOUBLE_EQ(lines[0].width, four);
    EXPECT_EQ(UXSubstringWithUTF16Range("héllo wörld", {6, 5}), "wörld");
}

TEST_F(UXTextLayoutAndPDFTest, EachContainerContinuesTheTextWhereThePreviousStopped) {
    auto font = UXFont::systemFontOfSize(10);
    auto storage = UXTextStorage::initWithStringFont("aaaa bbbb cccc dddd eeee", font);
    auto manager = UXLayoutManager::init();
    storage->addLayoutManager(manager);
    const double line = font->lineHeight(), width = font->widthOfText("aaaa bbbb");
    ASSERT_LT(font->widthOfText("cccc dddd"), width);
    auto first = UXTextContainer::initWithSize({width + 1, 2 * line});
    auto tooShort = UXTextContainer::initWithSize({width + 1, line - 1});
    auto last = UXTextContainer::initWithSize({100, 10 * line});
    EXPECT_EQ(first->lineFragmentPadding(), 5);
    for (const auto& container : {first, tooShort, last}) {
        container->setLineFragmentPadding(0);
        manager->addTextContainer(container);
    }
    EXPECT_EQ(manager->glyphRangeForTextContainer(*first), (UXRange{0, 20}));
    EXPECT_EQ(manager->glyphRangeForTextContainer(*tooShort), (UXRange{20, 0}));
    EXPECT_EQ(manager->glyphRangeForTextContainer(*last), (UXRange{20, 4}));
    EXPECT_EQ(manager->characterRangeForGlyphRange({20, 4}), (UXRange{20, 4}));
    EXPECT_EQ(manager->boundingRectForGlyphRangeInTextContainer({0, 20}, *first), (GRRect{0, 0, width, 2 * line}));
    EXPECT_EQ(manager->boundingRectForGlyphRangeInTextContainer({20, 4}, *last), (GRRect{0, 0, font->widthOfText("eeee"), line}));
    EXPECT_EQ(manager->glyphRangeForTextContainer(*UXTextContainer::initWithSize({10, 10})), UXRange{});
}

TEST_F(UXTextLayoutAndPDFTest, APDFDocumentIsWrittenPageByPageIntoTheBuffer) {
    auto data = std::make_shared<KQData>();
    ASSERT_TRUE(UXGraphicsBeginPDFContextToData(data, {0, 0, 200, 300}, KQDictionary{{"Title", "T"}}));
    EXPECT_FALSE(UXGraphicsBeginPDFContextToData(std::make_shared<KQData>(), {0, 0, 200, 300}, {}));
    EXPECT_FALSE(UXGraphicsGetCurrentContext());
    for (int page = 0; page < 3; ++page) {
        UXGraphicsBeginPDFPage();
        UXGraphicsContext* context = UXGraphicsGetCurrentContext();
        ASSERT_TRUE(context);
        EXPECT_EQ(context->size(), (GRSize{200, 300}));
        EXPECT_TRUE(context->operations().empty());
        context->setFillColor(UXColor::redColor());
        context->fillPath(UXBezierPath::bezierPathWithRect({10, 10, 50, 50}));
    }
    UXGraphicsEndPDFContext();
    EXPECT_FALSE(UXGraphicsIsPDFContextOpen());
    EXPECT_FALSE(UXGraphicsGetCurrentContext());
    const std::string text(data->begin(), data->end());
    ASSERT_GT(text.size(), 100u);
    EXPECT_EQ(text.substr(0, 5), "%PDF-");
    EXPECT_NE(text.find("/Count 3"), std::string::npos);
    EXPECT_EQ(text.find("/Subtype /Image"), std::string::npos);
    EXPECT_FALSE(UXGraphicsBeginPDFContextToData(std::make_shared<KQData>(), {0, 0, 0, 300}, {}));
}

}  // namespace
