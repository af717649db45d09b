#pragma once

// The workout app's settings pane (principal class of the bundle) and the
// about page of gym-equipment pairing that its NFC footer opens.

#include <memory>
#include <string>

#include "platform/companionsettings/XKTNotificationAppController.h"
#include "platform/stores/health/XJWheelchairUseCharacteristicCache.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXScrollView.h"

class XJHealthStore;

// Capabilities of the active watch the pane tests.
inline constexpr const char ZOLTTelephonyCapability[] = "4AA3FF3B-3224-42E6-995E-481F49AE9260";
inline constexpr const char ZOLTWorkoutMusicAutostartCapability[] = "66DE554B-3959-40C7-88B1-81E8481E3B84";
inline constexpr const char ZOLTGymEquipmentNFCCapability[] = "97181DA3-0809-43D6-9559-3FDBC5629F62";
// The NFC switch's identifier in the row file (removed and reloaded under it).
inline constexpr const char ZOLTNFCSwitchID[] = "NFC_ENABLED_LABEL_ID";

class ZOLTExertionSettingsController : public XKTNotificationAppController,
                                       public XJWheelchairUseCharacteristicCacheObserver {
    KQ_CLASS(ZOLTExertionSettingsController, XKTNotificationAppController)

public:
    static std::shared_ptr<ZOLTExertionSettingsController> init();
    ~ZOLTExertionSettingsController() override;

    std::string localizedPaneTitle() override;
    std::string applicationBundleIdentifier() override;
    std::vector<XTSpecifierRef> specifiers() override;

    void _addAboutTextToSpecifier(const XTSpecifierRef& group);
    void _openPrivacyLink();
    // Getters the row file names; each takes the row.
    std::string selectedPaceViewString(const XTSpecifierRef& row);
    std::string selectedMetricViewString(const XTSpecifierRef& row);
    std::string selectedMusicViewString(const XTSpecifierRef& row);
    KQValue NFCAlwaysOn(const XTSpecifierRef& row);

    // Counts a changed setting of the counted keys, then writes through the base.
    void setPreferenceValueSpecifier(const KQValue& value, const XTSpecifierRef& specifier) override;
    void wheelchairUseCharacteristicCacheWheelchairUsageDidChange(XJWheelchairUseCharacteristicCache& cache,
                                                                  bool wheelchairUser) override;

protected:
    ZOLTExertionSettingsController() = default;

private:
    std::shared_ptr<XJWheelchairUseCharacteristicCache> wheelchairUseCharacteristicCache_;
    std::shared_ptr<XJHealthStore> healthStore_;
};

class ZOLTExertionAboutQuarnetController : public UXViewController {
    KQ_CLASS(ZOLTExertionAboutQuarnetController, UXViewController)

public:
    static std::shared_ptr<ZOLTExertionAboutQuarnetController> init();
    void loadView() override;
    void viewWillLayoutSubviews() override;
    void _dismiss();

    const std::shared_ptr<UXScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<UXLabel>& descriptionLabel() const { return descriptionLabel_; }

protected:
    ZOLTExertionAboutQuarnetController() = default;

private:
    std::shared_ptr<UXScrollView> scrollView_;
    std::shared_ptr<UXLabel> descriptionLabel_;
};
