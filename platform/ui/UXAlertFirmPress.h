#pragma once

// Alerts that a firm press on a view brings up, growing out of that view
// (the alert's preferred style UXAlertControllerStyleFirmPress). A view is
// registered with its alert and a delegate; at a firm press the delegate is
// asked whether to present, who presents, and is told just before, so it can
// fill the alert. The system's press detection is the test face's here.
// Main thread only.

#include <memory>
#include <optional>

#include "platform/ui/UXAlertController.h"

inline constexpr UXAlertControllerStyle UXAlertControllerStyleFirmPress = static_cast<UXAlertControllerStyle>(1000);

class UXAlertFirmPressDelegate {
public:
    virtual ~UXAlertFirmPressDelegate() = default;
    virtual bool _shouldPerformSystemProvidedPresentationOfAlertControllerAtLocation(UXAlertController& alert,
                                                                                     GRPoint location) {
        (void)alert, (void)location;
        return true;
    }
    virtual std::shared_ptr<UXViewController> _presentingViewControllerForSystemProvidedPresentationOfAlertController(
        UXAlertController& alert) = 0;
    virtual void _willBeginSystemProvidedPresentationOfAlertController(UXAlertController& alert) { (void)alert; }
};

// A firm press on `view` presents `alert` (both held weakly).
void UXAlertControllerSetViewForSystemProvidedPresentation(const std::shared_ptr<UXAlertController>& alert,
                                                           const std::shared_ptr<UXView>& view,
                                                           const std::shared_ptr<UXAlertFirmPressDelegate>& delegate);

// Where an alert's presentation comes from: a view and a rectangle in it.
struct UXAlertPresentationSource {
    std::weak_ptr<UXView> view;
    GRRect rect;
};
void UXAlertControllerSetPresentationSource(const UXAlertController& alert, const std::shared_ptr<UXView>& view, GRRect rect);
std::optional<UXAlertPresentationSource> UXAlertControllerPresentationSource(const UXAlertController& alert);

struct UXFirmPressTesting {
    // A firm press at `location` in `view`: true when an alert was presented.
    static bool firmPress(const UXView& view, GRPoint location);
};
