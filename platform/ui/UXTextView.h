#pragma once

// A text view, headless: styled text kept as data, with the flags that say
// how a person may use it, its text container's settings, and the text
// position under a point. Runs carrying a link attribute are links; a
// person acting on one (the test face's _interactWithLinkAtIndex) asks the
// delegate first, and only when it agrees does the view handle the link
// itself: the default action hands the address to the application
// (UXApplication::openURLOptionsCompletionHandler); other kinds show the
// toolkit's link menu, which opens nothing. The view carries its own
// long-press recogniser (the link menu's), which an owner may switch off.
// Lines break at explicit line breaks only, as in labels. Main thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQURL.h"
#include "platform/ui/UXAttributedString.h"
#include "platform/ui/UXScrollView.h"

// How a person acts on a link: a tap (0), a long press that shows its menu (1), a preview (2).
enum class UXTextItemInteraction : int64_t { InvokeDefaultAction = 0, PresentActions = 1, Preview = 2 };

// What plain text the view turns into links; data only.
enum class UXDataDetectorTypes : uint64_t { None = 0, PhoneNumber = 1 << 0, Link = 1 << 1, Address = 1 << 2, All = ~0ull };

class UXTextView;

class UXTextViewDelegate {
public:
    virtual ~UXTextViewDelegate() = default;
    // False keeps the text view from handling the link itself.
    virtual bool textViewShouldInteractWithURLInRangeInteraction(UXTextView&, const KQURL&, UXRange,
                                                                 UXTextItemInteraction)
    {
        return true;
    }
};

// Where the text of a text view is set, inside its insets; data and measuring.
struct UXTextContainer {
    double lineFragmentPadding = 5;
    int64_t maximumNumberOfLines = 0;
    UXLineBreakMode lineBreakMode = UXLineBreakMode::ByWordWrapping;
};

class UXTextView : public UXScrollView {
    KQ_CLASS(UXTextView, UXScrollView)

public:
    static std::shared_ptr<UXTextView> initWithFrame(GRRect frame);

    UXAttributedStringRef attributedText() const { return attributedText_; }
    void setAttributedText(UXAttributedStringRef text) { attributedText_ = std::move(text); }
    bool isEditable() const { return editable_; }
    void setEditable(bool editable) { editable_ = editable; }
    bool isSelectable() const { return selectable_; }
    void setSelectable(bool selectable) { selectable_ = selectable; }
    // Selecting text by dragging over it (the selection interaction), apart from links.
    bool isTextSelectionInteractionEnabled() const { return textSelectionInteraction_; }
    void setTextSelectionInteractionEnabled(bool enabled) { textSelectionInteraction_ = enabled; }
    UXDataDetectorTypes dataDetectorTypes() const { return dataDetectorTypes_; }
    void setDataDetectorTypes(UXDataDetectorTypes types) { dataDetectorTypes_ = types; }
    bool adjustsFontForContentSizeCategory() const { return adjustsFont_; }
    void setAdjustsFontForContentSizeCategory(bool adjusts) { adjustsFont_ = adjusts; }
    bool delaysContentTouches() const { return delaysContentTouches_; }
    void setDelaysContentTouches(bool delays) { delaysContentTouches_ = delays; }
    // Attributes links are drawn with (a colour); data only.
    const UXTextAttributes& linkTextAttributes() const { return linkTextAttributes_; }
    void setLinkTextAttributes(UXTextAttributes attributes) { linkTextAttributes_ = std::move(attributes); }
    UXEdgeInsets textContainerInset() const { return textContainerInset_; }
    void setTextContainerInset(UXEdgeInsets insets) { textContainerInset_ = insets; }
    UXTextContainer& textContainer() { return textContainer_; }
    const UXTextContainer& textContainer() const { return textContainer_; }
    // The height of each line; 0: the tallest font's line height.
    double lineHeight() const { return lineHeight_; }
    void setLineHeight(double height) { lineHeight_ = height; }
    // The width sizeToFit lays the text out in; 0: none.
    double preferredMaxLayoutWidth() const { return preferredMaxLayoutWidth_; }
    void setPreferredMaxLayoutWidth(double width) { preferredMaxLayoutWidth_ = width; }

    std::shared_ptr<UXTextViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UXTextViewDelegate> delegate) { delegate_ = std::move(delegate); }

    // The UTF-16 position (between characters) nearest a point in the view.
    size_t closestPositionToPoint(GRPoint point) const;
    // The attributes of the character after (forward) or before a position;
    // none beyond the text.
    std::optional<UXTextAttributes> textStylingAtPositionInDirection(size_t position, bool forward) const;
    // The link run at a UTF-16 index, with its whole range; none where there is
    // no link or its address is not a URL.
    std::optional<std::pair<KQURL, UXRange>> linkAtIndex(size_t index) const;
    // A person acts on the character at `index`. False when there is no link
    // there or the view takes no touches; else whether the view handled the
    // link itself (the delegate agreed).
    bool _interactWithLinkAtIndex(size_t index, UXTextItemInteraction interaction);

    GRSize sizeThatFits(GRSize size) const override;
    // A text view that does not scroll is as large as its text.
    std::optional<GRSize> _layoutContentSize() const override {
        if (isScrollEnabled()) return std::nullopt;
        return sizeThatFits({0, 0});
    }
    // Pictures: the text wrapped in the container's width from the top inset, each run in its style.
    void _drawAppearanceInContext(UXGraphicsContext& context) override;

protected:
    UXTextView() = default;

private:
    double effectiveLineHeight() const;
    double widthOfRange(UXRange range) const;

    UXAttributedStringRef attributedText_;
    bool editable_ = true;
    bool selectable_ = true;
    bool textSelectionInteraction_ = true;
    bool adjustsFont_ = false;
    bool delaysContentTouches_ = true;
    UXDataDetectorTypes dataDetectorTypes_ = UXDataDetectorTypes::None;
    UXTextAttributes linkTextAttributes_;
    UXEdgeInsets textContainerInset_{8, 0, 8, 0};
    UXTextContainer textContainer_;
    double lineHeight_ = 0;
    double preferredMaxLayoutWidth_ = 0;
    std::weak_ptr<UXTextViewDelegate> delegate_;
};
