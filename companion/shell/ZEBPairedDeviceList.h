#pragma once

// The page behind the active watch row: every paired watch with its
// illustration and description, switching the active one, the automatic
// switching setting, watches waiting for a migration and pairing a new watch.
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "companion/shell/ZEBUtilities.h"
#include "companion/shell/ZEBWatchView.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/settingskit/XTListController.h"
#include "platform/settingskit/XTSpecifierDataSource.h"
#include "platform/settingskit/XTTableCell.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXLayoutConstraint.h"
#include "platform/ui/UXPageViewController.h"
#include "platform/ui/UXTableViewHighlighting.h"

inline constexpr const char ZEBPairedDeviceListTableCellEnabledKey[] = "ZEBPairedDeviceListTableCellEnabled";
inline constexpr const char ZEBCellDetailButtonControllerClassKey[] = "ZEBCellDetailButtonControllerClass";
inline constexpr const char ZEBActiveWatchItemID[] = "ACTIVE_WATCH_ITEM";
inline constexpr const char ZEBInactiveWatchItemID[] = "INACTIVE_WATCH_ITEM";
inline constexpr const char ZEBMagicSwitchSettingsChangedNotification[] =
    "com.orvane.VeskaRegistry.MagicSwitchSettingsChanged";
// Posted system-wide when the active watch's face picture changes.
inline constexpr const char ZEBWatchFaceChangedNotification[] = "com.orvane.screenshotter.watchface-changed";

// A watch row's state ("ZEBDeviceState").
enum ZEBDeviceState : uint64_t {
    ZEBDeviceStateOneOfSeveral = 1,
    ZEBDeviceStateOnly = 3,
    ZEBDeviceStateRequiresMigration = 4,
    ZEBDeviceStateMigrationPending = 5,
};

class ZEBPairedDeviceListDataSource : public XTSpecifierDataSource {
    KQ_CLASS(ZEBPairedDeviceListDataSource, XTSpecifierDataSource)

public:
    using DeviceRef = VXPairedDeviceRegistry::DeviceRef;
    static std::shared_ptr<ZEBPairedDeviceListDataSource> init();
    ~ZEBPairedDeviceListDataSource() override;

    XTSpecifierRef newDeviceSpecifierForVXDeviceMagicSwitchEnabledDeviceState(const DeviceRef& device,
                                                                             bool magicSwitchEnabled, uint64_t state);
    void presentNewPairingFlowIfPossible();
    void presentInternalFlow();
    void tappedMigrate();
    void magicSwitchStateChanged() { reloadSpecifiers(); }

    // The ten watches automated interface tests see.
    static std::vector<DeviceRef> _fakeList();
    static std::string _fakeWatchName(int64_t number, const std::string& productType);

protected:
    ZEBPairedDeviceListDataSource() = default;
    std::vector<XTSpecifierRef> loadSpecifiers() override;

private:
    std::vector<KQObserverToken> observers_;
    int magicSwitchToken_ = -1;
};

class ZEBPairedDeviceListViewController : public XTListController, public UXTableViewHighlightDelegate {
    KQ_CLASS(ZEBPairedDeviceListViewController, XTListController)

public:
    using DeviceRef = VXPairedDeviceRegistry::DeviceRef;
    static std::shared_ptr<ZEBPairedDeviceListViewController> init();
    ~ZEBPairedDeviceListViewController() override;

    const std::shared_ptr<XTSpecifierDataSource>& dataSource() const { return dataSource_; }
    // The row's data-source class (XTDataSourceClassKey) replaces the default source.
    void setSpecifier(const XTSpecifierRef& specifier) override;
    std::vector<XTSpecifierRef> specifiers() override;

    void loadView() override;
    void viewWillAppear(bool animated) override;
    // While automated testing runs, the page offers the automation its info button (which does nothing here).
    void viewDidAppear(bool animated) override;
    void deviceBecameActive() { _showBackButtonBehaviorAnimated(false, true); }
    void deviceBecameInactive() { _showBackButtonBehaviorAnimated(true, true); }
    // YES: a spinner in place of the back button (the user cannot leave).
    void _showBackButtonBehaviorAnimated(bool spinner, bool animated);
    // The spinner stands in for the back button: the page waits to hear of an active watch.
    bool waitsForActiveWatch() const { return waitsForActiveWatch_; }

    bool tableViewShouldHighlightRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    // A row that does not highlight cannot be selected either.
    std::optional<UXIndexPath> tableViewWillSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void tableViewAccessoryButtonTappedForRowWithIndexPath(UXTableView& table, UXIndexPath path) override;
    void pushCellDetailForRowWithIndexPathAnimate(UXIndexPath path, bool animated);
    void pushActiveDeviceDetails();
    void selectDeviceWithSpecifier(const XTSpecifierRef& specifier);
    void switchToDevice(const DeviceRef& device);
    // Switches the registry has not answered yet.
    int switchesInFlight() const { return switchesInFlight_; }

    // Internal automation: the info button leads to a watch's own page.
    static KQDictionary viewsAndActions() { return ZEBAutomationOneButtonView("info", "ZEBPairingController"); }
    static KQArray subViews() { return {ZEBAutomationViewPath("ZEBPairedDeviceListViewController")}; }
    static std::string documentationDescription() { return "From here, go to unpair"; }
    static std::string snagbookComponent() { return "THIS IS THE SNAGBOOK COMPONENT"; }

protected:
    ZEBPairedDeviceListViewController() = default;

private:
    void useDataSource(std::shared_ptr<XTSpecifierDataSource> source);
    std::shared_ptr<XTSpecifierDataSource> dataSource_;
    std::vector<KQObserverToken> observers_;
    int switchesInFlight_ = 0;
    bool waitsForActiveWatch_ = false;
};

// The round check image of a watch row.
class ZEBPairedDeviceListCheckmark : public UXImageView {
    KQ_CLASS(ZEBPairedDeviceListCheckmark, UXImageView)

public:
    static std::shared_ptr<ZEBPairedDeviceListCheckmark> init();
    GRSize intrinsicContentSize() const { return {32, 32}; }
    GRSize sizeThatFits(GRSize) const override { return intrinsicContentSize(); }
    bool isChecked() const { return checked_; }
    void setChecked(bool checked);
    // Drawn once per process each.
    static UXImageRef checkedImage();
    static UXImageRef uncheckedImage();

protected:
    ZEBPairedDeviceListCheckmark() = default;

private:
    bool checked_ = false;
};

class ZEBPairedDeviceListTableCell : public XTTableCell {
    KQ_CLASS(ZEBPairedDeviceListTableCell, XTTableCell)

public:
    static std::shared_ptr<ZEBPairedDeviceListTableCell> init();
    ~ZEBPairedDeviceListTableCell() override;

    void refreshCellContentsWithSpecifier(const XTSpecifierRef& specifier, const KQValue& value) override;
    void layoutSubviews() override;
    void updateStackSpacing();
    void updateFaceLocation();
    // The least height of the row: the illustration's with its room above and below.
    void updateMinimumHeight();
    void contentSizeCategoryDidChangeNotification();
    void updateActiveWatchForFaceChange();
    void setChecked(bool checked) override;
    bool canBeChecked() const { return true; }
    void setHighlightedAnimated(bool highlighted, bool animated);

    bool enabled() const { return enabled_; }
    uint64_t deviceState() const { return deviceState_; }
    const std::shared_ptr<UXView>& selectedBackGroundView() const { return selectedBackGroundView_; }
    const std::shared_ptr<UXStackView>& horizontalStack() const { return horizontalStack_; }
    const std::shared_ptr<UXStackView>& labelStack() const { return labelStack_; }
    const UXLayoutConstraintRef& leadingSpaceConstraint() const { return leadingSpaceConstraint_; }
    const std::shared_ptr<ZEBWatchView>& watchView() const { return watchView_; }
    const std::shared_ptr<UXLabel>& watchName() const { return watchName_; }
    const std::shared_ptr<UXLabel>& watchBehavior() const { return watchBehavior_; }
    const std::shared_ptr<UXLabel>& watchMaterial() const { return watchMaterial_; }
    const std::shared_ptr<UXLabel>& watchSize() const { return watchSize_; }
    const std::shared_ptr<UXLabel>& watchMessage() const { return watchMessage_; }
    const std::shared_ptr<ZEBPairedDeviceListCheckmark>& checkmark() const { return checkmark_; }
    // The stacks keep no per-view spacing: the space after the name, and after
    // the illustration while it sits in the row's stack (0 otherwise).
    double spacingAfterWatchName() const { return spacingAfterName_; }
    double spacingAfterWatchView() const { return spacingAfterWatchView_; }

protected:
    ZEBPairedDeviceListTableCell() = default;
    void _initCell();

private:
    bool enabled_ = true;
    uint64_t deviceState_ = 0;
    double spacingAfterName_ = 0;
    double spacingAfterWatchView_ = 0;
    std::shared_ptr<UXView> selectedBackGroundView_;
    std::shared_ptr<UXStackView> horizontalStack_;
    std::shared_ptr<UXStackView> labelStack_;
    UXLayoutConstraintRef leadingSpaceConstraint_;
    UXLayoutConstraintRef minimumHeight_;
    std::shared_ptr<ZEBWatchView> watchView_;
    std::shared_ptr<UXLabel> watchName_, watchBehavior_, watchMaterial_, watchSize_, watchMessage_;
    std::shared_ptr<ZEBPairedDeviceListCheckmark> checkmark_;
    std::vector<UXLayoutConstraintRef> faceConstraints_;
    KQObserverToken sizeObserver_;
    int faceToken_ = -1;
};
