/*
 * Runs the workout form, from building its rows to storing the result. The selected activity
 * determines a distance type, and that type decides whether the distance row is shown, which unit
 * it uses and whether a distance is saved. Edits come in through the item delegate call, which
 * updates the distance type and then decides whether saving is enabled. Saving stores the workout
 * first and attaches its samples second, remembering a workout whose samples failed to attach.
 */
#include "health/ViewControllers/AddData/QVWorkoutAddDataViewController.h"

#include <algorithm>

#include "health/QVProfile.h"
#include "health/Utilities/QVUtilities.h"
#include "platform/core/KQFormat.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/intl/KQLocalizedSearch.h"
#include "platform/kits/healthinterface/XJDateCache.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/kits/healthinterface/XJHealthInterfaceFormatters.h"
#include "platform/kits/healthinterface/XJManualEntrySupport.h"
#include "platform/kits/healthinterface/XJManualEntryValidationController.h"
#include "platform/stores/health/XJHealthStore.h"

KQ_REGISTER_CLASS(QVWorkoutAddDataViewController)

namespace {
// Also the fallback for a distance type whose code has no display type of its own.
constexpr int64_t kDistanceDisplayType = 7;
constexpr int64_t kActiveEnergyDisplayType = 8;

// Equal when both are null or the identifiers match, so two separate objects for one type count as
// the same. A null and a non-null type differ.
bool sameType(const XJQuantityTypeRef& a, const XJQuantityTypeRef& b) {
    return a == b || (a && b && a->identifier() == b->identifier());
}
}  // namespace

// The second argument takes the place of `init` inside the macro, so the maker calls this base
// initialiser and then `_afterInit`.
QV_DEFINE_ADD_DATA_FORM(QVWorkoutAddDataViewController, _initWithDisplayTypeProfileUnitControllerInitialStartDate)

void QVWorkoutAddDataViewController::_afterInit() {
    // The list has to come first: `_createEntryItems` looks up the row of the running activity in
    // it.
    _generateSortedActivityTypes();
    _createEntryItems();
    // Both layouts share the same item objects, so typed values survive a switch. Distance stands
    // last in section 0, so showing or hiding it touches only row 2.
    sectionsWithDistance_ = {{activityTypeEntryItem_, activeEnergyEntryItem_, distanceEntryItem_}, {dateRangeEntryItem_}};
    sectionsWithoutDistance_ = {{activityTypeEntryItem_, activeEnergyEntryItem_}, {dateRangeEntryItem_}};
    // Matches the spinner's initial value. `distanceType_` is still null here, so a distance type
    // for running is stored and the distance row gets its title.
    _updateCurrentDistanceTypeWithActivityType(XJWorkoutActivityTypeRunning);
    // The observer holds the form weakly and so doesn't keep it alive; the main queue is needed
    // because the handler changes row titles.
    unitObserver_ = KQNotificationCenter::defaultCenter().addObserver<QVWorkoutAddDataViewController>(
        kq::weakSelf(this), XJUnitPreferenceControllerUnitPreferencesDidChangeNotification, nullptr, KQQueue::main(),
        [](QVWorkoutAddDataViewController& self, const KQNotification&) { self.unitPreferencesDidChange(); });
}

QVWorkoutAddDataViewController::~QVWorkoutAddDataViewController() {
    // The token is set only at the end of `_afterInit`, so it can still be empty if the form goes
    // away earlier.
    if (unitObserver_) KQNotificationCenter::defaultCenter().removeObserver(unitObserver_);
}

void QVWorkoutAddDataViewController::_generateSortedActivityTypes() {
    workoutActivityTypePairs_.clear();
    // The last defined type is included, hence `<=`.
    for (int64_t type = _XJWorkoutActivityFirstType; type <= _XJWorkoutActivityLastDefinedType; ++type)
        if (_XJWorkoutActivityTypeIsValid(type) && !_XJWorkoutActivityTypeIsDeprecated(type))
            workoutActivityTypePairs_.emplace_back(type, XJUILocalizedWorkoutTypeName(type));
    // Sorted by the localized name, so the row order depends on the language. Types with equal
    // names keep their numeric order.
    std::stable_sort(workoutActivityTypePairs_.begin(), workoutActivityTypePairs_.end(),
                     [](const auto& a, const auto& b) { return KQLocalizedCaseInsensitiveCompare(a.second, b.second) < 0; });
    // Added after the sort, so it stays at the end whatever its name is in the user's language.
    workoutActivityTypePairs_.emplace_back(XJWorkoutActivityTypeOther, XJUILocalizedWorkoutTypeName(XJWorkoutActivityTypeOther));
}

void QVWorkoutAddDataViewController::_createEntryItems() {
    const KQDate latest = profile()->dateCache()->oneMinuteBeforeEndOfDayMidnight();
    dateRangeEntryItem_ = QVAddDataManualEntryItem::twoPartDateRangeItemWithMaximumEndDate(latest);
    dateRangeEntryItem_->setDelegate(asItemDelegate());

    activityTypeEntryItem_ = QVAddDataManualEntrySpinner::init();
    activityTypeEntryItem_->setTitle(QVLocalizedString("WORKOUT_ACTIVITY_TYPE"));
    activityTypeEntryItem_->setDataSource(kq::weakAs<QVAddDataManualEntrySpinnerDataSource>(this));
    activityTypeEntryItem_->setDelegate(asItemDelegate());
    // The value is a row index, not an activity type. Were running not listed, the index would be
    // -1, which `_activityTypeForIndex` turns back into running.
    activityTypeEntryItem_->setValue(KQValue(_indexOfActivityType(XJWorkoutActivityTypeRunning)));

    // Shared by both number rows. Without a display type the formatter gets rounding mode 0.
    auto numberItem = [&](int64_t displayType) {
        auto type = _displayTypeForIdentifier(displayType);
        auto item = QVAddDataManualEntryItem::numericItemWithManualEntryTypeNumberFormatter(
            QVManualDataEntryTypeDecimal, XJDecimalFormatter(type ? type->roundingMode() : 0));
        item->setDelegate(asItemDelegate());
        return item;
    };
    activeEnergyEntryItem_ = numberItem(kActiveEnergyDisplayType);
    activeEnergyEntryItem_->setTitle(_activeEnergyDisplayName().value_or(""));
    // Gets no title yet, as that depends on the distance type, which `_afterInit` sets afterwards.
    distanceEntryItem_ = numberItem(kDistanceDisplayType);
}

// Only the titles need refreshing: quantities are built from the typed number with the unit
// preferred at the time they are read.
void QVWorkoutAddDataViewController::unitPreferencesDidChange() {
    distanceEntryItem_->setTitle(_distanceDisplayName().value_or(""));
    activeEnergyEntryItem_->setTitle(_activeEnergyDisplayName().value_or(""));
}

XJDisplayTypeRef QVWorkoutAddDataViewController::_displayTypeForIdentifier(int64_t identifier) {
    return profile()->displayTypeController()->displayTypeWithIdentifier(identifier);
}

XJDisplayTypeRef QVWorkoutAddDataViewController::_displayTypeForDistanceType(const XJQuantityTypeRef& distanceType) {
    int64_t identifier = kDistanceDisplayType;
    // A null type gives -1, which matches no case and so keeps display type 7. Code 110, for
    // example, leads to display type 88 and to the unit preferred for that.
    switch (distanceType ? distanceType->code() : -1) {
        case 83: identifier = 71; break;
        case 110: identifier = 88; break;
        case 113: identifier = 91; break;
        case 138: identifier = 98; break;
        default: break;
    }
    return _displayTypeForIdentifier(identifier);
}

XJUnitRef QVWorkoutAddDataViewController::_unitForDistanceType(const XJQuantityTypeRef& distanceType) {
    return unitController()->unitForDisplayType(_displayTypeForDistanceType(distanceType));
}

std::optional<std::string> QVWorkoutAddDataViewController::_distanceDisplayName() {
    auto type = _displayTypeForDistanceType(distanceType_);
    auto unit = _unitForDistanceType(distanceType_);
    // Callers turn the missing name into an empty title.
    if (!type || !unit) return std::nullopt;
    return KQFormat(QVLocalizedString("WORKOUT_TOTAL_DISTANCE_WITH_UNIT %@"), unitController()->localizedDisplayNameForUnit(*unit, *type));
}

std::optional<std::string> QVWorkoutAddDataViewController::_activeEnergyDisplayName() {
    auto type = _displayTypeForIdentifier(kActiveEnergyDisplayType);
    if (!type) return std::nullopt;
    return unitController()->localizedLongDisplayNameForDisplayType(*type);
}

XJQuantityRef QVWorkoutAddDataViewController::_quantityFromEntryItemUnit(const QVAddDataManualEntryItemRef& item, const XJUnitRef& unit) {
    const KQValue value = item->generateValue();
    // A row that yields no number gives no quantity, not a quantity of zero, so nothing is
    // validated or saved for it.
    if (!value.isNumber() || !unit) return nullptr;
    return XJQuantity::quantityWithUnitDoubleValue(unit, value.doubleValue());
}

XJQuantityRef QVWorkoutAddDataViewController::_totalDistance() {
    // A value left in the hidden row is no distance of this workout.
    if (!distanceType_) return nullptr;
    return _quantityFromEntryItemUnit(distanceEntryItem_, _unitForDistanceType(distanceType_));
}

XJQuantityRef QVWorkoutAddDataViewController::_totalEnergyBurned() {
    return _quantityFromEntryItemUnit(activeEnergyEntryItem_, unitController()->unitForDisplayType(_displayTypeForIdentifier(kActiveEnergyDisplayType)));
}

int64_t QVWorkoutAddDataViewController::_indexOfActivityType(int64_t activityType) const {
    for (size_t i = 0; i < workoutActivityTypePairs_.size(); ++i)
        if (workoutActivityTypePairs_[i].first == activityType) return int64_t(i);
    return -1;
}

std::string QVWorkoutAddDataViewController::_activityTypeDescriptionForIndex(int64_t index) const {
    return index >= 0 && index < int64_t(workoutActivityTypePairs_.size()) ? workoutActivityTypePairs_[size_t(index)].second : "";
}

// An index outside the list falls back to running, the same default as for an empty spinner.
int64_t QVWorkoutAddDataViewController::_activityTypeForIndex(int64_t index) const {
    return index >= 0 && index < int64_t(workoutActivityTypePairs_.size()) ? workoutActivityTypePairs_[size_t(index)].first
                                                                            : XJWorkoutActivityTypeRunning;
}

int64_t QVWorkoutAddDataViewController::_selectedActivityType() {
    const KQValue value = activityTypeEntryItem_->generateValue();
    return value.isNil() ? XJWorkoutActivityTypeRunning : _activityTypeForIndex(value.integerValue());
}

// Returns a reference to one of the two member layouts, without a copy; it stays valid as long as
// the form does.
const QVWorkoutAddDataViewController::Sections& QVWorkoutAddDataViewController::_sectionsForDistanceType(
    const XJQuantityTypeRef& distanceType) const {
    return distanceType ? sectionsWithDistance_ : sectionsWithoutDistance_;
}

// Both layouts have two sections, so this stays at 2 when the distance row comes or goes.
int64_t QVWorkoutAddDataViewController::numberOfSections() { return int64_t(_sectionsForDistanceType(distanceType_).size()); }

std::vector<QVAddDataManualEntryItemRef> QVWorkoutAddDataViewController::manualEntryItemsForSection(int64_t section) {
    const auto& sections = _sectionsForDistanceType(distanceType_);
    return section >= 0 && section < int64_t(sections.size()) ? sections[size_t(section)] : std::vector<QVAddDataManualEntryItemRef>{};
}

// Once the view is loaded, call this between `beginUpdates` and `endUpdates`, as
// `manualEntryItemDidUpdate` does, so the row change and the rebuilt items take effect together.
void QVWorkoutAddDataViewController::_updateCurrentDistanceTypeWithActivityType(int64_t activityType) {
    XJQuantityTypeRef next = _XJWorkoutDistanceTypeForActivityType(activityType);
    // Leaves early when the type stays the same, so no rows are animated and the title is kept.
    if (sameType(next, distanceType_)) return;
    // Before the view is loaded there are no rows to animate; the table will read the current
    // layout when it appears.
    if (viewIfLoaded()) {
        const int64_t before = int64_t(_sectionsForDistanceType(distanceType_)[0].size());
        const int64_t after = int64_t(_sectionsForDistanceType(next)[0].size());
        std::vector<UXIndexPath> rows;
        // From 2 rows to 3 this gives row 2 to insert, from 3 to 2 the same row to delete. Between
        // two activities with different distance types the counts are equal, the list is empty and
        // only the title changes.
        for (int64_t row = std::min(before, after); row < std::max(before, after); ++row) rows.push_back({0, row});
        if (after > before)
            tableView()->insertRowsAtIndexPathsWithRowAnimation(rows, UXTableViewRowAnimation::Automatic);
        else if (after < before)
            tableView()->deleteRowsAtIndexPathsWithRowAnimation(rows, UXTableViewRowAnimation::Automatic);
    }
    // Assigned after the old count was taken but before the caller ends the table update, when the
    // layout must already have the new number of rows.
    distanceType_ = std::move(next);
    distanceEntryItem_->setTitle(_distanceDisplayName().value_or(""));
}

void QVWorkoutAddDataViewController::manualEntryItemDidUpdate(QVAddDataManualEntryItem& item) {
    if (&item == activityTypeEntryItem_.get()) {
        if (viewIfLoaded()) {
            auto& table = tableView();
            table->beginUpdates();
            _updateCurrentDistanceTypeWithActivityType(_selectedActivityType());
            // Rebuilds the items without a full table reload, which would override the row
            // animation just requested.
            reloadManualEntryItemsAndReloadTableView(false);
            table->endUpdates();
            activityTypeEntryItem_->entryCell()->setValue(_activityTypeDescriptionForIndex(activityTypeEntryItem_->selectedRow()));
        } else {
            _updateCurrentDistanceTypeWithActivityType(_selectedActivityType());
        }
    }
    // Runs for each edited item, and after a change of activity too, because that can add or
    // remove a distance to be judged.
    _updateSavingEnabled();
}

// Only a rejected value blocks saving. An out-of-range one leaves it enabled and is reported by
// `validateDataWithCompletion`; a missing energy or distance blocks nothing, as both are optional.
void QVWorkoutAddDataViewController::_updateSavingEnabled() {
    const auto& validation = profile()->manualEntryValidationController();
    const auto energy = _totalEnergyBurned();
    const auto distance = _totalDistance();
    const bool rejected = (energy && validation->validateWorkoutEnergyBurned(*energy) == XJManualEntryValidationResultRejected) ||
                          (distance && validation->validateWorkoutDistance(*distance) == XJManualEntryValidationResultRejected);
    setSavingEnabled(!rejected);
}

// Collects the out-of-range values, distance before energy, and calls the completion once: false
// with a text naming one or both values, or true with no text.
void QVWorkoutAddDataViewController::validateDataWithCompletion(ValidationCompletion completion) {
    const auto& validation = profile()->manualEntryValidationController();
    std::vector<std::string> texts;
    if (auto distance = _totalDistance(); distance && validation->validateWorkoutDistance(*distance) == XJManualEntryValidationResultOutOfRange) {
        auto type = _displayTypeForDistanceType(distanceType_);
        auto unit = _unitForDistanceType(distanceType_);
        // A distance exists only if its unit was found, so the unit looked up again here is set.
        texts.push_back(XJFormattedValueWithUnit(*type, distance->doubleValueForUnit(*unit), *unit, *unitController()));
    }
    if (auto energy = _totalEnergyBurned(); energy && validation->validateWorkoutEnergyBurned(*energy) == XJManualEntryValidationResultOutOfRange) {
        auto type = _displayTypeForIdentifier(kActiveEnergyDisplayType);
        auto unit = unitController()->unitForDisplayType(type);
        texts.push_back(XJFormattedValueWithUnit(*type, energy->doubleValueForUnit(*unit), *unit, *unitController()));
    }
    if (texts.size() == 2)
        completion(false, KQFormat(QVLocalizedString("OUT_OF_RANGE_ALERT_TWO_ITEMS_FORMAT_%@_%@"), texts[0], texts[1]));
    else if (texts.size() == 1)
        completion(false, KQFormat(QVLocalizedString("OUT_OF_RANGE_ALERT_ONE_ITEM_FORMAT_%@"), texts[0]));
    else
        completion(true, std::nullopt);
}

// Works in two steps, as samples can be attached only to a stored workout. A failure in the first
// step leaves nothing behind, so the next attempt starts afresh; a failure in the second keeps the
// workout and its samples for another attach.
void QVWorkoutAddDataViewController::saveXJObjectWithCompletion(SaveCompletion completion) {
    // A strong reference, captured by the callbacks, keeps the form alive until the store has
    // answered.
    auto self = std::static_pointer_cast<QVWorkoutAddDataViewController>(shared_from_this());
    auto store = profile()->healthStore();
    // The store answers on its own queue; what is left to attach is kept on the main queue, before the base's hop there.
    auto attach = [self, store, completion](XJWorkoutRef workout, std::vector<XJSampleRef> samples) {
        store->addSamplesToWorkoutCompletion(samples, workout, [self, workout, samples, completion](bool success, KQErrorRef error) {
            // Queued before the completion is called, so anything the completion itself queues on
            // the main queue finds these two fields already updated.
            KQQueue::main()->async([self, workout, samples, success] {
                // Success clears both fields, so the next save creates a new workout; failure sets
                // both, so the next save retries with the same objects.
                self->storedWorkout_ = success ? nullptr : workout;
                self->pendingSamples_ = success ? std::vector<XJSampleRef>{} : samples;
            });
            completion(success, error);
        });
    };
    // This workout is already in the store. Saving it again would create a second one, so only the
    // attaching is repeated.
    if (storedWorkout_) {
        attach(storedWorkout_, pendingSamples_);
        return;
    }
    const auto [start, end] = [&] {
        auto range = dateRangeEntryItem_->generateValue().objectAs<const XJValueRange>();
        return std::pair{range->minValue().dateValue(), range->maxValue().dateValue()};
    }();
    // Read once and used for both the totals and the samples, so the two cannot disagree.
    const auto energy = _totalEnergyBurned();
    const auto distance = _totalDistance();
    XJWorkout::Totals totals;
    totals.totalEnergyBurned = energy;
    totals.totalDistance = distance;
    totals.duration = 0.0;
    auto workout = XJWorkout::workoutWithActivityTypeStartDateEndDate(_selectedActivityType(), start, end, {}, totals,
                                                                      QVEntryObjectCommon(defaultMetadata()));
    std::vector<XJSampleRef> samples;
    if (energy)
        samples.push_back(XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(
            XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierActiveEnergyBurned), energy, start, end));
    // `distanceType_` is set here, since `_totalDistance` returns nothing without it. The sample
    // spans the same start and end as the workout.
    if (distance) samples.push_back(XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(distanceType_, distance, start, end));
    // With neither energy nor distance entered there is nothing to attach, and the result of this
    // first save is the final one.
    store->saveObjectsWithCompletion({workout}, [workout, samples, attach, completion](bool success, KQErrorRef error) {
        if (success && !samples.empty())
            attach(workout, samples);
        else
            completion(success, error);
    });
}
