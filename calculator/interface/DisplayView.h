#pragma once

// The result display: one number, formatted for display, in a large white
// label on a fixed baseline at the bottom right, a small mode label ("Rad")
// to its left, a short flash, and a size transition in which the text
// travels as a still picture.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "calculator/engine/Operand.h"
#include "platform/ui/UXLabel.h"

enum class CalculationViewStyle : int64_t { Large = 0, Regular = 1, Compact = 2 };

// Absent outside 0 to 2.
std::optional<CalculationViewStyle> CalculationViewStyleFromInteger(int64_t value);

inline constexpr double kDisplaySidePaddingCompact = 18;
inline constexpr double kDisplaySidePaddingLandscapePlusSize = 30;
inline constexpr double kDisplaySidePaddingLandscape = 26;
// 34 on wide devices, else 26.
double kDisplaySidePaddingNormal();

class DisplayView : public UXView {
    KQ_CLASS(DisplayView, UXView)

public:
    // Archive construction is not offered.
    static std::shared_ptr<DisplayView> initWithFrame(GRRect frame);

    const std::optional<Operand>& operand() const { return operand_; }
    // Refreshes the text.
    void setOperand(std::optional<Operand> operand);
    const std::optional<std::string>& modeLabelText() const { return modeLabelText_; }
    void setModeLabelText(std::optional<std::string> text);
    int64_t maximumResultDigits() const { return maximumResultDigits_; }
    // Refreshes the text.
    void setMaximumResultDigits(int64_t digits);
    CalculationViewStyle style() const { return style_; }
    // Sets the result font for the style and asks for layout.
    void setStyle(CalculationViewStyle style);
    const std::shared_ptr<UXLabel>& valueLabel() const { return valueLabel_; }
    void setValueLabel(std::shared_ptr<UXLabel> label) { valueLabel_ = std::move(label); }
    const std::shared_ptr<UXLabel>& modeLabel() const { return modeLabel_; }
    const std::shared_ptr<UXView>& resizeSnapshot() const { return resizeSnapshot_; }
    void setResizeSnapshot(std::shared_ptr<UXView> snapshot) { resizeSnapshot_ = std::move(snapshot); }

    // Sideways by the device; lying face up, by the status bar.
    bool isLandscape() const;
    // Opacity to 0 in 0.1 s and back in 0.1 s.
    void flashValue();
    // Where the shown number's text lies, in this view's coordinates.
    GRRect effectiveValueFrame() const;
    // The result font for the style and the user's text size.
    void configureValueLabel();

    // One size transition, in this order: the text becomes a still picture,
    // the picture moves to the text's new place (inside the transition's
    // animation), then the label shows again.
    void prepareForSizeTransition();
    void animateTransitionToSize(GRSize size);
    void completeSizeTransition();

    void layoutSubviews() override;

protected:
    DisplayView() = default;

private:
    GRRect modeLabelFrame();
    void updateLabelText();
    GRRect labelFrameForSize(GRSize size);
    static bool isLargeTextEnabled();

    std::optional<Operand> operand_;
    std::optional<std::string> modeLabelText_;
    int64_t maximumResultDigits_ = 38;
    CalculationViewStyle style_ = CalculationViewStyle::Large;
    std::shared_ptr<UXLabel> valueLabel_;
    std::shared_ptr<UXLabel> modeLabel_;
    std::shared_ptr<UXView> resizeSnapshot_;
};
