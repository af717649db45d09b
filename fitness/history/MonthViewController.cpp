/*
 * Turns three kinds of input into updates of the bar titles, the calendar and the pushed day
 * pager. Month reports from the scrolling calendar and date changes from the shared date cache
 * both end in scrolledPastMonthWithDate, where currentMonth_ filters out repeats. A chosen day is
 * written to the cache first and then opens a pager built from the same shared objects. A sideways
 * pan becomes a fraction of a third of the view's width, which goes to the calendar and the
 * palette in one transaction and returns to 0 when the pan ends.
 */
#include "fitness/history/MonthViewController.h"

#include <cmath>
#include <cstdlib>

#include "fitness/shell/DizoridIrirorevorAruvararur.h"
#include "fitness/shell/FitnessConstants.h"
#include "fitness/shell/FitnessDateCache.h"
#include "fitness/workout-model/QYWorkoutFormattingManager.h"
#include "platform/kits/healthinterface/XJClinicalRecordsUI.h"
#include "platform/kits/healthinterface/XJFitnessWeek.h"
#include "platform/log/KQLog.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXLayer.h"
#include "platform/ui/UXPanVelocity.h"

KQ_REGISTER_CLASS(MonthViewController)

std::shared_ptr<MonthViewController>
MonthViewController::initWithModelDateCacheWorkoutsDataProviderChartDataCacheWorkoutFormattingManagerAchievementsDataProviderBadgeImageFactory(
    std::shared_ptr<KVUIModel> model, std::shared_ptr<FitnessDateCache> dateCache,
    std::shared_ptr<QYWorkoutsListDataProvider> workoutsDataProvider, std::shared_ptr<QYActivityChartDataCache> chartDataCache,
    std::shared_ptr<QYWorkoutFormattingManager> workoutFormattingManager,
    std::shared_ptr<QYAchievementsDataProvider> achievementsDataProvider, std::shared_ptr<QAUIBadgeImageFactory> badgeImageFactory) {
    std::shared_ptr<MonthViewController> made(new MonthViewController());
    // The base set-up runs before anything touches the navigation item. objects_ must be filled
    // before setBackTitle below, which reads the date cache from it; the parameters themselves are
    // moved from here on.
    made->_initWithLayoutNameBundle(std::nullopt, nullptr);
    made->objects_ = {std::move(model),
                      std::move(dateCache),
                      std::move(workoutsDataProvider),
                      std::move(chartDataCache),
                      std::move(workoutFormattingManager),
                      std::move(achievementsDataProvider),
                      std::move(badgeImageFactory)};
    const KQDate now = KQDate::now();
    made->leftTitleLabel_ = UXLabel::initWithFrame({});
    made->leftTitleLabel_->setTextColor(UXColor::whiteColor());
    // The bar's only title: set as a bar title is, so it reads as the heading of the months below.
    made->leftTitleLabel_->setFont(UXFont::systemFontOfSizeWeight(17, UXFontWeight::Bold));
    made->leftTitleLabel_->setText(made->_leftTitleStringForDate(now));
    // The label starts with an empty frame, so it has to be sized to its text before the bar takes
    // it as a custom view. The same call follows each later change of text.
    made->leftTitleLabel_->sizeToFit();
    made->navigationItem()->setLeftBarButtonItemAnimated(UXBarButtonItem::initWithCustomView(made->leftTitleLabel_), false);
    made->setBackTitle(now);
    // The observer is registered last, when the label and objects_ that its handler uses are in
    // place. The token is kept so that the destructor can end the subscription.
    made->dateObserver_ = KQNotificationCenter::defaultCenter().addObserver<MonthViewController>(
        made, FitnessCurrentDateChangedNotification, nullptr, nullptr,
        [](MonthViewController& self, const KQNotification& n) { self._updateBackButtonOnDateChange(n); });
    return made;
}

MonthViewController::~MonthViewController() { KQNotificationCenter::defaultCenter().removeObserver(dateObserver_); }

std::string MonthViewController::_leftTitleStringForDate(const KQDate& date) const { return XJLocalizedStringForDateAndTemplate(date, 4); }

// Sets the title that a page pushed on top of this one shows on its back button, not a title in
// this page's own bar. Without a date cache the title is empty.
void MonthViewController::setBackTitle(const KQDate& date) {
    const auto& dateCache = objects_.dateCache;
    const std::string title = dateCache && dateCache->dateCache() ? XJRelativeMonthYearText(date, *dateCache->dateCache()) : "";
    navigationItem()->setBackBarButtonItem(UXBarButtonItem::initWithTitleStyleAction(title, UXBarButtonItemStyle::Plain, nullptr));
}

void MonthViewController::viewDidLoad() {
    UXViewController::viewDidLoad();
    std::shared_ptr<KVUIFormattingManager> formatting;
    if (objects_.workoutFormattingManager) formatting = objects_.workoutFormattingManager->trevanelFormattingManager();
    scrollVC_ = MonthScrollViewController::initWithDateCacheWorkoutsDataProviderFormattingManager(objects_.dateCache,
                                                                                                  objects_.workoutsDataProvider, formatting);
    auto self = std::static_pointer_cast<MonthViewController>(shared_from_this());
    // Containment order matters: the child is added to the parent first, then its view to the
    // hierarchy, and only then is it told that the move is done.
    addChildViewController(scrollVC_);
    view()->addSubview(scrollVC_->view());
    scrollVC_->didMoveToParentViewController(self);
    scrollVC_->setMonthScrollDelegate(std::weak_ptr<MonthScrollViewDelegate>(self));
    // Under any other kind of navigation controller the cast gives null and paletteVC_ stays
    // empty, so each later use checks it and the calendar alone follows the pan.
    if (auto navigation = std::dynamic_pointer_cast<DizoridIrirorevorAruvararur>(navigationController()))
        paletteVC_ = navigation->paletteVC();
    panXMax_ = view()->bounds().width() / 3;
    // The recognizer ends up held by the scroll view, which this controller owns through
    // scrollVC_. A strong capture in the action would close that loop and keep them all alive.
    std::weak_ptr<MonthViewController> weak = self;
    pan_ = UXPanGestureRecognizer::initWithAction([weak](UXGestureRecognizer& recognizer) {
        if (auto strong = weak.lock()) strong->handleMonthsViewGesture(recognizer);
    });
    pan_->setDelegate(self);
    // Vertical scrolling waits until pan_ has failed. A mostly vertical drag is refused in
    // gestureRecognizerShouldBegin, which fails pan_ at once and lets the scroll view take the
    // touch.
    scrollVC_->scrollView()->panGestureRecognizer()->requireGestureRecognizerToFail(pan_);
    scrollVC_->scrollView()->addGestureRecognizer(pan_);
}

void MonthViewController::viewWillAppear(bool animated) {
    UXViewController::viewWillAppear(animated);
    KQLogDefault(XJLogActivity(), "[MVC] Month view appeared.");
    if (auto navigation = std::dynamic_pointer_cast<DizoridIrirorevorAruvararur>(navigationController()))
        navigation->attachPaletteIfNeededExpanded(false);
}

void MonthViewController::viewDidAppear(bool animated) {
    UXViewController::viewDidAppear(animated);
    _placeCalendarBelowTheBars();
}

void MonthViewController::viewDidLayoutSubviews() {
    UXViewController::viewDidLayoutSubviews();
    _placeCalendarBelowTheBars();
}

// Runs after layout and again on appearing, because a layout pass made outside a window is skipped
// here. With bounds 844 high and a top inset of 150, the calendar gets y 150 and height 694; an
// inset taller than the view gives height 0, not a negative one.
void MonthViewController::_placeCalendarBelowTheBars() {
    if (!scrollVC_ || !view()->window()) return;
    const GRRect bounds = view()->bounds();
    const double top = view()->safeAreaInsets().top;
    const GRRect frame{0, top, bounds.width(), std::max(0.0, bounds.height() - top)};
    auto calendar = scrollVC_->view();
    // Setting the frame can lead to another layout pass, and this check ends the round once the
    // frame fits. It also spares the calendar from tiling its weeks again for an unchanged size.
    if (calendar->frame() == frame) return;
    calendar->setFrame(frame);
    calendar->setNeedsLayout();
    calendar->layoutIfNeeded();
}

void MonthViewController::dateSelected(const KQDate& date) {
    // Passing this as the sender lets _updateBackButtonOnDateChange recognise the change as its
    // own and ignore it, so the back title is set directly below, ahead of the push that shows it.
    if (objects_.dateCache) objects_.dateCache->setCurrentDateFrom(date, this);
    setBackTitle(date);
    auto pager = DayPagingViewController::
        initWithModelDateCacheWorkoutsDataProviderChartDataCacheWorkoutFormattingManagerAchievementsDataProviderBadgeImageFactory(
            objects_.model, objects_.dateCache, objects_.workoutsDataProvider, objects_.chartDataCache,
            objects_.workoutFormattingManager, objects_.achievementsDataProvider, objects_.badgeImageFactory);
    KQLogDefault(XJLogActivity(), "[MVC] Pushing new day paging view controller: %{public}@", date);
    if (auto navigation = navigationController()) navigation->pushViewControllerAnimated(pager, true);
}

void MonthViewController::scrolledPastMonthWithDate(const KQDate& date) {
    if (!objects_.dateCache) return;
    const int64_t month = objects_.dateCache->calendar()->component(KQCalendarUnitMonth, date);
    // Repeat reports within a month stop here. With currentMonth_ at 5, a date in June gives 6 and
    // changes the title; the next June date returns without touching the label.
    if (month == currentMonth_) return;
    leftTitleLabel_->setText(_leftTitleStringForDate(date));
    leftTitleLabel_->sizeToFit();
    currentMonth_ = month;
}

void MonthViewController::_updateBackButtonOnDateChange(const KQNotification& notification) {
    // Changes sent by a month controller are dropped, as dateSelected has already handled them.
    // For others, the month must be compared before scrolledPastMonthWithDate runs, since that
    // call updates currentMonth_.
    if (kq::as<MonthViewController>(notification.object) || !objects_.dateCache) return;
    const KQDate date = objects_.dateCache->currentDate();
    if (objects_.dateCache->calendar()->component(KQCalendarUnitMonth, date) == currentMonth_) return;
    setBackTitle(date);
    scrolledPastMonthWithDate(date);
}

bool MonthViewController::gestureRecognizerShouldBegin(const UXGestureRecognizer& recognizer) const {
    auto pan = kq::as<UXPanGestureRecognizer>(&recognizer);
    if (!pan || !scrollVC_) return true;
    const GRPoint velocity = UXPanGestureRecognizerVelocityInView(*pan, scrollVC_->scrollView().get());
    // Speed decides the direction, and a tie goes to the sideways pan. A velocity of (-300, 120)
    // begins it, while (50, -400) leaves the drag to the scroll view.
    return std::abs(velocity.x) >= std::abs(velocity.y);
}

void MonthViewController::handleMonthsViewGesture(UXGestureRecognizer& recognizer) {
    auto* pan = kq::as<UXPanGestureRecognizer>(&recognizer);
    if (!pan || !scrollVC_) return;
    switch (recognizer.state()) {
    case UXGestureRecognizerState::Began:
        panXPercent_ = 0;
        // Movement made before the pan was recognised is kept as the zero point, so the transition
        // starts from 0 without a jump.
        panXStart_ = pan->translationInView(scrollVC_->scrollView().get()).x;
        break;
    case UXGestureRecognizerState::Changed: {
        // Before layout there is no width to measure the pan against.
        if (!(panXMax_ > 0)) return;
        const double percent = (pan->translationInView(scrollVC_->scrollView().get()).x - panXStart_) / panXMax_;
        // Steps that leave the truncated thousandths unchanged are skipped: 0.5004 and 0.5007 both
        // give 500. The return comes before begin, so no transaction is left open.
        if (int32_t(percent * 1000) == int32_t(panXPercent_ * 1000)) return;
        UXTransaction::begin();
        UXTransaction::setAnimationDuration(kSnapBackAnimationTime);
        // Implicit animations are off while the finger moves, so layers follow it directly. The
        // ending branch leaves them on, which lets the return to 0 animate over
        // kSnapBackAnimationTime.
        UXTransaction::setDisableActions(true);
        panXPercent_ = percent;
        scrollVC_->transitionPercentFinal(percent, false);
        if (paletteVC_) paletteVC_->transitionPercentFinal(percent, false);
        UXTransaction::commit();
        break;
    }
    // A cancelled or failed pan is wound back just like a finished one, so the calendar and
    // palette are not left partway through the transition.
    case UXGestureRecognizerState::Ended:
    case UXGestureRecognizerState::Cancelled:
    case UXGestureRecognizerState::Failed:
        UXTransaction::begin();
        UXTransaction::setAnimationDuration(kSnapBackAnimationTime);
        scrollVC_->transitionPercentFinal(0, true);
        if (paletteVC_) paletteVC_->transitionPercentFinal(0, true);
        UXTransaction::commit();
        break;
    default:
        break;
    }
}
