#pragma once

// One key of the keypads: a round (or capsule) key in its group's colour
// with the key's label centred on it, a highlight overlay faded in and out
// while a finger is on it, and an active look that cross-fades from a still
// picture of the old look. Touches and key input belong to the keypad view.

#include <memory>
#include <optional>
#include <string>

#include "calculator/engine/CalculatorButton.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXView.h"

class CalculatorKeypadButton : public UXView {
    KQ_CLASS(CalculatorKeypadButton, UXView)

public:
    static constexpr double kAnimationDuration = 0.5;

    class HighlightView : public UXView {
        KQ_CLASS(HighlightView, UXView)

    public:
        static std::shared_ptr<HighlightView> initWithFrame(GRRect frame);
        // Not supported: stops the program.
        [[noreturn]] static std::shared_ptr<HighlightView> initWithCoder(const std::shared_ptr<KQObject>& coder);

        UXColorRef fillColor() const { return fillColor_; }
        // Stores only; the next draw uses it.
        void setFillColor(UXColorRef color) { fillColor_ = std::move(color); }
        void drawRect(GRRect rect) override;

    protected:
        HighlightView() = default;

    private:
        UXColorRef fillColor_;
    };

    static std::shared_ptr<CalculatorKeypadButton> initWithFrameCalculatorButtonID(GRRect frame,
                                                                                   CalculatorButton calculatorButtonID);
    // Not supported: stops the program.
    [[noreturn]] static std::shared_ptr<CalculatorKeypadButton> initWithCoder(const std::shared_ptr<KQObject>& coder);

    const std::shared_ptr<UXLabel>& label() const { return label_; }
    const std::shared_ptr<HighlightView>& highlightView() const { return highlightView_; }

    CalculatorButton calculatorButtonID() const { return calculatorButtonID_; }
    // Stores only: colours follow at the next draw and the next active change.
    void setCalculatorButtonID(CalculatorButton button) { calculatorButtonID_ = button; }

    bool isHighlighted() const { return isHighlighted_; }
    void setIsHighlighted(bool highlighted) { setHighlightedAnimated(highlighted, false); }
    bool isActive() const { return isActive_; }
    void setIsActive(bool active) { setActiveAnimated(active, false); }

    std::optional<std::string> text() const { return label_->text(); }
    void setText(std::optional<std::string> text) { label_->setText(std::move(text)); }
    UXAttributedStringRef attributedText() const { return label_->attributedText(); }
    void setAttributedText(UXAttributedStringRef text) { label_->setAttributedText(std::move(text)); }

    // Where the label goes; none is the whole button.
    std::optional<GRRect> labelFrame() const { return labelFrame_; }
    void setLabelFrame(std::optional<GRRect> frame);

    void setHighlightedAnimated(bool highlighted, bool animated);
    void setActiveAnimated(bool active, bool animated);

    void layoutSubviews() override;
    void drawRect(GRRect rect) override;

protected:
    CalculatorKeypadButton() = default;

private:
    UXColorRef fillColor() const;
    UXColorRef highlightColor() const;
    UXColorRef activeFillColor() const;
    void updateLabelTextColor();

    std::shared_ptr<UXLabel> label_;
    std::shared_ptr<HighlightView> highlightView_;
    bool isHighlighted_ = false;
    bool isActive_ = false;
    CalculatorButton calculatorButtonID_;
    std::optional<GRRect> labelFrame_;
};
