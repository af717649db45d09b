#pragma once

// Times each visit of a tab of the fitness app while the app is active,
// counts the distinct pages opened and notes scrolling during it, and sends
// one tab-visit metric (0x430001) when the visit ends. It is the tab bar
// controller's delegate and refuses two reselections. Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/diagnostics/OWDServerConnection.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXTabBarController.h"
#include "fitness/shell/QYActivityOWDMessages.h"

inline constexpr uint32_t kQYTabVisitMetricIdentifier = 0x430001;

// The tab value a tab's navigation controller carries; 0 when never set.
int32_t qy_activityTab(const UXNavigationController& controller);
void qy_setActivityTab(UXNavigationController& controller, int32_t tab);

class QYNavigationTracker : public KQObject, public UXTabBarControllerDelegate {
    KQ_CLASS(QYNavigationTracker, KQObject)

public:
    enum State : int64_t { Idle = 0, Running = 1, Paused = 2, Finished = 3 };

    static std::shared_ptr<QYNavigationTracker> initWithTabBarControllerServerConnection(std::shared_ptr<UXTabBarController> tabBarController,
                                                                                        std::shared_ptr<OWDServerConnection> connection);
    static std::shared_ptr<QYNavigationTracker> sharedNavigationTracker();
    static void setSharedNavigationTracker(std::shared_ptr<QYNavigationTracker> tracker);

    void start();
    void pause();
    void resume();
    void finish();
    // The same key twice in a visit counts once.
    void reportPageViewForKey(const KQValue& key);
    // The distinct keys reported in the open visit.
    int64_t _pageViewCount() const { return int64_t(pageViewKeys_.size()); }
    // Only view controllers inside the tracked tab bar mark the visit.
    void viewControllerDidScroll(const UXViewController& controller);

    bool tabBarControllerShouldSelectViewController(UXTabBarController& tabBarController,
                                                    const std::shared_ptr<UXViewController>& controller) override;
    void tabBarControllerDidSelectViewController(UXTabBarController& tabBarController,
                                                 const std::shared_ptr<UXViewController>& selected) override;

    const std::shared_ptr<UXTabBarController>& tabBarController() const { return tabBarController_; }
    int64_t state() const { return state_; }
    int64_t selectedTabIndex() const { return selectedTabIndex_; }
    const std::shared_ptr<QYActivityOWDActivityCompanionTabVisitEvent>& currentVisitEvent() const { return visit_; }

protected:
    QYNavigationTracker() = default;

private:
    void openVisit(int32_t tab);
    void closeVisit();
    double secondsSinceLastTick() const;

    std::shared_ptr<UXTabBarController> tabBarController_;
    std::shared_ptr<OWDServerConnection> connection_;
    int64_t selectedTabIndex_ = -1;
    std::shared_ptr<QYActivityOWDActivityCompanionTabVisitEvent> visit_;
    std::vector<KQValue> pageViewKeys_;
    uint64_t lastTickTime_ = 0;
    double elapsedTime_ = 0;
    int64_t state_ = Idle;
};
