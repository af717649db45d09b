/*
 * Shows one activity day at a time in a horizontally scrolling pager and keeps it in step with a
 * shared current date. A finished swipe writes the page's date to the cache, while a date change
 * from elsewhere replaces the page; notifications that come from a pager or the month view are
 * filtered out so the two directions do not feed each other. Scrolling is blocked while a
 * transition runs, and the page being swiped to is remembered in case the app is left halfway. App
 * state notifications drive the ring animation, and sharing can wait until the summary for today
 * has loaded.
 */
#include "fitness/history/DayPagingViewController.h"

#include <cstdlib>

#include "fitness/history/MonthViewController.h"
#include "fitness/shell/DizoridIrirorevorAruvararur.h"
#include "fitness/shell/FitnessActivitySummaryCache.h"
#include "fitness/shell/FitnessConstants.h"
#include "fitness/shell/FitnessDateCache.h"
#include "fitness/shell/FitnessOWDReporter.h"
#include "fitness/shell/FitnessShareImages.h"
#include "fitness/shell/QYNavigationTracker.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/intl/KQDateFormatter.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/stores/health/XJBehavior.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/ui/UXActivityViewController.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXColor.h"

KQ_REGISTER_CLASS(DayPagingViewController)

namespace {
// Remembers across launches that a paired watch can count flights, so the first page can be built
// with the right rows at once.
constexpr const char* kFlightsClimbedKey = "FlightsClimbedDevicePairedKey";
// Posted after a page change that came from a date change has finished, not after a swipe.
constexpr const char* kDayDidSettle = "DayPagingViewControllerDayDidSettleNotification";

// Built on first use and kept, as formatters are costly to make. The template lets the locale
// choose the order of day and month.
KQDateFormatter& shortDayFormatter() {
    static const std::shared_ptr<KQDateFormatter> formatter = [] {
        auto made = KQDateFormatter::init();
        made->setLocalizedDateFormatFromTemplate("MMM d");
        return made;
    }();
    return *formatter;
}
}  // namespace

std::shared_ptr<DayPagingViewController>
DayPagingViewController::initWithModelDateCacheWorkoutsDataProviderChartDataCacheWorkoutFormattingManagerAchievementsDataProviderBadgeImageFactory(
    std::shared_ptr<KVUIModel> model, std::shared_ptr<FitnessDateCache> dateCache,
    std::shared_ptr<QYWorkoutsListDataProvider> workoutsDataProvider, std::shared_ptr<QYActivityChartDataCache> chartDataCache,
    std::shared_ptr<QYWorkoutFormattingManager> workoutFormattingManager,
    std::shared_ptr<QYAchievementsDataProvider> achievementsDataProvider, std::shared_ptr<QAUIBadgeImageFactory> badgeImageFactory) {
    std::shared_ptr<DayPagingViewController> made(new DayPagingViewController());
    made->_initWithLayoutNameBundle(std::nullopt, nullptr);
    // This early return leaves no page controller, shared objects or observers behind, which is
    // why many methods below check pageController_ and dateCache for null.
    if (UXApplication::shouldMakeUIForDefaultPNG()) return made;
    made->objects_ = {std::move(model),
                      std::move(dateCache),
                      std::move(workoutsDataProvider),
                      std::move(chartDataCache),
                      std::move(workoutFormattingManager),
                      std::move(achievementsDataProvider),
                      std::move(badgeImageFactory)};
    // Read before the first page is made, because newActivityDayViewControllerWithDate copies the
    // flag into the page.
    made->flightsClimbedEnabled_ = KQUserDefaults::standardUserDefaults()->boolForKey(kFlightsClimbedKey);
    made->pageController_ = UXPageViewController::initWithTransitionStyleNavigationOrientationOptions(
        UXPageViewControllerTransitionStyle::Scroll, UXPageViewControllerNavigationOrientation::Horizontal);
    made->pageController_->setDataSource(made);
    made->pageController_->setDelegate(made);
    // Without a date cache the pager opens on the present day, and the data source methods then
    // offer no neighbours.
    const KQDate date = made->objects_.dateCache ? made->objects_.dateCache->currentDate() : KQDate::now();
    auto first = made->newActivityDayViewControllerWithDate(date);
    // Only this opening page gets the delay; pages made later by swiping or date changes start
    // without it.
    first->setDelayBeforeRingAnimation(kDelayBeforeRingAnimation);
    made->pageController_->setViewControllersDirectionAnimatedCompletion({first}, UXPageViewControllerNavigationDirection::Forward, false);
    made->reportPageView(date);
    made->_setBackButtonToFormattedCurrentDate();

    // The observers hold the pager weakly, so they do not keep it alive.
    std::weak_ptr<DayPagingViewController> weak = made;
    auto& center = KQNotificationCenter::defaultCenter();
    using Self = DayPagingViewController;
    made->observers_.push_back(center.addObserver<Self>(weak, FitnessCurrentDateChangedNotification, nullptr, nullptr,
                                                        [](Self& self, const KQNotification& n) { self._dayPagingViewDateChanged(n); }));
    made->observers_.push_back(center.addObserver<Self>(weak, UXApplicationWillEnterForegroundNotification, nullptr, nullptr,
                                                        [](Self& self, const KQNotification&) { self.checkPendingViewControllerOnAppResume(); }));
    made->observers_.push_back(center.addObserver<Self>(weak, UXApplicationDidBecomeActiveNotification, nullptr, nullptr,
                                                        [](Self& self, const KQNotification&) {
                                                            // Pairs with the background observer below, which
                                                            // sets the rings to zero, so they fill again when
                                                            // the app returns.
                                                            if (auto page = self.currentlyDisplayedDayViewController()) page->animateRings();
                                                            FitnessActivitySummaryCache::sharedInstance()->loadDataIfNeeded();
                                                            self._checkFlightsClimbedCapability();
                                                        }));
    made->observers_.push_back(center.addObserver<Self>(weak, UXApplicationDidEnterBackgroundNotification, nullptr, nullptr,
                                                        [](Self& self, const KQNotification&) {
                                                            if (auto page = self.currentlyDisplayedDayViewController()) page->setRingsToZero();
                                                        }));
    made->observers_.push_back(center.addObserver<Self>(weak, FitnessActivitySummaryCacheChangedNotification, nullptr, nullptr,
                                                        [](Self& self, const KQNotification& n) { self._shareIfNeeded(n); }));
    return made;
}

DayPagingViewController::~DayPagingViewController() {
    // One token for each registration above; the list is empty after the early return, and the
    // loop then does nothing.
    for (const auto& token : observers_) KQNotificationCenter::defaultCenter().removeObserver(token);
}

// The one place where day pages are made, so a new dependency or flag added here reaches first,
// neighbouring and replaced pages alike.
std::shared_ptr<ActivityDayViewController> DayPagingViewController::newActivityDayViewControllerWithDate(const KQDate& date) {
    auto page = ActivityDayViewController::
        initWithDateModelWorkoutsDataProviderChartDataCacheWorkoutFormattingManagerAchievementsDataProviderBadgeImageFactory(
            date, objects_.model, objects_.workoutsDataProvider, objects_.chartDataCache, objects_.workoutFormattingManager,
            objects_.achievementsDataProvider, objects_.badgeImageFactory);
    page->setIsFlightsClimbedEnabled(flightsClimbedEnabled_);
    return page;
}

std::shared_ptr<ActivityDayViewController> DayPagingViewController::currentlyDisplayedDayViewController() const {
    // Null when there is no page controller, when it holds no page, or when its page is of another
    // type; callers check before use.
    if (!pageController_ || pageController_->viewControllers().empty()) return nullptr;
    return std::dynamic_pointer_cast<ActivityDayViewController>(pageController_->viewControllers().front());
}

void DayPagingViewController::_checkFlightsClimbedCapability() {
    // Once true, the flag stays true and the watch is not asked again, so unpairing does not take
    // the flights rows away here.
    if (flightsClimbedEnabled_ || !_XJBehavior::anyPairedWatchHasFlightsClimbedCapability()) return;
    KQLogDefault(XJLogActivity(), "[flights] Flights climbed enabled changed to true, show fights climbed views.");
    flightsClimbedEnabled_ = true;
    KQUserDefaults::standardUserDefaults()->setObjectForKey(KQValue(true), kFlightsClimbedKey);
    // Pages already held are updated on the main queue. Pages made from now on take the flag from
    // flightsClimbedEnabled_, which is set before this.
    KQQueue::main()->async([weak = kq::weakSelf(this)] {
        auto self = weak.lock();
        if (!self) return;
        for (const auto& held : self->pageController_->viewControllers())
            if (auto page = std::dynamic_pointer_cast<ActivityDayViewController>(held)) page->setIsFlightsClimbedEnabled(true);
    });
}

void DayPagingViewController::reportPageView(const KQDate& date) {
    // The tracker is set by the app delegate; a pager without one counts nothing.
    if (auto tracker = QYNavigationTracker::sharedNavigationTracker()) tracker->reportPageViewForKey(KQValue(date.timeIntervalSinceReferenceDate()));
}

// The title names the cached day, for example "Jan 5" in US English, and is used on the back
// button of a screen pushed on top of this one.
void DayPagingViewController::_setBackButtonToFormattedCurrentDate() {
    if (!objects_.dateCache) return;
    const std::string title = shortDayFormatter().stringFromDate(objects_.dateCache->currentDate()).value_or("");
    navigationItem()->setBackBarButtonItem(UXBarButtonItem::initWithTitleStyleAction(title, UXBarButtonItemStyle::Plain, nullptr));
}

void DayPagingViewController::viewDidLoad() {
    UXViewController::viewDidLoad();
    view()->setBackgroundColor(UXColor::blackColor());
    if (!pageController_) return;
    // The usual containment order: add the child, add its view, then tell the child that it has
    // moved.
    addChildViewController(pageController_);
    view()->addSubview(pageController_->view());
    pageController_->didMoveToParentViewController(std::static_pointer_cast<UXViewController>(shared_from_this()));
}

void DayPagingViewController::viewWillLayoutSubviews() {
    // The page view has no constraints here, so its frame is set again whenever the container's
    // bounds change.
    if (pageController_) pageController_->view()->setFrame(view()->bounds());
}

void DayPagingViewController::viewWillAppear(bool animated) {
    UXViewController::viewWillAppear(animated);
    // The palette is attached only when the navigation controller is of this type; in another one
    // the cast gives null and the step is skipped.
    if (auto navigation = std::dynamic_pointer_cast<DizoridIrirorevorAruvararur>(navigationController()))
        navigation->attachPaletteToViewController(std::static_pointer_cast<UXViewController>(shared_from_this()));
    navigationItem()->setRightBarButtonItemAnimated(
        UXBarButtonItem::initWithBarButtonSystemItemAction(UXBarButtonSystemItem::Action,
                                                           [weak = kq::weakSelf(this)](UXBarButtonItem&) {
                                                               if (auto self = weak.lock()) self->shareImmediately();
                                                           }),
        false);
}

std::shared_ptr<UXViewController> DayPagingViewController::pageViewControllerViewControllerBeforeViewController(
    UXPageViewController&, const std::shared_ptr<UXViewController>&) {
    if (!objects_.dateCache) return nullptr;
    // The page passed in is ignored and the neighbour is counted from the cached date, so that
    // date must follow the page on screen.
    const KQDate current = objects_.dateCache->currentDate();
    return newActivityDayViewControllerWithDate(
        KQGregorianCalendar::currentCalendar()->dateByAddingUnit(KQCalendarUnitDay, -1, current).value_or(current));
}

std::shared_ptr<UXViewController> DayPagingViewController::pageViewControllerViewControllerAfterViewController(
    UXPageViewController&, const std::shared_ptr<UXViewController>&) {
    if (!objects_.dateCache) return nullptr;
    const KQDate current = objects_.dateCache->currentDate();
    const auto calendar = KQGregorianCalendar::currentCalendar();
    // Returning null ends the pager at today, so there is no swipe into tomorrow.
    if (calendar->isDateInToday(current)) return nullptr;
    return newActivityDayViewControllerWithDate(calendar->dateByAddingUnit(KQCalendarUnitDay, 1, current).value_or(current));
}

bool DayPagingViewController::isScrollingBlocked() const {
    if (!pageController_) return false;
    const GRRect region = pageController_->_disabledScrollingRegion();
    // Blocked means a region with an area: _disablePageController sets the view's frame and
    // _enablePageController an empty one.
    return region.width() > 0 && region.height() > 0;
}

void DayPagingViewController::_disablePageController() {
    if (pageController_) pageController_->_setDisabledScrollingRegion(view()->frame());
}

void DayPagingViewController::_enablePageController() {
    if (pageController_) pageController_->_setDisabledScrollingRegion({});
}

void DayPagingViewController::pageViewControllerWillTransitionToViewControllers(UXPageViewController&,
                                                                                 const std::vector<std::shared_ptr<UXViewController>>& pending) {
    // Stops a second swipe from starting before this one has updated the date from which the
    // neighbours are counted.
    _disablePageController();
    // Kept until the transition reports its end; if the app is left before that,
    // checkPendingViewControllerOnAppResume finds it here.
    pending_ = pending.empty() ? nullptr : std::dynamic_pointer_cast<ActivityDayViewController>(pending.front());
}

void DayPagingViewController::pageViewControllerDidFinishAnimatingPreviousViewControllersTransitionCompleted(
    UXPageViewController&, bool, const std::vector<std::shared_ptr<UXViewController>>&, bool completed) {
    // An abandoned swipe forgets its page, or the next return to the foreground would jump to it.
    if (!completed) {
        pending_ = nullptr;
        return;
    }
    if (auto page = currentlyDisplayedDayViewController()) {
        // Passing this pager as the source matters, because _dayPagingViewDateChanged skips
        // changes whose object is a pager; otherwise a swipe would load its own page again.
        if (objects_.dateCache) objects_.dateCache->setCurrentDateFrom(page->date(), this);
        reportPageView(page->date());
    }
    pending_ = nullptr;
}

// Unblocking happens here and not in the method above, so it covers abandoned swipes as well as
// completed ones.
void DayPagingViewController::_pageViewControllerDidFinishTransitions(UXPageViewController&) { _enablePageController(); }

void DayPagingViewController::_dayPagingViewDateChanged(const KQNotification& notification) {
    // Comes before the filter, so the back title follows the date even when this pager made the
    // change itself.
    _setBackButtonToFormattedCurrentDate();
    if (kq::as<DayPagingViewController>(notification.object) || kq::as<MonthViewController>(notification.object)) return;
    if (!objects_.dateCache || !pageController_) return;
    const KQDate target = objects_.dateCache->currentDate();
    auto shown = currentlyDisplayedDayViewController();
    reportPageView(target);
    auto page = newActivityDayViewControllerWithDate(target);
    // Later days slide in forwards: from 3 March to 5 March is forward. An earlier or equal date,
    // or no page on screen, goes in reverse.
    const bool forward = shown && target.timeIntervalSinceReferenceDate() > shown->date().timeIntervalSinceReferenceDate();
    // Has to precede the animated change, as the completion below is what lifts the block.
    _disablePageController();
    pageController_->setViewControllersDirectionAnimatedCompletion(
        {page}, forward ? UXPageViewControllerNavigationDirection::Forward : UXPageViewControllerNavigationDirection::Reverse, true,
        [weak = kq::weakSelf(this)](bool finished) {
            auto self = weak.lock();
            // The object is null if the pager has gone by then, so receivers must not count on
            // one.
            if (finished) KQNotificationCenter::defaultCenter().postNotificationName(kDayDidSettle, self.get());
            // Unblocked whether or not the move finished, so scrolling never stays blocked.
            if (self) self->_enablePageController();
        });
}

void DayPagingViewController::checkPendingViewControllerOnAppResume() {
    // A pending page at this point means a swipe began and its end was not reported before the app
    // returned.
    if (!pending_ || !pageController_) return;
    auto page = pending_;
    pageController_->setViewControllersDirectionAnimatedCompletion({page}, UXPageViewControllerNavigationDirection::Undetermined, false);
    // Follows the page change, so the cached date and the page on screen agree again before
    // neighbours are counted from it.
    if (objects_.dateCache) objects_.dateCache->setCurrentDateFrom(page->date(), this);
    reportPageView(page->date());
    // Cleared so that the next return to the foreground does not jump to this page again.
    pending_ = nullptr;
}

void DayPagingViewController::shareImmediately() {
    auto page = currentlyDisplayedDayViewController();
    if (!page) return;
    std::vector<UXActivityItem> items(2);
    // A day without a summary is shared with an empty one, so the image can still be drawn. The
    // image comes first and the title second.
    items[0].image = RingsShareImage(page->activitySummary() ? *page->activitySummary() : *XJActivitySummary::init(), page->date());
    items[1].text = RingsShareTitleForDate(page->date());
    auto sheet = UXActivityViewController::initWithActivityItemsApplicationActivities(std::move(items));
    sheet->setExcludedActivityTypes(ShareSheetExcludedActivityTypes());
    // Captures nothing, so it can run after the pager has gone. It passes the activity type on as
    // received, possibly empty, and ignores the completion flag.
    sheet->setCompletionWithItemsHandler([](const std::optional<std::string>& activityType, bool) {
        FitnessOWDReporter::sharedOWDReporter()->reportSharingItemActivityType(0, activityType);
    });
    // Counts requests to open the sheet, whatever the user then does with it.
    ++shareRequests_;
    presentViewControllerAnimatedCompletion(sheet, true, {});
}

void DayPagingViewController::_shareIfNeeded(const KQNotification& notification) {
    // Summary changes arrive often; they matter here only while a share is waiting.
    if (!shouldShare_) return;
    const int64_t today = ActivityCacheIndexForDate(KQDate::now());
    const KQValue range = notification.userInfo.objectForKey(std::string(kNotificationKeyActivitySummaryRange));
    int64_t first = 0, last = 0;
    if (range.isArray() && range.arrayValue().size() > 0) {
        // Only the two ends are read, so the list is taken to be in ascending order. Without a
        // usable list both ends stay 0.
        const KQArray days = range.arrayValue();
        first = int64_t(days[0].doubleValue());
        last = int64_t(days[days.size() - 1].doubleValue());
    }
    // With today at index 700, a range of 690 to 705 goes on to share, while 600 to 650 leaves the
    // request waiting for a later change.
    if (first > today || today > last) return;
    // Cleared before the sheet is queued, so another notification in the meantime cannot open a
    // second one.
    shouldShare_ = false;
    // Runs in a later turn of the main queue, after this notification has been handled, and does
    // nothing if the pager has gone.
    KQQueue::main()->async([weak = kq::weakSelf(this)] {
        if (auto self = weak.lock()) self->shareImmediately();
    });
}
