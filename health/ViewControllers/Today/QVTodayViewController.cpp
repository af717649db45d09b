/*
 * Runs the Today tab: a navigation stack with the month calendar at its root and, above it, a
 * container that slides between day pages. Three pages are held, left_, current_ and right_, named
 * by screen side, so in a right-to-left layout the left one is the later day. Date changes from
 * the week strip, the calendar and the return to the foreground go through one method that moves
 * the pages, then the label, calendar and strip. A finger swipe has already moved the page, so the
 * paging callback rotates the three and updates the rest itself.
 */
#include "health/ViewControllers/Today/QVTodayViewController.h"

#include <algorithm>
#include <map>

#include "health/Models/Categories/XJDisplayType+QVDataProviders.h"
#include "health/QVProfile.h"
#include "health/Utilities/QVUtilities.h"
#include "health/ViewControllers/ZeroruZata/QVDisplayTypeDetailViewController.h"
#include "platform/core/KQException.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/kits/healthinterface/XJCalendarWeekView.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/kits/healthinterface/XJHealthInterfaceFormatters.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXLayer.h"
#include "platform/ui/UXPerformanceTesting.h"
#include "platform/ui/UXTabBarController.h"

KQ_REGISTER_CLASS(QVTodayDayPageViewController)
KQ_REGISTER_CLASS(QVTodayViewController)

namespace {

constexpr int64_t kPaletteEdge = 2;
constexpr double kLabelFadeSeconds = 0.3;
// The short (back button) and long (date line) date forms.
constexpr const char kBackButtonDateTemplate[] = "MMMd";
constexpr const char kDateLabelTemplate[] = "EEEEMMMMdy";

// The calendar day of a date, as (era, year, month, day).
KQDateComponents dayOf(const KQDate& date) {
    // Drops the time of day, so two moments on one day compare equal and can serve as a page's
    // key; the era keeps equal year numbers of different eras apart.
    return KQGregorianCalendar::currentCalendar()->componentsFromDate(
        KQCalendarUnitEra | KQCalendarUnitYear | KQCalendarUnitMonth | KQCalendarUnitDay, date);
}

KQDate addDays(const KQDate& date, int64_t days) {
    // Steps by calendar day and not by 24 hours, so a day of 23 or 25 hours still counts as one.
    // If the calendar gives no answer, the date comes back unchanged.
    return KQGregorianCalendar::currentCalendar()->dateByAddingUnit(KQCalendarUnitDay, days, date).value_or(date);
}

bool sameDay(const KQDate& a, const KQDate& b) { return KQGregorianCalendar::currentCalendar()->isDateInSameDayAsDate(a, b); }

}  // namespace

// ---- the container

std::shared_ptr<QVTodayDayPageViewController> QVTodayDayPageViewController::init() {
    std::shared_ptr<QVTodayDayPageViewController> container(new QVTodayDayPageViewController());
    // Scroll transitions, horizontal, no options: the base's defaults.
    return container;
}

void QVTodayDayPageViewController::viewWillAppear(bool animated) {
    UXPageViewController::viewWillAppear(animated);
    if (auto d = dayPageDelegate()) d->dayPageViewControllerViewWillAppear(*this, animated);
}

void QVTodayDayPageViewController::viewWillDisappear(bool animated) {
    UXPageViewController::viewWillDisappear(animated);
    if (auto d = dayPageDelegate()) d->dayPageViewControllerViewWillDisappear(*this, animated);
}

void QVTodayDayPageViewController::viewDidAppear(bool animated) {
    UXPageViewController::viewDidAppear(animated);
    if (auto d = dayPageDelegate()) d->dayPageViewControllerViewDidAppear(*this, animated);
}

void QVTodayDayPageViewController::willMoveToParentViewController(const std::shared_ptr<UXViewController>& parent) {
    UXPageViewController::willMoveToParentViewController(parent);
    // A null parent, on removal, changes nothing. Under an XJNavigationController the container
    // shows the profile button. Under another parent that button is taken off, but a right button
    // of a different kind stays.
    if (!parent) return;
    const auto& item = navigationItem();
    if (auto navigation = std::dynamic_pointer_cast<XJNavigationController>(parent))
        item->setRightBarButtonItemAnimated(XJCommonProfileBarButtonItem(*navigation), false);
    else if (std::dynamic_pointer_cast<XJProfileBarButtonItem>(item->rightBarButtonItem()))
        item->setRightBarButtonItemAnimated(nullptr, false);
}

// ---- creation and layout

std::shared_ptr<QVTodayViewController> QVTodayViewController::initWithProfile(std::shared_ptr<QVProfile> profile) {
    // The tab must be owned by a shared_ptr from the start, because _loadTodayViewOnly calls
    // _self. The month view becomes the root and the day container is pushed on it without
    // animation, so the tab opens on the days with the calendar one step back. The neighbours
    // left_ and right_ stay empty until a later load, which is why isRTL_ can be set last.
    std::shared_ptr<QVTodayViewController> tab(new QVTodayViewController());
    const std::string title = QVLocalizedString("TODAY");
    tab->navigationItem()->setTitle(title);
    tab->setTabBarItem(UXTabBarItem::initWithTitleImage(title, UXImage::imageNamedInBundleScale("today", nullptr, 2)));
    tab->profile_ = std::move(profile);
    tab->monthViewController_ = QVTodayMonthViewController::initWithProfileDate(tab->profile_, KQDate::now());
    tab->monthViewController_->setDelegate(tab);
    tab->dayPageViewController_ = QVTodayDayPageViewController::init();
    tab->dayPageViewController_->setDataSource(tab);
    tab->dayPageViewController_->setDelegate(tab);
    tab->_loadTodayViewOnly();
    tab->navigationController_ = XJNavigationController::initWithRootViewController(tab->monthViewController_);
    tab->navigationController_->setDelegate(tab);
    tab->navigationController_->pushViewControllerAnimated(tab->dayPageViewController_, false);
    tab->addChildViewController(tab->navigationController_);
    tab->isRTL_ = XJCalendarIsRightToLeft();
    return tab;
}

std::shared_ptr<QVTodayViewController> QVTodayViewController::initWithLayoutNameBundle() {
    KQ_RAISE(KQInvalidArgumentException, "The -%@ method is not available on %@", "initWithLayoutName:bundle:", "QVTodayViewController");
}

QVTodayViewController::~QVTodayViewController() {
    if (foregroundObserver_) KQNotificationCenter::defaultCenter().removeObserver(foregroundObserver_);
}

std::shared_ptr<QVTodayViewController> QVTodayViewController::_self() {
    return std::static_pointer_cast<QVTodayViewController>(shared_from_this());
}

std::shared_ptr<QVTodayDayViewController> QVTodayViewController::_makeDayPage(const KQDate& date) {
    auto page = QVTodayDayViewController::initWithProfileDate(profile_, date);
    page->setDelegate(_self());
    return page;
}

void QVTodayViewController::_loadTodayViewOnly() {
    current_ = _makeDayPage(KQDate::now());
    dayPageViewController_->setViewControllersDirectionAnimatedCompletion({current_}, UXPageViewControllerNavigationDirection::Forward,
                                                                          false);
}

void QVTodayViewController::loadView() {
    auto root = UXView::initWithFrame({});
    root->addSubview(navigationController_->view());
    setView(root);
    // The palette exists from here on. Dates can change before the view is loaded, which is why
    // the date methods test paletteView_ first.
    containingPalette_ = navigationController_->paletteForEdgeSize(kPaletteEdge, {0, QVTodayPaletteView::preferredHeight(true)});
    paletteView_ = QVTodayPaletteView::initWithDateCacheShouldSupportRTL(profile_->dateCache(), XJCalendarIsRightToLeft());
    paletteView_->setClipsToBounds(true);
    paletteView_->todayPaletteScrollView()->setDelegate(_self());
    paletteView_->dateLabel()->setText(_dateLabelTextForDate(current_->currentDate()));
    containingPalette_->addSubview(paletteView_);
}

void QVTodayViewController::viewDidLoad() {
    XJViewController::viewDidLoad();
    navigationController_->didMoveToParentViewController(_self());
    foregroundObserver_ = KQNotificationCenter::defaultCenter().addObserver<QVTodayViewController>(
        kq::weakSelf(this), UXApplicationWillEnterForegroundNotification, nullptr, KQQueue::main(),
        [](QVTodayViewController& self, const KQNotification&) { self._applicationWillEnterForeground(); });
}

void QVTodayViewController::viewWillLayoutSubviews() {
    const auto& root = view();
    navigationController_->view()->setFrame(root->bounds());
    if (!paletteView_) return;
    // The height of 1e300 stands for no limit: the palette answers with the height it needs at
    // this width. Both it and its container take that size and keep their origins.
    const GRSize size = paletteView_->sizeThatFits({root->bounds().size.width, 1e300});
    paletteView_->setFrame({paletteView_->frame().origin, size});
    containingPalette_->setFrame({containingPalette_->frame().origin, size});
}

UXInterfaceOrientationMask QVTodayViewController::supportedInterfaceOrientations() const {
    return navigationControllerSupportedInterfaceOrientations(*navigationController_);
}

void QVTodayViewController::viewWillAppear(bool animated) {
    XJViewController::viewWillAppear(animated);
    // True on a first appearance, when the neighbours have not been made. Later appearances skip
    // the load, so coming back to the tab keeps the day that was chosen.
    if (!left_ || !right_) _loadDayViewControllersForDateAnimated(KQDate::now(), false);
}

void QVTodayViewController::viewDidAppear(bool animated) {
    _updateActivityForViewDidAppear();
    XJViewController::viewDidAppear(animated);
}

void QVTodayViewController::_applicationWillEnterForeground() {
    const KQDate now = KQDate::now();
    // Compares days, so coming back later on the same day leaves the page alone. After midnight,
    // or when another day was on show, everything moves to today without animation.
    if (current_ && !sameDay(current_->currentDate(), now))
        _showDateAnimateLabelAnimateMonthViewControllerAnimateDayViewControllers(now, false, false, false);
}

// ---- date changes

void QVTodayViewController::_showDateAnimateLabelAnimateMonthViewControllerAnimateDayViewControllers(const KQDate& date, bool animateLabel,
                                                                                                     bool animateMonth, bool animateDays) {
    // The pages go first. The calendar and the strip are left alone if they already hold this
    // date, and the label and strip are skipped until loadView has made the palette, so a date can
    // be set before the view exists.
    _loadDayViewControllersForDateAnimated(date, animateDays);
    _updateDateLabelTextWithDateAnimated(date, animateLabel);
    if (!(monthViewController_->currentDate() == date)) monthViewController_->setCurrentDateAnimateIfPossible(date, animateMonth);
    if (paletteView_) {
        const auto& strip = paletteView_->todayPaletteScrollView();
        if (!(strip->currentDate() == date)) strip->setCurrentDate(date);
    }
}

std::string QVTodayViewController::_dateLabelTextForDate(const KQDate& date) { return XJDateStringWithTemplate(date, kDateLabelTemplate); }

void QVTodayViewController::_updateDateLabelTextWithDateAnimated(const KQDate& date, bool animated) {
    if (!paletteView_) return;
    const auto& label = paletteView_->dateLabel();
    if (animated) label->layer()->addTransitionForKey({"fade", kLabelFadeSeconds, "easeInEaseOut"}, "fade");
    label->setText(_dateLabelTextForDate(date));
    paletteView_->setNeedsLayout();
}

std::shared_ptr<UXBarButtonItem> QVTodayViewController::_backButtonForDate(const KQDate& date) {
    return UXBarButtonItem::initWithTitleStyleAction(XJDateStringWithTemplate(date, kBackButtonDateTemplate), UXBarButtonItemStyle::Plain,
                                                     nullptr);
}

void QVTodayViewController::_updateNavigationBackButtonWithDate(const KQDate& date) {
    // Set on the container, not on the detail page: a navigation bar takes its back button from
    // the controller beneath the top one.
    dayPageViewController_->navigationItem()->setBackBarButtonItem(_backButtonForDate(date));
}

void QVTodayViewController::_loadDayViewControllersForDateAnimated(const KQDate& date, bool animated) {
    // For 10 March left and right are 9 and 11; in a right-to-left layout they are 11 and 9.
    const KQDate leftDate = addDays(date, isRTL_ ? 1 : -1);
    const KQDate rightDate = addDays(date, isRTL_ ? -1 : 1);
    if (!current_) current_ = _makeDayPage(date);
    if (!left_) left_ = _makeDayPage(leftDate);
    if (!right_) right_ = _makeDayPage(rightDate);

    // A move that starts before the last slide ended re-dates that slide's
    // neighbours first, so no page is matched by a day it is about to leave.
    _applyLateDates();
    const KQDateComponents shownDay = dayOf(current_->currentDate());
    // The page already shows this day, so nothing slides or loads again. A first appearance on the
    // day of creation ends here, with the neighbours made.
    if (shownDay == dayOf(date)) return;

    // Later days come in from the right, or from the left in a right-to-left layout, and an
    // animated move to an earlier day flips that. From 10 to 8 March is Reverse, or Forward when
    // isRTL_ is set. Without animation nothing slides, so the flip is left out.
    auto direction = isRTL_ ? UXPageViewControllerNavigationDirection::Reverse : UXPageViewControllerNavigationDirection::Forward;
    if (animated && current_->currentDate() > date)
        direction = direction == UXPageViewControllerNavigationDirection::Forward ? UXPageViewControllerNavigationDirection::Reverse
                                                                                  : UXPageViewControllerNavigationDirection::Forward;

    // A page whose day is still wanted keeps its content. With 9, 10, 11 and a move to 11, the
    // wanted days are 10, 11, 12: the pages for 10 and 11 take new places in the trio and the page
    // for 9 becomes the spare that takes 12.
    std::vector<std::pair<KQDateComponents, std::shared_ptr<QVTodayDayViewController>>> byDay;
    for (const auto& page : {left_, current_, right_}) byDay.emplace_back(dayOf(page->currentDate()), page);
    auto take = [&](const KQDate& day) -> std::shared_ptr<QVTodayDayViewController> {
        const auto key = dayOf(day);
        auto found = std::find_if(byDay.begin(), byDay.end(), [&](const auto& entry) { return entry.first == key; });
        if (found == byDay.end()) return nullptr;
        auto page = found->second;
        byDay.erase(found);
        return page;
    };
    auto newLeft = take(leftDate);
    auto newCurrent = take(date);
    auto newRight = take(rightDate);
    std::vector<std::shared_ptr<QVTodayDayViewController>> spares;
    for (const auto& [key, page] : byDay) spares.push_back(page);

    // In a left-to-right layout a jump from 10 to 20 matches no day. The page for 9 is re-dated to
    // 20 at once, the page on screen becomes the left one and is due to become 19, and the page
    // for 11 is due to become 21.
    const auto previous = current_;
    if (!newCurrent) {
        // Never the page on screen: the container shows it while the new one slides in.
        auto spare = std::find_if(spares.begin(), spares.end(), [&](const auto& page) { return page != previous; });
        if (spare != spares.end()) {
            newCurrent = *spare;
            spares.erase(spare);
            newCurrent->setCurrentDate(date);
        } else {
            newCurrent = _makeDayPage(date);
        }
    }
    // setCurrentDate loads a page again, so calling it on the page still sliding out would change
    // its rows in view. The neighbours' new days are written down here and applied when the slide
    // ends.
    LateDates lateDates;
    lateDates.reserve(2);
    if (!newLeft && !spares.empty()) {
        newLeft = spares.front();
        spares.erase(spares.begin());
        lateDates.emplace_back(newLeft, leftDate);
    }
    if (!newRight && !spares.empty()) {
        newRight = spares.front();
        spares.erase(spares.begin());
        lateDates.emplace_back(newRight, rightDate);
    }
    // Stored before the container is called, in case it runs the completion before returning.
    lateDates_ = lateDates;
    // Numbers this move. If move 4 begins before the slide of move 3 has ended, the completion of
    // 3 sees a count of 4 and leaves the dates alone, since they belong to a slide still running.
    const uint64_t move = ++moveCount_;
    left_ = newLeft ? newLeft : _makeDayPage(leftDate);
    current_ = newCurrent;
    right_ = newRight ? newRight : _makeDayPage(rightDate);
    std::weak_ptr<QVTodayViewController> weak = _self();
    dayPageViewController_->setViewControllersDirectionAnimatedCompletion({current_}, direction, animated, [weak, move](bool) {
        auto self = weak.lock();
        if (self && self->moveCount_ == move) self->_applyLateDates();
    });
}

void QVTodayViewController::_applyLateDates() {
    // Takes the list out before re-dating, so a nested call finds nothing and no day is applied
    // twice. With nothing pending the method has no effect.
    auto late = std::move(lateDates_);
    lateDates_.clear();
    for (const auto& [page, day] : late) page->setCurrentDate(day);
}

void QVTodayViewController::todayPaletteScrollViewDidSelectDate(QVTodayPaletteScrollView&, const KQDate& date) {
    _showDateAnimateLabelAnimateMonthViewControllerAnimateDayViewControllers(date, true, false, true);
}

void QVTodayViewController::scrollViewDidEndDecelerating(UXView& scrollView) {
    if (paletteView_ && &scrollView == paletteView_->todayPaletteScrollView().get()) paletteView_->todayPaletteScrollView()->reloadWeeksIfNeeded();
}

void QVTodayViewController::scrollViewDidEndDraggingWillDecelerate(UXView& scrollView, bool decelerate) {
    // A drag let go without speed has no deceleration to end, so the reload is made here; with
    // speed it is left to the method above, and one scroll gives one reload.
    if (!decelerate) scrollViewDidEndDecelerating(scrollView);
}

void QVTodayViewController::_pushDayPagesIfNotOnStack(bool animated) {
    // Pushing a controller already on the stack raises; the month view may send its date again.
    const auto& stack = navigationController_->viewControllers();
    if (std::find(stack.begin(), stack.end(), dayPageViewController_) == stack.end())
        navigationController_->pushViewControllerAnimated(dayPageViewController_, animated);
}

void QVTodayViewController::monthViewControllerDidSelectDate(UXViewController&, const KQDate& date) {
    // The day is set before the push, so the container comes in already showing it.
    _showDateAnimateLabelAnimateMonthViewControllerAnimateDayViewControllers(date, false, false, false);
    _pushDayPagesIfNotOnStack(true);
}

void QVTodayViewController::didTapBackButtonForMonthViewController(UXViewController&) { navigationController_->popViewControllerAnimated(true); }

void QVTodayViewController::resetToCurrentDateViewController(bool animated) {
    // Popping to the calendar drops open detail pages, and the container too if it was beneath
    // them, so pushing it again doesn't put it on the stack twice.
    if (navigationController_->topViewController() != dayPageViewController_) {
        navigationController_->popToRootViewControllerAnimated(animated);
        navigationController_->pushViewControllerAnimated(dayPageViewController_, animated);
    }
    _showDateAnimateLabelAnimateMonthViewControllerAnimateDayViewControllers(KQDate::now(), false, false, false);
    viewWillLayoutSubviews();
}

void QVTodayViewController::testCurrentDayScrollPerformanceWithNameIterationDelta(const std::string& name, int64_t iterations,
                                                                                int64_t delta) {
    if (!current_) return;
    if (auto table = current_->tableView()) UXPerformScrollTest(*table, name, iterations, delta);
}

// What a tap does depends on what is on top. A calendar on another day moves to today, and one on
// today opens the day pages, so from another day it takes two taps. The day pages slide to today.
// From a detail page the tap goes back to the day pages and leaves their date alone.
void QVTodayViewController::didTapTabBarIcon() {
    const KQDate now = KQDate::now();
    const auto top = navigationController_->topViewController();
    if (top == monthViewController_) {
        const auto calendar = KQGregorianCalendar::currentCalendar();
        if (calendar->startOfDayForDate(monthViewController_->currentDate()) == calendar->startOfDayForDate(now)) {
            _pushDayPagesIfNotOnStack(true);
            _showDateAnimateLabelAnimateMonthViewControllerAnimateDayViewControllers(now, false, false, true);
        } else {
            monthViewController_->setCurrentDateAnimateIfPossible(now, true);
        }
    } else if (top == dayPageViewController_) {
        _showDateAnimateLabelAnimateMonthViewControllerAnimateDayViewControllers(now, false, false, true);
    } else {
        navigationController_->popToViewControllerAnimated(dayPageViewController_, true);
    }
}

// ---- paging

std::shared_ptr<UXViewController> QVTodayViewController::pageViewControllerViewControllerAfterViewController(
    UXPageViewController&, const std::shared_ptr<UXViewController>& viewController) {
    // Neighbours are given for the current page alone; for another page the answer is null, so
    // there is nothing to swipe to. After means the right side of the screen.
    return viewController == current_ ? right_ : nullptr;
}

std::shared_ptr<UXViewController> QVTodayViewController::pageViewControllerViewControllerBeforeViewController(
    UXPageViewController&, const std::shared_ptr<UXViewController>& viewController) {
    return viewController == current_ ? left_ : nullptr;
}

void QVTodayViewController::pageViewControllerDidFinishAnimatingPreviousViewControllersTransitionCompleted(
    UXPageViewController& container, bool, const std::vector<std::shared_ptr<UXViewController>>&, bool completed) {
    if (!completed) return;
    const auto shown = container.viewControllers().empty() ? nullptr : container.viewControllers().front();
    if (shown && shown == right_) {
        // With 9, 10, 11 and a swipe to 11, 10 becomes the left page, 11 the current one, and the
        // page for 9 is reused on the right as 12. The new day is worked out before the pointers
        // move, because right_ changes.
        const KQDate next = addDays(right_->currentDate(), isRTL_ ? -1 : 1);
        auto oldLeft = left_;
        left_ = current_;
        current_ = right_;
        right_ = oldLeft;
        right_->setCurrentDate(next);
    } else if (shown && shown == left_) {
        // The mirror case: a swipe from 10 to 9 makes 10 the right page and turns the page for 11
        // into 8.
        const KQDate next = addDays(left_->currentDate(), isRTL_ ? 1 : -1);
        auto oldRight = right_;
        right_ = current_;
        current_ = left_;
        left_ = oldRight;
        left_->setCurrentDate(next);
    }
    const KQDate date = current_->currentDate();
    if (paletteView_) paletteView_->todayPaletteScrollView()->setCurrentDate(date);
    _updateDateLabelTextWithDateAnimated(date, false);
    monthViewController_->setCurrentDateAnimateIfPossible(date, false);
}

void QVTodayViewController::dayPageViewControllerViewWillAppear(QVTodayDayPageViewController&, bool) {
    if (!containingPalette_) return;
    // Attaches again whenever the container appears, because opening a detail page detached the
    // palette. It is pinned if the navigation controller still has it at this edge, and unpinned
    // otherwise.
    if (navigationController_->existingPaletteForEdge(kPaletteEdge) == containingPalette_)
        navigationController_->attachPaletteIsPinned(containingPalette_, true);
    else
        navigationController_->attachPaletteIsPinned(containingPalette_, false);
}

void QVTodayViewController::dayPageViewControllerViewWillDisappear(QVTodayDayPageViewController&, bool) {
    // The palette is detached when a tapped display type covers the pages. Going back to the
    // calendar keeps it, as animateTransition resizes it then. The flag is cleared so that it
    // counts for one disappearance.
    if (!pushingDetailViewController_) return;
    if (containingPalette_) navigationController_->detachPalette(containingPalette_);
    pushingDetailViewController_ = false;
}

void QVTodayViewController::dayPageViewControllerViewDidAppear(QVTodayDayPageViewController&, bool) { _updateActivityForViewDidAppear(); }

// ---- opening a display type

void QVTodayViewController::dayViewControllerDidSelectDisplayType(QVTodayDayViewController&, const XJDisplayTypeRef& displayType) {
    const KQDate date = current_->currentDate();
    auto page = qv_contextDetailViewControllerWithProfileDisplayDate(displayType, profile_, date);
    if (!page) return;
    // Set before the push, because the push makes the container disappear and
    // dayPageViewControllerViewWillDisappear reads it. Setting it after the null test keeps it
    // from lingering when no page was opened.
    pushingDetailViewController_ = true;
    _updateNavigationBackButtonWithDate(date);
    navigationController_->pushViewControllerAnimated(page, true);
    _addActivityForDisplayTypeNewResponder(displayType, page);
}

// ---- navigation

std::shared_ptr<UXViewControllerAnimatedTransitioning>
QVTodayViewController::navigationControllerAnimationControllerForOperationFromViewControllerToViewController(
    UXNavigationController&, UXNavigationControllerOperation, const std::shared_ptr<UXViewController>& from,
    const std::shared_ptr<UXViewController>& to) {
    const bool monthAndDays = (from == monthViewController_ && to == dayPageViewController_) ||
                              (from == dayPageViewController_ && to == monthViewController_);
    // Null asks for the standard animation, so the cross-fade runs just between the calendar and
    // the day pages, in either direction, with the tab as its animator.
    return monthAndDays ? std::static_pointer_cast<UXViewControllerAnimatedTransitioning>(_self()) : nullptr;
}

bool QVTodayViewController::_navigationControllerShouldUseBuiltinInteractionController(UXNavigationController&) {
    const auto top = navigationController_->topViewController();
    // The standard swipe back is turned off for the two controllers that cross-fade and stays on
    // for detail pages above them.
    return top != monthViewController_ && top != dayPageViewController_;
}

UXInterfaceOrientationMask QVTodayViewController::navigationControllerSupportedInterfaceOrientations(
    UXNavigationController& navigationController) const {
    if (auto detail = std::dynamic_pointer_cast<QVDisplayTypeDetailViewController>(navigationController.topViewController()))
        return detail->supportedInterfaceOrientations();
    return UXInterfaceOrientationMask::Portrait;
}

void QVTodayViewController::animateTransition(const UXTransitionContextRef& context) {
    const auto& from = context->fromViewController();
    const auto& to = context->toViewController();
    const auto toView = to->view();
    const auto fromView = from->view();
    context->containerView()->addSubview(toView);
    toView->setFrame(context->containerView()->bounds());
    toView->setAlpha(0);
    // True when leaving the calendar: the palette then opens and the week strip fades in. On the
    // way to the calendar it closes and the strip fades out.
    const bool expanding = from == monthViewController_;
    auto self = _self();
    UXView::animateWithDuration(
        transitionDuration(context),
        [self, fromView, toView, expanding] {
            fromView->setAlpha(0);
            toView->setAlpha(1);
            if (!self->paletteView_) return;
            self->paletteView_->setExpanded(expanding);
            self->paletteView_->todayPaletteScrollView()->setAlpha(expanding ? 1 : 0);
            const GRSize size = self->paletteView_->sizeThatFits({self->paletteView_->frame().size.width, 1e300});
            self->paletteView_->setFrame({self->paletteView_->frame().origin, size});
            self->containingPalette_->setFrame({self->containingPalette_->frame().origin, size});
        },
        [self, fromView, context](bool) {
            // The outgoing view is kept by its controller and shown again later, so its alpha must
            // go back to 1. The palette is also returned to its open state, whichever way the
            // transition went.
            fromView->setAlpha(1);
            if (self->paletteView_) {
                self->paletteView_->todayPaletteScrollView()->setAlpha(1);
                self->paletteView_->setExpanded(true);
            }
            if (self->containingPalette_) self->containingPalette_->setAlpha(1);
            // Without this call the navigation controller would go on waiting for the transition
            // to end; a cancelled one is reported as false.
            context->completeTransition(!context->transitionWasCancelled());
        });
}

// ---- user activity

void QVTodayViewController::_updateActivityForViewDidAppear() {
    if (const auto& manager = profile_->userActivityManager())
        manager->changeActivityForResponderActivityDictionaryTitleKeywords(_self(), std::nullopt, navigationItem()->title(), std::nullopt);
}

void QVTodayViewController::_addActivityForDisplayTypeNewResponder(const XJDisplayTypeRef& displayType,
                                                                    const std::shared_ptr<UXViewController>& page) {
    auto responder = std::dynamic_pointer_cast<QVUserActivityResponder>(page);
    const auto& manager = profile_->userActivityManager();
    if (!manager || !responder) return;
    manager->transitionActivityForResponderNewResponderTransitionDictionary(
        _self(), responder, KQDictionary{{QVActivityTransitionToDisplayTypeKey, displayType->displayTypeIdentifier()}});
}

std::shared_ptr<QVUserActivityResponder> QVTodayViewController::applyTransitionActivity(const KQDictionary& activity) {
    const KQValue identifier = activity.get(QVActivityTransitionToDisplayTypeKey);
    // The answers differ: no identifier gives the empty responder, as there is nothing to open; an
    // unknown display type or one without a page gives null; otherwise the opened page is
    // returned, if it is a responder.
    if (identifier.isNil()) return QVEmptyUserActivityResponder::emptyUserActivityResponder();
    auto displayType = profile_->displayTypeController()->displayTypeWithIdentifier(identifier.integerValue());
    if (!displayType) return nullptr;
    const KQDate date = current_->currentDate();
    auto page = qv_detailViewControllerWithProfileDisplayDate(displayType, profile_, date);
    if (!page) return nullptr;
    _updateNavigationBackButtonWithDate(date);
    navigationController_->pushViewControllerAnimated(page, false);
    _addActivityForDisplayTypeNewResponder(displayType, page);
    return std::dynamic_pointer_cast<QVUserActivityResponder>(page);
}
