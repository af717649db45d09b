#pragma once

// The telephony interface's small rounded badge that names a line (a
// sender identity) beside a subtitle, and the kit's two short fonts for
// list rows. Main thread only.

#include <memory>
#include <string>

#include "platform/ui/UXFont.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXView.h"

class KJBadgeView : public UXView {
    KQ_CLASS(KJBadgeView, UXView)

public:
    static std::shared_ptr<KJBadgeView> initWithTitle(std::string title);
    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    const std::shared_ptr<UXLabel>& titleLabel() const { return label_; }
    GRSize sizeThatFits(GRSize size) const override;

protected:
    KJBadgeView() = default;

private:
    std::string title_;
    std::shared_ptr<UXLabel> label_;
};

namespace KJFont {
// The body style's font, semibold, with tight leading.
UXFontRef shortEmphasizedBodyFont();
// The subheadline style's font with tight leading.
UXFontRef shortSubheadlineFont();
}  // namespace KJFont

// The favourites list's glyphs, one per action, each made once per process.
namespace KJImage {
UXImageRef favoritesAudioGlyphImage();
UXImageRef favoritesMailGlyphImage();
UXImageRef favoritesMessageGlyphImage();
UXImageRef favoritesTTYDirectGlyphImage();
UXImageRef favoritesTTYRelayGlyphImage();
UXImageRef favoritesVideoGlyphImage();
}  // namespace KJImage
