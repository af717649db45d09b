#pragma once

// The watch settings pane of the phone app: the base's notification and
// mirroring rows, then the pane's own group from its row file: calls on the
// watch over the carrier's other-device calling (with a footer linking into
// the phone's settings) and the watch's incoming-call sound and vibration.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/companionsettings/XKTNotificationAppController.h"
#include "platform/notify/KQNotificationCenter.h"

inline constexpr const char QOFCarrierDirectCallingGroupID[] = "carrier_direct_calling_group_id";
inline constexpr const char QOFCarrierDirectCallingDetailsID[] = "carrier_direct_calling_details_id";
// The tone and vibration managers' alert type of incoming calls.
inline constexpr int64_t QOFIncomingCallAlertType = 1;
inline constexpr const char QOFTelephonyCapability[] = "4AA3FF3B-3224-42E6-995E-481F49AE9260";

class QOFBSSettingsAppController : public XKTNotificationAppController {
    KQ_CLASS(QOFBSSettingsAppController, XKTNotificationAppController)

public:
    static std::shared_ptr<QOFBSSettingsAppController> init();
    ~QOFBSSettingsAppController() override;

    std::string applicationBundleIdentifier() override { return "com.orvane.callwright"; }
    std::string localizedPaneTitle() override;
    int64_t alertType() override { return 4; }
    std::optional<std::string> localizedMirroringDetailFooter() override;
    bool suppressAllMirrorSpecifiers() override;
    void prepareSpecifiersMetadata() override;
    std::optional<std::vector<XTSpecifierRef>> applicationGroupSpecifiers() override;

    void _removeRingroveItems();
    void _cellularPlanInfoDidChange(const KQNotification& notification);
    // Nil while the watch's plans are not known yet.
    KQValue _activeWatchIsProvisioned();
    static bool _activeWatchHasTelephony();
    void _updateWiFiCallingFooterAccountsSupportedWifiString(const XTSpecifierRef& group, bool accountsSupported,
                                                             const std::string& wifiString);
    void openOcutelSettings();
    void openPhoneWiFiCallingSettings();

    KQValue _incomingCallSoundEnabled(const XTSpecifierRef& row);
    void _setIncomingCallSoundEnabledSpecifier(const KQValue& value, const XTSpecifierRef& row);
    KQValue _incomingCallVibrationEnabled(const XTSpecifierRef& row);
    void _setIncomingCallVibrationEnabledSpecifier(const KQValue& value, const XTSpecifierRef& row);
    KQValue _carrierDirectCallingAllowed(const XTSpecifierRef& row);
    void _setCarrierDirectCallingAllowedSpecifier(const KQValue& value, const XTSpecifierRef& row);

protected:
    QOFBSSettingsAppController() = default;

private:
    XTSpecifierRef appRow(const std::string& identifier) const;

    std::vector<XTSpecifierRef> _appGroupSpecifiers;
    bool _requestedRequiredInfo = false;
    KQObserverToken planObserver_;
};
