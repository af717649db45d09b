#pragma once

// What a text field asks of the keyboard: the kind of its return key, whether
// that key is enabled only while the field holds text, and the corrections,
// capitals and look of the keys. Data for the keyboard, kept per field; the
// return-key rule is honoured by UXTextFieldPressReturn.

#include <cstdint>

class UXTextField;

inline constexpr int64_t UXReturnKeyTypeDefault = 0;
inline constexpr int64_t UXReturnKeyTypeDone = 9;
inline constexpr int64_t UXTextAutocorrectionTypeDefault = 0, UXTextAutocorrectionTypeNo = 1;
inline constexpr int64_t UXTextAutocapitalizationTypeNone = 0, UXTextAutocapitalizationTypeSentences = 2;
inline constexpr int64_t UXKeyboardAppearanceDefault = 0, UXKeyboardAppearanceDark = 1;

struct UXTextInputTraits {
    int64_t returnKeyType = UXReturnKeyTypeDefault;
    bool enablesReturnKeyAutomatically = false;
    int64_t autocorrectionType = UXTextAutocorrectionTypeDefault;
    int64_t autocapitalizationType = UXTextAutocapitalizationTypeSentences;
    int64_t keyboardAppearance = UXKeyboardAppearanceDefault;
    bool operator==(const UXTextInputTraits&) const = default;
};

// The field's traits (the defaults until set).
UXTextInputTraits UXTextFieldInputTraits(const UXTextField& field);
void UXTextFieldSetInputTraits(UXTextField& field, const UXTextInputTraits& traits);
