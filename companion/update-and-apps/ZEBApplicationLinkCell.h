#pragma once

// The row cell of a store watch app in the watch settings list: its install
// state as detail text or, on rows of the installed and available sections,
// an inline install button and a spinner button that shows progress and
// stops; a badge after the title of a beta app. The last progress of every
// app is kept across cells. Main queue only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "companion/shell/ZEBPreferencesListController.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXCircularProgressView.h"

inline constexpr const char ZEBRotationAnimationKey[] = "ZEBRotationAnimationKey";

// The section identifier of a watch-app row's bulletin section record: the watch app's bundle identifier.
std::string ZEBWatchAppIDOfRow(const XTSpecifierRef& row);

// The colour as shown with darker system colours on (itself otherwise).
UXColorRef ZEBHighContrastColor(const UXColorRef& color);

// The small badge after a row title: type 0 none, 1 the new dot.
class ZEBApplicationLabelAccessoryView : public UXView {
    KQ_CLASS(ZEBApplicationLabelAccessoryView, UXView)

public:
    static std::shared_ptr<ZEBApplicationLabelAccessoryView> initWithLabelAccessoryType(int64_t type);
    static std::shared_ptr<ZEBApplicationLabelAccessoryView> initWithFrame(GRRect frame);
    // Raises: the badge is never read from a layout file.
    static std::shared_ptr<ZEBApplicationLabelAccessoryView> initWithCoder();
    int64_t type() const { return type_; }
    const std::shared_ptr<UXImageView>& dotView() const { return dot_; }

protected:
    ZEBApplicationLabelAccessoryView() = default;

private:
    int64_t type_ = 0;
    std::shared_ptr<UXImageView> dot_;
};

// The circular spinner and progress button of an app row.
class ZEBInstallSpinnerButton : public UXButton {
    KQ_CLASS(ZEBInstallSpinnerButton, UXButton)

public:
    static UXImageRef applicationSpinnerView();
    static std::shared_ptr<ZEBInstallSpinnerButton> initWithFrame(GRRect frame);
    void showProgressAnimation();
    void stopProgressAnimation() { stopSpinnerView(); }
    void stopSpinnerView();
    void setProgressAnimated(double progress, bool animated);
    void prepareProgressIndicatorIfNeeded();
    void layoutSubviews() override;

    const std::shared_ptr<UXImageView>& spinnerView() const { return spinnerView_; }
    const std::shared_ptr<UXView>& squareView() const { return squareView_; }
    bool showingSpinner() const { return showingSpinner_; }
    const std::shared_ptr<UXCircularProgressView>& progressIndicator() const { return progressIndicator_; }

protected:
    ZEBInstallSpinnerButton() = default;

private:
    std::shared_ptr<UXImageView> spinnerView_;
    std::shared_ptr<UXView> squareView_;
    bool showingSpinner_ = false;
    std::shared_ptr<UXCircularProgressView> progressIndicator_;
};

class ZEBApplicationLinkCell : public ZEBLinkCell {
    KQ_CLASS(ZEBApplicationLinkCell, ZEBLinkCell)

public:
    static std::shared_ptr<ZEBApplicationLinkCell> initWithStyleReuseIdentifierSpecifier(UXTableViewCellStyle style,
                                                                                         std::string reuseIdentifier,
                                                                                         const XTSpecifierRef& specifier);
    ~ZEBApplicationLinkCell() override;

    void installApp();
    void stopInstallation();
    void installVeskaBundleForDevice(const std::string& bundleID, const VXPairedDeviceRegistry::DeviceRef& device);
    void refreshCellContentsWithSpecifier(const XTSpecifierRef& specifier, const KQValue& value) override;
    void layoutSubviews() override;
    void updateProgress(const KQNotification& notification);
    VXPairedDeviceRegistry::DeviceRef device() const;
    // App id to the last progress seen for it (one per process).
    static KQDictionary& cachedInstalledProgressByAppID();

    bool useInlineInstallButtonUI() const { return useInlineInstallButtonUI_; }
    const std::shared_ptr<ZEBApplicationLabelAccessoryView>& labelAccessoryView() const { return labelAccessoryView_; }
    const std::shared_ptr<UXButton>& installButton() const { return installButton_; }
    const std::shared_ptr<ZEBInstallSpinnerButton>& installSpinnerButton() const { return installSpinnerButton_; }
    const std::string& appID() const { return appID_; }
    const UXColorRef& enabledColor() const { return enabledColor_; }
    const UXColorRef& disabledColor() const { return disabledColor_; }

protected:
    ZEBApplicationLinkCell() = default;

private:
    int64_t installState() const;
    void observeProgress();
    bool useInlineInstallButtonUI_ = false;
    std::shared_ptr<ZEBApplicationLabelAccessoryView> labelAccessoryView_;
    std::shared_ptr<UXButton> installButton_;
    std::shared_ptr<ZEBInstallSpinnerButton> installSpinnerButton_;
    std::string appID_;
    UXColorRef enabledColor_;
    UXColorRef disabledColor_;
    std::optional<KQObserverToken> progressObserver_;
};

// The cell of a row naming one of the app install pages' cell classes; nil for others.
std::shared_ptr<XTTableCell> ZEBAppInstallCellForSpecifier(const XTSpecifierRef& specifier);
