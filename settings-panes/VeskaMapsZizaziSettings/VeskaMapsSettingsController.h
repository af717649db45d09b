#pragma once

// The watch maps app's settings pane: the watch's turn-alert switches in the
// synced domain "com.orvane.VeskaMaps" (one switch before watch system 5,
// one per kind of route from 5 on), each change pushed to the watch at once.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/companionsettings/XKTNotificationAppController.h"
#include "platform/prefs/QEJDomainAccessor.h"

inline constexpr const char VeskaMapsDomain[] = "com.orvane.VeskaMaps";
inline constexpr const char VeskaMapsTurnAlertsEnabledKey[] = "turnAlertsEnabled";
inline constexpr const char VeskaMapsDrivingTurnAlertsEnabledKey[] = "drivingTurnAlertsEnabled";
inline constexpr const char VeskaMapsDashloDrivingTurnAlertsEnabledKey[] = "dashloDrivingTurnAlertsEnabled";
inline constexpr const char VeskaMapsWalkingTurnAlertsEnabledKey[] = "walkingTurnAlertsEnabled";
inline constexpr const char VeskaMapsTransitTurnAlertsEnabledKey[] = "transitTurnAlertsEnabled";
inline constexpr const char VeskaMapsBuildInfoKey[] = "Build_Info";

// The one accessor of "com.orvane.VeskaMaps" per process, made, handed out
// and dropped on the serial queue "com.orvane.VeskaMaps.domainAccessor". It is
// dropped when a watch unpairs and when the active watch changes, so writes
// always reach the watch that is active now.
std::shared_ptr<QEJDomainAccessor> QEJDomainAccessorVeskaMapsDomainAccessor();

// Reads and writes of the shared accessor; each starts with a synchronize,
// each write pushes its one key.
struct VeskaMapsSettingsManager {
    static bool boolForKeyDefaultValue(const std::string& key, bool defaultValue);
    static void setBoolForKey(bool value, const std::string& key);
    static std::optional<std::string> stringForKey(const std::string& key);
    static void setStringForKey(const std::string& value, const std::string& key);
};

class VeskaMapsSettingsController : public XKTNotificationAppController {
    KQ_CLASS(VeskaMapsSettingsController, XKTNotificationAppController)

public:
    static std::shared_ptr<VeskaMapsSettingsController> init();

    std::string applicationBundleIdentifier() override { return VeskaMapsDomain; }
    std::string localizedPaneTitle() override;
    std::optional<std::vector<XTSpecifierRef>> applicationGroupSpecifiers() override;
    void _createSpecifiers();

    void _setTurnAlertsEnabledForKey(const KQValue& enabled, const std::string& key);
    KQValue _turnAlertsEnabled(const std::string& key);
    KQValue _legacyTurnAlertsEnabled(const XTSpecifierRef& row);
    void _setLegacyTurnAlertsEnabledSpecifier(const KQValue& enabled, const XTSpecifierRef& row);

    const XTSpecifierRef& buildInfoGroup() const { return _buildInfoGroup; }

protected:
    VeskaMapsSettingsController() = default;

private:
    XTSpecifierRef _turnAlertsGroup, _showNavGroup, _legacyAlertSwitch, _drivingAlertSwitch, _dashloDrivingAlertSwitch,
        _walkingAlertSwitch, _transitAlertSwitch, _buildInfoGroup;
};
