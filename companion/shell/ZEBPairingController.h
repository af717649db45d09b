#pragma once

// The page of one paired watch, opened from the paired-device list: the
// watch with its size and material, the device-finding link or the unpair-
// as-missing row, the migration of a watch that waits to move here, and the
// unpair (or forget) row with its chain of prompts. The unpair rows stay
// disabled while the registry is not paired and ready.

#include <functional>
#include <memory>
#include <vector>

#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/notify/KQNotificationCenter.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/settingskit/XTListController.h"
#include "platform/settingskit/XTTableCell.h"

inline constexpr const char ZEBAssociatedDeviceKey[] = "ZEBAssociatedDevice";
inline constexpr const char ZEBDeviceStateKey[] = "ZEBDeviceState";
inline constexpr const char ZEBPairingCellDeviceKey[] = "PairingCellDevice";
// Unpair options the registry reads: the watch erases itself; the watch's cellular plans are kept.
inline constexpr const char ZEBUnpairOptionObliterate[] = "obliterate";
inline constexpr const char ZEBUnpairOptionPreserveCellularPlans[] = "BDE85C67-0FDD-4A95-A9B9-3CB5DD0C06A2";
// The watch itself can be found in the device-finding app (our capability key).
inline constexpr const char XKTCapabilitySeekwellWatch[] = "9A2D0C0E-3C1B-4F3E-9E55-6D7A1F4B2C80";

class ZEBPairingController : public XTListController {
    KQ_CLASS(ZEBPairingController, XTListController)

public:
    using DeviceRef = VXPairedDeviceRegistry::DeviceRef;
    // How long the cellular plan question waits for the watch.
    static constexpr double kPlanQueryTimeoutSeconds = 10;

    static std::shared_ptr<ZEBPairingController> init();
    // Internal automation: the unpair button leads back to the app's default view.
    static KQDictionary viewsAndActions() { return ZEBAutomationOneButtonView("unpair", "ZEBPreferencesAppController"); }
    static KQArray subViews() { return {ZEBAutomationViewPath("ZEBPairingController")}; }
    static std::string documentationDescription() { return "Screen where we can unpair a watch"; }
    static std::string snagbookComponent() { return "THIS IS THE SNAGBOOK COMPONENT"; }
    // While automated testing runs, the automation may press unpair.
    void viewDidAppear(bool animated) override;
    ~ZEBPairingController() override;

    void setSpecifier(const XTSpecifierRef& specifier) override;
    std::vector<XTSpecifierRef> specifiers() override;

    void jumpToSeekwellApp();
    void confirmUnpairingMissing();
    void confirmedUnpairMissing() { confirmedUnpairAndMarkAsMissing(true); }
    void confirmedUnpairAndMarkAsMissing(bool markAsMissing);
    void confirmUnpairing();
    void confirmedUnpair() { confirmedUnpairAndMarkAsMissing(false); }
    void confirmMigration();
    // Has plans, the query failed (or timed out).
    static void checkIfWatchHasPlanWithBlock(const DeviceRef& watch, std::function<void(bool hasPlans, bool failed)> block);
    // Cancelled, has a plan, keep the plan.
    static void promptWhetherToPreserveCellPlansPriorToUnpairForWatchPresentingViewControllerCompletionHandler(
        const DeviceRef& watch, const std::shared_ptr<UXViewController>& presenter,
        std::function<void(bool cancelled, bool hasPlan, bool keep)> completion);
    void enableDisableUnpairButton(int64_t status);
    void _applicationResumed() { veskaRegistryStatusChanged(nullptr); }
    void veskaRegistryStatusChanged(const KQNotification* notification);

    const DeviceRef& device() const { return device_; }
    void setDevice(DeviceRef device) { device_ = std::move(device); }
    bool allowsMarkAsMissing() const { return allowsMarkAsMissing_; }
    void setAllowsMarkAsMissing(bool allows) { allowsMarkAsMissing_ = allows; }
    bool migrationDevice() const { return migrationDevice_; }
    void setMigrationDevice(bool migration) { migrationDevice_ = migration; }

protected:
    ZEBPairingController() = default;

private:
    void _sendUnpairKeepingPlans(bool keepPlans);
    bool unpairRowsEnabled(const char* operation, std::optional<int64_t> status = std::nullopt);
    void setUnpairRowsEnabled(bool enabled);

    DeviceRef device_;
    bool allowsMarkAsMissing_ = false;
    bool migrationDevice_ = false;
    std::vector<KQObserverToken> observers_;
    // The shown confirmation sheet's row: the sheet holds it weakly.
    std::shared_ptr<XTConfirmationSpecifier> confirmation_;
};

// The watch row: its name, and "size, material" below it.
class ZEBPairingTableCell : public XTTableCell {
    KQ_CLASS(ZEBPairingTableCell, XTTableCell)

public:
    static std::shared_ptr<ZEBPairingTableCell> init();
    void refreshCellContentsWithSpecifier(const XTSpecifierRef& specifier, const KQValue& value) override;

protected:
    ZEBPairingTableCell() = default;
};

// A destructive button row whose title sits at the leading edge, in red.
class ZEBLeftAlignedDeleteButtonCell : public XTTableCell {
    KQ_CLASS(ZEBLeftAlignedDeleteButtonCell, XTTableCell)

public:
    static std::shared_ptr<ZEBLeftAlignedDeleteButtonCell> init();
    void layoutSubviews() override;

protected:
    ZEBLeftAlignedDeleteButtonCell() = default;
};
