#pragma once

// Styled text. Ranges count UTF-16 code units, as the system's ranges do;
// the text itself is kept as UTF-8.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/ui/GRGeometry.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXFont.h"

struct UXRange {
    size_t location = 0;
    size_t length = 0;
    size_t end() const { return location + length; }
    friend bool operator==(const UXRange&, const UXRange&) = default;
};

enum class UXTextAlignment : int { Left = 0, Center = 1, Right = 2, Justified = 3, Natural = 4 };

enum class UXLineBreakMode : int {
    ByWordWrapping = 0,
    ByCharWrapping = 1,
    ByClipping = 2,
    ByTruncatingHead = 3,
    ByTruncatingTail = 4,
    ByTruncatingMiddle = 5,
};

struct UXParagraphStyle {
    UXTextAlignment alignment = UXTextAlignment::Natural;
    UXLineBreakMode lineBreakMode = UXLineBreakMode::ByWordWrapping;
    friend bool operator==(const UXParagraphStyle&, const UXParagraphStyle&) = default;
};

// The attributes the toolkit knows; an absent member is an absent attribute.
struct UXTextAttributes {
    UXFontRef font;
    UXColorRef foregroundColor;
    std::optional<double> baselineOffset;
    std::optional<UXParagraphStyle> paragraphStyle;
    // The address a link run opens (text views act on it).
    std::optional<std::string> link;

    static UXTextAttributes withFont(UXFontRef font)
    {
        UXTextAttributes attributes;
        attributes.font = std::move(font);
        return attributes;
    }
    bool operator==(const UXTextAttributes& other) const;
};

class UXAttributedString;
using UXAttributedStringRef = std::shared_ptr<const UXAttributedString>;

class UXAttributedString : public KQObject {
    KQ_CLASS(UXAttributedString, KQObject)

public:
    struct Run {
        UXRange range;
        UXTextAttributes attributes;
    };

    // Font used to measure characters that carry no font attribute.
    static UXFontRef defaultFont();

    static UXAttributedStringRef initWithString(std::string text, UXTextAttributes attributes = {});

    const std::string& string() const { return text_; }
    size_t length() const { return attributeOfUnit_.size(); }
    // Maximal runs of equal attributes, covering the whole text in order.
    std::vector<Run> runs() const;
    UXTextAttributes attributesAtIndex(size_t index, UXRange* effectiveRange = nullptr) const;
    std::string substringWithRange(UXRange range) const;

    // One line: the sum of the advances, each in its run's font; height the
    // tallest line height among the fonts used (the default font's when empty).
    GRSize size() const;

    std::string description() const override;
    bool isEqual(const KQObject& other) const override;

protected:
    UXAttributedString() = default;

    std::string text_;
    std::vector<char32_t> characters_;
    std::vector<size_t> attributeOfUnit_;  // per UTF-16 unit, index into attributes_
    std::vector<UXTextAttributes> attributes_;

    size_t internAttributes(const UXTextAttributes& attributes);
    void assign(std::string text, const UXTextAttributes& attributes);
};

class UXMutableAttributedString : public UXAttributedString {
    KQ_CLASS(UXMutableAttributedString, UXAttributedString)

public:
    static std::shared_ptr<UXMutableAttributedString> initWithString(std::string text,
                                                                    UXTextAttributes attributes = {});

    // Replaces every attribute of the range by `attributes`.
    void setAttributesRange(const UXTextAttributes& attributes, UXRange range);
    // Sets the attributes present in `attributes` over the range, keeping the others.
    void addAttributesRange(const UXTextAttributes& attributes, UXRange range);

    // Adds the other text at the end, each run keeping its attributes.
    void appendAttributedString(const UXAttributedString& other);
    // An immutable copy.
    UXAttributedStringRef immutableCopy() const;

protected:
    UXMutableAttributedString() = default;
};
