#include "platform/kits/healthinterface/XJWorkoutRouteTableViewController.h"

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
