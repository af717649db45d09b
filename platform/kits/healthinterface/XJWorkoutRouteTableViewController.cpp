/*
 * Shows a route's map in section 0 and its start and end times in section 1. viewDidLoad creates
 * the map view and starts the query, whose batches are gathered until the last one arrives; the
 * readings are then set on the main queue and the table reloaded. The time rows come from the
 * route itself and don't wait for the query.
 */
#include "platform/kits/healthinterface/XJWorkoutRouteTableViewController.h"

#include "platform/dispatch/KQQueue.h"
#include "platform/kits/healthinterface/XJHealthInterfaceFormatters.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/log/KQLog.h"
#include "platform/stores/health/XJQuery.h"
#include "platform/ui/UXLabel.h"

KQ_REGISTER_CLASS(XJWorkoutRouteTableViewController)

std::shared_ptr<XJWorkoutRouteTableViewController> XJWorkoutRouteTableViewController::initWithWorkoutRouteHealthStoreDelegate(
    std::shared_ptr<const XJWorkoutRoute> route, std::shared_ptr<XJHealthStore> store, std::weak_ptr<KQObject> delegate) {
    auto page = std::shared_ptr<XJWorkoutRouteTableViewController>(new XJWorkoutRouteTableViewController());
    page->_initWithStyle(UXTableViewStyle::Grouped);
    page->route_ = std::move(route);
    page->store_ = std::move(store);
    page->delegate_ = std::move(delegate);
    return page;
}

void XJWorkoutRouteTableViewController::viewDidLoad() {
    XJTableViewController::viewDidLoad();
    navigationItem()->setTitle(XJHealthInterfaceLocalizedString("WORKOUT_ROUTE"));
    // Created before the early return below, because the map cell uses map_ even when there is no
    // route or store to read from.
    map_ = XJRouteMapView::initWithFrame({0, 0, tableView()->bounds().width(), kMapHeight});
    if (!route_ || !store_) return;
    std::weak_ptr<XJWorkoutRouteTableViewController> weak = kq::as<XJWorkoutRouteTableViewController>(shared_from_this());
    // Shared by all calls of the handler, since the locations come in batches. It belongs to the
    // handler, not the page, so gathering goes on without touching the page off the main queue.
    auto gathered = std::make_shared<std::vector<XJRouteLocation>>();
    store_->executeQuery(XJWorkoutRouteQuery::initWithRouteDataHandler(
        route_, [weak, gathered](const auto&, std::optional<std::vector<XJRouteLocation>> batch, bool done, KQErrorRef error) {
            if (batch) gathered->insert(gathered->end(), batch->begin(), batch->end());
            if (!done) return;
            // The locations are copied into the block, so the main queue works on its own vector.
            // The weak pointer lets the page go away while the query runs; its answer is then
            // dropped.
            KQQueue::main()->async([weak, locations = *gathered, error] {
                auto page = weak.lock();
                if (!page) return;
                // After an error, batches that did arrive are discarded too, so a partial route is
                // never drawn.
                if (error) {
                    KQLogError(KQLogDefaultHandle(), "Unable to read the workout route: %{public}@", error);
                    return;
                }
                page->readings_ = XJLocationReadings::initWithLocationsWorkout(locations, nullptr);
                page->map_->setLocationReadings(page->readings_);
                if (page->isViewLoaded()) page->tableView()->reloadData();
            });
        }));
}

int64_t XJWorkoutRouteTableViewController::tableViewNumberOfRowsInSection(UXTableView&, int64_t section) {
    // The map row is there even without a route; the two time rows are not.
    return section == 0 ? 1 : route_ ? 2 : 0;
}

std::optional<double> XJWorkoutRouteTableViewController::tableViewHeightForRowAtIndexPath(UXTableView&, UXIndexPath path) {
    return path.section == 0 ? kMapHeight : XJTableViewDefaultRowHeight;
}

std::shared_ptr<UXTableViewCell> XJWorkoutRouteTableViewController::tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    if (path.section == 0) {
        auto cell = table.dequeueReusableCellWithIdentifier("XJWorkoutRouteMapCell");
        if (!cell) cell = UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "XJWorkoutRouteMapCell");
        // The width is set each time the cell is asked for, so the map follows a table whose width
        // has changed since viewDidLoad.
        map_->setFrame({0, 0, table.bounds().width(), kMapHeight});
        // There is one map view for the page. It is added only if this cell does not already hold
        // it; if another cell does, addSubview moves it here.
        if (map_->superview().get() != cell->contentView().get()) cell->contentView()->addSubview(map_);
        return cell;
    }
    auto cell = table.dequeueReusableCellWithIdentifier("XJWorkoutRouteTimeCell");
    if (!cell) cell = UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Value1, "XJWorkoutRouteTimeCell");
    // Row 0 is the start and row 1 the end, matching the two rows reported for this section.
    const bool start = path.row == 0;
    cell->textLabel()->setText(XJHealthInterfaceLocalizedString(start ? "WORKOUT_ROUTE_START" : "WORKOUT_ROUTE_END"));
    if (route_) cell->detailTextLabel()->setText(XJFormattedStringForDate(start ? route_->startDate() : route_->endDate()));
    return cell;
}
