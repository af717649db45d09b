#pragma once

// A text label measured with the deterministic font metrics (UXFont.h).
//
// Text sits in one block of lines centred vertically in the bounds; each
// line is as tall as the drawing font's lineHeight. A label of one line
// breaks only at explicit breaks; with numberOfLines 0 or more than 1 it
// wraps at word boundaries (a word wider than the line between characters)
// within the width it is measured or drawn at, showing at most that many
// lines and those its height holds. The last line shown is truncated to the
// width by the line break mode (an ellipsis where it truncates, whole
// characters dropped otherwise) and ends in an ellipsis when text is left out. With adjustsFontSizeToFitWidth on a one-line
// label, a text wider than the bounds is drawn with its font scaled down to
// fit, not below minimumScaleFactor (0: no minimum).

#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQDate.h"

#include "platform/ui/UXAttributedString.h"
#include "platform/ui/UXView.h"

class UXLabel : public UXView {
    KQ_CLASS(UXLabel, UXView)

public:
    static std::shared_ptr<UXLabel> initWithFrame(GRRect frame);

    std::optional<std::string> text() const;
    void setText(std::optional<std::string> text);
    // Styled text keeps its own attributes; font, colour and alignment
    // changes restyle plain text only.
    UXAttributedStringRef attributedText() const { return attributedText_; }
    void setAttributedText(UXAttributedStringRef text);

    // Never null: setting null restores the default (system, 17 points).
    UXFontRef font() const { return font_; }
    void setFont(UXFontRef font);
    UXColorRef textColor() const { return textColor_; }
    void setTextColor(UXColorRef color);
    UXTextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(UXTextAlignment alignment);
    UXLineBreakMode lineBreakMode() const { return lineBreakMode_; }
    void setLineBreakMode(UXLineBreakMode mode);
    // Letters may be drawn closer before the text is truncated; data only.
    bool allowsDefaultTighteningForTruncation() const { return allowsTightening_; }
    void setAllowsDefaultTighteningForTruncation(bool allows) { allowsTightening_ = allows; }
    int64_t numberOfLines() const { return numberOfLines_; }
    void setNumberOfLines(int64_t lines);
    bool adjustsFontSizeToFitWidth() const { return adjustsFontSize_; }
    void setAdjustsFontSizeToFitWidth(bool adjusts);
    // The width a multi-line label wraps at while the layout gives it none.
    double preferredMaxLayoutWidth() const { return preferredMaxLayoutWidth_; }
    void setPreferredMaxLayoutWidth(double width) { preferredMaxLayoutWidth_ = width; }
    double minimumScaleFactor() const { return minimumScaleFactor_; }
    void setMinimumScaleFactor(double factor);
    // On: when the application's text size changes, a font with a text style
    // takes that style's new size.
    bool adjustsFontForContentSizeCategory() const { return contentSizeObserver_ != nullptr; }
    void setAdjustsFontForContentSizeCategory(bool adjusts);

    // The attributes plain text is drawn with: font, colour, paragraph style.
    UXTextAttributes defaultAttributes() const;
    // How far the font shrank to fit the width; 1 when it did not.
    double actualScaleFactor() const;
    // Baselines in the label's own coordinates, with the drawing font.
    double firstBaseline() const;
    double lastLineBaseline() const;

    // The text's size: wrapped at `size.width` when the label wraps and the width is above 0.
    GRSize sizeThatFits(GRSize size) const override;
    std::optional<GRSize> _layoutContentSize() const override;
    std::optional<double> _layoutContentHeightAtWidth(double width) const override;
    // The block of lines centred in the height, the first baseline one ascender below the block's top.
    Baselines _baselinesBelowTopAtHeight(double height) const override;
    // Draws the text (at the shrunk size) into the current context within `rect`.
    virtual void drawTextInRect(GRRect rect);
    void drawRect(GRRect rect) override;

protected:
    UXLabel() = default;
    void _initWithFrame(GRRect frame);

private:
    double preferredMaxLayoutWidth_ = 0;
    void restylePlainText();
    // The text at full size with every run given a font (the label's where it had none).
    UXAttributedStringRef measuredText(double scale) const;
    size_t lineCount() const;
    bool wraps() const;
    // The lines shown of `text` at `width` (at most numberOfLines).
    std::vector<struct UXWrappedTextLine> linesAt(const UXAttributedString& text, double width) const;
    UXFontRef lineFont(double scale) const;

    UXAttributedStringRef attributedText_;
    bool plain_ = true;
    UXFontRef font_;
    UXColorRef textColor_;
    UXTextAlignment alignment_ = UXTextAlignment::Natural;
    UXLineBreakMode lineBreakMode_ = UXLineBreakMode::ByTruncatingTail;
    int64_t numberOfLines_ = 1;
    bool allowsTightening_ = false;
    bool adjustsFontSize_ = false;
    double minimumScaleFactor_ = 0;
    std::shared_ptr<class KQNotificationObserver> contentSizeObserver_;
};
