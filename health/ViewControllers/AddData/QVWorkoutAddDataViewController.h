#pragma once

// The workout form: the activity on a wheel ("other" last), the active
// energy, the distance in the unit of the activity's distance type (its row
// shown only for activities that have one) and a date range. The workout is
// saved alone, then its energy and distance samples are attached; when only
// the attaching fails, the next Add attaches again to the workout already
// stored. Main thread.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "health/ViewControllers/AddData/QVSpecificAddDataViewControllers.h"
#include "platform/notify/KQNotificationCenter.h"

class QVWorkoutAddDataViewController : public QVPresentingAddDataViewController, public QVAddDataManualEntrySpinnerDataSource {
    KQ_CLASS(QVWorkoutAddDataViewController, QVPresentingAddDataViewController)
public:
    QV_ADD_DATA_FORM_INIT(QVWorkoutAddDataViewController)
    ~QVWorkoutAddDataViewController() override;

    void unitPreferencesDidChange();
    // None while the activity has no distance type.
    XJQuantityRef _totalDistance();
    XJQuantityRef _totalEnergyBurned();
    XJDisplayTypeRef _displayTypeForIdentifier(int64_t identifier);
    // By the distance type's code: 83 → 71, 110 → 88, 113 → 91, 138 → 98, else 7.
    XJDisplayTypeRef _displayTypeForDistanceType(const XJQuantityTypeRef& distanceType);
    XJUnitRef _unitForDistanceType(const XJQuantityTypeRef& distanceType);
    std::optional<std::string> _distanceDisplayName();
    std::optional<std::string> _activeEnergyDisplayName();
    void validateDataWithCompletion(ValidationCompletion completion) override;
    void saveXJObjectWithCompletion(SaveCompletion completion) override;
    int64_t numberOfSections() override;
    std::vector<QVAddDataManualEntryItemRef> manualEntryItemsForSection(int64_t section) override;
    // -1 when the type is not listed.
    int64_t _indexOfActivityType(int64_t activityType) const;
    std::string _activityTypeDescriptionForIndex(int64_t index) const;
    int64_t _activityTypeForIndex(int64_t index) const;
    int64_t _selectedActivityType();
    int64_t numberOfRowsInManualEntrySpinner(QVAddDataManualEntrySpinner&) override { return int64_t(workoutActivityTypePairs_.size()); }
    std::string manualEntrySpinnerTitleForRow(QVAddDataManualEntrySpinner&, int64_t row) override {
        return _activityTypeDescriptionForIndex(row);
    }
    void manualEntryItemDidUpdate(QVAddDataManualEntryItem& item) override;

    const std::vector<std::pair<int64_t, std::string>>& workoutActivityTypePairs() const { return workoutActivityTypePairs_; }
    const XJQuantityTypeRef& distanceType() const { return distanceType_; }
    const std::shared_ptr<QVAddDataManualEntrySpinner>& activityTypeEntryItem() const { return activityTypeEntryItem_; }
    const QVAddDataManualEntryItemRef& distanceEntryItem() const { return distanceEntryItem_; }
    const QVAddDataManualEntryItemRef& activeEnergyEntryItem() const { return activeEnergyEntryItem_; }
    const QVAddDataManualEntryItemRef& dateRangeEntryItem() const { return dateRangeEntryItem_; }

protected:
    QVWorkoutAddDataViewController() = default;

private:
    using Sections = std::vector<std::vector<QVAddDataManualEntryItemRef>>;
    void _createEntryItems();
    void _generateSortedActivityTypes();
    const Sections& _sectionsForDistanceType(const XJQuantityTypeRef& distanceType) const;
    void _updateCurrentDistanceTypeWithActivityType(int64_t activityType);
    XJQuantityRef _quantityFromEntryItemUnit(const QVAddDataManualEntryItemRef& item, const XJUnitRef& unit);
    void _updateSavingEnabled();

    std::vector<std::pair<int64_t, std::string>> workoutActivityTypePairs_;
    XJQuantityTypeRef distanceType_;
    Sections sectionsWithDistance_;
    Sections sectionsWithoutDistance_;
    std::shared_ptr<QVAddDataManualEntrySpinner> activityTypeEntryItem_;
    QVAddDataManualEntryItemRef distanceEntryItem_;
    QVAddDataManualEntryItemRef activeEnergyEntryItem_;
    QVAddDataManualEntryItemRef dateRangeEntryItem_;
    KQObserverToken unitObserver_;
    // A workout stored whose samples could not be attached yet, with those samples.
    XJWorkoutRef storedWorkout_;
    std::vector<XJSampleRef> pendingSamples_;
};
