/*
 * Keeps styled text as UTF-8 bytes, decoded characters and, for each UTF-16 unit, an index into a
 * table of distinct attribute sets. Plain text enters through `assign`; edits of the characters go
 * through `splice`, which changes characters and indexes together and then rebuilds the bytes.
 * Restyling touches only the indexes and the table. Runs and measurements are worked out anew on
 * each call, so no cached result needs refreshing after an edit. The free functions convert
 * between byte and unit offsets by walking the text from its start.
 */
#include "platform/ui/UXAttributedString.h"

#include <algorithm>

#include "platform/core/KQAssert.h"
#include "platform/core/KQFormat.h"
#include "platform/core/KQString.h"
#include "platform/core/KQUTF8.h"

namespace {

// The thresholds pick one to four bytes; continuation bytes carry six bits each, lowest bits last.
// U+20AC takes the three-byte branch: 0xE0 | 2, 0x80 | 2, 0x80 | 0x2C, giving E2 82 AC.
void appendUTF8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Two absent fonts are equal and an absent one differs from a present one; two present fonts are
// compared with `isEqual`, so separate objects can match.
bool fontsEqual(const UXFontRef& a, const UXFontRef& b)
{
    if (!a || !b) return !a && !b;
    return a->isEqual(*b);
}

// Steps through `text` a character at a time, keeping the byte and the unit
// offset of the character it stands on. An advance answers whether it stopped
// exactly at the offset asked for: not inside a character, not short of it at the end.
struct UTF8Walk {
    std::string_view text;
    size_t byte = 0, unit = 0;
    // Moves forward only, so one walk can serve several offsets if they are asked for in ascending
    // order. In a text starting with a two-byte character, asking for byte 1 leaves `byte` at 2
    // and answers false.
    bool advanceToByte(size_t toByte)
    {
        while (byte < toByte && byte < text.size()) step();
        return byte == toByte;
    }
    bool advanceToUnit(size_t toUnit)
    {
        while (unit < toUnit && byte < text.size()) step();
        return unit == toUnit;
    }
    // Needs `byte` to be inside the text; both advances check that before each step.
    void step()
    {
        const KQUTF8Character c = KQUTF8CharacterAt(text, byte);
        byte += c.bytes;
        unit += kq::detail::utf16Units(c.value);
    }
};

}  // namespace

// In "a😀b" the emoji takes four bytes and two units, so byte 5 gives unit 3, while byte 3 lies
// inside the emoji and gives none.
std::optional<size_t> UXUTF16OffsetOfUTF8Offset(std::string_view text, size_t byteOffset)
{
    UTF8Walk walk{text};
    if (!walk.advanceToByte(byteOffset)) return std::nullopt;
    return walk.unit;
}

// The reverse walk: in "a😀b" unit 3 gives byte 5, and unit 2, the second half of the emoji's pair,
// gives none.
std::optional<size_t> UXUTF8OffsetOfUTF16Offset(std::string_view text, size_t unitOffset)
{
    UTF8Walk walk{text};
    if (!walk.advanceToUnit(unitOffset)) return std::nullopt;
    return walk.byte;
}

std::optional<UXRange> UXRangeOfUTF8Range(std::string_view text, size_t byteOffset, size_t byteLength)
{
    // Compared by subtraction because `byteOffset + byteLength` could wrap round for huge values
    // such as npos; once this passes, the sum below cannot overflow.
    if (byteOffset > text.size() || byteLength > text.size() - byteOffset) return std::nullopt;
    UTF8Walk walk{text};
    if (!walk.advanceToByte(byteOffset)) return std::nullopt;
    const size_t location = walk.unit;
    // The same walk goes on from the start of the range, so the text is passed over once. For
    // "a😀b", offset 1 and length 4 go from unit 1 to unit 3 and give {1, 2}.
    if (!walk.advanceToByte(byteOffset + byteLength)) return std::nullopt;
    return UXRange{location, walk.unit - location};
}

std::optional<UXRange> UXRangeOfString(std::string_view text, std::string_view needle)
{
    // `find` would match an empty needle at offset 0 and produce an empty range, so it is refused
    // first.
    if (needle.empty()) return std::nullopt;
    // A match of a needle that is not well formed can end inside a character: the next one is tried.
    for (size_t at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + 1))
        if (auto range = UXRangeOfUTF8Range(text, at, needle.size())) return range;
    return std::nullopt;
}

// Both `internAttributes` and `runs` rest on this comparison. A member added to the struct must be
// added here too, or sets that differ only in it would be folded into one table entry and lose the
// difference. Attachment images are compared by pointer, so two images with the same content still
// count as different.
bool UXTextAttributes::operator==(const UXTextAttributes& other) const
{
    return fontsEqual(font, other.font) && UXColorEqual(foregroundColor, other.foregroundColor) &&
           baselineOffset == other.baselineOffset && paragraphStyle == other.paragraphStyle && link == other.link &&
           writingDirection == other.writingDirection && attachmentImage == other.attachmentImage &&
           attachmentBounds == other.attachmentBounds && kern == other.kern;
}

UXFontRef UXAttributedString::defaultFont()
{
    static const UXFontRef font = UXFont::systemFontOfSize(12);
    return font;
}

UXAttributedStringRef UXAttributedString::initWithString(std::string text, UXTextAttributes attributes)
{
    // The constructor is protected, which `std::make_shared` cannot reach, hence the plain `new`.
    auto made = std::shared_ptr<UXAttributedString>(new UXAttributedString());
    made->assign(std::move(text), attributes);
    return made;
}

// The attributes are interned even when the text is empty, so the table has an entry from which
// `size` can take the font of an empty string.
void UXAttributedString::assign(std::string text, const UXTextAttributes& attributes)
{
    text_ = std::move(text);
    characters_ = kq::detail::decodeUTF8(text_);
    attributes_.clear();
    size_t index = internAttributes(attributes);
    attributeOfUnit_.clear();
    // A character outside the basic plane gets two entries, one per unit: "a😀" gives three. The
    // size of this vector is therefore the length in UTF-16 units.
    for (char32_t c : characters_)
        attributeOfUnit_.insert(attributeOfUnit_.end(), kq::detail::utf16Units(c), index);
}

// Answers the index of an equal entry, or appends one. Entries are not removed or reordered here,
// so indexes already held by units stay valid; those are indexes rather than references because
// growing the vector can move its elements.
size_t UXAttributedString::internAttributes(const UXTextAttributes& attributes)
{
    for (size_t i = 0; i < attributes_.size(); ++i)
        if (attributes_[i] == attributes) return i;
    attributes_.push_back(attributes);
    return attributes_.size() - 1;
}

// Groups neighbouring units whose attribute sets are equal: indexes 0, 0, 1, 1, 0 give the ranges
// {0, 2}, {2, 2} and {4, 1}. An empty text gives no runs, even though its table may hold an entry.
std::vector<UXAttributedString::Run> UXAttributedString::runs() const
{
    std::vector<Run> out;
    for (size_t i = 0; i < attributeOfUnit_.size();) {
        size_t j = i;
        while (j < attributeOfUnit_.size() && attributes_[attributeOfUnit_[j]] == attributes_[attributeOfUnit_[i]]) ++j;
        out.push_back({{i, j - i}, attributes_[attributeOfUnit_[i]]});
        i = j;
    }
    return out;
}

UXTextAttributes UXAttributedString::attributesAtIndex(size_t index, UXRange* effectiveRange) const
{
    KQ_ASSERT_MSG(index < length(), "index %zu beyond length %zu", index, length());
    // Runs are in order and cover the text without gaps, so the first one ending after `index`
    // contains it.
    for (const Run& run : runs()) {
        if (index < run.range.end()) {
            if (effectiveRange) *effectiveRange = run.range;
            return run.attributes;
        }
    }
    return {};
}

std::string UXAttributedString::substringWithRange(UXRange range) const
{
    KQ_ASSERT_MSG(range.end() <= length(), "range beyond length %zu", length());
    std::u32string picked;
    size_t unit = 0;
    for (char32_t c : characters_) {
        // A character is picked by where its first unit lies. In "a😀b" the range {1, 1} yields the
        // whole emoji, and {2, 1} yields nothing, because the emoji starts before it and the b
        // after it.
        if (unit >= range.location && unit < range.end()) picked.push_back(c);
        unit += kq::detail::utf16Units(c);
    }
    std::string out;
    for (char32_t c : picked) appendUTF8(out, c);
    return out;
}

// Sums unit widths until the offset is reached or passed; passing it means the offset cuts a pair.
// In "a😀b" the sum goes 1, 3, so offset 3 gives index 2, while offset 2 fails the assertion.
size_t UXAttributedString::characterIndexOfUnit(size_t unit) const
{
    size_t at = 0;
    size_t index = 0;
    while (at < unit && index < characters_.size()) at += kq::detail::utf16Units(characters_[index++]);
    KQ_ASSERT_MSG(at == unit, "offset %zu is not at a character boundary", unit);
    return index;
}

// The same sum as `characterIndexOfUnit`, but answering false instead of asserting, so it suits
// offsets not yet checked. An offset beyond the length is false too, as the sum stops at the
// length.
bool UXAttributedString::isCharacterBoundary(size_t unit) const
{
    size_t at = 0;
    for (size_t index = 0; at < unit && index < characters_.size(); ++index) at += kq::detail::utf16Units(characters_[index]);
    return at == unit;
}

std::optional<UXRange> UXAttributedString::rangeOfString(const std::string& needle) const
{
    return UXRangeOfString(text_, needle);
}

// Line breaks do not start a new line here and `kern` is not added, unlike in
// `UXAttributedStringBoundingRectWithSize`.
GRSize UXAttributedString::size() const
{
    double width = 0;
    double height = 0;
    size_t unit = 0;
    for (char32_t c : characters_) {
        // The index table counts units while the loop counts characters, so `unit` moves on by
        // each character's width; its first unit decides the font.
        const UXFontRef& attributed = attributes_[attributeOfUnit_[unit]].font;
        const UXFontRef& font = attributed ? attributed : defaultFont();
        width += font->advanceOfCharacter(c);
        height = std::max(height, font->lineHeight());
        unit += kq::detail::utf16Units(c);
    }
    if (characters_.empty()) {
        // An empty text is as tall as the font of the first table entry, or the default font when
        // there is none. Since entries outlive the text they styled, a string emptied by edits
        // still measures by that entry.
        const UXFontRef& font = attributes_.empty() || !attributes_[0].font ? defaultFont() : attributes_[0].font;
        height = font->lineHeight();
    }
    return {width, height};
}

// Of the attributes only the font and the baseline offset are written out; runs that differ in
// others, such as the link, look alike here.
std::string UXAttributedString::description() const
{
    std::string out = '<' + className() + ": \"" + text_ + '"';
    for (const Run& run : runs()) {
        out += KQFormat(" [%zu,%zu", run.range.location, run.range.length);
        if (run.attributes.font) out += ' ' + run.attributes.font->description();
        if (run.attributes.baselineOffset) out += KQFormat(" offset %g", *run.attributes.baselineOffset);
        out += "]";
    }
    return out + ">";
}

bool UXAttributedString::isEqual(const KQObject& other) const
{
    auto* string = kq::as<const UXAttributedString>(&other);
    if (!string || string->text_ != text_) return false;
    // Runs are compared rather than the raw indexes, because the order of each table depends on
    // how that string was built and edited.
    auto mine = runs();
    auto theirs = string->runs();
    if (mine.size() != theirs.size()) return false;
    for (size_t i = 0; i < mine.size(); ++i)
        if (!(mine[i].range == theirs[i].range) || !(mine[i].attributes == theirs[i].attributes)) return false;
    return true;
}

std::shared_ptr<UXMutableAttributedString> UXMutableAttributedString::initWithString(std::string text,
                                                                                    UXTextAttributes attributes)
{
    auto made = std::shared_ptr<UXMutableAttributedString>(new UXMutableAttributedString());
    made->assign(std::move(text), attributes);
    return made;
}

void UXMutableAttributedString::setAttributesRange(const UXTextAttributes& attributes, UXRange range)
{
    KQ_ASSERT_MSG(range.end() <= length(), "range beyond length %zu", length());
    size_t index = internAttributes(attributes);
    for (size_t i = range.location; i < range.end(); ++i) attributeOfUnit_[i] = index;
}

// Merges unit by unit, since the units of the range may start out with different attributes. An
// absent member leaves the old value, so this cannot remove an attribute; `setAttributesRange`
// can.
void UXMutableAttributedString::addAttributesRange(const UXTextAttributes& attributes, UXRange range)
{
    KQ_ASSERT_MSG(range.end() <= length(), "range beyond length %zu", length());
    for (size_t i = range.location; i < range.end(); ++i) {
        // A copy, because the table entry may be shared by units outside the range, which an edit
        // in place would restyle as well.
        UXTextAttributes merged = attributes_[attributeOfUnit_[i]];
        if (attributes.font) merged.font = attributes.font;
        if (attributes.foregroundColor) merged.foregroundColor = attributes.foregroundColor;
        if (attributes.baselineOffset) merged.baselineOffset = attributes.baselineOffset;
        if (attributes.paragraphStyle) merged.paragraphStyle = attributes.paragraphStyle;
        if (attributes.link) merged.link = attributes.link;
        // An empty list stands for an absent attribute, so it does not clear an override already
        // set.
        if (!attributes.writingDirection.empty()) merged.writingDirection = attributes.writingDirection;
        if (attributes.attachmentImage) merged.attachmentImage = attributes.attachmentImage;
        if (attributes.attachmentBounds) merged.attachmentBounds = attributes.attachmentBounds;
        if (attributes.kern) merged.kern = attributes.kern;
        attributeOfUnit_[i] = internAttributes(merged);
    }
}

bool UXMutableAttributedString::setAttributesForString(const UXTextAttributes& attributes, const std::string& needle)
{
    auto range = rangeOfString(needle);
    if (range) setAttributesRange(attributes, *range);
    return range.has_value();
}

bool UXMutableAttributedString::addAttributesForString(const UXTextAttributes& attributes, const std::string& needle)
{
    auto range = rangeOfString(needle);
    if (range) addAttributesRange(attributes, *range);
    return range.has_value();
}

bool UXMutableAttributedString::setAttributesUTF8Range(const UXTextAttributes& attributes, size_t byteOffset,
                                                       size_t byteLength)
{
    // `splice` rebuilds `text_` on each edit, so the byte offsets must come from the current
    // `string()`, not from one read before an edit.
    auto range = UXRangeOfUTF8Range(text_, byteOffset, byteLength);
    if (range) setAttributesRange(attributes, *range);
    return range.has_value();
}

bool UXMutableAttributedString::addAttributesUTF8Range(const UXTextAttributes& attributes, size_t byteOffset,
                                                       size_t byteLength)
{
    auto range = UXRangeOfUTF8Range(text_, byteOffset, byteLength);
    if (range) addAttributesRange(attributes, *range);
    return range.has_value();
}

// Replaces the units of `range` by `characters`, with one entry of `perCharacter` for each.
// Replacing {1, 2} in "a😀b" by "xy" removes one character but two unit indexes, then inserts two
// of each.
void UXMutableAttributedString::splice(UXRange range, const std::vector<char32_t>& characters,
                                       const std::vector<UXTextAttributes>& perCharacter)
{
    KQ_ASSERT_MSG(range.end() <= length(), "range beyond length %zu", length());
    // Both ends are resolved before anything changes: this refuses a range that cuts a character,
    // and the indexes would no longer fit once characters were erased.
    size_t first = characterIndexOfUnit(range.location);
    size_t last = characterIndexOfUnit(range.end());
    std::vector<size_t> units;
    for (size_t i = 0; i < characters.size(); ++i)
        units.insert(units.end(), kq::detail::utf16Units(characters[i]), internAttributes(perCharacter[i]));
    characters_.erase(characters_.begin() + static_cast<std::ptrdiff_t>(first),
                      characters_.begin() + static_cast<std::ptrdiff_t>(last));
    characters_.insert(characters_.begin() + static_cast<std::ptrdiff_t>(first), characters.begin(), characters.end());
    attributeOfUnit_.erase(attributeOfUnit_.begin() + static_cast<std::ptrdiff_t>(range.location),
                           attributeOfUnit_.begin() + static_cast<std::ptrdiff_t>(range.end()));
    attributeOfUnit_.insert(attributeOfUnit_.begin() + static_cast<std::ptrdiff_t>(range.location), units.begin(),
                            units.end());
    // The bytes are encoded afresh from the characters, so each edit costs time in proportion to
    // the whole text, and references into the old string contents do not survive it.
    text_.clear();
    for (char32_t c : characters_) appendUTF8(text_, c);
}

void UXMutableAttributedString::replaceCharactersInRangeWithString(UXRange range, const std::string& text)
{
    // Checked here as well as in `splice`, because the attribute lookup below indexes by the range
    // first.
    KQ_ASSERT_MSG(range.end() <= length(), "range beyond length %zu", length());
    UXTextAttributes attributes;
    // With a bold "a" before a plain "b", replacing both or inserting at 1 gives bold text.
    // Inserting at 0 has no unit before it and takes the style of the first unit, again bold.
    if (range.length > 0) attributes = attributes_[attributeOfUnit_[range.location]];
    else if (range.location > 0) attributes = attributes_[attributeOfUnit_[range.location - 1]];
    else if (!attributeOfUnit_.empty()) attributes = attributes_[attributeOfUnit_[0]];
    auto characters = kq::detail::decodeUTF8(text);
    splice(range, characters, std::vector<UXTextAttributes>(characters.size(), attributes));
}

void UXMutableAttributedString::replaceCharactersInRangeWithAttributedString(UXRange range,
                                                                             const UXAttributedString& text)
{
    std::vector<UXTextAttributes> perCharacter;
    size_t unit = 0;
    for (char32_t c : text.characters_) {
        // Attributes are handed over by value because the other string's indexes refer to its own
        // table; `splice` interns them into this one.
        perCharacter.push_back(text.attributes_[text.attributeOfUnit_[unit]]);
        unit += kq::detail::utf16Units(c);
    }
    splice(range, text.characters_, perCharacter);
}

void UXMutableAttributedString::insertAttributedStringAtIndex(const UXAttributedString& text, size_t index)
{
    replaceCharactersInRangeWithAttributedString({index, 0}, text);
}

void UXMutableAttributedString::appendAttributedString(const UXAttributedString& text)
{
    replaceCharactersInRangeWithAttributedString({length(), 0}, text);
}

void UXMutableAttributedString::deleteCharactersInRange(UXRange range) { splice(range, {}, {}); }

std::shared_ptr<UXMutableAttributedString> UXMutableAttributedString::mutableCopyOf(const UXAttributedString& text)
{
    auto made = std::shared_ptr<UXMutableAttributedString>(new UXMutableAttributedString());
    // Assigns only the base part, which holds all the state, since the mutable class adds no
    // fields; this works for a mutable source too.
    static_cast<UXAttributedString&>(*made) = text;
    return made;
}

std::shared_ptr<UXMutableAttributedString> UXMutableAttributedString::mutableCopy() const { return mutableCopyOf(*this); }

UXAttributedStringRef UXMutableAttributedString::immutableCopy() const
{
    // The new object has its own characters, indexes and table, so later edits of this string do
    // not show in it.
    return std::shared_ptr<UXAttributedString>(new UXAttributedString(static_cast<const UXAttributedString&>(*this)));
}

// Flattens the runs into glyphs, then fills lines greedily, one word at a time. With advances of
// 10 and a width of 50, "aaa bbb" puts 30 on the first line; adding 10 + 30 would make 70, so
// "bbb" starts a second, and the result is 30 wide and two lines tall.
GRRect UXAttributedStringBoundingRectWithSize(const UXAttributedString& text, GRSize size, int64_t options)
{
    (void)options;
    struct Glyph {
        char32_t character;
        double advance, lineHeight;
    };
    std::vector<Glyph> glyphs;
    for (const auto& run : text.runs()) {
        const UXFontRef& font = run.attributes.font ? run.attributes.font : UXAttributedString::defaultFont();
        for (char32_t c : kq::detail::decodeUTF8(text.substringWithRange(run.range)))
            glyphs.push_back({c, font->advanceOfCharacter(c) + run.attributes.kern.value_or(0), font->lineHeight()});
    }
    // An empty text is as tall as the default font, whatever font its attributes carry.
    if (glyphs.empty()) return {0, 0, 0, UXAttributedString::defaultFont()->lineHeight()};
    double widest = 0, height = 0, lineWidth = 0, lineHeight = 0;
    size_t i = 0;
    auto endLine = [&] {
        widest = std::max(widest, lineWidth);
        height += lineHeight;
        lineWidth = lineHeight = 0;
    };
    while (i < glyphs.size()) {
        if (glyphs[i].character == '\n') {
            // The break's own font counts towards the line, which gives a blank line its height.
            lineHeight = std::max(lineHeight, glyphs[i].lineHeight);
            endLine();
            ++i;
            continue;
        }
        // The next word with the spaces before it.
        size_t end = i;
        double spaces = 0, word = 0, tallest = 0;
        while (end < glyphs.size() && glyphs[end].character == ' ') spaces += glyphs[end].advance, tallest = std::max(tallest, glyphs[end].lineHeight), ++end;
        while (end < glyphs.size() && glyphs[end].character != ' ' && glyphs[end].character != '\n')
            word += glyphs[end].advance, tallest = std::max(tallest, glyphs[end].lineHeight), ++end;
        // A word is placed without this test when the line has no width yet, so an overlong word
        // stays whole and can make the result wider than `size.width`. On a wrap, the spaces
        // before the word count on neither line.
        if (lineWidth > 0 && lineWidth + spaces + word > size.width) {
            endLine();
            lineWidth = word;
        } else {
            lineWidth += spaces + word;
        }
        // Must come after `endLine`, which resets the height; otherwise a wrapped word would raise
        // the line it just left.
        lineHeight = std::max(lineHeight, tallest);
        i = end;
    }
    // Closes the last line. After a final '\n' both values are zero, so a trailing break adds no
    // further line.
    if (lineWidth > 0 || lineHeight > 0) endLine();
    return {0, 0, widest, height};
}
