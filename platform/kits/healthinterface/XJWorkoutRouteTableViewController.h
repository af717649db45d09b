#pragma once

// The route page of one workout route. A stand-in that keeps what it was
// opened with (route, store, delegate), so callers can be checked; it shows
// no map.

#include <memory>

#include "platform/core/KQObject.h"
#include "platform/kits/healthinterface/XJHealthUIViewControllers.h"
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

protected:
    XJWorkoutRouteTableViewController() = default;

private:
    std::shared_ptr<const XJWorkoutRoute> route_;
    std::shared_ptr<XJHealthStore> store_;
    std::weak_ptr<KQObject> delegate_;
};
