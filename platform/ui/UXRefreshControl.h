#pragma once

// Pull to refresh on a table: pulling starts refreshing and fires
// value-changed; the owner ends it when the work is done.

#include <memory>

#include "platform/ui/UXControls.h"

class UXRefreshControl : public UXControl {
    KQ_CLASS(UXRefreshControl, UXControl)

public:
    static std::shared_ptr<UXRefreshControl> init();
    bool isRefreshing() const { return refreshing_; }
    void beginRefreshing() { refreshing_ = true; }
    void endRefreshing() { refreshing_ = false; }
    // The user's pull (the test driver's): refreshing starts and value-changed fires.
    void _pullToRefresh();

protected:
    UXRefreshControl() = default;

private:
    bool refreshing_ = false;
};
