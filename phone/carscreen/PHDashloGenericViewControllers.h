#pragma once

// The bases of every car-screen controller: the gate that decides whether
// a screen reacts to the car's telephone buttons (observed only while its
// view is on screen), and for the lists the table behind a filtered data
// source, the tab badge, the banner over an empty list and the green or
// white button selecting the highlighted row.

#include <memory>
#include <optional>
#include <string>

#include "phone/carscreen/PHDashloGenericCells.h"
#include "platform/media/MDExternalDevice.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXFilteredDataSource.h"
#include "platform/ui/UXTableView.h"
#include "platform/ui/UXViewController.h"

class PHDashloGenericViewController : public UXViewController {
    KQ_CLASS(PHDashloGenericViewController, UXViewController)

public:
    static std::shared_ptr<PHDashloGenericViewController> init();

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    bool viewIsInAppearedState() const { return _appearState() == 1 || _appearState() == 2; }
    bool shouldRespondToHardwareControlEvent();
    virtual void hardwareControlEventNotification(const KQNotification& notification) { (void)notification; }
    bool respondsToEventsWhileInCall() const { return respondsToEventsWhileInCall_; }
    void setRespondsToEventsWhileInCall(bool responds) { respondsToEventsWhileInCall_ = responds; }

protected:
    PHDashloGenericViewController() = default;
    void _initDashloController();
    // Every observation the controller keeps until it goes; removed in the destructor.
    void keep(KQObserverToken token) { observers_.push_back(std::move(token)); }

public:
    ~PHDashloGenericViewController() override;

private:
    bool respondsToEventsWhileInCall_ = true;
    KQObserverToken hardwareObserver_;
    std::vector<KQObserverToken> observers_;
};

class PHDashloGenericTableViewController : public PHDashloGenericViewController,
                                           public UXTableViewDataSource,
                                           public UXTableViewDelegate {
    KQ_CLASS(PHDashloGenericTableViewController, PHDashloGenericViewController)

public:
    static std::shared_ptr<PHDashloGenericTableViewController> init();
    ~PHDashloGenericTableViewController() override;

    void applicationBadgeChangedNotification(const KQNotification& notification);
    void loadView() override;
    virtual double defaultRowHeight() const { return 44; }
    void viewWillAppear(bool animated) override;
    virtual void programmaticallySelectRowAtIndexPath(UXIndexPath path);
    int64_t tableViewNumberOfRowsInSection(UXTableView& table, int64_t section) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void hardwareControlEventNotification(const KQNotification& notification) override;
    void setNoContentBannerShown(bool shown);
    virtual std::optional<std::string> titleForNoContentBanner() const { return std::string("No Content"); }
    virtual std::optional<std::string> subtitleForNoContentBanner() const { return std::nullopt; }
    virtual std::optional<std::string> badgeString() const { return std::nullopt; }
    void updateBadgeString();
    void dashloInCallViewControllerAppearedNotification(const KQNotification& notification);
    static int64_t filterType();
    void limitedUIChanged(const KQNotification& notification);
    bool _viewControllerWasSelected() override;
    std::vector<std::shared_ptr<UXResponder>> preferredFocusEnvironments() override;

    const std::shared_ptr<PHDashloNoContentBannerView>& noContentBannerView() const { return noContentBannerView_; }
    const std::shared_ptr<MDExternalDevice>& dashloExternalDevice() const { return dashloExternalDevice_; }
    const std::shared_ptr<UXTableView>& mainTableView() const { return mainTableView_; }
    const std::shared_ptr<_UXFilteredDataSource>& mainTableViewDataSource() const { return mainTableViewDataSource_; }
    bool tableViewReloadIsRequiredOnViewWillAppear() const { return reloadOnAppear_; }
    void setTableViewReloadIsRequiredOnViewWillAppear(bool required) { reloadOnAppear_ = required; }

protected:
    PHDashloGenericTableViewController() = default;
    // The initialiser body every list chains to.
    void _initDashloTableController();
    // The controller as the table's delegate and the data source's table data source.
    template <class Self>
    std::shared_ptr<Self> self() { return std::static_pointer_cast<Self>(shared_from_this()); }

private:
    std::shared_ptr<PHDashloNoContentBannerView> noContentBannerView_;
    std::shared_ptr<MDExternalDevice> dashloExternalDevice_;
    std::shared_ptr<UXTableView> mainTableView_;
    std::shared_ptr<_UXFilteredDataSource> mainTableViewDataSource_;
    bool reloadOnAppear_ = false;
};
