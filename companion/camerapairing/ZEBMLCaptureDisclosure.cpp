/*
 * Stores the user's answer about camera capture in the app defaults and builds the strip that
 * shows and changes it. A flip of the switch goes through userToggledSwitch to the controller's
 * setter, which writes the default at once, and each query of the state reads the defaults again.
 * A tap on the text opens an explanatory alert on the parent controller.
 */
#include "companion/camerapairing/ZEBMLCaptureDisclosure.h"

#include <cmath>

#include "companion/camerapairing/ZEBCameraPairingLog.h"
#include "companion/internal/ZEBInternalUserStudyAssetManager.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/companionsettings/XKTNotificationAppController.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXAttributedString.h"
#include "platform/ui/UXFont.h"

KQ_REGISTER_CLASS(ZEBMLCaptureDisclosureView)

namespace {
std::shared_ptr<KQUserDefaults> appDefaults() { return KQUserDefaults::initWithSuiteName(ZEBAppDefaultsDomain); }

std::string studyText(const std::string& key) { return ZEBInternalUserStudyAssetManager::text(key); }

}  // namespace

uint64_t ZEBMLCaptureDisclosureController::disclosureState() {
    // The key records a refusal, so its truth is inverted: absent gives 0, a stored 0 gives 1
    // (accepted), a stored 1 gives 2 (declined).
    const KQValue value = appDefaults()->objectForKey(ZEBMLCaptureDeniedKey);
    if (value.isNil()) return 0;
    return value.boolValue() ? 2 : 1;
}

void ZEBMLCaptureDisclosureController::setUserAcceptedDisclosure(bool accepted) {
    appDefaults()->setObjectForKey(KQValue(int64_t(accepted ? 0 : 1)), ZEBMLCaptureDeniedKey);
}

// Removing the key, unlike storing 0, brings back the never answered state.
void ZEBMLCaptureDisclosureController::clearDisclosure() { appDefaults()->removeObjectForKey(ZEBMLCaptureDeniedKey); }

std::shared_ptr<ZEBMLCaptureDisclosureView> ZEBMLCaptureDisclosureView::initWithFrame(GRRect frame) {
    auto view = std::shared_ptr<ZEBMLCaptureDisclosureView>(new ZEBMLCaptureDisclosureView());
    view->setFrame(frame);
    view->setBackgroundColor(UXColor::colorWithWhiteAlpha(0.7, 0.45));
    view->toggle_ = UXSwitch::init();
    // The view owns the switch and the recognizer, which hold these callbacks; a strong capture
    // would be a cycle that keeps the view alive.
    std::weak_ptr<ZEBMLCaptureDisclosureView> weak = view;
    view->toggle_->addActionForControlEvents(
        [weak](UXControl& sender) {
            if (auto strong = weak.lock()) strong->userToggledSwitch(sender);
        },
        UXControlEvents::ValueChanged);
    view->toggle_->setOnAnimated(ZEBMLCaptureDisclosureController::disclosureEffectivelyAccepted(), false);

    const std::string text = studyText("CAPTURE_DISCLOSURE");
    UXTextAttributes plain = UXTextAttributes::withFont(UXFont::systemFontOfSize(14));
    plain.foregroundColor = UXColor::whiteColor();
    auto attributed = UXMutableAttributedString::initWithString(text, plain);
    // Only the last match of the link text is tinted, ignoring case; with no match the whole text
    // stays white.
    if (const auto link = ZEBLastRangeOfStringIgnoringCase(text, studyText("CAPTURE_DISCLOSURE_LINK"))) {
        UXTextAttributes tinted = UXTextAttributes::withFont(UXFont::systemFontOfSize(14));
        tinted.foregroundColor = XKTZizaziTintColor();
        attributed->setAttributesRange(tinted, *link);
    }
    view->text_ = UXLabel::initWithFrame({});
    view->text_->setAttributedText(attributed);
    view->text_->setNumberOfLines(0);
    view->text_->setUserInteractionEnabled(true);
    view->tap_ = UXTapGestureRecognizer::initWithAction([weak](UXGestureRecognizer& recognizer) {
        if (auto strong = weak.lock()) strong->tappedLearnMore(recognizer);
    });
    // The recognizer covers the whole label, so a tap beside the tinted words opens the alert too.
    view->text_->addGestureRecognizer(view->tap_);
    view->addSubview(view->toggle_);
    view->addSubview(view->text_);
    return view;
}

void ZEBMLCaptureDisclosureView::userToggledSwitch(UXControl& sender) {
    auto* toggle = dynamic_cast<UXSwitch*>(&sender);
    if (toggle) ZEBMLCaptureDisclosureController::setUserAcceptedDisclosure(toggle->isOn());
}

void ZEBMLCaptureDisclosureView::tappedLearnMore(UXGestureRecognizer&) {
    auto parent = parentController();
    // The parent is held weakly, and without one there is nothing to present on.
    if (!parent) return;
    auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
        studyText("LEARN_MORE_TITLE"), studyText("LEARN_MORE_BODY"), UXAlertControllerStyle::Alert);
    auto okay = UXAlertAction::actionWithTitleStyleHandler(studyText("LEARN_MORE_OKAY"), UXAlertActionStyle::Default, {});
    alert->addAction(okay);
    alert->setPreferredAction(okay);
    KQLogDefault(zeb_camera_log(), "Presenting 'Learn More' alert");
    parent->presentViewControllerAnimatedCompletion(alert, true, {});
}

void ZEBMLCaptureDisclosureView::layoutSubviews() {
    UXView::layoutSubviews();
    const double w = bounds().size.width, h = bounds().size.height;
    const GRSize fitting = toggle_->sizeThatFits({0, 0});
    const double sw = fitting.width, sh = fitting.height;
    toggle_->setFrame({{w - sw - 20, std::floor(float((h - sh) / 2))}, {sw, sh}});
    // The text is measured 20 narrower than its frame, so the height found is enough for the
    // wrapped lines. With w 320 and a switch 51 wide, it is measured at 209 and framed from 10 to
    // 239, and the switch starts at 249.
    const double lh = text_->sizeThatFits({w - sw - 60, 0}).height;
    text_->setFrame({{10, std::floor(float((h - lh) / 2))}, {w - sw - 40, lh}});
}
