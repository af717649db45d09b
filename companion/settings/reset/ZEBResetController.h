/*
 * Declares the pane together with the strings its actions depend on. Actions take the tapped row
 * because they are called by selector with it as argument; most of them ignore it. State is small:
 * the answer about cell plans, the watch, the erase manager and the current confirmation.
 */
#pragma once

// The Reset pane: erase the active watch (asking first, on a cellular
// watch, whether to keep its plans), reset its app layout, reset the
// calendar and contacts sync data, remove its cellular plans.

#include <memory>
#include <string>

#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/kits/watchsettings/JUSManager.h"
#include "platform/settingskit/XTListController.h"

inline constexpr const char ZEBResetTable[] = "Reset";
inline constexpr const char ZEBCellularPlanCapabilityUUID[] = "4AA3FF3B-3224-42E6-995E-481F49AE9260";
inline constexpr const char ZEBLayoutSettingsBundlePath[] =
    "/System/Share/VeskaPreferenceBundles/Customization/LoopraLayoutSettings.bundle";
// Listeners match these names as plain strings, so a changed character means the request reaches
// no one.
inline constexpr const char ZEBContactsFullSyncNotification[] = "com.orvane.cardfilesync.fullsync";
inline constexpr const char ZEBCalendarFullSyncNotification[] = "com.orvane.datebooksync.fullsync";
inline constexpr const char ZEBSyncUserResetCounterKey[] = "com.orvane.watch.datebooksync.userreset";

class XTConfirmationSpecifier;

class ZEBResetController : public XTListController {
    KQ_CLASS(ZEBResetController, XTListController)

public:
    static std::shared_ptr<ZEBResetController> init();
    std::vector<XTSpecifierRef> specifiers() override;

    void confirmationSpecifierConfirmed(const XTSpecifierRef& row);
    void checkWetherToPreserveCellPlansBeforeErasingSettingsAndContent(const XTSpecifierRef& row);
    // Not registered as a selector: it is reached from the cell plan prompt, which sets
    // preserveCellPlans_ first.
    void eraseSettingsAndContent();
    void resetAppLayoutConfirmed(const XTSpecifierRef& row);
    void resetSyncState(const XTSpecifierRef& row);
    void resetContactsSyncState(const XTSpecifierRef& row);
    void resetCalendarSyncState(const XTSpecifierRef& row);
    void resetCellularPlans(const XTSpecifierRef& row);

    bool preserveCellPlans() const { return preserveCellPlans_; }
    const VXPairedDeviceRegistry::DeviceRef& device() const { return device_; }
    const JUSManagerRef& manager() const { return manager_; }

protected:
    ZEBResetController() = default;

private:
    // False until the prompt is answered, so plans are kept only on an explicit choice.
    bool preserveCellPlans_ = false;
    // The watch active when the pane was made; it is not updated afterwards.
    VXPairedDeviceRegistry::DeviceRef device_;
    // Made on first need and bound to the main queue.
    JUSManagerRef manager_;
    // The alert holds its row weakly.
    std::shared_ptr<XTConfirmationSpecifier> confirmation_;
};
