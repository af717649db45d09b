#pragma once

// The General pane of the watch settings: software update with its badge,
// automatic app installs (through the app-conduit kit), the wrist, power
// saving, screenshots, nightstand, background app updating, workout, the
// log collection row and the links to the other general panes. And the
// privacy pane, whose header explains what the phone shares and links to
// the phone's own privacy settings.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "companion/shell/ZEBListController.h"
#include "platform/kits/fitnessinterface/KVUIFitness.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/settingskit/XTTableCell.h"
#include "platform/settingskit/XTURLHandling.h"
#include "platform/stores/health/XJWheelchairUseCharacteristicCache.h"
#include "platform/ui/UXGestureRecognizer.h"
#include "platform/ui/UXLabel.h"

inline constexpr const char ZEBAlwaysInstallSettingChangedNotification[] = "ZEBAlwaysInstallSettingChangedNotification";
inline constexpr const char ZEBPowerSavingTelephonyCapability[] = "4AA3FF3B-3224-42E6-995E-481F49AE9260";
inline constexpr const char ZEBDeveloperSettingsBundlePath[] = "/Developer/Library/PreferenceBundles/Developer Settings.bundle";
inline constexpr const char ZEBScreenshotSetting[] = "allowScreenShot";

class ZEBGeneralSettingsController : public ZEBListController,
                                     public XJWheelchairUseCharacteristicCacheObserver,
                                     public XTURLHandler {
    KQ_CLASS(ZEBGeneralSettingsController, ZEBListController)

public:
    static std::shared_ptr<ZEBGeneralSettingsController> init();
    ~ZEBGeneralSettingsController() override;

    std::vector<XTSpecifierRef> specifiers() override;
    bool reloadingSpecifiersUpdatesSearchModel() override { return true; }
    static bool allowLogCollection();
    void dumpLogs(const XTSpecifierRef& specifier);
    KQValue automaticDownloadsEnabled(const XTSpecifierRef&) { return alwaysInstall_; }
    void setAutomaticDownloadsEnabledSpecifier(const KQValue& value, const XTSpecifierRef& specifier);
    KQValue getTrovikWristChoice(const XTSpecifierRef& specifier);
    // Rebuilds the rows, then opens the row the URL's path names first (a "zizazi:" URL's sub-page, such as
    // "SOFTWARE_UPDATE_LINK"); a page it opens that handles URLs gets the rest of the path.
    void handleURL(KQDictionary& url) override;
    void _gotAutomaticAppInstallState(bool alwaysInstall);
    void wheelchairUseCharacteristicCacheWheelchairUsageDidChange(XJWheelchairUseCharacteristicCache&, bool) override { reloadSpecifiers(); }

    // Rows bound to a watch domain are watch settings.
    void setPreferenceValueSpecifier(const KQValue& value, const XTSpecifierRef& specifier) override;
    KQValue readPreferenceValue(const XTSpecifierRef& specifier) override;

    bool logsAreDumping() const { return logsAreDumping_; }
    bool alwaysInstall() const { return alwaysInstall_; }
    const std::shared_ptr<XJWheelchairUseCharacteristicCache>& wheelchairUseCharacteristicCache() const { return wheelchair_; }

protected:
    ZEBGeneralSettingsController() = default;

private:
    void collectDiagnosticReports();
    bool logsAreDumping_ = false;
    bool alwaysInstall_ = false;
    std::shared_ptr<XJWheelchairUseCharacteristicCache> wheelchair_;
    std::vector<KQObserverToken> observers_;
    std::vector<int> tokens_;
};

class ZEBPrivacyController : public XTListController {
    KQ_CLASS(ZEBPrivacyController, XTListController)

public:
    static std::shared_ptr<ZEBPrivacyController> init();
    std::vector<XTSpecifierRef> specifiers() override;
    std::optional<std::string> _footerTextForGroupID(const std::string& identifier);
    void showSettingsPrivacyPane();
    void resetMotionCalibrationConfirmed(const XTSpecifierRef& specifier);
    // Rows bound to a watch domain are watch settings.
    void setPreferenceValueSpecifier(const KQValue& value, const XTSpecifierRef& specifier) override;
    KQValue readPreferenceValue(const XTSpecifierRef& specifier) override;
    const std::shared_ptr<KVUIFormattingManager>& formattingManager() const { return formattingManager_; }

protected:
    ZEBPrivacyController() = default;

private:
    std::shared_ptr<KVUIFormattingManager> formattingManager_;
};

class ZEBPrivacyHeaderView : public UXView, public XTHeaderFooterView {
    KQ_CLASS(ZEBPrivacyHeaderView, UXView)

public:
    // Made by class name for its group row.
    static std::shared_ptr<ZEBPrivacyHeaderView> init() { return initWithFrame({}); }
    static std::shared_ptr<ZEBPrivacyHeaderView> initWithSpecifier(const XTSpecifierRef& specifier);
    static std::shared_ptr<ZEBPrivacyHeaderView> initWithFrame(GRRect frame);
    ~ZEBPrivacyHeaderView() override;
    void setController(const std::shared_ptr<ZEBPrivacyController>& controller);
    std::shared_ptr<ZEBPrivacyController> controller() const { return controller_.lock(); }
    void layoutLabel();
    void layoutSubviews() override;
    double preferredHeightForWidth(double width) override;
    UXAttributedStringRef _attributedDetailString();
    // The accessibility interface style changed (darker system colours on or off): the text is made again.
    void accessibilityInterfaceStyleDidChange();
    const std::shared_ptr<UXLabel>& detailLabel() const { return detailLabel_; }
    const std::shared_ptr<UXTapGestureRecognizer>& recognizer() const { return recognizer_; }

protected:
    ZEBPrivacyHeaderView() = default;

private:
    std::weak_ptr<ZEBPrivacyController> controller_;
    std::shared_ptr<UXTapGestureRecognizer> recognizer_;
    std::shared_ptr<UXLabel> detailLabel_;
    KQObserverToken styleObserver_;
};
