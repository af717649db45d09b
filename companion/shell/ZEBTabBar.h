#pragma once

// The app's tab bar: its controller and its background, a blurred backdrop
// with a one-pixel hairline along the top, light or dark with the look of
// the selected tab.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/UXTabBarController.h"
#include "platform/ui/UXVisualEffectView.h"

// The face gallery's bundle, loaded only from this one place.
inline constexpr const char ZEBGalleryBundleFolder[] = "/System/Share/VeskaPreferenceBundles/Customization";
inline constexpr const char ZEBGalleryBundleName[] = "QELCustomization.bundle";

// The backdrop styles of the two looks.
inline constexpr int64_t ZEBTabBarLightBackdropStyle = 10060;
inline constexpr int64_t ZEBTabBarDarkBackdropStyle = 11050;

class ZEBTabBarBackgroundView : public UXView {
    KQ_CLASS(ZEBTabBarBackgroundView, UXView)

public:
    static std::shared_ptr<ZEBTabBarBackgroundView> initWithFrame(GRRect frame);
    const std::shared_ptr<UXBackdropView>& backdropView() const { return backdropView_; }
    const std::shared_ptr<UXView>& borderView() const { return borderView_; }
    int64_t backdropStyle() const { return backdropStyle_; }
    void setBackdropStyle(int64_t style);
    std::optional<std::string> backdropGroupName() const { return backdropView_->groupName(); }
    void setBackdropGroupName(const std::optional<std::string>& name);
    void layoutSubviews() override;

    // Stored for the toolkit, not used by the view.
    bool barWantsAdaptiveBackdrop() const { return barWantsAdaptiveBackdrop_; }
    void setBarWantsAdaptiveBackdrop(bool wants) { barWantsAdaptiveBackdrop_ = wants; }
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool translucent) { translucent_ = translucent; }
    int64_t barStyle() const { return barStyle_; }
    void setBarStyle(int64_t style) { barStyle_ = style; }
    // No custom background image.
    UXImageRef _currentCustomBackground() const { return nullptr; }
    void _setFrameForceUpdateBackgroundImage(GRRect frame, bool) { setFrame(frame); }

    // The hairline colours of the two looks.
    static UXColorRef barHairlineShadowColor();
    static UXColorRef barStyleBlackHairlineShadowColor();

protected:
    ZEBTabBarBackgroundView() = default;

private:
    std::shared_ptr<UXBackdropView> backdropView_;
    std::shared_ptr<UXView> borderView_;
    int64_t backdropStyle_ = 0;
    bool barWantsAdaptiveBackdrop_ = false;
    bool translucent_ = false;
    int64_t barStyle_ = 0;
};

class ZEBTabBarController : public UXTabBarController {
    KQ_CLASS(ZEBTabBarController, UXTabBarController)

public:
    static std::shared_ptr<ZEBTabBarController> init();
    const std::shared_ptr<ZEBTabBarBackgroundView>& tabBarBackgroundView() const { return tabBarBackgroundView_; }
    void setTabBarBackdropStyle(int64_t style) { tabBarBackgroundView_->setBackdropStyle(style); }
    // The toolkit's own group name of its tab bar backdrops; this toolkit has none.
    std::optional<std::string> _backdropGroupName() const { return std::nullopt; }
    void viewDidLayoutSubviews() override;
    // The status bar follows the look of the selected tab.
    int64_t preferredStatusBarStyle() const override { return statusBarStyle_; }
    void setStatusBarStyle(int64_t style) { statusBarStyle_ = style; }

protected:
    ZEBTabBarController() = default;

private:
    std::shared_ptr<ZEBTabBarBackgroundView> tabBarBackgroundView_;
    int64_t statusBarStyle_ = 0;
};
