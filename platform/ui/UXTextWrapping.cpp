#include "platform/ui/UXTextWrapping.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/UXFont.h"

namespace {

// A piece of one word, or a space, or a line break, in its run's font.
struct Piece {
    enum class Kind { Word, Space, Break } kind;
    double width;
    const UXFont* font;
};

}  // namespace

UXWrappedTextMetrics UXMeasureWrappedText(const UXAttributedString& text, double width) {
    std::vector<Piece> pieces;
    auto fallback = UXAttributedString::defaultFont();
    for (const auto& run : text.runs()) {
        const UXFont* font = run.attributes.font ? run.attributes.font.get() : fallback.get();
        std::string part = text.substringWithRange(run.range);
        size_t start = 0;
        for (size_t i = 0; i <= part.size(); ++i) {
            bool end = i == part.size();
            if (!end && part[i] != ' ' && part[i] != '\n') continue;
            if (i > start) pieces.push_back({Piece::Kind::Word, font->widthOfText(std::string_view(part).substr(start, i - start)), font});
            if (!end) pieces.push_back({part[i] == ' ' ? Piece::Kind::Space : Piece::Kind::Break, font->widthOfText(" "), font});
            start = i + 1;
        }
    }

    UXWrappedTextMetrics metrics;
    double lineWidth = 0, pendingSpace = 0, lineHeight = 0, ascender = 0;
    bool lineHasWord = false;
    auto closeLine = [&] {
        if (lineHeight == 0) lineHeight = fallback->lineHeight(), ascender = fallback->ascender();
        if (metrics.lineCount == 0) metrics.firstBaseline = ascender;
        metrics.size.width = std::max(metrics.size.width, lineWidth);
        metrics.size.height += lineHeight;
        ++metrics.lineCount;
        lineWidth = pendingSpace = lineHeight = ascender = 0;
        lineHasWord = false;
    };
    for (size_t i = 0; i < pieces.size();) {
        const auto& piece = pieces[i];
        if (piece.kind == Piece::Kind::Break) {
            closeLine();
            ++i;
            continue;
        }
        if (piece.kind == Piece::Kind::Space) {
            if (lineHasWord) pendingSpace += piece.width;
            ++i;
            continue;
        }
        // A whole word: its pieces up to the next space or break.
        size_t end = i;
        double wordWidth = 0;
        while (end < pieces.size() && pieces[end].kind == Piece::Kind::Word) wordWidth += pieces[end++].width;
        if (lineHasWord && lineWidth + pendingSpace + wordWidth > width) closeLine();
        lineWidth += pendingSpace + wordWidth;
        pendingSpace = 0;
        lineHasWord = true;
        for (size_t k = i; k < end; ++k) {
            lineHeight = std::max(lineHeight, pieces[k].font->lineHeight());
            ascender = std::max(ascender, pieces[k].font->ascender());
        }
        i = end;
    }
    if (lineHasWord || metrics.lineCount == 0) closeLine();
    return metrics;
}
