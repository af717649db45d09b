/*
 * Shows a table of workout statistics that can be scrolled to a year, and owns the detailed
 * workout list that is pushed from it. Both controllers share one data provider, so they follow
 * the same filter and the same updates. The detailed list reports the month at its top; when that
 * falls in another year, this controller changes its back title and scrolls its own table to
 * match, loading its view first if needed. When the provider has no years left, the navigation
 * stack is set so that the detailed list is on top.
 */
#include "fitness/workouts/QYWorkoutsMonthListViewController.h"

#include "fitness/shell/FitnessTextHelpers.h"
#include "platform/intl/KQDateFormatter.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/ui/UXNavigationController.h"

KQ_REGISTER_CLASS(QYWorkoutsMonthListViewController)

std::shared_ptr<QYWorkoutsMonthListViewController> QYWorkoutsMonthListViewController::initWithDataProviderHealthStoreModelFormattingManager(
    std::shared_ptr<QYWorkoutsListDataProvider> dataProvider, std::shared_ptr<XJHealthStore> healthStore,
    std::shared_ptr<KVUIModel> model, std::shared_ptr<QYWorkoutFormattingManager> formattingManager) {
    auto controller = std::shared_ptr<QYWorkoutsMonthListViewController>(new QYWorkoutsMonthListViewController());
    // The arguments are copied here because they are moved into the workout list just below. The
    // health store is not kept, since this controller does not use it itself.
    controller->dataProvider_ = dataProvider;
    controller->model_ = model;
    controller->formattingManager_ = formattingManager;
    controller->workoutsList_ = QYWorkoutsListViewController::initWithDataProviderHealthStoreModelFormattingManager(
        std::move(dataProvider), std::move(healthStore), std::move(model), std::move(formattingManager));
    // The list holds its delegate weakly, so owning the list from here does not form a cycle.
    controller->workoutsList_->setDelegate(kq::weakAs<QYWorkoutsListViewControllerDelegate>(controller.get()));
    controller->_updateCurrentYearFromDataProvider();
    std::weak_ptr<QYWorkoutsMonthListViewController> weak = controller;
    // Added here and not in loadView, so the year and back title stay current even before this
    // view has loaded.
    controller->dataProvider_->addUpdateHandler([weak] {
        if (auto self = weak.lock()) self->_updateCurrentYearFromDataProvider();
    });
    return controller;
}

const std::shared_ptr<KQDateFormatter>& QYWorkoutsMonthListViewController::_yearDateFormatter() {
    static const auto formatter = [] {
        auto made = KQDateFormatter::init();
        made->setLocalizedDateFormatFromTemplate("yyyy");
        return made;
    }();
    return formatter;
}

void QYWorkoutsMonthListViewController::_updateCurrentYearFromDataProvider() {
    auto years = dataProvider_->sortedYearDateComponents();
    // Takes the first year in the provider's order. With a null or empty list the earlier year and
    // title are kept.
    if (years && !years->empty()) _setCurrentYearDateComponents(years->front());
}

void QYWorkoutsMonthListViewController::_setCurrentYearDateComponents(const KQDateComponents& components) {
    currentYear_ = components.year.value_or(0);
    std::string title;
    if (auto date = KQGregorianCalendar::currentCalendar()->dateFromComponents(components))
        title = _yearDateFormatter()->stringFromDate(*date).value_or("");
    navigationItem()->setBackBarButtonItem(UXBarButtonItem::initWithTitleStyleAction(title, UXBarButtonItemStyle::Plain, nullptr));
}

void QYWorkoutsMonthListViewController::loadView() {
    UXViewController::loadView();
    navigationItem()->setTitle(qy::detail::localizedAppString("WORKOUTS"));
    std::weak_ptr<QYWorkoutsMonthListViewController> weak = kq::weakSelf(this);
    navigationItem()->setRightBarButtonItemAnimated(UXBarButtonItem::initWithTitleStyleAction("", UXBarButtonItemStyle::Plain,
                                                                                              [weak](UXBarButtonItem&) {
                                                                                                  if (auto self = weak.lock())
                                                                                                      self->_showFiltersList();
                                                                                              }),
                                                    false);
    // Comes after the button is set, because it gives the button its title.
    _updateFiltersList();

    // Starts with an empty frame; viewWillLayoutSubviews gives it the view's bounds.
    tableView_ = UXTableView::initWithFrameStyle({}, UXTableViewStyle::Plain);
    tableView_->setBackgroundColor(UXColor::blackColor());
    tableView_->metrics().separatorColor = UXColor::colorWithWhiteAlpha(50.0 / 255.0, 1);
    // An empty footer keeps a plain table from drawing separator lines for blank rows below the
    // last one.
    auto footer = UXView::initWithFrame({});
    footer->setBackgroundColor(UXColor::blackColor());
    tableView_->setTableFooterView(std::move(footer));
    view()->addSubview(tableView_);

    // Captures the weak pointer, not the controller, and is copied into the three handlers below.
    // The flag says whether an update may also change the navigation stack: plain updates do not,
    // animated ones and finished filter actions do.
    auto refresh = [weak](bool forceList) {
        auto self = weak.lock();
        if (!self) return;
        self->_updateFiltersList();
        if (forceList) self->_pushWorkoutListIfNecessary();
    };
    dataProvider_->addUpdateHandler([refresh] { refresh(false); });
    dataProvider_->addAnimatedUpdateHandler([refresh] { refresh(true); });
    dataProvider_->addFilterActionFinishedHandler([refresh] { refresh(true); });

    dataSource_ = QYWorkoutsMonthListDataSource::initWithTableViewDataProviderFormattingManager(tableView_, dataProvider_, formattingManager_);
    dataSource_->setSelectedCellBlock([weak](const QYWorkoutStatisticsRef&, UXIndexPath path) {
        auto self = weak.lock();
        if (!self) return;
        self->workoutsList_->scrollToWorkoutAtIndexPathAnimated(path, false);
        if (auto navigation = self->navigationController()) navigation->pushViewControllerAnimated(self->workoutsList_, true);
    });
}

void QYWorkoutsMonthListViewController::viewWillLayoutSubviews() {
    UXViewController::viewWillLayoutSubviews();
    if (tableView_) tableView_->setFrame(view()->bounds());
}

// Acts when there are no years to show. It sets the whole stack instead of pushing: a stack
// holding just this controller becomes two entries, and a deeper one is cut back to the same two.
// A stack of exactly two is left alone.
void QYWorkoutsMonthListViewController::_pushWorkoutListIfNecessary() {
    auto years = dataProvider_->sortedYearDateComponents();
    auto navigation = navigationController();
    if ((years && !years->empty()) || !navigation || navigation->viewControllers().size() == 2) return;
    navigation->setViewControllersAnimated({std::static_pointer_cast<UXViewController>(shared_from_this()), workoutsList_}, false);
}

void QYWorkoutsMonthListViewController::_updateFiltersList() {
    auto choices = qy::detail::workoutFilterChoices(*dataProvider_);
    workoutTypeIDs_ = std::move(choices.keys);
    workoutTypeNames_ = std::move(choices.names);
    _updateFilterButtonTitleForWorkoutTypeKey(dataProvider_->currentFilteredTypeIdentifier());
    // Also puts the current year back to the provider's first one, which matters to callers that
    // have just chosen another year.
    _updateCurrentYearFromDataProvider();
    if (auto navigation = navigationController()) navigation->navigationBar()->setNeedsLayout();
}

void QYWorkoutsMonthListViewController::_updateFilterButtonTitleForWorkoutTypeKey(const QYWorkoutTypeKeyRef& key) {
    qy::detail::setWorkoutFilterButtonTitle(*navigationItem(), key);
}

void QYWorkoutsMonthListViewController::_showFiltersList() {
    // Passes itself weakly, so an open picker does not keep this controller alive.
    qy::detail::presentWorkoutFilterPicker(*this, {workoutTypeIDs_, workoutTypeNames_}, *dataProvider_,
                                           kq::weakAs<QYFilterPickerDelegate>(this));
}

void QYWorkoutsMonthListViewController::filterPickerDidSelectFilterItemAtIndex(QYFilterPickerViewController&,
                                                                               const std::shared_ptr<QYFilterPickerItem>& item, int64_t) {
    qy::detail::applyPickedWorkoutFilter(*this, dataProvider_, item);
}

void QYWorkoutsMonthListViewController::filterPickerDidCancel(QYFilterPickerViewController&) {
    dismissViewControllerAnimatedCompletion(true, nullptr);
}

void QYWorkoutsMonthListViewController::workoutsListViewControllerDidScrollToDateComponents(QYWorkoutsListViewController&,
                                                                                           const std::optional<QYDateKey>& month) {
    // With 2020 current, a move from March to February 2020 stops here, while a move to December
    // 2019 goes on.
    if (!month || month->year.value_or(0) == currentYear_) return;
    // No data source means loadView has not run. Loading creates the table and the data source,
    // and the reload lets the table count its rows before it is asked to scroll.
    if (!dataSource_) {
        loadViewIfNeeded();
        if (tableView_) tableView_->reloadData();
    }
    // Must come after the loading step, since loadView sets the current year back to the
    // provider's first one and would overwrite this value.
    _setCurrentYearDateComponents(*month);
    if (dataSource_) dataSource_->scrollToYearWithDateComponents(*month);
}
