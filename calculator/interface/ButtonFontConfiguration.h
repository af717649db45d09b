#pragma once

// The seven fonts a keypad labels its keys with, the five presets, and the
// styled label of each key.

#include <cstdint>
#include <optional>

#include "calculator/engine/CalculatorButton.h"
#include "platform/ui/UXAttributedString.h"
#include "platform/ui/UXFont.h"

struct ButtonFontConfiguration {
    enum class scientificFontType : int64_t { Superscript = 0, Subscript = 1, Root = 2 };
    static std::optional<scientificFontType> scientificFontTypeFromInteger(int64_t value);
    // The font feature (type, selector) each kind of scientific font sets.
    static UXFontFeature fontFeatureOf(scientificFontType type);

    UXFontRef basicFont;
    UXFontRef digitFont;
    UXFontRef basicOperatorFont;
    UXFontRef scientificFontSuperScript;  // scientific presets only
    UXFontRef scientificFontSubscript;    // scientific presets only
    UXFontRef scientificRootFont;
    UXFontRef scientificFont;  // scientific presets only

    // Memberwise, with the body and root fonts in the opposite order from the fields.
    ButtonFontConfiguration(UXFontRef basicFont, UXFontRef digitFont, UXFontRef basicOperatorFont,
                            UXFontRef scientificFontSuperScript, UXFontRef scientificFontSubscript,
                            UXFontRef scientificFont, UXFontRef scientificRootFont);

    // The system font at 15 points, medium, with the type's feature; a new font each call.
    static UXFontRef scientificFontWith(scientificFontType type);

    // Built once, on first use.
    static const ButtonFontConfiguration& basicKeypadFontConfiguration();
    static const ButtonFontConfiguration& basicCompactKeypadFontConfiguration();
    static const ButtonFontConfiguration& scientificKeypadFontConfiguration();
    static const ButtonFontConfiguration& basicPlusSizeFontConfiguration();
    static const ButtonFontConfiguration& scientificPlusKeypadFontConfiguration();
};

// The key's label styled for `configuration`; nullptr for a key without a
// label there (None, Delete, and the scientific keys under a basic preset).
UXAttributedStringRef attributedStringValue(CalculatorButton button, const ButtonFontConfiguration& configuration);
