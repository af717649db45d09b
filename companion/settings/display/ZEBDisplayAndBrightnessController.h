#pragma once

// The Display and Brightness pane: the watch's brightness slider, its text
// size ("com.orvane.Pixelry") and bold text ("com.orvane.Accessibility",
// written only after the user confirms in a sheet); each write goes to the
// watch as its one key.

#include <memory>
#include <string>
#include <vector>

#include "platform/settingskit/XTListController.h"
#include "platform/ui/UXGraphics.h"

inline constexpr const char ZEBAccessibilityDomain[] = "com.orvane.Accessibility";
inline constexpr const char ZEBEnhancedTextLegibilityEnabledKey[] = "EnhancedTextLegibilityEnabled";
inline constexpr const char ZEBPixelryDomain[] = "com.orvane.Pixelry";
inline constexpr const char ZEBPreferredContentSizeCategoryNameKey[] = "UXPreferredContentSizeCategoryName";

class UXAlertController;

class ZEBDisplayAndBrightnessController : public XTListController {
    KQ_CLASS(ZEBDisplayAndBrightnessController, XTListController)

public:
    static std::shared_ptr<ZEBDisplayAndBrightnessController> init();
    ~ZEBDisplayAndBrightnessController() override;

    // The six text sizes in slider order (no medium step).
    const std::vector<std::string>& contentSizeCategories();
    const XTSpecifierRef& brightnessSlider() const { return brightnessSlider_; }
    std::vector<XTSpecifierRef> specifiers() override;

    // The stored size's index, -1 when the stored name is none of the six (small when nothing is stored).
    KQValue textSize(const XTSpecifierRef& specifier);
    // The slider value rounded and kept within the six sizes.
    void setTextSizeSpecifier(const KQValue& value, const XTSpecifierRef& specifier);
    KQValue boldTextEnabled(const XTSpecifierRef& specifier);
    // Asks first; only "CONTINUE" writes.
    void setBoldTextEnabledSpecifier(const KQValue& value, const XTSpecifierRef& specifier);
    void _handleCancelForBoldText() { reloadSpecifierID("BOLD_TEXT"); }
    const std::shared_ptr<UXAlertController>& boldTextSheet() const { return boldTextSheet_; }

    UXImageRef _sliderTextImageWithSize(double size);

protected:
    ZEBDisplayAndBrightnessController() = default;

private:
    std::vector<std::string> categories_;
    XTSpecifierRef brightnessSlider_;
    std::shared_ptr<UXAlertController> boldTextSheet_;
    std::vector<int> tokens_;
};
