#pragma once

// The route page of one workout route: the route map on top (its locations
// read from the store when the page loads), then the times the route starts
// and ends. It keeps what it was opened with (route, store, delegate).

#include <memory>

#include "platform/core/KQObject.h"
#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/kits/healthinterface/XJWorkoutRouteViews.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/stores/health/XJObject.h"

class XJWorkoutRouteTableViewController : public XJTableViewController {
    KQ_CLASS(XJWorkoutRouteTableViewController, XJTableViewController)
public:
    static std::shared_ptr<XJWorkoutRouteTableViewController> initWithWorkoutRouteHealthStoreDelegate(
        std::shared_ptr<const XJWorkoutRoute> route, std::shared_ptr<XJHealthStore> store, std::weak_ptr<KQObject> delegate);
    const std::shared_ptr<const XJWorkoutRoute>& workoutRoute() const { return route_; }
    const std::shared_ptr<XJHealthStore>& healthStore() const { return store_; }
    std::shared_ptr<KQObject> delegate() const { return delegate_.lock(); }
    // The map's locations once the store answered (none before, or after a failure, which is logged).
    const XJLocationReadingsRef& locationReadings() const { return readings_; }
    static constexpr double kMapHeight = 320;

    void viewDidLoad() override;
    int64_t numberOfSectionsInTableView(UXTableView&) override { return 2; }
    int64_t tableViewNumberOfRowsInSection(UXTableView& table, int64_t section) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;

protected:
    XJWorkoutRouteTableViewController() = default;

private:
    std::shared_ptr<const XJWorkoutRoute> route_;
    std::shared_ptr<XJHealthStore> store_;
    std::weak_ptr<KQObject> delegate_;
    XJLocationReadingsRef readings_;
    std::shared_ptr<XJRouteMapView> map_;
};
