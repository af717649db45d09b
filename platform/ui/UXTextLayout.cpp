/*
 * Flows a string in one font through a chain of containers and answers which text landed where.
 * The storage holds its layout managers strongly and they point back weakly, so a caller must keep
 * the storage alive for layout to find any text. The range and rectangle queries go through
 * layout(), which breaks the remaining text for one container at a time and caches the result
 * until a container is added or the storage is set. Ranges count UTF-16 units while strings are
 * cut in UTF-8 bytes, so decoded characters carry both offsets.
 */
#include "platform/ui/UXTextLayout.h"

#include <algorithm>

#include "platform/core/KQString.h"
#include "platform/core/KQUTF8.h"

KQ_REGISTER_CLASS(UXTextContainer)
KQ_REGISTER_CLASS(UXTextStorage)
KQ_REGISTER_CLASS(UXLayoutManager)

namespace {

struct Character {
    char32_t code;
    size_t utf8;   // byte offset
    size_t utf16;  // unit offset
};

// Decodes once, noting where each character starts in both encodings. "a😀b" gives byte offsets 0,
// 1, 5 and unit offsets 0, 1, 3.
std::vector<Character> characters(const std::string& text) {
    std::vector<Character> out;
    size_t utf16 = 0;
    for (size_t i = 0; i < text.size();) {
        const KQUTF8Character c = KQUTF8CharacterAt(text, i);
        out.push_back({c.value, i, utf16});
        utf16 += kq::detail::utf16Units(c.value);
        i += c.bytes;
    }
    return out;
}

}  // namespace

// Greedy: each pass of the outer loop emits one line and moves start past it. The ranges join
// without gaps, which layout() relies on to resume. With every advance 10 and width 50, "ab cde f"
// gives "ab" with range {0, 3}, then "cde f" with range {3, 5}. Empty text gives no lines, and a
// final line break adds no empty line after it. The font must not be null.
std::vector<UXTextLine> UXBreakTextIntoLines(const std::string& text, const UXFontRef& font, double width) {
    std::vector<UXTextLine> lines;
    const auto chars = characters(text);
    const size_t count = chars.size();
    // An index equal to count stands for the end of the text, so a line may end there.
    auto utf16At = [&](size_t i) { return i < count ? chars[i].utf16 : KQString::utf16Length(text); };
    auto utf8At = [&](size_t i) { return i < count ? chars[i].utf8 : text.size(); };
    auto widthOf = [&](size_t from, size_t to) {
        double w = 0;
        for (size_t i = from; i < to; ++i) w += font->advanceOfCharacter(chars[i].code);
        return w;
    };
    auto emit = [&](size_t start, size_t visibleEnd, size_t end) {
        lines.push_back({{utf16At(start), utf16At(end) - utf16At(start)},
                         text.substr(utf8At(start), utf8At(visibleEnd) - utf8At(start)),
                         widthOf(start, visibleEnd)});
    };
    size_t start = 0;
    while (start < count) {
        // visibleEnd is the end of the last word that fitted; breakAt also passes the spaces after
        // it, and is where the next line would start.
        size_t i = start, visibleEnd = start, breakAt = start;
        bool broke = false;
        while (i < count) {
            const char32_t c = chars[i].code;
            if (c == U'\n') {
                emit(start, i, i + 1);
                start = i + 1;
                broke = true;
                break;
            }
            if (c == U' ') {
                ++i;
                breakAt = i;
                continue;
            }
            // The next word, from i to its end.
            size_t wordEnd = i;
            while (wordEnd < count && chars[wordEnd].code != U' ' && chars[wordEnd].code != U'\n') ++wordEnd;
            const double withWord = widthOf(start, wordEnd);
            // A word at the very start of a line is accepted here even when too wide. Sending it
            // to the next line would leave start unmoved and loop forever.
            if (withWord <= width || i == start) {
                if (withWord > width) {
                    // A word wider than the line: as many of its characters as fit (at least one).
                    size_t fit = i + 1;
                    while (fit < wordEnd && widthOf(start, fit + 1) <= width) ++fit;
                    // With advances of 10 and width 25, "abcd" is cut after "ab", and "cd" is
                    // handled as a new line.
                    emit(start, fit, fit);
                    start = fit;
                    broke = true;
                    break;
                }
                visibleEnd = wordEnd;
                i = wordEnd;
                breakAt = wordEnd;
                continue;
            }
            // The word goes to the next line; the spaces before it hang on this one.
            emit(start, visibleEnd, breakAt);
            start = breakAt;
            broke = true;
            break;
        }
        if (!broke) {
            // The text ran out: trailing spaces count in the range but not in the line's text or
            // width.
            emit(start, visibleEnd, count);
            break;
        }
    }
    return lines;
}

// Both ends move forward to a character start, so a surrogate pair is never split. In "a😀b", {1,
// 1} gives the whole emoji and {2, 1} gives an empty string.
std::string UXSubstringWithUTF16Range(const std::string& text, UXRange range) {
    const auto chars = characters(text);
    size_t from = text.size(), to = text.size();
    for (const auto& c : chars) {
        // The text's size doubles as "not found yet", since a character always starts before it.
        if (from == text.size() && c.utf16 >= range.location) from = c.utf8;
        if (c.utf16 >= range.end()) {
            to = c.utf8;
            break;
        }
    }
    return from >= to ? std::string() : text.substr(from, to - from);
}

std::shared_ptr<UXTextContainer> UXTextContainer::initWithSize(GRSize size) {
    auto made = std::shared_ptr<UXTextContainer>(new UXTextContainer());
    made->size_ = size;
    return made;
}

std::shared_ptr<UXTextStorage> UXTextStorage::initWithStringFont(std::string string, UXFontRef font) {
    auto made = std::shared_ptr<UXTextStorage>(new UXTextStorage());
    made->string_ = std::move(string);
    // layout() uses the font without a check, so a null one is replaced here.
    made->font_ = font ? std::move(font) : UXFont::systemFontOfSize(UXFont::kDefaultLabelFontSize);
    return made;
}

size_t UXTextStorage::length() const { return KQString::utf16Length(string_); }

void UXTextStorage::addLayoutManager(const std::shared_ptr<UXLayoutManager>& manager) {
    if (!manager) return;
    managers_.push_back(manager);
    manager->_setTextStorage(std::static_pointer_cast<UXTextStorage>(shared_from_this()));
}

std::shared_ptr<UXLayoutManager> UXLayoutManager::init() {
    return std::shared_ptr<UXLayoutManager>(new UXLayoutManager());
}

void UXLayoutManager::_setTextStorage(const std::shared_ptr<UXTextStorage>& storage) {
    storage_ = storage;
    valid_ = false;
}

void UXLayoutManager::addTextContainer(const std::shared_ptr<UXTextContainer>& container) {
    if (!container) return;
    containers_.push_back(container);
    valid_ = false;
}

const std::vector<std::vector<UXLayoutManager::Placed>>& UXLayoutManager::layout() {
    if (valid_) return laidOut_;
    // One list per container, even for those no text reaches, so the queries can index it by
    // container position.
    laidOut_.assign(containers_.size(), {});
    valid_ = true;
    auto storage = storage_.lock();
    if (!storage) return laidOut_;
    const UXFontRef& font = storage->font();
    const double lineHeight = font->lineHeight();
    // Lines are broken for each container's width, from where the one before stopped.
    size_t next = 0;
    const size_t length = storage->length();
    for (size_t index = 0; index < containers_.size() && next < length; ++index) {
        const auto& container = containers_[index];
        const double padding = container->lineFragmentPadding();
        const double width = container->size().width - 2 * padding;
        // The rest is broken anew because this container may have another width. Its ranges start
        // at 0 again, hence the shift by next below.
        const std::string rest = UXSubstringWithUTF16Range(storage->string(), {next, length - next});
        const auto lines = UXBreakTextIntoLines(rest, font, width);
        double y = 0;
        for (const auto& line : lines) {
            if (y + lineHeight > container->size().height) break;
            laidOut_[index].push_back({{next + line.range.location, line.range.length}, {padding, y, line.width, lineHeight}});
            y += lineHeight;
        }
        // A container too short for one line leaves next alone, so the following container gets
        // the same text.
        if (!laidOut_[index].empty()) next = laidOut_[index].back().range.end();
    }
    return laidOut_;
}

UXRange UXLayoutManager::glyphRangeForTextContainer(const UXTextContainer& container) {
    const auto& all = layout();
    for (size_t i = 0; i < containers_.size(); ++i) {
        if (containers_[i].get() != &container) continue;
        if (all[i].empty()) {
            // An empty container sits where the text before it stopped.
            size_t at = 0;
            for (size_t j = 0; j < i; ++j)
                if (!all[j].empty()) at = all[j].back().range.end();
            return {at, 0};
        }
        return {all[i].front().range.location, all[i].back().range.end() - all[i].front().range.location};
    }
    return {};
}

GRRect UXLayoutManager::boundingRectForGlyphRangeInTextContainer(UXRange glyphRange, const UXTextContainer& container) {
    const auto& all = layout();
    for (size_t i = 0; i < containers_.size(); ++i) {
        if (containers_[i].get() != &container) continue;
        bool any = false;
        double minX = 0, minY = 0, maxX = 0, maxY = 0;
        for (const auto& placed : all[i]) {
            // Half-open ranges: a line that merely touches the end of the glyph range is left out.
            // A line that meets it counts with its full width, not just the glyphs asked for.
            const bool meets = placed.range.location < glyphRange.end() && glyphRange.location < placed.range.end();
            if (!meets) continue;
            const GRRect r = placed.rect;
            if (!any) {
                minX = r.minX(), minY = r.minY(), maxX = r.maxX(), maxY = r.maxY();
                any = true;
            } else {
                minX = std::min(minX, r.minX()), minY = std::min(minY, r.minY());
                maxX = std::max(maxX, r.maxX()), maxY = std::max(maxY, r.maxY());
            }
        }
        return any ? GRRect{minX, minY, maxX - minX, maxY - minY} : GRRect{};
    }
    return {};
}
