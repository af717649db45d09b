/*
 * Separates the stored answer from its display: the controller has only static functions over the
 * app defaults, and the view calls them to fill and update its switch. Other code can therefore
 * ask for the consent without a view, as the scanner does before it creates a writer.
 */
#pragma once
// The camera-capture consent of internal installs: an app default that is
// absent until the user answers, and the strip with its switch and text.
#include <cstdint>
#include <memory>

#include "platform/ui/UXControls.h"
#include "platform/ui/UXGestureRecognizer.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXView.h"
#include "platform/ui/UXViewController.h"

// True means declined; a missing key means no answer yet.
inline constexpr const char ZEBMLCaptureDeniedKey[] = "ZEBMLCaptureDenied";
// The scanner reads its debug switches from this same suite.
inline constexpr const char ZEBAppDefaultsDomain[] = "com.orvane.Zizazi";

class ZEBMLCaptureDisclosureController {
public:
    // 0 never answered, 1 accepted, 2 declined.
    static uint64_t disclosureState();
    // Never answered counts as accepted.
    static bool disclosureEffectivelyAccepted() { return disclosureState() < 2; }
    static void setUserAcceptedDisclosure(bool accepted);
    static void clearDisclosure();
};

class ZEBMLCaptureDisclosureView : public UXView {
    KQ_CLASS(ZEBMLCaptureDisclosureView, UXView)

public:
    static std::shared_ptr<ZEBMLCaptureDisclosureView> initWithFrame(GRRect frame);

    // Null once the controller is gone or before one is set.
    std::shared_ptr<UXViewController> parentController() const { return parent_.lock(); }
    void setParentController(const std::shared_ptr<UXViewController>& parent) { parent_ = parent; }
    const std::shared_ptr<UXSwitch>& disclosureToggle() const { return toggle_; }
    const std::shared_ptr<UXLabel>& descriptionText() const { return text_; }
    const std::shared_ptr<UXTapGestureRecognizer>& tapRecognizer() const { return tap_; }

    void userToggledSwitch(UXControl& sender);
    void tappedLearnMore(UXGestureRecognizer& recognizer);
    void layoutSubviews() override;

protected:
    ZEBMLCaptureDisclosureView() = default;

private:
    // Weak, so the strip does not keep the controller that presents its alert alive.
    std::weak_ptr<UXViewController> parent_;
    std::shared_ptr<UXSwitch> toggle_;
    std::shared_ptr<UXLabel> text_;
    std::shared_ptr<UXTapGestureRecognizer> tap_;
};
