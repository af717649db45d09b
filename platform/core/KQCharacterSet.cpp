/*
 * Splits UTF-8 text into pieces, one for each code point or undecodable byte, and tests each piece
 * for membership. Removing and trimming copy the original bytes by piece offsets and never encode
 * again, so what is kept stays byte for byte the same.
 */
#include "platform/core/KQCharacterSet.h"

#include <vector>

KQ_REGISTER_CLASS(KQCharacterSet)

namespace {

struct Piece {
    size_t start, length;
    char32_t codePoint;  // U+FFFFFFFF for an invalid byte
};

std::vector<Piece> pieces(std::string_view text) {
    std::vector<Piece> out;
    size_t i = 0;
    while (i < text.size()) {
        auto byte = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits give the length; 0 marks a stray continuation byte or an
        // impossible lead. For C3 A9 the length is 2 and the lead leaves 3, then (3 << 6) | 0x29
        // gives U+00E9.
        size_t length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 0;
        char32_t cp = length == 1 ? byte : length == 2 ? (byte & 0x1F) : length == 3 ? (byte & 0x0F) : (byte & 0x07);
        // Checked before the loop reads on, so a sequence cut off by the end of the text is not
        // read past it.
        bool valid = length > 0 && i + length <= text.size();
        for (size_t k = 1; valid && k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) valid = false;
            cp = (cp << 6) | (next & 0x3F);
        }
        if (!valid) {
            // Only one byte is consumed, so decoding resumes at the very next byte and a valid
            // character after a broken one is still found.
            out.push_back({i, 1, 0xFFFFFFFF});
            ++i;
        } else {
            out.push_back({i, length, cp});
            i += length;
        }
    }
    return out;
}

}  // namespace

std::shared_ptr<const KQCharacterSet> KQCharacterSet::characterSetWithCodePoints(std::set<char32_t> codePoints) {
    auto set = std::shared_ptr<KQCharacterSet>(new KQCharacterSet());
    set->codePoints_ = std::move(codePoints);
    return set;
}

std::shared_ptr<const KQCharacterSet> KQCharacterSet::characterSetWithRange(char32_t first, char32_t length) {
    std::set<char32_t> points;
    for (char32_t k = 0; k < length; ++k) points.insert(first + k);
    return characterSetWithCodePoints(std::move(points));
}

std::string KQCharacterSet::stringByRemovingCharacters(std::string_view text) const {
    std::string out;
    for (const auto& p : pieces(text))
        if (!characterIsMember(p.codePoint)) out.append(text.substr(p.start, p.length));
    return out;
}

std::string KQCharacterSet::stringByTrimmingCharacters(std::string_view text) const {
    auto all = pieces(text);
    size_t begin = 0, end = all.size();
    while (begin < end && characterIsMember(all[begin].codePoint)) ++begin;
    while (end > begin && characterIsMember(all[end - 1].codePoint)) --end;
    // Text that is empty or all members leaves no piece to index below.
    if (begin == end) return {};
    // Byte offsets, not piece counts: with the space as member, " a b " keeps pieces 1 to 3, so 3
    // bytes from offset 1.
    return std::string(text.substr(all[begin].start, all[end - 1].start + all[end - 1].length - all[begin].start));
}
