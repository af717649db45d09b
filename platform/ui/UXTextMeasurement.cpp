/*
 * Measures wrapped text in one pass, adding up character advances and recording the width of each
 * finished line. The result is the widest line by the line count times the line height.
 */
#include "platform/ui/UXTextMeasurement.h"

#include <algorithm>
#include <vector>

GRSize UXTextBoundingSizeWithLineFragments(const std::string& text, const UXFontRef& font, GRSize maximumSize) {
    if (!font || text.empty()) return {0, 0};
    const double limit = maximumSize.width > 0 ? maximumSize.width : 0;
    std::vector<double> lines;
    double line = 0;
    bool lineHasText = false;
    const auto characters = kq::detail::decodeUTF8(text);
    // Words and the spaces before them, placed one at a time.
    size_t i = 0;
    // Runs once more at the end of the text to record the last line, so "a\n" counts as two lines.
    while (i <= characters.size()) {
        if (i == characters.size() || characters[i] == U'\n') {
            lines.push_back(line);
            line = 0;
            lineHasText = false;
            ++i;
            continue;
        }
        double spaces = 0;
        while (i < characters.size() && characters[i] == U' ') spaces += font->advanceOfCharacter(characters[i++]);
        double word = 0;
        std::vector<double> advances;
        while (i < characters.size() && characters[i] != U' ' && characters[i] != U'\n') {
            advances.push_back(font->advanceOfCharacter(characters[i++]));
            word += advances.back();
        }
        // The first word of a line is placed whatever its width; if too wide, it is cut below.
        if (!lineHasText || line + spaces + word <= limit) {
            line += spaces + word;
        } else {
            lines.push_back(line);
            line = word;
        }
        lineHasText = lineHasText || !advances.empty();
        // A word wider than the whole width is cut between characters.
        if (line > limit && advances.size() > 1) {
            // Takes the word back off and places it by character. With advances of 10 and limit
            // 25, "abcd" becomes two lines of 20. The check for line > 0 keeps a character wider
            // than the limit from recording an empty line before it.
            line -= word;
            for (double advance : advances) {
                if (line + advance > limit && line > 0) {
                    lines.push_back(line);
                    line = 0;
                }
                line += advance;
            }
        }
    }
    const double width = lines.empty() ? 0 : *std::max_element(lines.begin(), lines.end());
    return {width, lines.size() * font->lineHeight()};
}
