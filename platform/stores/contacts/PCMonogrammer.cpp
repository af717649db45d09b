/*
 * Draws a person's initials on a round disc and reads them back from the finished image. The
 * picture is two operations, a filled shape and then a text, and the reading method relies on that
 * count and order, so the two must change together. The diameter given at creation sets the
 * bounds, the corner radius and the font size.
 */
#include "platform/stores/contacts/PCMonogrammer.h"

#include "platform/intl/KQLocalizedSearch.h"
#include "platform/ui/UXAttributedString.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXFont.h"

KQ_REGISTER_CLASS(PCMonogrammer)

namespace {

std::string firstCharacter(const std::string& name) {
    if (name.empty()) return {};
    const auto lead = static_cast<unsigned char>(name[0]);
    // The lead byte tells how many bytes the character takes: "É" starts with 0xC3, whose top
    // three bits are 110, so two bytes are kept.
    size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
    // A name that ends inside a character has fewer bytes than its lead byte announces; just that
    // first byte is taken then.
    if (length > name.size()) length = 1;
    // "émile" stands as "É", and "i" in Turkish as "İ".
    return KQLocalizedUppercaseString(std::string_view(name).substr(0, length));
}

}  // namespace

std::shared_ptr<PCMonogrammer> PCMonogrammer::initWithStyleDiameter(int64_t style, double diameter) {
    auto maker = std::shared_ptr<PCMonogrammer>(new PCMonogrammer());
    maker->style_ = style;
    maker->diameter_ = diameter;
    return maker;
}

std::string PCMonogrammer::initialsForFirstNameLastName(const std::string& firstName, const std::string& lastName) {
    return firstCharacter(firstName) + firstCharacter(lastName);
}

UXImageRef PCMonogrammer::monogramForPersonWithFirstNameLastName(const std::string& firstName, const std::string& lastName) const {
    const GRRect bounds{{0, 0}, {diameter_, diameter_}};
    UXDrawOperation disc;
    disc.kind = UXDrawOperation::Kind::FillPath;
    disc.path = UXBezierPath::bezierPathWithRoundedRectCornerRadius(bounds, diameter_ / 2);
    disc.color = UXColor::colorWithWhiteAlpha(0.6, 1);
    disc.colorWasChosen = true;
    UXDrawOperation letters;
    letters.kind = UXDrawOperation::Kind::DrawText;
    letters.rect = bounds;
    // White letters centred on the disc, sized to it.
    UXTextAttributes attributes = UXTextAttributes::withFont(UXFont::systemFontOfSizeWeight(diameter_ * 0.4, UXFontWeight::Medium));
    attributes.foregroundColor = UXColor::whiteColor();
    attributes.paragraphStyle = UXParagraphStyle{UXTextAlignment::Center};
    letters.text = UXAttributedString::initWithString(initialsForFirstNameLastName(firstName, lastName), attributes);
    letters.color = UXColor::whiteColor();
    // The disc comes first so that the letters paint over it; initialsOfMonogram looks for the
    // text at index 1.
    return UXImage::imageWithOperations({diameter_, diameter_}, 1, false, {disc, letters});
}

std::string PCMonogrammer::initialsOfMonogram(const UXImageRef& image) {
    if (!image) return {};
    const auto& ops = image->operations();
    if (ops.size() != 2 || ops[1].kind != UXDrawOperation::Kind::DrawText || !ops[1].text) return {};
    return ops[1].text->string();
}
