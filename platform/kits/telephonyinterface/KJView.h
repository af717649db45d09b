#pragma once

// The telephony interface kit's base view and what its subclasses share:
// the hooks a subclass fills in, the kit's action button and its fonts.
//
// Hooks: `commonInit` runs from the initialiser; the first constraints pass
// calls `loadConstraints` once, then `updateConstraintsConstants`;
// `unloadConstraints` makes the next pass load them again. A text-size
// change calls `updateFonts`, then `updateConstraintsConstants`, and asks
// for a constraints pass. Main thread only.

#include <memory>
#include <string>

#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXView.h"

class KJView : public UXView {
    KQ_CLASS(KJView, UXView)

public:
    static std::shared_ptr<KJView> init();
    ~KJView() override;

    virtual void commonInit();
    virtual void loadConstraints() { constraintsLoaded_ = true; }
    virtual void unloadConstraints();
    virtual void updateConstraintsConstants() {}
    virtual void updateFonts() {}
    // Loads the constraints on the first pass (and after unloading), then
    // writes their constants.
    void updateConstraints() override;
    bool constraintsLoaded() const { return constraintsLoaded_; }
    // Whether the application's text size is one of the accessibility sizes.
    bool isAccessiblityConstraintsEnabled() const;

protected:
    KJView() = default;
    // The base initialiser, then commonInit.
    void _initWithFrame(GRRect frame);

private:
    void contentSizeCategoryChanged();

    bool constraintsLoaded_ = false;
    KQObserverToken sizeObserver_;
};

// A round glyph button of fixed size (28 × 28), drawn as a template.
class KJActionButton : public UXButton {
    KQ_CLASS(KJActionButton, UXButton)

public:
    static std::shared_ptr<KJActionButton> button();
    GRSize sizeThatFits(GRSize size) const override;

protected:
    KJActionButton() = default;
};

// A small rounded badge with one line of text (a sender identity, say).
class KJBadgeView : public UXView {
    KQ_CLASS(KJBadgeView, UXView)

public:
    static std::shared_ptr<KJBadgeView> initWithTitle(const std::string& title);
    std::string title() const { return titleLabel_->text().value_or(""); }
    void setTitle(const std::string& title);
    const std::shared_ptr<UXLabel>& titleLabel() const { return titleLabel_; }
    GRSize sizeThatFits(GRSize size) const override;
    void layoutSubviews() override;

protected:
    KJBadgeView() = default;

private:
    std::shared_ptr<UXLabel> titleLabel_;
};

// The kit's fonts, at the application's current text size (fetched anew on
// each call): body, body emphasized, subheadline and footnote, each with tight leading.
namespace KJFonts {
UXFontRef shortBodyFont();
UXFontRef shortEmphasizedBodyFont();
UXFontRef shortSubheadlineFont();
UXFontRef shortFootnoteFont();
}  // namespace KJFonts
