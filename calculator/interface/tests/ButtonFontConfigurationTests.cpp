/*
 * Checks the fonts held by the five keypad presets and the styled labels built from a key and a
 * preset. The preset test pins down sizes, weights and features; the label tests then compare text
 * runs either with those literal values or with the preset's own fonts. A preset without
 * scientific fonts yields no label for the scientific keys tried here, which ties the two halves
 * together.
 */
#include <gtest/gtest.h>

#include "calculator/interface/ButtonFontConfiguration.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

using B = CalculatorButton;
using Config = ButtonFontConfiguration;
using Type = ButtonFontConfiguration::scientificFontType;
using W = UXFontWeight;

const Config& basic() { return Config::basicKeypadFontConfiguration(); }
const Config& scientific() { return Config::scientificKeypadFontConfiguration(); }

std::vector<UXFontFeature> features(std::initializer_list<UXFontFeature> list) { return list; }

// The defaults make a bare call strict: it also requires that the font has no features and grade
// 0.
void expectFont(const UXFontRef& font, double size, W weight, std::vector<UXFontFeature> expectedFeatures = {},
                int grade = 0)
{
    // Stops the helper before a null font is dereferenced; the calling test itself carries on.
    ASSERT_TRUE(font);
    EXPECT_EQ(font->pointSize(), size);
    EXPECT_EQ(font->weight(), weight);
    EXPECT_EQ(font->features(), expectedFeatures);
    EXPECT_EQ(font->grade(), grade);
}

}  // namespace

class ButtonFontConfigurationTests : public KQTestEnvironment {};

TEST_F(ButtonFontConfigurationTests, PresetsHoldTheirFonts)
{
    struct Case {
        const char* name;
        const Config& config;
        double basicSize, digitSize, operatorSize;
        // Digit fonts are left out because they are Regular in every preset, even where the basic
        // and operator fonts are Medium.
        W weight;             // of basic and operator fonts
        double scientificSize;  // 0: a basic preset without scientific fonts
    } cases[] = {
        {"basic", Config::basicKeypadFontConfiguration(), 30, 36, 42, W::Regular, 0},
        {"basic compact", Config::basicCompactKeypadFontConfiguration(), 26, 32, 38, W::Regular, 0},
        {"scientific", Config::scientificKeypadFontConfiguration(), 18, 24, 27, W::Medium, 15},
        {"basic plus", Config::basicPlusSizeFontConfiguration(), 34, 40, 46, W::Medium, 0},
        {"scientific plus", Config::scientificPlusKeypadFontConfiguration(), 24, 26, 32, W::Medium, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectFont(c.config.basicFont, c.basicSize, c.weight);
        expectFont(c.config.digitFont, c.digitSize, W::Regular);
        expectFont(c.config.basicOperatorFont, c.operatorSize, c.weight);
        // The root font is the same 15 points in all five presets, including the basic ones, which
        // have no other scientific font.
        expectFont(c.config.scientificRootFont, 15, W::Medium, features({{35, 18}}));
        // All three scientific fonts must be missing together in a basic preset, since labels are
        // built on whichever of them a key needs.
        if (c.scientificSize == 0) {
            EXPECT_FALSE(c.config.scientificFont);
            EXPECT_FALSE(c.config.scientificFontSuperScript);
            EXPECT_FALSE(c.config.scientificFontSubscript);
        } else {
            expectFont(c.config.scientificFont, c.scientificSize, W::Medium);
            // 15 points in both scientific presets, whatever the body size
            expectFont(c.config.scientificFontSuperScript, 15, W::Medium, features({{10, 1}}));
            expectFont(c.config.scientificFontSubscript, 15, W::Medium, features({{10, 2}}));
        }
    }
    EXPECT_EQ(&Config::scientificKeypadFontConfiguration(), &scientific());  // built once
}

TEST_F(ButtonFontConfigurationTests, ScientificFontTypesAndTheirFeatures)
{
    // The valid integers run from 0 to 2; 3 and -1 lie just outside and must give no type instead
    // of a wrong one.
    EXPECT_EQ(Config::scientificFontTypeFromInteger(0), Type::Superscript);
    EXPECT_EQ(Config::scientificFontTypeFromInteger(2), Type::Root);
    EXPECT_EQ(Config::scientificFontTypeFromInteger(3), std::nullopt);
    EXPECT_EQ(Config::scientificFontTypeFromInteger(-1), std::nullopt);
    expectFont(Config::scientificFontWith(Type::Subscript), 15, W::Medium, features({{10, 2}}));
    // Compares pointers, not contents: equal fonts from this function are different objects, so
    // comparing them by value needs isEqual.
    EXPECT_NE(Config::scientificFontWith(Type::Root), Config::scientificFontWith(Type::Root));  // a new font each call
}

TEST_F(ButtonFontConfigurationTests, BasicKeysAreStyledWithThePresetsFonts)
{
    auto digit = attributedStringValue(B::Digit7, basic());
    ASSERT_TRUE(digit);
    EXPECT_EQ(digit->string(), "7");
    ASSERT_EQ(digit->runs().size(), 1u);
    expectFont(digit->runs()[0].attributes.font, 36, W::Regular);
    // Digits sit on the plain baseline; only the operators below are raised.
    EXPECT_FALSE(digit->runs()[0].attributes.baselineOffset);

    struct OperatorCase {
        B::Code key;
        const Config& config;
        const char* text;
        double size;
    } operators[] = {{B::Multiply, basic(), "\u00D7", 42}, {B::Add, scientific(), "+", 27},
                     {B::Equals, basic(), "=", 42}};
    for (const auto& c : operators) {
        auto text = attributedStringValue(c.key, c.config);
        ASSERT_TRUE(text);
        EXPECT_EQ(text->string(), c.text);
        ASSERT_EQ(text->runs().size(), 1u);
        EXPECT_EQ(text->runs()[0].attributes.font->pointSize(), c.size);
        // The lift grows with the font, at 0.05 of its size.
        EXPECT_DOUBLE_EQ(*text->runs()[0].attributes.baselineOffset, 0.05 * c.size);
    }
    // The same lifts as fixed numbers, free of the size column: 0.05 times 42 is 2.1 and 0.05
    // times 27 is 1.35.
    EXPECT_DOUBLE_EQ(*attributedStringValue(B::Multiply, basic())->runs()[0].attributes.baselineOffset, 2.1);
    EXPECT_DOUBLE_EQ(*attributedStringValue(B::Add, scientific())->runs()[0].attributes.baselineOffset, 1.35);

    expectFont(attributedStringValue(B::Digit7, scientific())->runs()[0].attributes.font, 24, W::Regular);
    // The clear keys use the preset's basic font unchanged, so both size and weight follow the
    // preset: 30 Regular in one, 18 Medium in the other.
    expectFont(attributedStringValue(B::Clear, basic())->runs()[0].attributes.font, 30, W::Regular);
    expectFont(attributedStringValue(B::AllClear, scientific())->runs()[0].attributes.font, 18, W::Medium);
    // Negate and percent take only the size from the basic font. They are Medium with grade 3 even
    // where that font is Regular, and negate adds a feature that percent lacks.
    expectFont(attributedStringValue(B::Negate, basic())->runs()[0].attributes.font, 30, W::Medium,
               features({{35, 18}}), 3);
    expectFont(attributedStringValue(B::Percent, basic())->runs()[0].attributes.font, 30, W::Medium, {}, 3);
    // The decimal point has the digit size of 36 but a heavier weight and a feature of its own.
    expectFont(attributedStringValue(B::Decimal, basic())->runs()[0].attributes.font, 36, W::Semibold,
               features({{17, 1}}));
    // The last character is the typographic minus, not a hyphen, so a search for plain "+/-" would
    // not match.
    EXPECT_EQ(attributedStringValue(B::Negate, basic())->string(), "+/\u2212");
}

TEST_F(ButtonFontConfigurationTests, ScientificLabelsRaiseAndLowerTheirRanges)
{
    struct Case {
        B::Code key;
        const char* text;
        // Location and length count characters, not UTF-8 bytes: in the inverse sine label the
        // script starts at 3 and has length 2, the three-byte minus counting as one.
        UXRange scripted;
        bool raised;
    } cases[] = {
        {B::XSquared, "x2", {1, 1}, true},          {B::Atanh, "tanh\u22121", {4, 2}, true},
        {B::Asin, "sin\u22121", {3, 2}, true},      {B::Second, "2nd", {1, 2}, true},
        {B::TenToX, "10x", {2, 1}, true},           {B::TwoToX, "2x", {1, 1}, true},
        {B::Log10, "log10", {3, 2}, false},         {B::LogY, "logy", {3, 1}, false},
        {B::Log2, "log2", {3, 1}, false},
    };
    // Both scientific presets must split the labels alike, although their body fonts differ, 15
    // against 17 points.
    for (const Config* config : {&scientific(), &Config::scientificPlusKeypadFontConfiguration()}) {
        for (const Case& c : cases) {
            auto text = attributedStringValue(c.key, *config);
            ASSERT_TRUE(text) << c.text;
            EXPECT_EQ(text->string(), c.text);
            auto runs = text->runs();
            ASSERT_EQ(runs.size(), 2u) << c.text;  // every scripted part ends the label
            // The body run ends where the script begins: "log10" splits into 0 to 3 for the word
            // and two characters from 3 for the number.
            EXPECT_EQ(runs[0].range, (UXRange{0, c.scripted.location}));
            EXPECT_TRUE(runs[0].attributes.font->isEqual(*config->scientificFont)) << c.text;
            EXPECT_EQ(runs[1].range, c.scripted) << c.text;
            const UXFontRef& script = c.raised ? config->scientificFontSuperScript : config->scientificFontSubscript;
            // Comparing the whole attribute set, not just the font, also shows that a script run
            // carries no baseline offset; the raising or lowering comes from the font.
            EXPECT_TRUE(runs[1].attributes == UXTextAttributes::withFont(script)) << c.text;
        }
    }
}

TEST_F(ButtonFontConfigurationTests, KeysWithoutALabelInAPreset)
{
    const Config* all[] = {&Config::basicKeypadFontConfiguration(), &Config::basicCompactKeypadFontConfiguration(),
                           &Config::scientificKeypadFontConfiguration(), &Config::basicPlusSizeFontConfiguration(),
                           &Config::scientificPlusKeypadFontConfiguration()};
    for (const Config* config : all) {
        // These two keys have no text label whatever the preset, so callers must be ready for
        // null.
        EXPECT_EQ(attributedStringValue(B::None, *config), nullptr);
        EXPECT_EQ(attributedStringValue(B::Delete, *config), nullptr);
    }
    // The square root is refused here too, even though the basic preset does hold a root font;
    // having the font is not enough to get a label.
    for (B::Code key : {B::Sin, B::MemoryRecall, B::OpenParenthesis, B::SquareRoot, B::XSquared, B::Log10})
        EXPECT_EQ(attributedStringValue(key, basic()), nullptr) << B(key).labelText().value_or("");

    for (B::Code key : {B::Sin, B::MemoryRecall, B::OpenParenthesis, B::Pi, B::Rad}) {
        auto text = attributedStringValue(key, scientific());
        ASSERT_TRUE(text);
        EXPECT_TRUE(text->runs()[0].attributes == UXTextAttributes::withFont(scientific().scientificFont));
    }
    // Reciprocal and the root keys use the root font instead of the scientific font of the keys
    // above.
    for (B::Code key : {B::Reciprocal, B::SquareRoot, B::CubeRoot, B::YRoot})
        EXPECT_TRUE(attributedStringValue(key, scientific())->runs()[0].attributes ==
                    UXTextAttributes::withFont(scientific().scientificRootFont));
}
