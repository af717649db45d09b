/*
 * Declares a table page together with the header view and the card cell it shows. The page is its
 * own table's data source and delegate, and it also observes the watch being set up, so that a
 * pick made before the pairing store path exists can wait for it. Cards are filled through one
 * setter for each kind of source and lay themselves out afterwards. Instances come from the static
 * factories, as the constructors are protected.
 */
#pragma once

// The restore page: a card per restore source, the other watches first,
// then the phone's backups. A tap restores the new watch from that source
// (once the watch's pairing data store is known), then tells the watch its
// crown side and finishes the page; a failure shows an alert and lets the
// user pick again. The user cannot come back to this page.

#include <memory>
#include <vector>

#include "companion/setup/ZEBPathmateController.h"
#include "platform/kits/backup/JXManager.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/ui/UXTableView.h"
#include "platform/ui/UXViewController.h"

// Forward declarations are enough here, because the header just holds shared pointers to these
// types.
class UXImageView;
class UXLabel;
class ZEBWatchView;

// The two centred texts above the cards. sizeThatFits and layoutSubviews use the same spacing, so
// a change in one needs the same change in the other.
class ZEBRestoreHeaderView : public UXView {
    KQ_CLASS(ZEBRestoreHeaderView, UXView)

public:
    static std::shared_ptr<ZEBRestoreHeaderView> initWithFrame(GRRect frame);
    GRSize sizeThatFits(GRSize size) const override;
    void layoutSubviews() override;
    const std::shared_ptr<UXLabel>& title() const { return title_; }
    const std::shared_ptr<UXLabel>& instruction() const { return instruction_; }

protected:
    ZEBRestoreHeaderView() = default;

private:
    std::shared_ptr<UXLabel> title_, instruction_;
};

// One card. The table reuses cells, so each setter has to overwrite the labels that the other one
// may have filled.
class ZEBRestoreTableViewCell : public UXTableViewCell {
    KQ_CLASS(ZEBRestoreTableViewCell, UXTableViewCell)

public:
    static std::shared_ptr<ZEBRestoreTableViewCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                 std::string reuseIdentifier);
    void setRestoreDetailsFromBackup(const JXBackupRef& backup);
    void setRestoreDetailsFromDevice(const VXPairedDeviceRegistry::DeviceRef& watch);
    void layoutSubviews() override;

    const std::shared_ptr<UXImageView>& background() const { return background_; }
    const std::shared_ptr<ZEBWatchView>& watchView() const { return watchView_; }
    const std::shared_ptr<UXLabel>& deviceTitleLabel() const { return deviceTitleLabel_; }
    const std::shared_ptr<UXLabel>& pairedStatusLabel() const { return pairedStatusLabel_; }
    const std::shared_ptr<UXLabel>& deviceMaterialLabel() const { return deviceMaterialLabel_; }
    const std::shared_ptr<UXLabel>& deviceCaseSizeLabel() const { return deviceCaseSizeLabel_; }
    const std::shared_ptr<UXLabel>& deviceLastBackupDetailLabel() const { return deviceLastBackupDetailLabel_; }

protected:
    ZEBRestoreTableViewCell() = default;

private:
    void _build();
    // Shared by both setters. A date that is absent leaves just the version in the label; relative
    // asks for day words in place of numeric dates.
    void _setDetail(const KQValue& date, const std::string& version, bool relative);

    std::shared_ptr<UXImageView> background_;
    std::shared_ptr<ZEBWatchView> watchView_;
    std::shared_ptr<UXLabel> deviceTitleLabel_, pairedStatusLabel_, deviceMaterialLabel_, deviceCaseSizeLabel_,
        deviceLastBackupDetailLabel_;
};

// Must be owned by a shared_ptr, as init() arranges, because the page passes shared_from_this() to
// the watch, the restore callbacks and its delegate.
class ZEBRestoreSelectionViewController : public UXViewController,
                                          public ZEBPathmateController,
                                          public UXTableViewDataSource,
                                          public UXTableViewDelegate,
                                          public VXDevicePropertyObserver {
    KQ_CLASS(ZEBRestoreSelectionViewController, UXViewController)

public:
    static std::shared_ptr<ZEBRestoreSelectionViewController> init();
    ~ZEBRestoreSelectionViewController() override;

    std::optional<bool> controllerAllowsNavigatingBackTo() const override { return false; }
    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    int64_t tableViewNumberOfRowsInSection(UXTableView& table, int64_t section) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    std::shared_ptr<UXView> tableViewViewForHeaderInSection(UXTableView& table, int64_t section) override;
    std::optional<double> tableViewHeightForHeaderInSectionOfTable(UXTableView& table, int64_t section) override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    // Reacts to the store path of the watch with the matching pairing ID and ignores the earlier
    // value.
    void devicePropertyDidChangeFromValue(const std::shared_ptr<const VXDevice>& device, const std::string& property,
                                          const KQValue& fromValue) override;

    // The row counts over both lists, paired watches first. It may return with the restore still
    // waiting for the store path.
    void _triggerRestoreFromIndex(int64_t row);
    void _restoreCompletedWithSuccess();
    void _restoreFailedWithError(const KQErrorRef& error);

    const std::shared_ptr<UXTableView>& tableView() const { return tableView_; }
    const std::shared_ptr<ZEBRestoreHeaderView>& headerView() const { return headerView_; }
    const std::shared_ptr<UXView>& navBlackoutView() const { return navBlackoutView_; }
    int64_t backupIndex() const { return backupIndex_; }
    const VXPairedDeviceRegistry::DeviceRef& device() const { return device_; }
    const std::vector<JXBackupRef>& backups() const { return backups_; }
    const std::vector<VXPairedDeviceRegistry::DeviceRef>& pairedDevices() const { return pairedDevices_; }

protected:
    ZEBRestoreSelectionViewController() = default;

private:
    void _triggerRestoreFromBackupIndex(size_t index);
    void _triggerRestoreFromDeviceIndex(size_t index);
    // Does nothing when no observer is registered, and must run before device_ is replaced.
    void _stopObserving();

    std::shared_ptr<UXTableView> tableView_;
    std::shared_ptr<ZEBRestoreHeaderView> headerView_;
    std::shared_ptr<UXView> navBlackoutView_;
    // The row waiting for the store path, counted over both lists despite its name: with two
    // paired watches, 3 means the second backup.
    int64_t backupIndex_ = 0;
    // True from adding the property observer until removing it, so neither is done twice.
    bool observing_ = false;
    // The watch to restore to, which may be null. It is replaced by the record from the property
    // callback once that carries the path.
    VXPairedDeviceRegistry::DeviceRef device_;
    // Filled once in init(), which keeps the waiting row pointing at the same source.
    std::vector<JXBackupRef> backups_;
    std::vector<VXPairedDeviceRegistry::DeviceRef> pairedDevices_;
};
