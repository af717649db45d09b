/*
 * Turns a calculator key into a styled label, using a set of fonts chosen for one keypad layout.
 * Two builders make the presets: the basic one leaves three scientific fonts null, the scientific
 * one fills in all seven. Labelling first settles the keys of the basic pad, then goes on to
 * plain, root and raised or lowered scientific labels if the fonts for them exist. A null result
 * means that the key has no label in that configuration.
 */
#include "calculator/interface/ButtonFontConfiguration.h"

#include "platform/core/KQAssert.h"

namespace kq::detail {
namespace {

using Type = ButtonFontConfiguration::scientificFontType;

UXFontRef system(double size, UXFontWeight weight) { return UXFont::systemFontOfSizeWeight(size, weight); }

// Builds a second font from the descriptor at the same point size; the font passed in is left as
// it was.
UXFontRef withFeature(const UXFontRef& font, UXFontFeature feature)
{
    return UXFont::fontWithDescriptorSize(font->fontDescriptor().fontDescriptorByAddingFeature(feature),
                                          font->pointSize());
}

constexpr UXFontFeature kAlternateGlyphs{35, 18};
constexpr UXFontFeature kCharacterAlternative{17, 1};
constexpr int kSymbolGrade = 3;
constexpr double kOperatorBaselineLift = 0.05;

// The location is zero-based within the key's label, so {3, 2} covers the fourth and fifth
// positions. A range must lie inside the label, so a changed label text needs its entry changed as
// well.
struct ScriptRange {
    CalculatorButton::Code key;
    size_t location;
    size_t length;
};

constexpr ScriptRange kSuperscripts[] = {
    {CalculatorButton::Second, 1, 2}, {CalculatorButton::XSquared, 1, 1}, {CalculatorButton::XCubed, 1, 1},
    {CalculatorButton::XToY, 1, 1},   {CalculatorButton::EToX, 1, 1},     {CalculatorButton::YToX, 1, 1},
    {CalculatorButton::TwoToX, 1, 1}, {CalculatorButton::TenToX, 2, 1},   {CalculatorButton::Asin, 3, 2},
    {CalculatorButton::Acos, 3, 2},   {CalculatorButton::Atan, 3, 2},     {CalculatorButton::Asinh, 4, 2},
    {CalculatorButton::Acosh, 4, 2},  {CalculatorButton::Atanh, 4, 2},
};

constexpr ScriptRange kSubscripts[] = {
    {CalculatorButton::Log10, 3, 2},
    {CalculatorButton::LogY, 3, 1},
    {CalculatorButton::Log2, 3, 1},
};

// Taking the table as auto lets one search serve arrays of different lengths. The result points
// into the table itself, which is constant and outlives every caller; it is null if the key is not
// listed.
const ScriptRange* findRange(const auto& table, CalculatorButton button)
{
    for (const ScriptRange& range : table)
        if (range.key == button.code()) return &range;
    return nullptr;
}

// Keys whose whole label uses the scientific body font. A scientific key missing from here, from
// the root keys and from both range tables ends up without a label.
bool isPlainScientificKey(CalculatorButton button)
{
    using B = CalculatorButton;
    switch (button.code()) {
    case B::OpenParenthesis: case B::CloseParenthesis: case B::MemoryClear: case B::MemoryAdd:
    case B::MemorySubtract: case B::MemoryRecall: case B::Ln: case B::Factorial: case B::Sin: case B::Cos:
    case B::Tan: case B::Euler: case B::EE: case B::Rad: case B::Sinh: case B::Cosh: case B::Tanh: case B::Pi:
    case B::Random: case B::Deg:
        return true;
    default:
        return false;
    }
}

UXAttributedStringRef plain(std::string label, const UXFontRef& font)
{
    return UXAttributedString::initWithString(std::move(label), UXTextAttributes::withFont(font));
}

}  // namespace
}  // namespace kq::detail

std::optional<ButtonFontConfiguration::scientificFontType> ButtonFontConfiguration::scientificFontTypeFromInteger(
    int64_t value)
{
    // The range is checked before the cast, so -1 or 3 gives no value instead of an enum value
    // without a name.
    if (value < 0 || value > 2) return std::nullopt;
    return static_cast<scientificFontType>(value);
}

UXFontFeature ButtonFontConfiguration::fontFeatureOf(scientificFontType type)
{
    switch (type) {
    case scientificFontType::Superscript: return {10, 1};
    case scientificFontType::Subscript: return {10, 2};
    // Root leaves the switch and shares the return below, which also gives the function a result
    // for a value outside the three cases.
    case scientificFontType::Root: break;
    }
    return kq::detail::kAlternateGlyphs;
}

// Inside the parentheses a name means the parameter, which hides the member, so each reference is
// moved from the argument. All seven parameters have the same type, and swapping two of them would
// still compile; note that scientificFont comes before scientificRootFont. The basic presets pass
// null for some of them.
ButtonFontConfiguration::ButtonFontConfiguration(UXFontRef basicFont, UXFontRef digitFont, UXFontRef basicOperatorFont,
                                                 UXFontRef scientificFontSuperScript, UXFontRef scientificFontSubscript,
                                                 UXFontRef scientificFont, UXFontRef scientificRootFont)
    : basicFont(std::move(basicFont)),
      digitFont(std::move(digitFont)),
      basicOperatorFont(std::move(basicOperatorFont)),
      scientificFontSuperScript(std::move(scientificFontSuperScript)),
      scientificFontSubscript(std::move(scientificFontSubscript)),
      scientificRootFont(std::move(scientificRootFont)),
      scientificFont(std::move(scientificFont))
{
}

// Size and weight are the same for each preset, so even beside the 17-point body of the larger
// scientific preset the raised and lowered parts have 15 points.
UXFontRef ButtonFontConfiguration::scientificFontWith(scientificFontType type)
{
    return kq::detail::withFeature(kq::detail::system(15, UXFontWeight::Medium), fontFeatureOf(type));
}

namespace kq::detail {
namespace {

// The three nulls are how attributedStringValue recognises a pad without scientific keys. The root
// font is set even here because that function asserts it. The weight applies to the basic and
// operator fonts; digits stay Regular.
ButtonFontConfiguration basicPreset(double basic, double digit, double op, UXFontWeight weight)
{
    return ButtonFontConfiguration(system(basic, weight), system(digit, UXFontWeight::Regular), system(op, weight),
                                   nullptr, nullptr, nullptr, ButtonFontConfiguration::scientificFontWith(Type::Root));
}

ButtonFontConfiguration scientificPreset(double basic, double digit, double op, double body)
{
    return ButtonFontConfiguration(system(basic, UXFontWeight::Medium), system(digit, UXFontWeight::Regular),
                                   system(op, UXFontWeight::Medium),
                                   ButtonFontConfiguration::scientificFontWith(Type::Superscript),
                                   ButtonFontConfiguration::scientificFontWith(Type::Subscript),
                                   system(body, UXFontWeight::Medium),
                                   ButtonFontConfiguration::scientificFontWith(Type::Root));
}

}  // namespace
}  // namespace kq::detail

// Like the other presets, this one is built on the first call, once even with several threads, and
// the reference stays valid while the program runs.
const ButtonFontConfiguration& ButtonFontConfiguration::basicKeypadFontConfiguration()
{
    static const ButtonFontConfiguration preset = kq::detail::basicPreset(30, 36, 42, UXFontWeight::Regular);
    return preset;
}

const ButtonFontConfiguration& ButtonFontConfiguration::basicCompactKeypadFontConfiguration()
{
    static const ButtonFontConfiguration preset = kq::detail::basicPreset(26, 32, 38, UXFontWeight::Regular);
    return preset;
}

const ButtonFontConfiguration& ButtonFontConfiguration::scientificKeypadFontConfiguration()
{
    static const ButtonFontConfiguration preset = kq::detail::scientificPreset(18, 24, 27, 15);
    return preset;
}

const ButtonFontConfiguration& ButtonFontConfiguration::basicPlusSizeFontConfiguration()
{
    static const ButtonFontConfiguration preset = kq::detail::basicPreset(34, 40, 46, UXFontWeight::Medium);
    return preset;
}

const ButtonFontConfiguration& ButtonFontConfiguration::scientificPlusKeypadFontConfiguration()
{
    static const ButtonFontConfiguration preset = kq::detail::scientificPreset(24, 26, 32, 17);
    return preset;
}

UXAttributedStringRef attributedStringValue(CalculatorButton button, const ButtonFontConfiguration& configuration)
{
    using B = CalculatorButton;
    using namespace kq::detail;
    std::optional<std::string> label = button.labelText();
    // This has to come before the switch, which dereferences the label.
    if (!label || button.code() == B::None) return nullptr;
    KQ_ASSERT(configuration.scientificRootFont);
    const ButtonFontConfiguration& c = configuration;

    switch (button.code()) {
    case B::Clear:
    case B::AllClear:
        return plain(*label, c.basicFont);
    case B::Negate: {
        // Only the size is taken from the basic font. The weight is Medium even in a Regular
        // preset, so a 30-point Regular pad shows this sign in 30-point Medium.
        UXFontRef font = withFeature(system(c.basicFont->pointSize(), UXFontWeight::Medium), kAlternateGlyphs);
        return plain(*label, font->fontWithGrade(kSymbolGrade));
    }
    case B::Percent:
        return plain(*label, system(c.basicFont->pointSize(), UXFontWeight::Medium)->fontWithGrade(kSymbolGrade));
    case B::Divide:
    case B::Multiply:
    case B::Subtract:
    case B::Add:
    case B::Equals: {
        UXTextAttributes attributes = UXTextAttributes::withFont(c.basicOperatorFont);
        // The lift grows with the font: 0.05 times 42 points raises the sign by 2.1 points.
        attributes.baselineOffset = kOperatorBaselineLift * c.basicOperatorFont->pointSize();
        return UXAttributedString::initWithString(*label, attributes);
    }
    case B::Decimal:
        return plain(*label, withFeature(system(c.digitFont->pointSize(), UXFontWeight::Semibold),
                                         kCharacterAlternative));
    case B::Digit0: case B::Digit1: case B::Digit2: case B::Digit3: case B::Digit4:
    case B::Digit5: case B::Digit6: case B::Digit7: case B::Digit8: case B::Digit9: case B::Comma:
        return plain(*label, c.digitFont);
    default:
        break;
    }

    // The keys handled above work with any configuration. From here on the scientific fonts are
    // needed, so with a basic preset a key such as Sin returns null instead of using a missing
    // font.
    if (!c.scientificFontSuperScript || !c.scientificFontSubscript || !c.scientificFont) return nullptr;
    if (isPlainScientificKey(button)) return plain(*label, c.scientificFont);
    switch (button.code()) {
    case B::Reciprocal: case B::SquareRoot: case B::CubeRoot: case B::YRoot:
        return plain(*label, c.scientificRootFont);
    default:
        break;
    }
    const ScriptRange* raised = findRange(kSuperscripts, button);
    // The second table is searched only if the first has no entry, so a key listed in both would
    // be raised.
    const ScriptRange* lowered = raised ? nullptr : findRange(kSubscripts, button);
    if (!raised && !lowered) return nullptr;
    const ScriptRange& range = raised ? *raised : *lowered;
    // The whole label gets the body font first and the script font then replaces it over the
    // range. For Asin that is positions 3 and 4, while the rest keeps the body font. In the other
    // order the body font would cover the script.
    auto text = UXMutableAttributedString::initWithString(*label, UXTextAttributes::withFont(c.scientificFont));
    text->setAttributesRange(UXTextAttributes::withFont(raised ? c.scientificFontSuperScript : c.scientificFontSubscript),
                             {range.location, range.length});
    return text->immutableCopy();
}
