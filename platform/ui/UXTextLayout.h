#pragma once

// Text layout over the fixed font metrics (UXFont.h): a text storage holds a
// string in one font, a layout manager flows it through its text containers
// in the order they were added, so each container continues where the one
// before stopped. Lines break at spaces and explicit line breaks, a word
// wider than the line is broken between characters; spaces at a line's end
// hang past it. A container takes the lines whose bottom fits its height.
// Glyphs are characters here: glyph and character ranges are equal, counted
// in UTF-16 units as the platform counts them. Main thread.

#include <memory>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/ui/GRGeometry.h"
#include "platform/ui/UXAttributedString.h"
#include "platform/ui/UXFont.h"

// One laid-out line of a text: its UTF-16 range (hanging spaces and the break
// included), its UTF-8 text without them and its width.
struct UXTextLine {
    UXRange range;
    std::string text;
    double width = 0;
};
// `text` broken into lines no wider than `width` (the line breaking of the layout manager).
std::vector<UXTextLine> UXBreakTextIntoLines(const std::string& text, const UXFontRef& font, double width);
// The UTF-8 substring of the UTF-16 range `range` of `text` (clipped to the text).
std::string UXSubstringWithUTF16Range(const std::string& text, UXRange range);

class UXTextContainer : public KQObject {
    KQ_CLASS(UXTextContainer, KQObject)

public:
    static std::shared_ptr<UXTextContainer> initWithSize(GRSize size);
    GRSize size() const { return size_; }
    // Inset at both ends of every line; 5 until set.
    double lineFragmentPadding() const { return padding_; }
    void setLineFragmentPadding(double padding) { padding_ = padding; }

protected:
    UXTextContainer() = default;

private:
    GRSize size_;
    double padding_ = 5;
};

class UXLayoutManager;

class UXTextStorage : public KQObject {
    KQ_CLASS(UXTextStorage, KQObject)

public:
    static std::shared_ptr<UXTextStorage> initWithStringFont(std::string string, UXFontRef font);
    const std::string& string() const { return string_; }
    const UXFontRef& font() const { return font_; }
    // UTF-16 units.
    size_t length() const;
    void addLayoutManager(const std::shared_ptr<UXLayoutManager>& manager);

protected:
    UXTextStorage() = default;

private:
    std::string string_;
    UXFontRef font_;
    std::vector<std::shared_ptr<UXLayoutManager>> managers_;
};

class UXLayoutManager : public KQObject {
    KQ_CLASS(UXLayoutManager, KQObject)

public:
    static std::shared_ptr<UXLayoutManager> init();
    // Kept as data: layout is always worked out container by container here.
    bool allowsNonContiguousLayout() const { return nonContiguous_; }
    void setAllowsNonContiguousLayout(bool allows) { nonContiguous_ = allows; }
    std::shared_ptr<UXTextStorage> textStorage() const { return storage_.lock(); }
    void _setTextStorage(const std::shared_ptr<UXTextStorage>& storage);

    void addTextContainer(const std::shared_ptr<UXTextContainer>& container);
    const std::vector<std::shared_ptr<UXTextContainer>>& textContainers() const { return containers_; }

    // The glyphs laid out in `container`; empty for a container not added here.
    UXRange glyphRangeForTextContainer(const UXTextContainer& container);
    UXRange characterRangeForGlyphRange(UXRange glyphRange) const { return glyphRange; }
    // The smallest rectangle holding the lines of `glyphRange` in `container` (hanging spaces left out).
    GRRect boundingRectForGlyphRangeInTextContainer(UXRange glyphRange, const UXTextContainer& container);

protected:
    UXLayoutManager() = default;

private:
    struct Placed {
        UXRange range;
        GRRect rect;
    };
    // The lines of each container, worked out afresh when the containers or the text change.
    const std::vector<std::vector<Placed>>& layout();

    std::weak_ptr<UXTextStorage> storage_;
    std::vector<std::shared_ptr<UXTextContainer>> containers_;
    std::vector<std::vector<Placed>> laidOut_;
    bool valid_ = false;
    bool nonContiguous_ = false;
};
