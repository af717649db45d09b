#pragma once

// The child controller that owns the result display: passes the operand,
// digit limit, style and mode text on to its DisplayView, turns a
// horizontal swipe into delete and a long press or double tap into the
// copy/paste menu, checks the pasteboard before Paste is offered, shows a
// rounded highlight behind the number while the menu is open, and drives
// the display through size transitions.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "calculator/engine/Operand.h"
#include "calculator/interface/DisplayView.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXGestureRecognizer.h"
#include "platform/ui/UXViewController.h"

class DisplayViewControllerDelegate {
public:
    virtual ~DisplayViewControllerDelegate() = default;
    virtual void displayViewSwiped() = 0;
    virtual void displayViewCopy() = 0;
    // The cleaned pasteboard value, or nullopt when there is none.
    virtual void displayViewPaste(const std::optional<std::string>& value) = 0;
};

class DisplayViewController : public UXViewController {
    KQ_CLASS(DisplayViewController, UXViewController)

public:
    static std::shared_ptr<DisplayViewController> init();
    static std::shared_ptr<DisplayViewController> initWithLayoutNameBundle(std::optional<std::string> layoutName,
                                                                        std::shared_ptr<KQObject> bundle);
    ~DisplayViewController() override;

    std::shared_ptr<DisplayViewControllerDelegate> displayViewDelegate() const { return delegate_.lock(); }
    void setDisplayViewDelegate(const std::weak_ptr<DisplayViewControllerDelegate>& delegate) { delegate_ = delegate; }
    double minimumDisplayHeight() const { return minimumDisplayHeight_; }
    void setMinimumDisplayHeight(double height) { minimumDisplayHeight_ = height; }
    int64_t maximumResultDigits() const { return maximumResultDigits_; }
    void setMaximumResultDigits(int64_t digits);
    std::optional<std::string> modeLabelText();
    void setModeLabelText(std::optional<std::string> text);
    // The root view, made on first use.
    const std::shared_ptr<DisplayView>& displayView();

    void setDisplayedOperand(const Operand& operand);
    void swipe(UXGestureRecognizer& recognizer);
    void longPress(UXGestureRecognizer& recognizer);
    void doubleTap(UXGestureRecognizer& recognizer);
    void flashDisplay();
    void menuDidHide();
    void preferredTextSizeDidChange();

    // The highlight behind the number while the menu is open; nullptr otherwise.
    const std::shared_ptr<UXView>& highlightOverlayView() const { return highlightOverlayView_; }
    // The pasteboard's text as a plain number ("." decimal point, no grouping), or nullopt.
    std::optional<std::string> formattedPasteboardValue() const;

    void loadView() override;
    void didMoveToParentViewController(const std::shared_ptr<UXViewController>& parent) override;
    void viewWillTransitionToSizeWithTransitionCoordinator(GRSize size,
                                                          const UXTransitionCoordinatorRef& coordinator) override;
    bool canPerformActionWithSender(const std::string& action, const std::shared_ptr<KQObject>& sender) const override;
    bool performActionWithSender(const std::string& action, const std::shared_ptr<KQObject>& sender) override;
    bool canBecomeFirstResponder() const override { return true; }
    bool becomeFirstResponder() override;

protected:
    DisplayViewController() = default;

private:
    void showCalloutBar();
    void setHighlighted(bool highlighted);
    void copy();
    void paste();

public:
    // The object's own copy stays callable beside the menu's copy action.
    using KQObject::copy;

private:
    std::weak_ptr<DisplayViewControllerDelegate> delegate_;
    double minimumDisplayHeight_ = 0;
    int64_t maximumResultDigits_ = 38;
    std::shared_ptr<DisplayView> displayView_;
    std::shared_ptr<UXView> highlightOverlayView_;
    bool highlighted_ = false;
    KQObserverToken menuObserver_;
    KQObserverToken textSizeObserver_;
};

// A pasted text as a plain number under the current locale: its grouping
// separators removed, the longest number prefix read, written with "." and
// no grouping; nullopt when no finite number starts it.
std::optional<std::string> formattedPastedNumber(std::string text);

// Compact for a rectangle wider than tall, else Large.
CalculationViewStyle displayStyleForFrame(GRRect frame);
