#pragma once

// Styled text. Ranges count UTF-16 code units, as the system's ranges do;
// the text itself is kept as UTF-8. A std::string counts bytes (size, find,
// substr), so a range is never built from those by hand: the operations below
// take what the caller holds (a substring, a byte offset) and convert.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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

// Between UTF-8 byte offsets and UTF-16 unit offsets of one text. Each
// answers none for an offset inside a character or past the end, so a find
// that failed (npos) is refused as it stands. The length of a text in units
// is KQString::utf16Length.
std::optional<size_t> UXUTF16OffsetOfUTF8Offset(std::string_view text, size_t byteOffset);
std::optional<size_t> UXUTF8OffsetOfUTF16Offset(std::string_view text, size_t unitOffset);
// The units of `byteLength` bytes from `byteOffset`; none when either end
// falls inside a character or beyond the text.
std::optional<UXRange> UXRangeOfUTF8Range(std::string_view text, size_t byteOffset, size_t byteLength);
// The first occurrence of `needle` (non-empty) in `text`, in units.
std::optional<UXRange> UXRangeOfString(std::string_view text, std::string_view needle);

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
    // Indent of every line after the first, in points.
    double headIndent = 0;
    friend bool operator==(const UXParagraphStyle&, const UXParagraphStyle&) = default;
};

// The attributes the toolkit knows; an absent member is an absent attribute.
struct UXTextAttributes {
    UXFontRef font{};
    UXColorRef foregroundColor{};
    std::optional<double> baselineOffset{};
    std::optional<UXParagraphStyle> paragraphStyle{};
    // The address a link run opens (text views act on it).
    std::optional<std::string> link{};
    // Writing-direction overrides (2: left to right, override); empty for none.
    std::vector<int64_t> writingDirection = {};
    // A text attachment: the image drawn in place of the run's character
    // (UXAttachmentCharacter), at these bounds in points.
    std::shared_ptr<const class UXImage> attachmentImage = nullptr;
    std::optional<GRRect> attachmentBounds = std::nullopt;
    // Extra space after each character of the run, in points; data only.
    std::optional<double> kern = std::nullopt;

    static UXTextAttributes withFont(UXFontRef font)
    {
        UXTextAttributes attributes;
        attributes.font = std::move(font);
        return attributes;
    }
    bool operator==(const UXTextAttributes& other) const;
};

// The narrowest space (U+200A).
inline constexpr const char UXHairSpace[] = "\xE2\x80\x8A";

// The character an attachment run stands on.
inline constexpr const char UXAttachmentCharacter[] = "\xEF\xBF\xBC";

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
    // Whether a UTF-16 offset (up to the length) falls between two characters.
    bool isCharacterBoundary(size_t unit) const;
    // The first occurrence of `needle` (non-empty), in UTF-16 units.
    std::optional<UXRange> rangeOfString(const std::string& needle) const;

    // One line: the sum of the advances, each in its run's font; height the
    // tallest line height among the fonts used (the default font's when empty).
    GRSize size() const;

    std::string description() const override;
    bool isEqual(const KQObject& other) const override;

protected:
    friend class UXMutableAttributedString;
    UXAttributedString() = default;

    std::string text_;
    std::vector<char32_t> characters_;
    std::vector<size_t> attributeOfUnit_;  // per UTF-16 unit, index into attributes_
    std::vector<UXTextAttributes> attributes_;

    size_t internAttributes(const UXTextAttributes& attributes);
    void assign(std::string text, const UXTextAttributes& attributes);
    // The character index at a UTF-16 offset; an offset inside a character is refused.
    size_t characterIndexOfUnit(size_t unit) const;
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
    // The same over the first occurrence of `needle`; false, and nothing
    // styled, when it is empty or absent.
    bool setAttributesForString(const UXTextAttributes& attributes, const std::string& needle);
    bool addAttributesForString(const UXTextAttributes& attributes, const std::string& needle);
    // The same over `byteLength` bytes from `byteOffset` of string(), as
    // size, find and substr count; false, and nothing styled, when the range
    // cuts a character or ends beyond the text.
    bool setAttributesUTF8Range(const UXTextAttributes& attributes, size_t byteOffset, size_t byteLength);
    bool addAttributesUTF8Range(const UXTextAttributes& attributes, size_t byteOffset, size_t byteLength);

    // Edits over UTF-16 ranges. A range that ends beyond the text or cuts a
    // character in two is a programming error. Inserted plain text takes the
    // attributes of the first replaced unit (of the unit before it when the
    // range is empty, none in an empty text).
    void replaceCharactersInRangeWithString(UXRange range, const std::string& text);
    void replaceCharactersInRangeWithAttributedString(UXRange range, const UXAttributedString& text);
    void insertAttributedStringAtIndex(const UXAttributedString& text, size_t index);
    void appendAttributedString(const UXAttributedString& text);
    void deleteCharactersInRange(UXRange range);

    // An immutable copy.
    UXAttributedStringRef immutableCopy() const;
    std::shared_ptr<UXMutableAttributedString> mutableCopy() const;
    static std::shared_ptr<UXMutableAttributedString> mutableCopyOf(const UXAttributedString& text);

private:
    void splice(UXRange range, const std::vector<char32_t>& characters, const std::vector<UXTextAttributes>& perCharacter);

protected:
    UXMutableAttributedString() = default;
};

// The rectangle the text takes when its words wrap at `size.width` (a word
// wider than the width stands on a line of its own); each line is as tall as
// the tallest font on it. Options are kept as data (1: line fragments).
GRRect UXAttributedStringBoundingRectWithSize(const UXAttributedString& text, GRSize size, int64_t options = 1);
