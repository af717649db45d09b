/*
 * Keeps at most one tab-visit event open, times it only while the state is Running, and submits it
 * when another tab is chosen or tracking finishes. start() opens the first visit from the tab
 * bar's current selection; later a change of tab runs closeVisit() and then openVisit(). pause()
 * banks the finished slice in elapsedTime_ and resume() restarts lastTickTime_. The tab number is
 * not kept by the tracker but in a table beside the navigation controllers.
 */
#include "fitness/shell/QYNavigationTracker.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "fitness/shell/FitnessTextHelpers.h"
#include "platform/dispatch/KQClock.h"
#include "platform/log/KQLog.h"
#include "platform/stores/health/XJLogs.h"

KQ_REGISTER_CLASS(QYNavigationTracker)

namespace {

// The tab values, beside the controllers that carry them (held weakly, so a
// gone controller's entry is dropped on the next write).
std::map<const UXNavigationController*, std::pair<std::weak_ptr<const KQObject>, int32_t>>& activityTabs() {
    static auto* tabs = new std::map<const UXNavigationController*, std::pair<std::weak_ptr<const KQObject>, int32_t>>();
    return *tabs;
}

std::shared_ptr<QYNavigationTracker>& sharedTracker() {
    static auto* tracker = new std::shared_ptr<QYNavigationTracker>();
    return *tracker;
}

bool isKindOf(const std::shared_ptr<UXViewController>& controller, const char* className) {
    return qy::detail::isKindOfClassNamed(controller.get(), className);
}

}  // namespace

int32_t qy_activityTab(const UXNavigationController& controller) {
    auto found = activityTabs().find(&controller);
    // A new controller can be allocated at a dead one's address; without the expired test it could
    // read the old one's tab value until its own was set.
    if (found == activityTabs().end() || found->second.first.expired()) return 0;
    return found->second.second;
}

void qy_setActivityTab(UXNavigationController& controller, int32_t tab) {
    auto& tabs = activityTabs();
    std::erase_if(tabs, [](const auto& entry) { return entry.second.first.expired(); });
    // shared_from_this() requires that a shared_ptr already owns the controller. Writing again for
    // the same controller replaces its value.
    tabs[&controller] = {controller.shared_from_this(), tab};
}

std::shared_ptr<QYNavigationTracker> QYNavigationTracker::initWithTabBarControllerServerConnection(
    std::shared_ptr<UXTabBarController> tabBarController, std::shared_ptr<OWDServerConnection> connection) {
    struct Made : QYNavigationTracker {};
    auto tracker = std::make_shared<Made>();
    tracker->tabBarController_ = std::move(tabBarController);
    tracker->connection_ = std::move(connection);
    if (!tracker->connection_) KQLogDefault(XJLogActivity(), "No OWD server connection");
    // The aliasing constructor hands out the delegate base pointer while sharing the tracker's own
    // ownership count.
    if (tracker->tabBarController_) tracker->tabBarController_->setDelegate(std::shared_ptr<UXTabBarControllerDelegate>(tracker, tracker.get()));
    return tracker;
}

std::shared_ptr<QYNavigationTracker> QYNavigationTracker::sharedNavigationTracker() { return sharedTracker(); }
void QYNavigationTracker::setSharedNavigationTracker(std::shared_ptr<QYNavigationTracker> tracker) { sharedTracker() = std::move(tracker); }

// Converting to double before multiplying keeps ticks times numer from wrapping in 64 bits. The
// result is cut to whole milliseconds: 1,234,567,890 ns is 1234.56789 ms, truncated to 1234 and
// returned as 1.234 s.
double QYNavigationTracker::secondsSinceLastTick() const {
    const uint64_t ticks = KQClock::machTicks() - lastTickTime_;
    const KQTimebase base = KQClock::timebase();
    const double nanoseconds = double(ticks) * double(base.numer) / double(base.denom);
    return std::trunc(nanoseconds / 1e6) / 1000.0;
}

void QYNavigationTracker::start() {
    if (state_ != Idle) return;
    // openVisit() does nothing in Idle, so the state has to change first.
    state_ = Running;
    auto selected = tabBarController_ ? std::dynamic_pointer_cast<UXNavigationController>(tabBarController_->selectedViewController()) : nullptr;
    openVisit(selected ? qy_activityTab(*selected) : 0);
}

void QYNavigationTracker::pause() {
    if (state_ != Running) return;
    elapsedTime_ += secondsSinceLastTick();
    state_ = Paused;
}

void QYNavigationTracker::resume() {
    if (state_ != Paused) return;
    // Moves the start of the slice to now, which leaves the pause out: 4 s running, 60 s paused
    // and 3 s running add up to 7 s.
    lastTickTime_ = KQClock::machTicks();
    state_ = Running;
}

// closeVisit() must still see the old state, or the last running slice would be lost. Finished is
// final: start() and resume() both ignore it.
void QYNavigationTracker::finish() {
    closeVisit();
    state_ = Finished;
}

void QYNavigationTracker::reportPageViewForKey(const KQValue& key) {
    if (std::none_of(pageViewKeys_.begin(), pageViewKeys_.end(), [&](const KQValue& k) { return k.isEqual(key); }))
        pageViewKeys_.push_back(key);
}

void QYNavigationTracker::viewControllerDidScroll(const UXViewController& controller) {
    for (auto parent = controller.parentViewController(); parent; parent = parent->parentViewController())
        if (parent == tabBarController_) {
            if (visit_) visit_->setDidScroll(true);
            return;
        }
}

// Overwrites an earlier visit without sending it, so closeVisit() has to run before. A visit may
// open while paused; its time then counts from resume().
void QYNavigationTracker::openVisit(int32_t tab) {
    if (state_ != Running && state_ != Paused) return;
    visit_ = QYActivityOWDActivityCompanionTabVisitEvent::init();
    visit_->setTab(static_cast<QYActivityOWDActivityTab>(tab));
    elapsedTime_ = 0;
    lastTickTime_ = KQClock::machTicks();
    pageViewKeys_.clear();
}

void QYNavigationTracker::closeVisit() {
    if (state_ == Idle) return;
    // Without an open visit there is nothing to send.
    if (!visit_) return;
    // When paused, pause() has already banked the last slice, and adding the time since then would
    // count the pause.
    if (state_ == Running) {
        elapsedTime_ += secondsSinceLastTick();
        lastTickTime_ = KQClock::machTicks();
    }
    // The lower bounds are inclusive: 4.999 s is LessThan5, 5 s is Range5To60 and 60 s is
    // MoreThan60.
    visit_->setVisitDuration(elapsedTime_ < 5    ? QYActivityOWDVisitDuration::LessThan5
                             : elapsedTime_ < 60 ? QYActivityOWDVisitDuration::Range5To60
                                                 : QYActivityOWDVisitDuration::MoreThan60);
    visit_->setChildViewVisits(int64_t(pageViewKeys_.size()));
    auto container = connection_ ? connection_->newMetricContainerWithIdentifier(kQYTabVisitMetricIdentifier) : nullptr;
    if (!container) {
        KQLogInfo(XJLogActivity(), "No container for metric %06x", kQYTabVisitMetricIdentifier);
    } else {
        container->setMetric(visit_);
        bool submitted = connection_->submitMetric(container);
        KQLogInfo(XJLogActivity(), "Submitted metric %06x: %s", kQYTabVisitMetricIdentifier, submitted ? "success" : "failed");
    }
    // Dropped whether or not the submission worked; a failed visit is not sent again.
    visit_.reset();
}

bool QYNavigationTracker::tabBarControllerShouldSelectViewController(UXTabBarController& tabBarController,
                                                                     const std::shared_ptr<UXViewController>& controller) {
    // Only a repeated choice of the tab already shown can be refused; a real change of tab passes
    // here.
    if (!controller || controller != tabBarController.selectedViewController()) return true;
    auto navigation = std::dynamic_pointer_cast<UXNavigationController>(controller);
    if (!navigation) return true;
    const int32_t tab = qy_activityTab(*navigation);
    auto top = navigation->topViewController();
    if (tab == 0 && isKindOf(top, "QYAchievementDetailViewController")) return false;
    if (tab == 1 && isKindOf(top, "QYWorkoutsListViewController")) return false;
    return true;
}

void QYNavigationTracker::tabBarControllerDidSelectViewController(UXTabBarController& tabBarController,
                                                                  const std::shared_ptr<UXViewController>& selected) {
    const auto& controllers = tabBarController.viewControllers();
    auto found = std::find(controllers.begin(), controllers.end(), selected);
    const int64_t index = found == controllers.end() ? -1 : int64_t(found - controllers.begin());
    KQLogDefault(XJLogActivity(), "[QYNav] Tab index selected: %ld", (long)index);
    if (index == selectedTabIndex_) return;
    closeVisit();
    selectedTabIndex_ = index;
    // A tab that is not a navigation controller gets no visit, so nothing is timed until the next
    // change.
    if (auto navigation = std::dynamic_pointer_cast<UXNavigationController>(selected)) openVisit(qy_activityTab(*navigation));
}
