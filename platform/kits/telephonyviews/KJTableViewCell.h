#pragma once

// The telephony interface kit's table cell base and its row pieces: the
// layout hooks a subclass fills in, a foreground colour over the whole row,
// and the unread-indicator glyph.
//
// Hooks: `commonInit` runs from the initialiser, then `loadContentView`
// once, before any constraint exists; the first constraints pass calls
// `loadConstraints`, then `updateConstraintsConstants`; `unloadConstraints`
// makes the next pass load them again. A text-size change refreshes the
// constants, or reloads the constraints when it crosses between the regular
// and the accessibility sizes. Main thread only.

#include <memory>
#include <string>

#include "platform/kits/telephonyinterface/KJView.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXTableView.h"

class KJTableViewCell : public UXTableViewCell {
    KQ_CLASS(KJTableViewCell, UXTableViewCell)

public:
    static std::shared_ptr<KJTableViewCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                        std::string reuseIdentifier);
    ~KJTableViewCell() override;

    virtual void commonInit();
    virtual void loadContentView() {}
    virtual void loadConstraints() {}
    // Subclasses drop their constraints after calling this.
    virtual void unloadConstraints();
    virtual void updateConstraintsConstants() {}
    void updateConstraints() override;
    bool constraintsLoaded() const { return constraintsLoaded_; }
    // Whether the application's text size is one of the accessibility sizes.
    bool isAccessiblityConstraintsEnabled() const;

    // A colour drawn over the whole row (a dimmed row); none removes it.
    UXColorRef foregroundColor() const { return foregroundView_ ? foregroundView_->backgroundColor() : nullptr; }
    void setForegroundColor(const UXColorRef& color);
    const std::shared_ptr<UXView>& _foregroundView() const { return foregroundView_; }
    void layoutSubviews() override;

protected:
    KJTableViewCell() = default;
    // The base initialiser, commonInit, then loadContentView.
    void _initKJTableViewCell(UXTableViewCellStyle style, std::string reuseIdentifier);

private:
    void contentSizeCategoryChanged();

    bool constraintsLoaded_ = false;
    bool loadedForAccessibility_ = false;
    std::shared_ptr<UXView> foregroundView_;
    KQObserverToken sizeObserver_;
};

namespace KJFont {
// The body style's font with tight leading.
inline UXFontRef shortBodyFont() { return KJFonts::shortBodyFont(); }
}  // namespace KJFont

namespace KJImage {
// The round dot that marks an unread row (12 points), a template made once per process.
UXImageRef unreadIndicatorGlyphImage();
}  // namespace KJImage
