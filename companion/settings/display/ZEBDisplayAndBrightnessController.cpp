/*
 * Builds the rows of a settings pane from its row file and carries their values between the
 * controls and the watch's settings. The getters and setters are registered under selector names
 * so that they can be called by name. A text size goes out as soon as it is set, while a bold text
 * change first puts up a sheet and is written from that sheet's continue action. Three
 * notifications registered in init reload the affected rows when the values change elsewhere, and
 * their tokens live as long as the pane.
 */
#include "companion/settings/display/ZEBDisplayAndBrightnessController.h"

#include <algorithm>
#include <cmath>

#include "companion/settings/ZEBWatchSettings.h"
#include "platform/companionsettings/XKTSettingsListSupport.h"
#include "platform/fs/KQBundle.h"
#include "platform/notify/KQKelpra.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/prefs/QEJManager.h"
#include "platform/settingskit/XKTPillButton.h"
#include "platform/settingskit/XTSettingsKitAdditions.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXImageFlat.h"
#include "platform/ui/UXTableView.h"

KQ_REGISTER_CLASS(ZEBDisplayAndBrightnessController)
KQ_REGISTER_METHOD(ZEBDisplayAndBrightnessController, "textSize:", [](ZEBDisplayAndBrightnessController& self, const KQArray& args) {
    return self.textSize(args.get(0).objectAs<XTSpecifier>());
})
KQ_REGISTER_METHOD(ZEBDisplayAndBrightnessController, "setTextSize:specifier:",
                   [](ZEBDisplayAndBrightnessController& self, const KQArray& args) {
                       // The selector has one colon for each argument, so the value is argument 0
                       // and the row is argument 1.
                       self.setTextSizeSpecifier(args.get(0), args.get(1).objectAs<XTSpecifier>());
                   })
KQ_REGISTER_METHOD(ZEBDisplayAndBrightnessController, "boldTextEnabled:",
                   [](ZEBDisplayAndBrightnessController& self, const KQArray& args) {
                       return self.boldTextEnabled(args.get(0).objectAs<XTSpecifier>());
                   })
KQ_REGISTER_METHOD(ZEBDisplayAndBrightnessController, "setBoldTextEnabled:specifier:",
                   [](ZEBDisplayAndBrightnessController& self, const KQArray& args) {
                       self.setBoldTextEnabledSpecifier(args.get(0), args.get(1).objectAs<XTSpecifier>());
                   })

namespace {

constexpr const char kRowFile[] = "DisplayAndBrightness";
// The toolkit's default table row height.
constexpr double kRowHeight = 44;

std::string localized(const std::string& key) { return KQBundle::mainBundle()->localizedStringForKey(key, {}, kRowFile); }

}  // namespace

std::shared_ptr<ZEBDisplayAndBrightnessController> ZEBDisplayAndBrightnessController::init() {
    // The constructor is protected, which rules out make_shared; a member may still call new here.
    auto pane = std::shared_ptr<ZEBDisplayAndBrightnessController>(new ZEBDisplayAndBrightnessController());
    pane->_initListController();
    // The handlers hold the pane weakly. A strong reference would keep it alive as long as the
    // registrations last, and those end only in its destructor.
    std::weak_ptr<ZEBDisplayAndBrightnessController> weak = pane;
    // The helper borrows pane by reference and runs only inside init, but the handler it registers
    // outlives init and therefore copies the weak pointer and the reaction.
    auto on = [&](const char* name, std::function<void(ZEBDisplayAndBrightnessController&)> reaction) {
        pane->tokens_.push_back(KQKelpra::registerDispatch(name, KQQueue::main(), [weak, reaction](int) {
            if (auto self = weak.lock()) reaction(*self);
        }));
    };
    // A brightness or bold text change touches one row, while a new content size reloads the whole
    // list.
    on("VeskaBrightnessCurveChangedNotification", [](ZEBDisplayAndBrightnessController& self) { self.reloadSpecifier(self.brightnessSlider()); });
    on("VeskaAccessibilityDefaultsChanged", [](ZEBDisplayAndBrightnessController& self) { self.reloadSpecifierID("BOLD_TEXT"); });
    on("VeskaPreferredContentSizeChangedNotification", [](ZEBDisplayAndBrightnessController& self) { self.reloadSpecifiers(); });
    return pane;
}

ZEBDisplayAndBrightnessController::~ZEBDisplayAndBrightnessController() {
    // A registration that failed left an invalid token in the list, and there is nothing to cancel
    // for it.
    for (int token : tokens_)
        if (token != KQKelpra::kInvalidToken) KQKelpra::cancel(token);
}

const std::vector<std::string>& ZEBDisplayAndBrightnessController::contentSizeCategories() {
    // A size's position here is the slider's value, from 0 for extra small to 5 for the largest.
    // textSize and setTextSizeSpecifier both depend on this order, and the upper bound in the
    // setter must follow the length of the list.
    if (categories_.empty())
        categories_ = {UXContentSizeCategoryExtraSmall, UXContentSizeCategorySmall, UXContentSizeCategoryLarge,
                       UXContentSizeCategoryExtraLarge, UXContentSizeCategoryExtraExtraLarge, UXContentSizeCategoryExtraExtraExtraLarge};
    return categories_;
}

UXImageRef ZEBDisplayAndBrightnessController::_sliderTextImageWithSize(double size) {
    return XTSliderTextImage(localized("TextSizeSample"), XKTFontWithSize(size), UXColor::whiteColor());
}

std::vector<XTSpecifierRef> ZEBDisplayAndBrightnessController::specifiers() {
    // Rows are built once and then reused, so images and heights are set again only after the list
    // has been dropped.
    if (hasSpecifiers()) return mutableSpecifiers();
    // The rows are stored before they are decorated because the lookups below go through the pane
    // and not through a local list.
    mutableSpecifiers() = loadSpecifiersFromPlistNameTarget(kRowFile, shared_from_this());
    // Each image is flattened to the accessory highlight colour, then wrapped as a plain object
    // because row properties hold KQValue.
    auto image = [](const char* name) {
        return KQValue(std::static_pointer_cast<const KQObject>(
            UXImageFlatImageWithColor(UXImage::imageNamedInBundleScale(name, nullptr, 2), XKTAccessoryHighlightColor())));
    };
    brightnessSlider_ = specifierForID("BRIGHTNESS_LEVEL_ID");
    // The row found is decorated only if its identifier really matches, so a different row would
    // get neither the images nor the height.
    if (brightnessSlider_ && brightnessSlider_->identifier() == "BRIGHTNESS_LEVEL_ID") {
        brightnessSlider_->setPropertyForKey(image("LessBright"), XTSliderLeftImageKey);
        brightnessSlider_->setPropertyForKey(image("MoreBright"), XTSliderRightImageKey);
        brightnessSlider_->setPropertyForKey(kRowHeight, XTTableCellHeightKey);
    }
    if (auto text = specifierForID("TEXT_SIZE_SLIDER_ID"); text && text->identifier() == "TEXT_SIZE_SLIDER_ID") {
        // The slider's ends show the same sample text, at size 14 on the left for smaller and at
        // 24 on the right for larger.
        text->setPropertyForKey(KQValue(std::static_pointer_cast<const KQObject>(_sliderTextImageWithSize(14))), XTSliderLeftImageKey);
        text->setPropertyForKey(KQValue(std::static_pointer_cast<const KQObject>(_sliderTextImageWithSize(24))), XTSliderRightImageKey);
        text->setPropertyForKey(kRowHeight, XTTableCellHeightKey);
    }
    return mutableSpecifiers();
}

KQValue ZEBDisplayAndBrightnessController::textSize(const XTSpecifierRef&) {
    const KQValue stored = ZEBReadWatchSetting(ZEBPixelryDomain, ZEBPreferredContentSizeCategoryNameKey);
    // With nothing stored the name is the small category, which stands at position 1, so the
    // slider starts there and not at 0.
    const std::string name =
        stored.isString() ? UXContentSizeCategoryNamed(stored.stringValue()) : std::string(UXContentSizeCategorySmall);
    const auto& all = contentSizeCategories();
    auto at = std::find(all.begin(), all.end(), name);
    return at == all.end() ? int64_t(-1) : int64_t(at - all.begin());
}

void ZEBDisplayAndBrightnessController::setTextSizeSpecifier(const KQValue& value, const XTSpecifierRef&) {
    // A slider hands over any number: round it to a step and keep it within the six sizes.
    const double raw = value.isNumber() ? value.doubleValue() : 0;
    // Halves round away from zero: 2.5 becomes 3, extra large. 7.2 rounds to 7 and is cut to 5,
    // -0.6 rounds to -1 and is raised to 0, and NaN or a value that is no number also ends at 0.
    const auto index = size_t(std::clamp<long long>(std::llround(std::isfinite(raw) ? raw : 0), 0, 5));
    ZEBWriteWatchSetting(ZEBPixelryDomain, ZEBPreferredContentSizeCategoryNameKey, contentSizeCategories()[index]);
}

KQValue ZEBDisplayAndBrightnessController::boldTextEnabled(const XTSpecifierRef&) {
    return ZEBReadWatchSetting(ZEBAccessibilityDomain, ZEBEnhancedTextLegibilityEnabledKey).boolValue();
}

void ZEBDisplayAndBrightnessController::setBoldTextEnabledSpecifier(const KQValue& value, const XTSpecifierRef&) {
    // The wanted state is copied now because the continue action runs later, when the caller's
    // value may be gone. That action needs nothing from the pane and writes even if the pane has
    // been released.
    const bool enabled = value.boolValue();
    std::weak_ptr<ZEBDisplayAndBrightnessController> weak = std::static_pointer_cast<ZEBDisplayAndBrightnessController>(shared_from_this());
    auto sheet = UXAlertController::alertControllerWithTitleMessagePreferredStyle(localized("BOLD_TEXT_ALERT_RESTART_TITLE"), std::nullopt,
                                                                                  UXAlertControllerStyle::ActionSheet);
    sheet->addAction(UXAlertAction::actionWithTitleStyleHandler(localized("CANCEL"), UXAlertActionStyle::Cancel, [weak](UXAlertAction&) {
        // Nothing was written, so reloading the row makes its switch read the stored state again.
        if (auto self = weak.lock()) self->_handleCancelForBoldText();
    }));
    sheet->addAction(UXAlertAction::actionWithTitleStyleHandler(localized("CONTINUE"), UXAlertActionStyle::Destructive, [enabled](UXAlertAction&) {
        ZEBWriteWatchSetting(ZEBAccessibilityDomain, ZEBEnhancedTextLegibilityEnabledKey, enabled);
    }));
    boldTextSheet_ = sheet;
    // Without a loaded view, a window and a root controller the sheet is kept in boldTextSheet_
    // but not presented, and the setting stays as it was until the continue action runs.
    auto window = isViewLoaded() ? view()->window() : nullptr;
    auto presenter = window ? window->rootViewController() : nullptr;
    if (presenter) presenter->presentViewControllerAnimatedCompletion(sheet, true, nullptr);
}
