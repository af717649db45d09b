#pragma once

// The car screen's in-call row of round call buttons. Its host sets a
// buttons mode; the view turns it into an ordered list of button types,
// reuses or makes one button per type and call state, spreads them across
// its width and fades the others out. It keeps enabled and toggled looks in
// line with its delegate on the call centre's notifications and reports
// taps without acting on them. The host lies outside the car screen.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXPressResponder.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXLayoutConstraint.h"
#include "platform/ui/UXPress.h"

using PHDashloInCallButtonType = int64_t;
enum : PHDashloInCallButtonType {
    PHDashloInCallButtonTypeEndCall = 0, PHDashloInCallButtonTypeMute, PHDashloInCallButtonTypeKeypad,
    PHDashloInCallButtonTypeAddCall, PHDashloInCallButtonTypeDeclineCall, PHDashloInCallButtonTypeMergeCalls,
    PHDashloInCallButtonTypeSwapCalls, PHDashloInCallButtonTypeSplit, PHDashloInCallButtonTypeAnswer,
    PHDashloInCallButtonTypeDeclineWithMessage, PHDashloInCallButtonTypeEndCallAndAnswer,
    PHDashloInCallButtonTypeHoldCallAndAnswer, PHDashloInCallButtonTypeEndHeldAndAnswer, PHDashloInCallButtonTypeIgnore,
    PHDashloInCallButtonTypeCallFailureCallBack, PHDashloInCallButtonTypeCallFailureCancel,
    PHDashloInCallButtonTypeSendToVoicemail, PHDashloInCallButtonTypeHold,
};

class PHDashloInCallButton;

// Draws the round background of a button (kept as data by the toolkit).
class PHDashloInCallButtonRing : public UXView {
    KQ_CLASS(PHDashloInCallButtonRing, UXView)

public:
    static std::shared_ptr<PHDashloInCallButtonRing> initWithFrame(GRRect frame);
    struct Circle {
        GRRect rect;
        UXColorRef fill, stroke;  // one of them
        double lineWidth = 0;
    };
    // The circles a redraw paints, in order.
    std::vector<Circle> drawnCircles() const;
    void drawRect(GRRect rect) override;
    void setFillColor(UXColorRef color);
    const UXColorRef& fillColor() const { return fill_; }
    void setDimmed(bool dimmed);
    bool dimmed() const { return dimmed_; }
    void setSelected(bool selected);
    bool selected() const { return selected_; }
    void setHighlighted(bool highlighted);
    bool highlighted() const { return highlighted_; }
    // White fill when on, none when off.
    void setToggledOn(bool on);
    bool toggledOn() const { return toggledOn_; }
    GRSize intrinsicContentSize() const { return {54, 54}; }
    // Laid out by constraints, the ring is as large as its intrinsic size.
    std::optional<GRSize> _layoutContentSize() const override { return intrinsicContentSize(); }
    int redraws() const { return redraws_; }

protected:
    PHDashloInCallButtonRing() = default;

private:
    UXColorRef fill_;
    bool dimmed_ = false, selected_ = false, highlighted_ = false, toggledOn_ = false;
    int redraws_ = 0;
};

// Paints circles into a graphics context (the current one unless another is given), in order: each filled, or
// stroked at its line width.
void PHDashloDrawCircles(const std::vector<PHDashloInCallButtonRing::Circle>& circles,
                         UXGraphicsContext* context = UXGraphicsGetCurrentContext());

class PHDashloInCallButton : public UXButton, public UXPressResponder {
    KQ_CLASS(PHDashloInCallButton, UXButton)

public:
    static std::shared_ptr<PHDashloInCallButton> initForButtonType(PHDashloInCallButtonType type, int64_t callState);
    PHDashloInCallButtonType inCallButtonType() const { return type_; }
    int64_t callState() const { return callState_; }
    void setCallState(int64_t state) { callState_ = state; }
    bool toggledOn() const { return toggledOn_; }
    void setToggledOn(bool on);
    int64_t specialLayoutType() const { return 0; }
    const std::shared_ptr<UXLabel>& buttonLabel() const { return buttonLabel_; }
    const UXLayoutConstraintRef& horizontalPositioningConstraint() const { return horizontal_; }
    void setHorizontalPositioningConstraint(UXLayoutConstraintRef c) { horizontal_ = std::move(c); }
    const std::shared_ptr<PHDashloInCallButtonRing>& ringView() const { return ring_; }
    const UXColorRef& unhighlightedBackgroundColor() const { return unhighlighted_; }
    void setUnhighlightedBackgroundColor(UXColorRef color) { unhighlighted_ = std::move(color); }
    GRSize intrinsicContentSize() const;
    const std::shared_ptr<UXLabel>& viewForLastBaselineLayout() const { return buttonLabel_; }
    // The glyph's insets in the 75-point box by the type's layout group: the bottom 20 points left
    // to the caption, or for the combined answer types 20 points above the box.
    static UXEdgeInsets glyphInsetsForButtonType(PHDashloInCallButtonType type);
    // The glyph centred inside the content rectangle less the type's glyph insets.
    GRRect imageRectForContentRect(GRRect contentRect) const override;
    // Pictures: the ring is painted with the button's look, under its glyph.
    bool _drawsSubviewItself(const UXView& subview) const override;
    void _drawAppearanceInContext(UXGraphicsContext& context) override;

    void setHighlighted(bool highlighted) override;
    void setEnabled(bool enabled) override;
    void setSelected(bool selected) override;
    void setHasRingView(bool has);
    void updateToProperIconColor();
    // A select press highlights the button while it is down; the presses then go on along the chain.
    void pressesBeganWithEvent(const UXPressSet& presses, const UXPressesEvent* event) override;
    void pressesEndedWithEvent(const UXPressSet& presses, const UXPressesEvent* event) override;
    void pressesCancelledWithEvent(const UXPressSet& presses, const UXPressesEvent* event) override;
    // A focus move: a button with a ring is selected exactly when it is the next focused item.
    void didUpdateFocusToItem(const UXView* next);

    // The glyph's image name in the normal state ("" for none), its "_selected" twin, and the
    // colour the glyph is flat-tinted in (none untinted).
    const std::string& glyphName() const { return glyphName_; }
    const std::string& selectedGlyphName() const { return selectedGlyphName_; }
    const UXColorRef& glyphColor() const { return glyphColor_; }

protected:
    PHDashloInCallButton() = default;

private:
    PHDashloInCallButtonType type_ = 0;
    int64_t callState_ = 0;
    bool toggledOn_ = false;
    std::shared_ptr<UXLabel> buttonLabel_;
    UXLayoutConstraintRef horizontal_;
    std::shared_ptr<PHDashloInCallButtonRing> ring_;
    std::string glyphName_, selectedGlyphName_;
    UXColorRef glyphColor_, unhighlighted_;
};

// A thin divider the host may place between buttons.
class XNDashloDividerView : public UXView {
    KQ_CLASS(XNDashloDividerView, UXView)

public:
    static std::shared_ptr<XNDashloDividerView> initWithFrame(GRRect frame);
    GRSize intrinsicContentSize() const { return {1, 50}; }
    const UXLayoutConstraintRef& horizontalPositioningConstraint() const { return horizontal_; }
    void setHorizontalPositioningConstraint(UXLayoutConstraintRef c) { horizontal_ = std::move(c); }

protected:
    XNDashloDividerView() = default;

private:
    UXLayoutConstraintRef horizontal_;
};

class PHDashloInCallHardPauseButton;
class PHDashloHardPauseButtonDelegate {
public:
    virtual ~PHDashloHardPauseButtonDelegate() = default;
    virtual void hardPauseButtonDidChangeVisibility(PHDashloInCallHardPauseButton&) {}
    virtual void hardPauseButtonDidSendHardPauseDigits(PHDashloInCallHardPauseButton&) {}
};

class PHDashloInCallHardPauseButton : public UXButton {
    KQ_CLASS(PHDashloInCallHardPauseButton, UXButton)

public:
    static std::shared_ptr<PHDashloInCallHardPauseButton> init();
    void setDelegate(std::weak_ptr<PHDashloHardPauseButtonDelegate> d) { delegate_ = std::move(d); }
    // Enabled exactly while shown; tells the delegate.
    void setHidden(bool hidden);
    void setHighlighted(bool highlighted) override;
    void hardPausePressed(UXControl&);
    void didUpdateFocusToItem(const UXView* next) { setHighlighted(next == this); }

protected:
    PHDashloInCallHardPauseButton() = default;

private:
    std::weak_ptr<PHDashloHardPauseButtonDelegate> delegate_;
};

class PHDashloInCallButtonsViewDelegate {
public:
    virtual ~PHDashloInCallButtonsViewDelegate() = default;
    virtual int64_t currentCallState() { return 0; }
    virtual bool isKeypadAllowed() { return false; }
    virtual bool canSendMessage() { return false; }
    virtual bool isMuted() { return false; }
    virtual bool isAddCallAllowed() { return false; }
    virtual bool isMergeCallsAllowed() { return false; }
    virtual bool isSwapCallsAllowed() { return false; }
    virtual bool isKeypadEnabled() { return false; }
    virtual bool isHoldEnabled() { return false; }
    virtual void inCallButtonWasTapped(PHDashloInCallButton&) {}
};

class PHDashloInCallButtonsView : public UXView {
    KQ_CLASS(PHDashloInCallButtonsView, UXView)

public:
    static constexpr double kModeAnimationSeconds = 0.35;
    static std::shared_ptr<PHDashloInCallButtonsView> initWithFrame(GRRect frame);
    ~PHDashloInCallButtonsView() override;

    int64_t buttonsMode() const { return mode_; }
    void setButtonsMode(int64_t mode) { mode_ = mode; }
    // Every change animates; `animated` is not consulted.
    void setButtonsModeAnimated(int64_t mode, bool animated);
    void setDelegate(std::weak_ptr<PHDashloInCallButtonsViewDelegate> d) { delegate_ = std::move(d); }
    double buttonDistributionScalingFactor() const { return factor_; }
    const std::map<std::string, std::shared_ptr<PHDashloInCallButton>>& buttonsDictionary() const { return buttons_; }
    const std::vector<std::shared_ptr<PHDashloInCallButton>>& buttonsArray() const { return current_; }
    std::vector<std::shared_ptr<XNDashloDividerView>>& buttonDividerViews() { return dividers_; }
    int64_t highlightedControlIndex() const { return highlightedControlIndex_; }
    void setHighlightedControlIndex(int64_t index) { highlightedControlIndex_ = index; }
    int64_t numberOfControls() const { return static_cast<int64_t>(current_.size()); }

    void setMuted(bool muted);
    void updateButtonsForCallModelState();
    std::shared_ptr<PHDashloInCallButton> buttonForButtonType(PHDashloInCallButtonType type, bool create, double fraction);
    static std::optional<std::string> keyForButtonType(PHDashloInCallButtonType type);
    std::vector<std::shared_ptr<PHDashloInCallButton>> existingButtonsNotInArray(
        const std::vector<std::shared_ptr<PHDashloInCallButton>>& list) const;
    void removeButtons(const std::vector<std::shared_ptr<PHDashloInCallButton>>& list);
    void applyHorizontalPositioningConstraintWithFraction(double fraction, UXView& view, UXLayoutConstraintRef& held);
    double distributedFractionForUndistributedFraction(double fraction) const { return (fraction - 0.5) * factor_ + 0.5; }
    bool shouldShowActionTypeSendToVoicemail() const;
    void buttonWasTapped(UXControl& button);
    std::vector<std::shared_ptr<UXView>> preferredFocusEnvironments() const;
    bool canBecomeFirstResponder() const override { return true; }

protected:
    PHDashloInCallButtonsView() = default;

private:
    std::vector<PHDashloInCallButtonType> typesForMode(int64_t mode);
    std::shared_ptr<PHDashloInCallButtonsViewDelegate> delegate() const { return delegate_.lock(); }

    int64_t mode_ = -1;
    std::weak_ptr<PHDashloInCallButtonsViewDelegate> delegate_;
    double factor_ = 1.17;
    std::map<std::string, std::shared_ptr<PHDashloInCallButton>> buttons_;
    std::vector<std::shared_ptr<PHDashloInCallButton>> current_;
    std::vector<std::shared_ptr<XNDashloDividerView>> dividers_;
    int64_t highlightedControlIndex_ = 0;
    std::vector<KQObserverToken> observers_;
};
