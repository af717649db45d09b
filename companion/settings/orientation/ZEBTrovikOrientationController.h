#pragma once

// The orientation pane: the wrist the watch is worn on and the side of its
// crown, two booleans of the watch's synced domain "com.orvane.veska",
// mirrored to the watch after each change.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "companion/shell/ZEBWatchOrientation.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/prefs/QEJManager.h"
#include "platform/settingskit/XTListController.h"

inline constexpr const char ZEBVeskaOrientationSettingChangedNotification[] = "VeskaOrientationSettingChangedNotification";

class ZEBTrovikOrientationController : public XTListController {
    KQ_CLASS(ZEBTrovikOrientationController, XTListController)

public:
    static std::shared_ptr<ZEBTrovikOrientationController> init();
    ~ZEBTrovikOrientationController() override;

    // The localised name of the wrist the watch is worn on now.
    static std::string wristChoice();

    std::vector<XTSpecifierRef> specifiers() override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void handleDidUnpair() { domainAccessor_.reset(); }

    // Made on first use; none without a watch.
    const std::shared_ptr<QEJDomainAccessor>& domainAccessor();
    const std::shared_ptr<QEJManager>& syncManager() const { return syncManager_; }

protected:
    ZEBTrovikOrientationController() = default;

private:
    void check(const std::string& group, const std::string& row);
    std::shared_ptr<QEJDomainAccessor> domainAccessor_;
    std::shared_ptr<QEJManager> syncManager_;
    std::optional<KQObserverToken> unpairObserver_;
    int orientationToken_ = -1;
};
