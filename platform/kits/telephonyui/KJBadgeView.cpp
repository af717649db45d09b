/*
 * Draws a small grey rounded badge around one white caption label, and supplies two list fonts and
 * a set of glyph images. Setting the title measures the label and insets it by the padding
 * constants; the size the badge reports adds the same constants on both sides, so text and outline
 * agree only while both use them. The fonts come from one descriptor helper, and the glyphs from
 * one maker whose results are kept in statics.
 */
#include "platform/kits/telephonyui/KJBadgeView.h"

#include <cmath>

KQ_REGISTER_CLASS(KJBadgeView)

namespace {
constexpr double kHorizontalPadding = 4;
constexpr double kVerticalPadding = 1;
constexpr double kCornerRadius = 3;

UXFontRef shortFont(const std::string& style, bool emphasized) {
    auto descriptor = UXFontDescriptor::preferredFontDescriptorWithTextStyleAddingSymbolicTraitsOptions(
        style, UXFontDescriptorTraitTightLeading, 1);
    if (emphasized) descriptor.weight = UXFontWeight::Semibold;
    return UXFont::fontWithDescriptorSize(descriptor, 0);
}
}  // namespace

std::shared_ptr<KJBadgeView> KJBadgeView::initWithTitle(std::string title) {
    auto view = std::shared_ptr<KJBadgeView>(new KJBadgeView());
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    view->setCornerRadius(kCornerRadius);
    view->setBackgroundColor(UXColor::systemGrayColor());
    view->label_ = UXLabel::initWithFrame({});
    view->label_->setFont(UXFont::preferredFontForTextStyle(UXFontTextStyleCaption2));
    view->label_->setTextColor(UXColor::whiteColor());
    view->addSubview(view->label_);
    view->setTitle(std::move(title));
    return view;
}

// Needs label_ to exist, so initWithTitle calls it last. It places the label but leaves the
// badge's own frame alone; a longer title needs the owner to size the badge again.
void KJBadgeView::setTitle(std::string title) {
    title_ = std::move(title);
    label_->setText(title_);
    auto fits = label_->sizeThatFits({});
    label_->setFrame({{kHorizontalPadding, kVerticalPadding}, fits});
}

GRSize KJBadgeView::sizeThatFits(GRSize) const {
    auto fits = label_->sizeThatFits({});
    // Rounds up so the text is not clipped by a fraction: a label of 20.3 by 13.1 gives 28.3 by
    // 15.1, reported as 29 by 16.
    return {std::ceil(fits.width + 2 * kHorizontalPadding), std::ceil(fits.height + 2 * kVerticalPadding)};
}

namespace KJFont {
UXFontRef shortEmphasizedBodyFont() { return shortFont(UXFontTextStyleBody, true); }
UXFontRef shortSubheadlineFont() { return shortFont(UXFontTextStyleSubheadline, false); }
}  // namespace KJFont

namespace {
// A 16-point template glyph; the kit draws no artwork headlessly, so each is blank but distinct.
UXImageRef favoritesGlyph() {
    return UXImage::imageWithRenderingMode(UXImage::imageWithOperations({16, 16}, 2, false, {}), 2);
}
}  // namespace

namespace KJImage {
// Each accessor has its own static, filled on the first call. Sharing one static would make
// different actions' glyphs identical when compared by pointer.
UXImageRef favoritesAudioGlyphImage() { static const UXImageRef image = favoritesGlyph(); return image; }
UXImageRef favoritesMailGlyphImage() { static const UXImageRef image = favoritesGlyph(); return image; }
UXImageRef favoritesMessageGlyphImage() { static const UXImageRef image = favoritesGlyph(); return image; }
UXImageRef favoritesTTYDirectGlyphImage() { static const UXImageRef image = favoritesGlyph(); return image; }
UXImageRef favoritesTTYRelayGlyphImage() { static const UXImageRef image = favoritesGlyph(); return image; }
UXImageRef favoritesVideoGlyphImage() { static const UXImageRef image = favoritesGlyph(); return image; }
}  // namespace KJImage
