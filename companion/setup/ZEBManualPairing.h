#pragma once

// Pairing by hand: a modal navigation flow whose list page shows the watches
// advertising nearby, refreshed every 1.5 s while it is visible, and pushes
// the next page for the row tapped. The bases hold the table, the timer, the
// header layout and the cancel path; a concrete variant fills in the hooks.

#include <memory>
#include <string>
#include <vector>

#include "companion/shell/ZEBNavigationController.h"
#include "platform/dispatch/KQRunLoop.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/ui/UXAttributedString.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXTableView.h"
#include "platform/ui/UXViewController.h"

class ZEBManualPairingDelegate {
public:
    virtual ~ZEBManualPairingDelegate() = default;
    virtual void didCancelManualPairing() = 0;
    virtual void didCompleteManualPairing() {}
};

class ZEBManualPairingHeader : public UXView {
    KQ_CLASS(ZEBManualPairingHeader, UXView)

public:
    const std::shared_ptr<UXLabel>& headerLabel() const { return headerLabel_; }
    const std::shared_ptr<UXLabel>& devices() const { return devices_; }
    virtual UXAttributedStringRef pairingInstructionAttributedString();
    virtual std::string deviceListTitleName();
    void layoutSubviews() override;
    GRSize sizeThatFits(GRSize size) const override;

    // Makes a header of the class (a subclass) with the texts of its hooks.
    static std::shared_ptr<ZEBManualPairingHeader> initWithClassFrame(const KQClass* cls, GRRect frame);

protected:
    ZEBManualPairingHeader() = default;
    void _initHeaderWithFrame(GRRect frame);

private:
    std::shared_ptr<UXLabel> headerLabel_;
    std::shared_ptr<UXLabel> devices_;
};

class ZEBManualPairingViewController : public UXViewController,
                                       public UXTableViewDataSource,
                                       public UXTableViewDelegate {
    KQ_CLASS(ZEBManualPairingViewController, UXViewController)

public:
    static constexpr const char kCellIdentifier[] = "SecurePairingCellID";
    static constexpr double kRefreshInterval = 1.5;

    // Makes the list page of the class (a subclass) in the table style.
    static std::shared_ptr<ZEBManualPairingViewController> initWithClassStyle(const KQClass* cls, UXTableViewStyle style);
    ~ZEBManualPairingViewController() override;

    const std::shared_ptr<UXTableView>& tableView() const { return tableView_; }
    std::vector<VXPairedDeviceRegistry::DeviceRef>& displayedDevices() { return displayedDevices_; }
    const KQTimerRef& tableUpdateTimer() const { return tableUpdateTimer_; }
    const std::shared_ptr<ZEBManualPairingHeader>& headerView() const { return headerView_; }

    // Hooks of the concrete variant.
    virtual const KQClass* headerClass();
    virtual void beginDiscovery();
    virtual void endDiscovery();
    // Adds newly found watches to displayedDevices; YES when anything was added.
    virtual bool updateDiscoveredDevices();
    virtual std::string cellNameForRow(int64_t row);
    virtual std::shared_ptr<UXViewController> didSelectRowAtIndexPath(UXIndexPath path);

    void controllerCancelled();
    void _reloadDataForUI();

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    int64_t tableViewNumberOfRowsInSection(UXTableView& table, int64_t section) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    std::shared_ptr<UXView> tableViewViewForHeaderInSection(UXTableView& table, int64_t section) override;
    std::optional<double> tableViewHeightForHeaderInSectionOfTable(UXTableView& table, int64_t section) override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;

protected:
    ZEBManualPairingViewController() = default;
    void _initWithStyle(UXTableViewStyle style);

private:
    void stopRefreshing();

    std::shared_ptr<UXTableView> tableView_;
    std::vector<VXPairedDeviceRegistry::DeviceRef> displayedDevices_;
    KQTimerRef tableUpdateTimer_;
    std::shared_ptr<ZEBManualPairingHeader> headerView_;
};

class ZEBManualPairingFlowViewController : public ZEBNavigationController {
    KQ_CLASS(ZEBManualPairingFlowViewController, ZEBNavigationController)

public:
    std::shared_ptr<ZEBManualPairingDelegate> pairingDelegate() const { return pairingDelegate_.lock(); }
    void setPairingDelegate(std::weak_ptr<ZEBManualPairingDelegate> delegate) { pairingDelegate_ = std::move(delegate); }
    const std::shared_ptr<ZEBManualPairingViewController>& securePairingController() const { return securePairingController_; }
    virtual const KQClass* pairingControllerClass();
    void controllerCancelled();

protected:
    ZEBManualPairingFlowViewController() = default;
    // Makes the list page of pairingControllerClass as the root and styles the bar.
    void _initFlow();

private:
    std::weak_ptr<ZEBManualPairingDelegate> pairingDelegate_;
    std::shared_ptr<ZEBManualPairingViewController> securePairingController_;
};
