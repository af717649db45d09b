/*
 * Runs the heart page: a heart-rate chart with a strip of context tiles above which one overlay is
 * selected. A zoom, a scroll or new stored data leads to a query for the visible interval; its
 * results are turned into tiles, and the selected tile decides the chart's overlay. results_ and
 * items_ are parallel lists, and selectedIndex_ points into both. timeScope_ and interval_ must be
 * set before results arrive, since the tile texts are made from them. A tile's info button opens
 * the matching display type page or session list. State changes after a query happen on the main
 * queue.
 */
#include "health/ViewControllers/Rooms/QVHeartRoomViewController.h"

#include <algorithm>

#include "health/InteractiveCharts/QVChartHosts.h"
#include "health/InteractiveCharts/QVInteractiveChartHeartRateViewController.h"
#include "health/InteractiveCharts/QVSelectedTimeScopeController.h"
#include "health/QVAppStandIns.h"
#include "health/QVProfile.h"
#include "health/Utilities/QVUtilities.h"
#include "health/ViewControllers/Rooms/QVHeartRateSession.h"
#include "platform/core/KQFormat.h"
#include "platform/core/KQString.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/kits/healthinterface/XJHealthInterfaceFormatters.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/kits/healthinterface/XJManualEntrySupport.h"
#include "platform/kits/healthinterface/XJSampleTypeDateRangeController.h"
#include "platform/kits/healthinterface/XJValueRange.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/intl/KQLocalizedSearch.h"
#include "platform/log/KQLog.h"
#include "platform/stores/health/XJHeartRateContextTypes.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/ui/UXNavigationController.h"

KQ_REGISTER_CLASS(QVHeartRoomViewController)

namespace {

// Marks "no display type" in _displayTypeForContext; it is compared against and never looked up.
constexpr int64_t kEndOfDisplayTypes = 114;

// The initializer runs with the other statics of this source file and registers the room under its
// class name twice, once without and once with a display date. The variable exists only to make
// that happen.
const bool kRegistered = [] {
    QVRegisterNamedFactory("QVHeartRoomViewController", [](const std::shared_ptr<QVProfile>& profile) {
        return QVHeartRoomViewController::initWithProfileDisplayDate(profile, std::nullopt);
    });
    QVDisplayTypeFactories::registerProfileDate("QVHeartRoomViewController", [](const QVProfileRef& profile, const QVOptionalDate& date) {
        return QVHeartRoomViewController::initWithProfileDisplayDate(profile, date);
    });
    return true;
}();

// Gives an interval only if both ends are dates. A null range, or one with an end that is no date,
// gives none, and callers then skip their query.
std::optional<std::pair<KQDate, KQDate>> intervalOfRange(const XJValueRangeRef& range) {
    if (!range || !range->minValue().isDate() || !range->maxValue().isDate()) return std::nullopt;
    return std::pair{range->minValue().dateValue(), range->maxValue().dateValue()};
}

}  // namespace

// The reverse of the table in _displayTypeForContext for contexts 1, 2, 5 and 6: type 101 gives 5,
// and 5 leads back to 101. Any other type, 6 included, falls to context 0. The two must be changed
// together.
XJHeartRateContext qv_heartRateDisplayTypeContext(const XJDisplayType& displayType) {
    switch (displayType.displayTypeIdentifier()) {
    case 95: return 1;
    case 97: return 2;
    case 101: return 5;
    case 105: return 6;
    default: return 0;
    }
}

// Gathers the display types and category from the profile, then sets the scope, interval and
// display date that the chart and tiles read later. It does not create the chart; viewDidLoad
// does.
std::shared_ptr<QVHeartRoomViewController> QVHeartRoomViewController::initWithProfileDisplayDate(std::shared_ptr<QVProfile> profile,
                                                                                                std::optional<KQDate> displayDate) {
    (void)kRegistered;
    auto room = std::shared_ptr<QVHeartRoomViewController>(new QVHeartRoomViewController());
    const auto& types = profile->displayTypeController();
    auto shown = types->displayTypesForCategoryIdentifier(kHeartCategory);
    // These two are appended after the category's own types, and an identifier the controller does
    // not know is left out.
    for (int64_t extra : {13, 6})
        if (auto type = types->displayTypeWithIdentifier(extra)) shown.push_back(type);
    auto category = profile->displayCategoryController()->categoryWithID(kHeartCategory);
    room->_initWithDisplayTypesProfileTitleCategory(shown, profile, category ? category->displayName() : "", category);
    room->timeScope_ = profile->selectedTimeScopeController()->selectedTimeScope();
    const auto calendar = KQGregorianCalendar::currentCalendar();
    const KQDate dayStart = calendar->startOfDayForDate(KQDate::now());
    // Until the chart reports a visible range, the interval is today. Adding a calendar day and
    // not 86400 seconds stays right on days of 23 or 25 hours. If the addition fails, start and
    // end are the same.
    room->interval_ = std::pair{dayStart, calendar->dateByAddingUnit(KQCalendarUnitDay, 1, dayStart).value_or(dayStart)};
    // Read once, when viewDidLoad creates the chart, so a later change would not move the chart.
    room->displayDate_ = displayDate;
    return room;
}

std::shared_ptr<QVHeartRoomViewController> QVHeartRoomViewController::_self() {
    return std::static_pointer_cast<QVHeartRoomViewController>(shared_from_this());
}

std::string QVHeartRoomViewController::description() const {
    std::vector<std::string> names;
    for (const auto& type : displayTypes()) names.push_back(type->displayName());
    return KQFormat("<%@:%p displayTypes: %@ category: %@>", className(), static_cast<const void*>(this),
                    '(' + KQString::join(names, ", ") + ')', category() ? category()->displayName() : std::string("(null)"));
}

void QVHeartRoomViewController::viewDidLoad() {
    QVZeroruZataCategoryViewController::viewDidLoad();
    // The chart comes first: the tiles go into its context view, which _contextView cannot find
    // before the context controller is set.
    setupHeartChartViewController();
    // Fills the strip with tiles that have no statistics, so that it has its titles before the
    // first query is answered.
    setHeartRateContextResults(defaultHeartRateContextResults());
}

void QVHeartRoomViewController::setupHeartChartViewController() {
    // With no display date the chart gets an empty value as its starting point.
    auto chart = QVInteractiveChartHeartRateViewController::initWithProfileInitialXValue(
        profile(), displayDate_ ? KQValue(*displayDate_) : KQValue());
    // Registers the room for the chart's zoom and visible-range callbacks, which start the
    // queries; the delegate set below brings in the taps on tiles.
    chart->addChartViewObserver(_self());
    auto context = QVContextChartViewController::initWithInteractiveChartViewController(chart);
    setContextChartViewController(context);
    context->contextView()->setDelegate(_self());
    addChildViewController(context);
}

// Null before setupHeartChartViewController has run or if another kind of chart controller is
// installed, so callers have to check.
std::shared_ptr<QVInteractiveChartHeartRateViewController> QVHeartRoomViewController::heartChart() const {
    auto context = kq::as<QVContextChartViewController>(contextChartViewController());
    return context ? kq::as<QVInteractiveChartHeartRateViewController>(context->interactiveChartViewController()) : nullptr;
}

std::shared_ptr<XJDisplayTypeContextView> QVHeartRoomViewController::_contextView() const {
    auto context = kq::as<QVContextChartViewController>(contextChartViewController());
    return context ? context->contextView() : nullptr;
}

// Makes one result without statistics per context, in the order the query utility enumerates them.
std::vector<XJHeartRateDisplayTypeContextResultRef> QVHeartRoomViewController::defaultHeartRateContextResults() const {
    std::vector<XJHeartRateDisplayTypeContextResultRef> results;
    XJHeartRateQueryUtility::enumerateDisplayTypeContextsWithBlock(
        [&](XJHeartRateContext context) { results.push_back(XJHeartRateDisplayTypeContextResult::initWithContextStatistics(context, nullptr)); });
    return results;
}

// Replaces both lists together, because an index taken from one is used in the other. Must run on
// the main queue, as it also updates the strip.
void QVHeartRoomViewController::setHeartRateContextResults(std::vector<XJHeartRateDisplayTypeContextResultRef> results) {
    results_ = std::move(results);
    items_ = contextItemsFromDisplayTypeContextResults(results_);
    _showChartRowIfNecessary();
}

void QVHeartRoomViewController::_showChartRowIfNecessary() {
    QVZeroruZataCategoryViewController::_showChartRowIfNecessary();
    // With no charted heart rate stored, the strip and overlay are left alone; the results are
    // kept and shown by a later call.
    if (!_shouldShowChartSection()) return;
    if (auto view = _contextView()) {
        // Both lists follow the order of items_, so the index in a tap callback is also an index
        // into items_ and results_. A tile's text has its title, its value with unit, and a third
        // line only if there is a date text.
        std::vector<std::string> titles;
        std::vector<bool> withInfo;
        for (const auto& item : items_) {
            // A tile without a value shows no unit either; the date line says which interval the range is of.
            std::string text = item->title() + "\n" + (item->value() ? XJValueAndUnitString(*item->value(), item->unit().value_or("")) : std::string());
            if (item->dateText()) text += "\n" + *item->dateText();
            titles.push_back(std::move(text));
            // The sense is turned round here: the item says hidden, the view wants to know whether
            // to show the button.
            withInfo.push_back(!item->infoHidden());
        }
        view->setItems(std::move(titles), std::move(withInfo));
    }
    // New items may put the wanted context at another index, so a pending preferred type is looked
    // up again.
    applyPreferredDisplayType();
}

std::vector<XJObjectTypeRef> QVHeartRoomViewController::_chartedHeartRateTypes() {
    return {XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierHeartRate),
            XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierRestingHeartRate),
            XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierWalkingHeartRateAverage)};
}

// The three charted types plus the session and event types behind the other tiles. A change to any
// of the seven calls for a new query, but only the charted three make the chart section appear.
std::vector<XJObjectTypeRef> QVHeartRoomViewController::_allContextSampleTypes() {
    auto types = _chartedHeartRateTypes();
    // The elements are converted to one common reference type, since a braced list in a range-for
    // needs a single element type.
    for (XJObjectTypeRef type : {XJObjectTypeRef(XJBreathingSessionType()), XJObjectTypeRef(XJHighHeartRateEventType()),
                                 XJObjectTypeRef(XJLowHeartRateEventType()), XJObjectTypeRef(XJWorkoutType::workoutType())})
        types.push_back(type);
    return types;
}

// One charted type with a date as the end of its range is enough. Without a range controller, or
// with no such type, the section stays hidden.
bool QVHeartRoomViewController::_shouldShowChartSection() const {
    const auto& ranges = profile()->sampleTypeDateRangeController();
    if (!ranges) return false;
    const auto types = _chartedHeartRateTypes();
    return std::any_of(types.begin(), types.end(), [&](const XJObjectTypeRef& type) {
        auto range = ranges->dateRangeForSampleType(type);
        return range && range->maxValue().isDate();
    });
}

// Translates the preferred display type to a context and selects the first tile that has it: type
// 97 becomes context 2, and the index of that tile is taken. If no tile matches, the selection
// stays and the overlay is redrawn for it. The preference is kept, so this can run again after the
// items change.
void QVHeartRoomViewController::applyPreferredDisplayType() {
    if (!preferred_) return;
    const XJHeartRateContext wanted = qv_heartRateDisplayTypeContext(*preferred_);
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i]->heartType() == wanted) {
            selectedIndex_ = int64_t(i);
            break;
        }
    updateChartForCurrentlySelectedOverlay();
}

// Works from selectedIndex_, whatever arguments are passed. The bound is the view's own item
// count, as the strip may not have been filled yet.
void QVHeartRoomViewController::selectContextItemAtIndexAnimated(int64_t, bool) {
    if (auto view = _contextView(); view && selectedIndex_ >= 0 && selectedIndex_ < int64_t(view->items().size()))
        // Centred for a display type asked for, else left where the user scrolled the strip.
        view->selectItemAtIndexScrollPosition(selectedIndex_, preferred_ ? 16 : 0);
    applyPreferredDisplayType();
    // Cleared last, because the scroll position and applyPreferredDisplayType still need it above.
    // From then on later queries keep the tile the user selected.
    preferred_ = nullptr;
}

// Makes one item per result in the same order, which keeps the two lists parallel. Info button and
// date text depend on the current timeScope_ and interval_, so results of an older interval must
// not get here.
std::vector<XJDisplayTypeContextItemRef> QVHeartRoomViewController::contextItemsFromDisplayTypeContextResults(
    const std::vector<XJHeartRateDisplayTypeContextResultRef>& results) const {
    std::vector<XJDisplayTypeContextItemRef> items;
    for (const auto& result : results) {
        auto item = XJDisplayTypeContextItem::init();
        item->setHeartType(result->context());
        item->setInfoHidden(infoButtonHiddenForTimeScopeContextResult(timeScope_, *result));
        item->setTitle(titleForDisplayTypeContextResult(*result).value_or(""));
        item->setValue(valueForDisplayTypeContextResult(*result));
        item->setDateText(dateStringForContextResult(*result));
        item->setUnit(KQLocalizedUppercaseString(XJHealthInterfaceLocalizedString("BEATS_PER_MINUTE_NUMBERLESS_UNIT")));
        item->setMetricColors(XJUIMetricColors::defaultContextViewColors());
        // The normal colours are the same for all tiles, while the selected ones depend on the
        // context and also supply the chart's overlay and annotation colours.
        item->setSelectedMetricColors(XJMetricColorsForHeartRateContext(result->context()));
        items.push_back(std::move(item));
    }
    return items;
}

void QVHeartRoomViewController::updateChartForCurrentlySelectedOverlay() {
    // An index from an older result set may point past the current one.
    if (selectedIndex_ < 0 || selectedIndex_ >= int64_t(results_.size()) || selectedIndex_ >= int64_t(items_.size())) return;
    auto chart = heartChart();
    if (!chart) return;
    // Colours may be missing; the overlay then gets a null colour and the annotation no colours at
    // all.
    const auto& colors = items_[size_t(selectedIndex_)]->selectedMetricColors();
    const UXColorRef color = colors ? colors->gradientDarkColor() : nullptr;
    // Empty dates are passed because the room's overlay belongs to no single session; the session
    // list passes a sample's real start and end instead.
    chart->overlayHeartRateContextTimeScopeStartDateEndDateOverlayColor(results_[size_t(selectedIndex_)]->context(), timeScope_, KQDate(),
                                                                        KQDate(), color);
    std::optional<std::vector<UXColorRef>> annotation;
    if (colors) annotation = std::vector<UXColorRef>{colors->gradientLightColor(), colors->gradientDarkColor()};
    chart->setAnnotationDataSourceMetricColors(std::move(annotation));
    // Made after the new colours are set, and replaces the data source used for the previous
    // overlay.
    chart->setAnnotationDataSource(chart->makeAnnotationDataSource());
}

XJDisplayTypeRef QVHeartRoomViewController::_displayTypeForContext(XJHeartRateContext context) const {
    // Indexed by context: 5 gives type 101, while 0, 3 and 4 all give 6. The range test comes
    // before the table is read, so context 7 or a negative one becomes the end marker and leads to
    // null.
    static constexpr int64_t kTypes[] = {6, 95, 97, 6, 6, 101, 105};
    const int64_t identifier = context >= 0 && context < 7 ? kTypes[context] : kEndOfDisplayTypes;
    if (identifier == kEndOfDisplayTypes) return nullptr;
    return profile()->displayTypeController()->displayTypeWithIdentifier(identifier);
}

// Contexts 3 and 4 are sessions and have fixed wording; the others take the short name of their
// display type. No value, for an unknown context or type, becomes an empty title in the item.
std::optional<std::string> QVHeartRoomViewController::titleForDisplayTypeContextResult(const XJHeartRateDisplayTypeContextResult& result) const {
    switch (result.context()) {
    case 3: return XJHealthInterfaceLocalizedString("WORKOUT_SINGULAR");
    case 4: return XJHealthInterfaceLocalizedString("BREATHE");
    case 0: case 1: case 2: case 5: case 6: {
        auto type = _displayTypeForContext(result.context());
        return type ? std::optional<std::string>(type->shortDisplayName()) : std::nullopt;
    }
    default: return std::nullopt;
    }
}

// The formatted texts are compared, so two different measurements that both read 72 show as 72 and
// not as a range from 72 to 72.
std::string QVHeartRoomViewController::valueForDisplayTypeContextResult(const XJHeartRateDisplayTypeContextResult& result) const {
    const auto& statistics = result.statistics();
    if (!statistics || !statistics->hasMinimumOrMaximum()) return QVLocalizedString("HEART_RATE_NO_VALUE");
    const auto perMinute = XJUnit::countPerMinuteUnit();
    const auto text = [&](const XJQuantityRef& quantity) { return XJFormattedNumber(quantity->doubleValueForUnit(*perMinute), 0); };
    const auto& minimum = statistics->minimumQuantity();
    const auto& maximum = statistics->maximumQuantity();
    if (minimum && maximum && text(minimum) != text(maximum))
        return KQFormat(QVLocalizedString("HEART_RATE_RANGE"), text(minimum), text(maximum));
    // Reached with one end missing or both reading the same. hasMinimumOrMaximum was checked
    // above, so whichever end is chosen here can be formatted.
    return text(minimum ? minimum : maximum);
}

// Only the session contexts 3 and 4 can lose their button. For them it is hidden at year and month
// scope even with data, and at other scopes when there are no heart rates: a workout tile at day
// scope with null statistics has none, while a context 0 tile always has one.
bool QVHeartRoomViewController::infoButtonHiddenForTimeScopeContextResult(XJTimeScope timeScope,
                                                                          const XJHeartRateDisplayTypeContextResult& result) {
    if (result.context() != 3 && result.context() != 4) return false;
    if (timeScope == XJTimeScopeYear || timeScope == XJTimeScopeMonth) return true;
    return !result.statistics() || !result.statistics()->hasMinimumOrMaximum();
}

// The comparisons rely on the order of the scope values. Nothing is shown past the hour scope;
// scopes up to the week use style 0; for those between, contexts 1 and 2 use style 3 and the rest
// style 2.
std::optional<std::string> QVHeartRoomViewController::dateStringForContextResult(const XJHeartRateDisplayTypeContextResult& result) const {
    if (!result.statistics() || !result.statistics()->hasMinimumOrMaximum() || timeScope_ > XJTimeScopeHour || !interval_)
        return std::nullopt;
    const auto& cache = *profile()->dateCache();
    if (timeScope_ <= XJTimeScopeWeek) return XJLastUpdatedIntervalText(interval_->first, interval_->second, timeScope_, cache, 0);
    const int64_t style = result.context() == 1 || result.context() == 2 ? 3 : 2;
    return XJLastUpdatedIntervalText(interval_->first, interval_->second, timeScope_, cache, style);
}

void QVHeartRoomViewController::fetchContextItemsIfNeededWithDateIntervalCompletion(KQDate start, KQDate end, std::function<void()> completion) {
    queryUtility_ = nullptr;
    // Each fetch gets a fresh identifier, and the handler carries a copy. After quick scrolling an
    // older answer no longer matches and cannot overwrite the tiles of the newer interval.
    queryUUID_ = KQUUID::random();
    const KQUUID uuid = queryUUID_;
    auto weak = kq::weakSelf(this);
    queryUtility_ = XJHeartRateQueryUtility::initWithQueryHandlerDateIntervalTimeScopeResultsHandler(
        heartChart(), start, end, timeScope_,
        [weak, uuid, completion](std::optional<std::vector<XJHeartRateDisplayTypeContextResultRef>> results, KQErrorRef error) {
            // A failure is only logged here; the block below still runs, keeps the old results and
            // calls the completion.
            if (error || !results) {
                KQLogDefault(XJLogDefault(), "Failed to get heart rate context display results with error: %@",
                             error ? error->description() : std::string("none"));
            }
            KQQueue::main()->async([weak, uuid, completion, results = std::move(results)] {
                auto self = weak.lock();
                if (!self) return;
                // Only the storing depends on the identifier. The completion also runs after a
                // failed or outdated answer, so it must cope with results that did not change.
                if (results && uuid == self->queryUUID_) self->setHeartRateContextResults(*results);
                if (completion) completion();
            });
        });
}

// Without an interval there is nothing to list, and null is returned. Otherwise the list starts
// its query as it is created, before it is pushed.
std::shared_ptr<QVHeartRateSessionListViewController> QVHeartRoomViewController::pushControllerForSessionTypeTitle(int64_t sessionType,
                                                                                                                  const std::string& title) {
    if (!interval_) return nullptr;
    auto list = QVHeartRateSessionListViewController::initWithSessionTypeDateIntervalProfile(sessionType, interval_->first, interval_->second,
                                                                                             profile());
    list->navigationItem()->setLargeTitleDisplayMode(2);
    list->navigationItem()->setTitle(title);
    if (auto navigation = navigationController()) navigation->pushViewControllerAnimated(list, true);
    return list;
}

void QVHeartRoomViewController::displayTypeContextViewDidSelectItemAtIndex(XJDisplayTypeContextView&, int64_t index) {
    // A tap on the tile already selected does not redraw the overlay.
    if (index == selectedIndex_) return;
    selectedIndex_ = index;
    updateChartForCurrentlySelectedOverlay();
}

void QVHeartRoomViewController::contextViewDidTapOnInfoButtonAtIndex(XJDisplayTypeContextView&, int64_t index) {
    // Passes on to the version that needs no view, which holds all the logic.
    contextViewDidTapOnInfoButtonAtIndex(index);
}

void QVHeartRoomViewController::contextViewDidTapOnInfoButtonAtIndex(int64_t index) {
    // The strip may still show items of an older result set.
    if (index < 0 || index >= int64_t(results_.size()) || index >= int64_t(items_.size())) return;
    selectedIndex_ = index;
    const auto& result = results_[size_t(index)];
    const auto& item = items_[size_t(index)];
    switch (result->context()) {
    case 0: case 1: case 2: case 5: case 6: {
        // The page opens at the start of the tile's statistics, or with no date when the tile has
        // none.
        std::optional<KQDate> start;
        if (result->statistics()) start = result->statistics()->startDate();
        _pushControllerForDisplayTypeDisplayDateAnimated(_displayTypeForContext(result->context()), start, true);
        break;
    }
    // The list is titled with the tile's date text, which tells the interval it covers, or with
    // nothing if the tile has no date.
    case 3: pushControllerForSessionTypeTitle(QVHeartRateSessionTypeWorkout, item->dateText().value_or("")); break;
    case 4: pushControllerForSessionTypeTitle(QVHeartRateSessionTypeBreathe, item->dateText().value_or("")); break;
    default: break;
    }
}

// Common end of the zoom, scroll and data-change paths. Without an interval nothing is queried and
// the present tiles stay.
void QVHeartRoomViewController::_queryCurrentIntervalThenSelect(bool refreshOverlay) {
    if (!interval_) return;
    auto weak = kq::weakSelf(this);
    fetchContextItemsIfNeededWithDateIntervalCompletion(interval_->first, interval_->second, [weak, refreshOverlay] {
        auto self = weak.lock();
        if (!self) return;
        self->selectContextItemAtIndexAnimated(self->selectedIndex_, false);
        // The selection step redraws the overlay only for a preferred type. A zoom has to redraw
        // it in any case, because the overlay was drawn for the old time scope.
        if (refreshOverlay) self->updateChartForCurrentlySelectedOverlay();
    });
}

void QVHeartRoomViewController::didUpdateFromDateZoomToDateZoomNewVisibleRange(XJTimeScope, XJTimeScope toZoom, const XJValueRangeRef& range) {
    // Scope and interval are both set before the query, which is sent with them; the tile texts
    // read them again when the answer comes.
    timeScope_ = toZoom;
    interval_ = intervalOfRange(range);
    _queryCurrentIntervalThenSelect(true);
}

void QVHeartRoomViewController::didUpdateVisibleValueRangeChangeContext(const XJValueRangeRef& range, int64_t changeContext) {
    // Reacts to one kind of range change only and leaves the others without a query.
    if (changeContext != 2) return;
    auto interval = intervalOfRange(range);
    // A range equal to the present one, or none when there was none before, needs no new query.
    if (interval == interval_) return;
    interval_.swap(interval);
    _queryCurrentIntervalThenSelect(false);
}

void QVHeartRoomViewController::sampleTypeDateRangeControllerDidUpdateDateRanges(XJSampleTypeDateRangeController& controller,
                                                                                const std::map<std::string, XJValueRangeRef>& changed) {
    QVZeroruZataCategoryViewController::sampleTypeDateRangeControllerDidUpdateDateRanges(controller, changed);
    bool relevant = false;
    // The changes are keyed by type identifier, so one match among the context types is enough to
    // make the update relevant.
    for (const auto& type : _allContextSampleTypes())
        if (type && changed.contains(type->identifier())) relevant = true;
    if (!relevant) return;
    auto weak = kq::weakSelf(this);
    // The query is started from the main queue, where interval_ and the results are used. The room
    // is held weakly, so an update that arrives as the page goes away is dropped.
    KQQueue::main()->async([weak] {
        if (auto self = weak.lock()) self->_queryCurrentIntervalThenSelect(false);
    });
}
