/*
 * Shows a filterable table of workouts and leads from it to a workout's detail, the filter picker
 * and the delete alert. The initialiser only stores its arguments; loadView builds the table, data
 * source and spinner and registers the provider handlers, so code that can run earlier checks for
 * a null table. Provider updates end in _updateFiltersList, which refreshes the empty state, the
 * filter choices and the navigation bar together. Taps, delete requests, scrolling and failed
 * reloads come back through the data source's delegate calls. The table's alpha tells whether
 * results may be seen yet, and the empty state copies it.
 */
#include "fitness/workouts/QYWorkoutsListViewController.h"

#include "fitness/shell/FitnessTextHelpers.h"
#include "fitness/shell/QYNavigationTracker.h"
#include "fitness/workouts/QYWorkoutDetailViewController.h"
#include "fitness/workouts/QYWorkoutFilterMenu.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/intl/KQDateFormatter.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/log/KQLog.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXScreen.h"

namespace {

// Compared with the trait collection's pressTouchCapability; any other value is treated as
// unavailable.
constexpr int64_t kPressTouchAvailable = 2;
constexpr double kFadeInDuration = 0.1;
// A share of the screen's height, not the view's: on a screen 800 points high the title baseline
// constant becomes 0.45 * 800 = 360.
constexpr double kEmptyStateTitleBaselineFraction = 0.45;

}  // namespace

std::shared_ptr<QYWorkoutsListViewController> QYWorkoutsListViewController::initWithDataProviderHealthStoreModelFormattingManager(
    std::shared_ptr<QYWorkoutsListDataProvider> dataProvider, std::shared_ptr<XJHealthStore> healthStore,
    std::shared_ptr<KVUIModel> model, std::shared_ptr<QYWorkoutFormattingManager> formattingManager) {
    // Uses plain new because the constructor is protected and std::make_shared could not reach it.
    // The controller must be owned by a shared_ptr before the setup methods call
    // shared_from_this().
    auto controller = std::shared_ptr<QYWorkoutsListViewController>(new QYWorkoutsListViewController());
    controller->dataProvider_ = std::move(dataProvider);
    controller->healthStore_ = std::move(healthStore);
    controller->model_ = std::move(model);
    controller->formattingManager_ = std::move(formattingManager);
    return controller;
}

const std::shared_ptr<KQDateFormatter>& QYWorkoutsListViewController::_monthDateFormatter() {
    // Built on the first call and then shared by all instances. "MMMM" asks for the full month
    // name without a year, in the order and form of the locale.
    static const auto formatter = [] {
        auto made = KQDateFormatter::init();
        made->setLocalizedDateFormatFromTemplate("MMMM");
        return made;
    }();
    return formatter;
}

// Needs a loaded view. It runs from loadView and again after a failed reload; the starting alpha
// of 0 is set in loadView and not here, so a rebuilt table is not hidden a second time.
void QYWorkoutsListViewController::_setupTableView() {
    auto& view = *this->view();
    tableView_ = UXTableView::initWithFrameStyle(view.bounds(), UXTableViewStyle::Plain);
    tableView_->setBackgroundColor(UXColor::blackColor());
    tableView_->metrics().separatorColor = UXColor::clearColor();
    view.addSubview(tableView_);
}

void QYWorkoutsListViewController::_addDataProviderUpdateHandlers() {
    // This controller owns the provider, so handlers that captured it strongly could form an
    // ownership cycle. With a weak capture, an update that arrives after the controller is gone
    // does nothing.
    std::weak_ptr<QYWorkoutsListViewController> weak = kq::weakSelf(this);
    // Of the three handlers, this is the one that also ends the spinner and fades the table in;
    // the other two refresh just the filter state.
    dataProvider_->addUpdateHandler([weak] {
        if (auto self = weak.lock()) {
            self->_updateFiltersList();
            self->_stopActivityIndicator();
        }
    });
    dataProvider_->addAnimatedUpdateHandler([weak] {
        if (auto self = weak.lock()) self->_updateFiltersList();
    });
    dataProvider_->addFilterActionFinishedHandler([weak] {
        if (auto self = weak.lock()) self->_updateFiltersList();
    });
}

// Must follow _setupTableView, because the data source is created around the current table. One
// object serves as the table's data source and delegate and passes events on to this controller.
void QYWorkoutsListViewController::_setupDataSource() {
    dataSource_ = QYWorkoutsListDataSource::initWithTableViewDataProviderFormattingManager(tableView_, dataProvider_,
                                                                                          formattingManager_);
    tableView_->setDataSource(dataSource_);
    tableView_->setDelegate(dataSource_);
    dataSource_->setDelegate(std::static_pointer_cast<QYWorkoutsListViewController>(shared_from_this()));
}

const std::shared_ptr<QYWorkoutsEmptyStateView>& QYWorkoutsListViewController::emptyStateView() {
    if (!emptyStateView_) {
        emptyStateView_ = QYWorkoutsEmptyStateView::initWithFrame(view()->bounds());
        // Kept so that viewWillLayoutSubviews can move the title whenever the layout changes.
        emptyStateTitleBaselineConstraint_ = emptyStateView_->titleBaselineConstraint();
    }
    return emptyStateView_;
}

void QYWorkoutsListViewController::_stopActivityIndicator() {
    if (activityIndicator_) activityIndicator_->stopAnimating();
    std::weak_ptr<QYWorkoutsListViewController> weak = kq::weakSelf(this);
    // Fades in whatever is showing. A repeated call is harmless: the alpha is simply set to 1
    // again.
    UXView::animateWithDuration(kFadeInDuration, [weak] {
        auto self = weak.lock();
        if (!self || !self->tableView_) return;
        self->tableView_->setAlpha(1);
        self->emptyStateView()->setAlpha(self->tableView_->alpha());
    });
}

// Relies on a loaded view, since the empty state takes its size from the view's bounds. The empty
// view is detached but not destroyed when workouts appear, so it can be added again later.
void QYWorkoutsListViewController::_toggleEmptyStateView() {
    if (!isViewLoaded()) return;
    auto navigation = navigationController();
    auto& empty = emptyStateView();
    if (dataProvider_->hasWorkouts()) {
        empty->removeFromSuperview();
        if (navigation) navigation->setNavigationBarHidden(false);
    } else {
        view()->addSubview(empty);
        if (navigation) navigation->setNavigationBarHidden(true);
    }
    // Follows the table so that the empty state stays invisible while the spinner may still be
    // running. During loadView there is no table yet, which gives 0.
    empty->setAlpha(tableView_ ? tableView_->alpha() : 0);
}

void QYWorkoutsListViewController::scrollToWorkoutAtIndexPathAnimated(UXIndexPath path, bool animated) {
    if (tableView_) tableView_->scrollToRowAtIndexPathAtScrollPositionAnimated(path, 1, animated);
}

void QYWorkoutsListViewController::_updateFiltersList() {
    // Hiding the bar depends on hasWorkouts(), while the lock below depends on the month keys, so
    // the two are worked out separately.
    _toggleEmptyStateView();
    auto choices = qy::detail::workoutFilterChoices(*dataProvider_);
    // Keys and names come from one set of choices and are replaced together, so the picker is not
    // given a mix of old and new lists.
    workoutTypeIDs_ = std::move(choices.keys);
    workoutTypeNames_ = std::move(choices.names);
    _updateFilterButtonTitleForWorkoutTypeKey(dataProvider_->currentFilteredTypeIdentifier());

    auto navigation = navigationController();
    if (!navigation) return;
    auto months = dataProvider_->sortedDateComponentKeys();
    // A null list and an empty one both count as having no months. The lock dims the bar, stops
    // its touches and disables the back swipe; the next refresh with months undoes all three.
    const bool locked = !months || months->empty();
    auto& bar = navigation->navigationBar();
    bar->setUserInteractionEnabled(!locked);
    if (locked) {
        bar->setTintColor(UXColor::colorWithWhiteAlpha(1.0 / 3.0, 1));
    } else {
        auto window = UXApplication::sharedApplication()->keyWindow();
        // With no key window the tint is set to null instead of keeping the dimmed colour.
        bar->setTintColor(window ? window->tintColor() : nullptr);
    }
    navigation->interactivePopGestureRecognizer()->setEnabled(!locked);
}

void QYWorkoutsListViewController::_showFiltersList() {
    // Ends any open row editing first, so no row is left with its delete control showing behind
    // the picker.
    if (tableView_) tableView_->setEditingAnimated(false, true);
    qy::detail::presentWorkoutFilterPicker(*this, {workoutTypeIDs_, workoutTypeNames_}, *dataProvider_,
                                           std::static_pointer_cast<QYWorkoutsListViewController>(shared_from_this()));
}

void QYWorkoutsListViewController::_updateFilterButtonTitleForWorkoutTypeKey(const QYWorkoutTypeKeyRef& key) {
    qy::detail::setWorkoutFilterButtonTitle(*navigationItem(), key);
}

void QYWorkoutsListViewController::filterPickerDidSelectFilterItemAtIndex(QYFilterPickerViewController&,
                                                                          const std::shared_ptr<QYFilterPickerItem>& item,
                                                                          int64_t) {
    qy::detail::applyPickedWorkoutFilter(*this, dataProvider_, item);
}

void QYWorkoutsListViewController::filterPickerDidCancel(QYFilterPickerViewController&) {
    // Just closes the picker; the provider's filter is not touched.
    dismissViewControllerAnimatedCompletion(true, nullptr);
}

void QYWorkoutsListViewController::loadView() {
    UXViewController::loadView();
    navigationItem()->setTitle(qy::detail::localizedAppString("WORKOUTS"));
    std::weak_ptr<QYWorkoutsListViewController> weak = kq::weakSelf(this);
    // The button starts with an empty title and has to exist before _updateFiltersList, which sets
    // the title from the current filter.
    navigationItem()->setRightBarButtonItemAnimated(
        UXBarButtonItem::initWithTitleStyleAction("", UXBarButtonItemStyle::Plain,
                                                  [weak](UXBarButtonItem&) {
                                                      if (auto self = weak.lock()) self->_showFiltersList();
                                                  }),
        false);
    // Runs before the table exists, so an empty state added here starts fully transparent.
    _updateFiltersList();
    _setupTableView();
    _addDataProviderUpdateHandlers();
    _setupDataSource();

    auto& view = *this->view();
    activityIndicator_ = UXActivityIndicatorView::initWithFrame({});
    activityIndicator_->setActivityIndicatorViewStyle(UXActivityIndicatorViewStyle::White);
    activityIndicator_->setHidesWhenStopped(true);
    // Turned off so that the centring constraints below decide the position instead of ones
    // derived from the empty frame.
    activityIndicator_->setTranslatesAutoresizingMaskIntoConstraints(false);
    view.addSubview(activityIndicator_);
    UXLayoutConstraint::activateConstraints({
        activityIndicator_->centerXAnchor().constraintEqualToAnchor(view.centerXAnchor()),
        activityIndicator_->centerYAnchor().constraintEqualToAnchor(view.centerYAnchor()),
    });
    // Hidden until _stopActivityIndicator fades it in, either from a provider update or from
    // viewWillAppear.
    tableView_->setAlpha(0);
}

bool QYWorkoutsListViewController::pressTouchAvailable() const {
    return traitCollection().pressTouchCapability == kPressTouchAvailable;
}

void QYWorkoutsListViewController::registerForPreviewing() {
    previewingContext_ = UXPreviewingContext::registerForPreviewing(
        std::static_pointer_cast<QYWorkoutsListViewController>(shared_from_this()), tableView_);
}

void QYWorkoutsListViewController::viewDidLoad() {
    UXViewController::viewDidLoad();
    // loadView has already made the spinner and the table by now. If the data is already there,
    // the spinner is never started here and viewWillAppear reveals the table.
    if (!dataProvider_->dataAvailable()) activityIndicator_->startAnimating();
    if (pressTouchAvailable()) registerForPreviewing();
}

void QYWorkoutsListViewController::traitCollectionDidChange(const UXTraitCollection& previous) {
    UXViewController::traitCollectionDidChange(previous);
    // Trait changes can come before loading, when there is no table to register for previews.
    if (!isViewLoaded()) return;
    UXPreviewingContext::followPressTouch(previewingContext_, pressTouchAvailable(),
                                          std::static_pointer_cast<QYWorkoutsListViewController>(shared_from_this()), tableView_);
}

void QYWorkoutsListViewController::viewWillAppear(bool animated) {
    UXViewController::viewWillAppear(animated);
    // Covers data that arrived before the handlers were added, or while the screen was away. It
    // also applies the bar state again, which loadView skips when there is no navigation
    // controller yet.
    if (!dataProvider_->dataAvailable()) return;
    _stopActivityIndicator();
    _updateFiltersList();
}

void QYWorkoutsListViewController::viewWillDisappear(bool animated) {
    UXViewController::viewWillDisappear(animated);
    if (tableView_) tableView_->setEditingAnimated(false, true);
}

void QYWorkoutsListViewController::viewWillLayoutSubviews() {
    UXViewController::viewWillLayoutSubviews();
    const GRRect bounds = view()->bounds();
    if (tableView_) tableView_->setFrame(bounds);
    if (emptyStateView_) emptyStateView_->setFrame(bounds);
    if (emptyStateTitleBaselineConstraint_)
        emptyStateTitleBaselineConstraint_->setConstant(kEmptyStateTitleBaselineFraction *
                                                        UXScreen::mainScreen()->bounds().height());
}

// Used by both row taps and previews, so the two open a detail built from the same store, model
// and formatter.
std::shared_ptr<QYWorkoutDetailViewController> QYWorkoutsListViewController::makeDetail(const XJWorkoutRef& workout) const {
    return QYWorkoutDetailViewController::initWithWorkoutHealthStoreModelFormattingManager(workout, healthStore_, model_,
                                                                                          formattingManager_);
}

void QYWorkoutsListViewController::_presentDetailViewForWorkoutDescription(const XJWorkoutRef& workout,
                                                                           const UXAttributedStringRef&) {
    if (!workout) return;
    auto detail = makeDetail(workout);
    if (auto tracker = QYNavigationTracker::sharedNavigationTracker()) tracker->reportPageViewForKey(KQValue(workout));
    // Falls back to the health helper when either the formatting manager or its inner manager is
    // null. The name is used just for the log line.
    const std::string typeName = formattingManager_ && formattingManager_->trevanelFormattingManager()
                                     ? formattingManager_->trevanelFormattingManager()->localizedNameForActivityType(
                                           uint64_t(workout->workoutActivityType()), 0, false)
                                     : _XJWorkoutActivityNameForActivityType(workout->workoutActivityType());
    KQLogDefault(XJLogActivity(), "[WLVC] Selected workout: %@, %@ %@", workout->startDate(), typeName, workout->UUID());
    if (auto navigation = navigationController()) navigation->pushViewControllerAnimated(detail, true);
}

void QYWorkoutsListViewController::workoutsListDataSourceDidSelectWorkoutDescriptionAtIndexPath(
    QYWorkoutsListDataSource&, const XJWorkoutRef& workout, const UXAttributedStringRef& description, UXIndexPath) {
    _presentDetailViewForWorkoutDescription(workout, description);
}

void QYWorkoutsListViewController::workoutsListDataSourceRequestsDeleteConfirmationForWorkoutCompletion(
    QYWorkoutsListDataSource&, const XJWorkoutRef&, DeleteConfirmation completion) {
    auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
        qy::detail::localizedAppString("DELETE_WORKOUT_ALERT_TITLE"),
        qy::detail::localizedAppString("DELETE_WORKOUT_ALERT_DESCRIPTION"), UXAlertControllerStyle::Alert);
    // The three answers share one completion; only the first tap reaches it.
    auto shared = std::make_shared<DeleteConfirmation>(std::move(completion));
    // Makes one handler per button, each with its own pair of flags: delete the workout, and
    // delete its samples as well.
    auto answer = [shared](bool shouldDelete, bool deleteSamples) {
        return [shared, shouldDelete, deleteSamples](UXAlertAction&) {
            // Cleared before the call, so a completion that leads back here finds nothing to run.
            // Its captures are released when this handler returns, not when the alert goes away.
            auto once = std::exchange(*shared, nullptr);
            if (once) once(shouldDelete, deleteSamples);
        };
    };
    // Cancelling still answers, with (false, false), so the data source is not left waiting for a
    // reply.
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(qy::detail::localizedAppString("DELETE_WORKOUT_ALERT_CANCEL"),
                                                               UXAlertActionStyle::Cancel, answer(false, false)));
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(qy::detail::localizedAppString("DELETE_WORKOUT_ALERT_YES"),
                                                               UXAlertActionStyle::Destructive, answer(true, true)));
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(
        qy::detail::localizedAppString("DELETE_WORKOUT_ALERT_WORKOUT_ONLY"), UXAlertActionStyle::Destructive, answer(true, false)));
    presentViewControllerAnimatedCompletion(alert, true, nullptr);
}

void QYWorkoutsListViewController::workoutsListDataSourceDidScrollToSectionWithDateComponents(
    QYWorkoutsListDataSource&, const std::optional<QYDateKey>& month) {
    // Stays empty when there is no month or the calendar cannot form a date from it, which gives a
    // blank back title. In an English locale, March 2019 gives "March".
    std::string monthName;
    if (month)
        if (auto date = KQGregorianCalendar::currentCalendar()->dateFromComponents(*month))
            monthName = _monthDateFormatter()->stringFromDate(*date).value_or("");
    navigationItem()->setBackBarButtonItem(UXBarButtonItem::initWithTitleStyleAction(monthName, UXBarButtonItemStyle::Plain, nullptr));
    // Told on each call, even for an unchanged month, because the check for repeats comes after
    // it.
    if (auto listener = delegate()) listener->workoutsListViewControllerDidScrollToDateComponents(*this, month);
    // Moving from March to April reports a scroll and stores April; April again stops here. The
    // first month seen is stored without a report, and so is the first month after an empty one.
    if (lastSeenDateComponents_ && month && *lastSeenDateComponents_ == *month) return;
    if (lastSeenDateComponents_)
        if (auto tracker = QYNavigationTracker::sharedNavigationTracker()) tracker->viewControllerDidScroll(*this);
    lastSeenDateComponents_ = month;
}

void QYWorkoutsListViewController::workoutsListDataSourceDidEncounterReloadingException(QYWorkoutsListDataSource&,
                                                                                       const KQException&) {
    // Called from inside the old data source: keep it alive until this returns.
    auto old = dataSource_;
    if (tableView_) tableView_->removeFromSuperview();
    // The table has to come first, since the new data source is built around it.
    _setupTableView();
    _setupDataSource();
    // The old registration belongs to the removed table, so it is dropped and made again for the
    // new one. A null context means there was nothing to carry over.
    if (previewingContext_) {
        previewingContext_->unregister();
        registerForPreviewing();
    }
    view()->setNeedsLayout();
    // Lays out at once, so the new table has its final frame before control goes back to the
    // caller.
    view()->layoutIfNeeded();
    // The empty block holds one more reference until the main queue runs it, so the old data
    // source is destroyed after the present call stack has unwound.
    KQQueue::main()->async([old] {});
}

// Tests the point against each section's header. The right and bottom edges are outside: a header
// from y 100 to 140 contains 100 but not 140.
bool QYWorkoutsListViewController::_locationIsWithinTableViewHeader(GRPoint location) {
    if (!tableView_) return false;
    for (int64_t section = 0; section < tableView_->numberOfSections(); ++section)
        if (const GRRect header = tableView_->rectForHeaderInSection(section);
            location.x >= header.x() && location.x < header.maxX() && location.y >= header.y() && location.y < header.maxY())
            return true;
    return false;
}

std::shared_ptr<UXViewController> QYWorkoutsListViewController::previewingContextViewControllerForLocation(UXPreviewingContext& context,
                                                                                                          GRPoint location) {
    // The point is used as a table coordinate throughout, which is why the table itself is
    // registered as the preview source. Each null return means there is nothing to preview.
    if (!tableView_ || _locationIsWithinTableViewHeader(location)) return nullptr;
    auto path = tableView_->indexPathForRowAtPoint(location);
    // The row's cell may be null when it is not on screen, and without a cell there is no source
    // rectangle.
    auto cell = path ? tableView_->cellForRowAtIndexPath(*path) : nullptr;
    if (!cell) return nullptr;
    auto workout = dataSource_->workoutForIndexPath(*path);
    if (!workout) return nullptr;
    auto detail = makeDetail(workout);
    if (auto tracker = QYNavigationTracker::sharedNavigationTracker()) tracker->reportPageViewForKey(KQValue(workout));
    context.setSourceRect(cell->frame());
    return detail;
}

void QYWorkoutsListViewController::previewingContextCommitViewController(UXPreviewingContext&,
                                                                        const std::shared_ptr<UXViewController>& preview) {
    // Pushes the very controller made for the preview. Its page view was reported at that time, so
    // it is not reported again.
    if (auto navigation = navigationController()) navigation->pushViewControllerAnimated(preview, true);
}
