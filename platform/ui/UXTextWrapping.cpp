/*
 * Wraps styled text in one greedy pass over glyphs. The text is first turned into one glyph per
 * character with its advance, font and UTF-16 offset; the wrapping loop then works on glyph
 * indices, and emit turns an index range back into a text range with its measures. The line being
 * built lives in start, end and hasWord, and goes out when the next word would overflow it or a
 * line break ends it. Measuring runs the same pass and sums up its lines.
 */
#include "platform/ui/UXTextWrapping.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/ui/UXFont.h"

namespace {

struct Glyph {
    char32_t code;
    size_t unit;  // UTF-16 offset
    double advance;
    const UXFont* font;
};

std::vector<Glyph> glyphsOf(const UXAttributedString& text, const UXFont* fallback)
{
    std::vector<Glyph> glyphs;
    const auto runs = text.runs();
    // Both only move forward. A character that takes two UTF-16 units is still one glyph, so the
    // glyph after a leading emoji of that kind has unit 2 and index 1.
    size_t unit = 0, run = 0;
    for (char32_t code : kq::detail::decodeUTF8(text.string())) {
        while (run + 1 < runs.size() && unit >= runs[run].range.end()) ++run;
        const UXFont* font = !runs.empty() && runs[run].attributes.font ? runs[run].attributes.font.get() : fallback;
        glyphs.push_back({code, unit, font->advanceOfCharacter(code), font});
        unit += kq::detail::utf16Units(code);
    }
    return glyphs;
}

}  // namespace

std::vector<UXWrappedTextLine> UXWrapTextIntoLines(const UXAttributedString& text, double width, UXLongWords longWords)
{
    const auto fallback = UXAttributedString::defaultFont();
    const auto glyphs = glyphsOf(text, fallback.get());
    const size_t count = glyphs.size();
    const bool bounded = width > 0 && std::isfinite(width);
    auto unitAt = [&](size_t i) { return i < count ? glyphs[i].unit : text.length(); };
    std::vector<UXWrappedTextLine> lines;
    // The line of glyphs [from, to), the font at `from` giving an empty line its height.
    auto emit = [&](size_t from, size_t to) {
        UXWrappedTextLine line{{unitAt(from), unitAt(to) - unitAt(from)}, 0, 0, 0};
        for (size_t i = from; i < to; ++i) {
            line.width += glyphs[i].advance;
            line.lineHeight = std::max(line.lineHeight, glyphs[i].font->lineHeight());
            line.ascender = std::max(line.ascender, glyphs[i].font->ascender());
        }
        if (line.lineHeight == 0) {
            // A blank line takes the font of its own line break; past the last glyph the one
            // before it serves, and for an empty text the fallback.
            const UXFont* font = from < count ? glyphs[from].font : from > 0 ? glyphs[from - 1].font : fallback.get();
            line.lineHeight = font->lineHeight();
            line.ascender = font->ascender();
        }
        lines.push_back(line);
    };
    auto widthOf = [&](size_t from, size_t to) {
        double w = 0;
        for (size_t i = from; i < to; ++i) w += glyphs[i].advance;
        return w;
    };
    size_t start = 0;     // the line's first glyph
    size_t end = 0;       // the end of its last word
    bool hasWord = false;
    for (size_t i = 0; i < count;) {
        const char32_t c = glyphs[i].code;
        if (c == U'\n') {
            emit(start, hasWord ? end : start);
            start = end = ++i;
            hasWord = false;
            continue;
        }
        if (c == U' ') {
            ++i;
            // Spaces before a line's first word are skipped; those after a word count only once
            // another word joins the line.
            if (!hasWord) start = end = i;
            continue;
        }
        size_t wordEnd = i;
        while (wordEnd < count && glyphs[wordEnd].code != U' ' && glyphs[wordEnd].code != U'\n') ++wordEnd;
        // The width includes the spaces between words: with advances of 10 and a width of 45, "ab
        // cd" measures 50 and breaks before "cd".
        if (bounded && hasWord && widthOf(start, wordEnd) > width) {
            emit(start, end);
            start = i;
            hasWord = false;
        }
        if (bounded && !hasWord && longWords == UXLongWords::BreakBetweenCharacters) {
            // A word wider than the line: as many of its characters as fit, at least one, a line.
            while (wordEnd - start > 1 && widthOf(start, wordEnd) > width) {
                size_t fit = start + 1;
                while (fit < wordEnd && widthOf(start, fit + 1) <= width) ++fit;
                emit(start, fit);
                start = fit;
            }
        }
        // The tail of a broken word stays open as the current line, so later words can still join
        // it.
        end = i = wordEnd;
        hasWord = true;
    }
    // A final line break opens no further line: "a" and a break give one line. Text without any
    // word or break still gets its one empty line here.
    if (hasWord || lines.empty()) emit(start, hasWord ? end : start);
    return lines;
}

UXWrappedTextMetrics UXMeasureWrappedText(const UXAttributedString& text, double width)
{
    UXWrappedTextMetrics metrics;
    for (const auto& line : UXWrapTextIntoLines(text, width)) {
        if (metrics.lineCount++ == 0) metrics.firstBaseline = line.ascender;
        metrics.size.width = std::max(metrics.size.width, line.width);
        metrics.size.height += line.lineHeight;
    }
    return metrics;
}
