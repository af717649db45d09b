/*
 * Builds the add-data forms for particular kinds of health record. A form creates its entry items
 * in _afterInit or on first use and hands them to the table by section. When the user saves, it
 * reads the same items back to make samples, so an item has to stay the same object for the life
 * of the form. Choices that are not the measured value, such as a meal time, travel as metadata
 * added over what the base class supplies. The blood pressure and UV forms also start with saving
 * disabled and switch it from manualEntryItemDidUpdate as values arrive.
 */
#include "health/ViewControllers/AddData/QVSpecificAddDataViewControllers.h"

#include "health/QVProfile.h"
#include "health/Utilities/QVUtilities.h"
#include "platform/core/KQFormat.h"
#include "platform/kits/healthinterface/XJDateCache.h"
#include "platform/kits/healthinterface/XJHealthInterfaceFormatters.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/kits/healthinterface/XJManualEntrySupport.h"
#include "platform/kits/healthinterface/XJManualEntryValidationController.h"
#include "platform/stores/health/XJEntryMetadataKeys.h"

KQ_REGISTER_CLASS(QVHeightAddDataViewController)
KQ_REGISTER_CLASS(QVInsulinDeliveryAddDataViewController)
KQ_REGISTER_CLASS(QVMenstruationAddDataViewController)
KQ_REGISTER_CLASS(QVPresentingAddDataViewController)
KQ_REGISTER_CLASS(QVSexualActivityAddDataViewController)
KQ_REGISTER_CLASS(QVBloodPressureAddDataViewController)
KQ_REGISTER_CLASS(QVUVExposureAddDataViewController)
KQ_REGISTER_CLASS(QVBloodGlucoseAddDataViewController)

namespace {
// The spinner gets only a weak reference to its data source. The source is the form that owns the
// spinner, so a strong one would make a cycle and neither would be freed.
std::shared_ptr<QVAddDataManualEntrySpinner> spinnerTitled(std::string title, std::weak_ptr<QVAddDataManualEntrySpinnerDataSource> source) {
    auto spinner = QVAddDataManualEntrySpinner::init();
    spinner->setTitle(std::move(title));
    spinner->setDataSource(std::move(source));
    return spinner;
}

KQDictionary metadataWith(KQDictionary base, const char* key, KQValue value) {
    base.set(KQValue(key), std::move(value));
    return base;
}

// The two ends of a range item, or of a single date item.
std::pair<KQDate, KQDate> endsOf(const QVAddDataManualEntryItemRef& item) {
    // The value is generated once, so both ends come from the same reading. A plain date gives a
    // pair with equal ends. The item must hold a range or a date, as nothing else is checked for
    // here.
    const KQValue value = item->generateValue();
    if (auto range = value.objectAs<const XJValueRange>()) return {range->minValue().dateValue(), range->maxValue().dateValue()};
    return {value.dateValue(), value.dateValue()};
}

// Upper bound for the dates of the sexual activity, blood pressure and UV forms. The insulin form
// passes endOfDayMidnight instead.
KQDate oneMinuteBeforeEndOfDay(const QVProfile& profile) { return profile.dateCache()->oneMinuteBeforeEndOfDayMidnight(); }
}  // namespace

// Height.

QV_DEFINE_ADD_DATA_FORM(QVHeightAddDataViewController, _initWithDisplayTypeProfileUnitControllerInitialStartDate)

void QVHeightAddDataViewController::_afterInit() {
    // With any other unit the picker stays null, and that null is what later makes
    // createValueFieldManualEntryItem use the ordinary value field.
    if (!_inputUnitIsFeetWithDisplayTypeUnitController(displayType(), *unitController())) return;
    const std::string feet = unitController()->localizedDisplayNameForUnit(*XJUnit::footUnit(), *displayType());
    const std::string inch = unitController()->localizedDisplayNameForUnit(*XJUnit::inchUnit(), *displayType());
    heightPickerManualEntryItem_ = QVAddDataManualEntryItem::heightPickerItemWithFeetUnitStringInchUnitString(feet, inch);
    heightPickerManualEntryItem_->setTitle(feet);
}

// A missing display type or a missing preferred unit counts as not feet, so the form falls back to
// the base class's field.
bool QVHeightAddDataViewController::_inputUnitIsFeetWithDisplayTypeUnitController(const XJDisplayTypeRef& type,
                                                                                  const XJUnitPreferenceController& units) {
    if (!type) return false;
    const auto unit = units.unitForDisplayType(type);
    return unit && unit->isEqual(*XJUnit::footUnit());
}

// Depends on _afterInit having run: asked earlier, it would find no picker and return the plain
// field even when the unit is feet.
QVAddDataManualEntryItemRef QVHeightAddDataViewController::createValueFieldManualEntryItem() {
    return heightPickerManualEntryItem_ ? heightPickerManualEntryItem_ : QVDisplayTypeAddDataViewController::createValueFieldManualEntryItem();
}

// Insulin delivery.

QV_DEFINE_ADD_DATA_FORM(QVInsulinDeliveryAddDataViewController, _initWithDisplayTypeProfileUnitControllerInitialStartDate)

void QVInsulinDeliveryAddDataViewController::_afterInit() {}

// Made on first use, because either the table or generateXJObjects may ask first. Later calls
// return the same item, so the range that is saved is the one the user edited.
const QVAddDataManualEntryItemRef& QVInsulinDeliveryAddDataViewController::dateTimeEntryItem() {
    if (!dateTimeEntryItem_)
        dateTimeEntryItem_ = QVAddDataManualEntryItem::twoPartDateRangeItemWithMaximumEndDate(profile()->dateCache()->endOfDayMidnight());
    return dateTimeEntryItem_;
}

// Bolus is selected once, when the spinner is made, so a user's later choice is not overwritten by
// further calls.
const std::shared_ptr<QVAddDataManualEntrySpinner>& QVInsulinDeliveryAddDataViewController::deliveryReasonEntryItem() {
    if (!deliveryReasonEntryItem_) {
        deliveryReasonEntryItem_ = spinnerTitled(XJHealthInterfaceLocalizedString(XJMetadataKeyInsulinDeliveryReason),
                                                 kq::weakAs<QVAddDataManualEntrySpinnerDataSource>(this));
        deliveryReasonEntryItem_->set_qv_deliveryReason(XJInsulinDeliveryReasonBolus);
    }
    return deliveryReasonEntryItem_;
}

std::string QVInsulinDeliveryAddDataViewController::manualEntrySpinnerTitleForRow(QVAddDataManualEntrySpinner&, int64_t row) {
    // Rows count from 0 and reasons from 1: row 0 shows the title of reason 1, row 1 that of
    // reason 2.
    return XJUIStringForInsulinDeliveryReason(row + 1);
}

// Goes through the accessor rather than the field, so the spinner exists even if its row was never
// asked for. The metadata then carries the preselected bolus.
KQDictionary QVInsulinDeliveryAddDataViewController::defaultMetadata() {
    return metadataWith(QVDisplayTypeAddDataViewController::defaultMetadata(), XJMetadataKeyInsulinDeliveryReason,
                        KQValue(deliveryReasonEntryItem()->_qv_deliveryReason()));
}

std::vector<QVAddDataManualEntryItemRef> QVInsulinDeliveryAddDataViewController::manualEntryItemsForSection(int64_t section) {
    if (section != 0) return {};
    return {dateTimeEntryItem(), valueFieldManualEntryItem(), deliveryReasonEntryItem()};
}

std::optional<std::string> QVInsulinDeliveryAddDataViewController::tableViewTitleForFooterInSection(UXTableView&, int64_t section) {
    if (section != 0) return std::nullopt;
    return QVLocalizedString("INSULIN_DELIVERY_REASON_HELP_TEXT");
}

// Gives an empty list when the display type is not for a quantity type or no quantity has been
// entered. The sample spans the two ends of the date range.
std::vector<XJObjectRef> QVInsulinDeliveryAddDataViewController::generateXJObjects() {
    auto type = std::dynamic_pointer_cast<const XJQuantityType>(displayType()->sampleType());
    const auto quantity = _enteredQuantity();
    if (!type || !quantity) return {};
    const auto [start, end] = endsOf(dateTimeEntryItem());
    return {XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(type, quantity, start, end, QVEntryObjectCommon(defaultMetadata()))};
}

// Menstruation.

QV_DEFINE_ADD_DATA_FORM(QVMenstruationAddDataViewController, _initCategoryForm)

void QVMenstruationAddDataViewController::_afterInit() {
    // Made here and not on demand, unlike the insulin spinner. The section list and
    // defaultMetadata use the field directly, so this must run before either of them.
    isStartOfCycleEntryItem_ =
        spinnerTitled(XJHealthInterfaceLocalizedString(XJMetadataKeyMenstrualCycleStart), kq::weakAs<QVAddDataManualEntrySpinnerDataSource>(this));
}

// Row 0 is No and row 1 is Yes. defaultMetadata tests for row 1, so the two must change together.
std::string QVMenstruationAddDataViewController::manualEntrySpinnerTitleForRow(QVAddDataManualEntrySpinner&, int64_t row) {
    return QVLocalizedString(row == 0 ? "NO" : "YES");
}

// The flow value, the cycle start and the date get a section each. The header method relies on the
// flow value being in section 0.
std::vector<QVAddDataManualEntryItemRef> QVMenstruationAddDataViewController::manualEntryItemsForSection(int64_t section) {
    switch (section) {
        case 0: return {categoryValueEntryItem()};
        case 1: return {isStartOfCycleEntryItem_};
        case 2: return {dateEntryItem()};
        default: return {};
    }
}

// The key is set for both answers: No is stored as false, not left out.
KQDictionary QVMenstruationAddDataViewController::defaultMetadata() {
    return metadataWith(QVCategoryAddDataViewController::defaultMetadata(), XJMetadataKeyMenstrualCycleStart,
                        KQValue(isStartOfCycleEntryItem_->selectedRow() == 1));
}

std::optional<std::string> QVMenstruationAddDataViewController::tableViewTitleForHeaderInSection(UXTableView& table, int64_t section) {
    if (section == 0) return XJHealthInterfaceLocalizedString("MENSTRUAL_FLOW");
    return QVCategoryAddDataViewController::tableViewTitleForHeaderInSection(table, section);
}

// Sexual activity.

QV_DEFINE_ADD_DATA_FORM(QVSexualActivityAddDataViewController, _initWithDisplayTypeProfileUnitControllerInitialStartDate)

void QVSexualActivityAddDataViewController::_afterInit() {
    dateEntryItem_ = QVAddDataManualEntryItem::dateTimeItemWithMaximumDate(oneMinuteBeforeEndOfDay(*profile()));
    dateEntryItem_->setTitle(QVLocalizedString("DATE"));
    dateEntryItem_->setDelegate(asItemDelegate());
    // The order of the entries is a contract with generateXJObjects, which reads the choice back
    // as an index: 0 unspecified, 1 used, 2 not used. Index 0 is selected at the start.
    protectionUsedEntryItem_ = QVAddDataManualEntryItem::multiSelectItemWithEntriesSelectedIndex(
        {QVLocalizedString("PROTECTION_UNSPECIFIED"), QVLocalizedString("PROTECTION_USED"), QVLocalizedString("PROTECTION_NOT_USED")}, 0);
}

std::vector<QVAddDataManualEntryItemRef> QVSexualActivityAddDataViewController::manualEntryItemsForSection(int64_t section) {
    switch (section) {
        case 0: return {protectionUsedEntryItem_};
        case 1: return {dateEntryItem_};
        default: return {};
    }
}

std::vector<XJObjectRef> QVSexualActivityAddDataViewController::generateXJObjects() {
    auto type = std::dynamic_pointer_cast<const XJCategoryType>(displayType()->sampleType());
    const KQValue date = dateEntryItem_->generateValue();
    if (!type || !date.isDate()) return {};
    KQDictionary metadata = defaultMetadata();
    // Unspecified adds no key, which keeps it distinct from an explicit "not used", stored as
    // false.
    switch (protectionUsedEntryItem_->generateValue().integerValue()) {
        case 1: metadata.set(KQValue(XJMetadataKeySexualActivityProtectionUsed), KQValue(true)); break;
        case 2: metadata.set(KQValue(XJMetadataKeySexualActivityProtectionUsed), KQValue(false)); break;
        default: break;
    }
    // The record marks a moment, so the same date serves as start and end.
    return {XJCategorySample::categorySampleWithTypeValueStartDateEndDate(type, 0, date.dateValue(), date.dateValue(), QVEntryObjectCommon(metadata))};
}

// Blood pressure.

QV_DEFINE_ADD_DATA_FORM(QVBloodPressureAddDataViewController, _initWithDisplayTypeProfileUnitControllerInitialStartDate)

void QVBloodPressureAddDataViewController::_afterInit() {
    dateTimeEntryItem_ = QVAddDataManualEntryItem::twoPartDateTimeItemWithMaximumDate(oneMinuteBeforeEndOfDay(*profile()));
    // The list holds the addresses of the two fields because the loop itself fills them in. Both
    // items report to this form, so an edit to either one rechecks the pair.
    for (auto [item, key] : {std::pair{&systolicEntryItem_, "SYSTOLIC"}, {&diastolicEntryItem_, "DIASTOLIC"}}) {
        *item = QVAddDataManualEntryItem::numericItemWithManualEntryTypeNumberFormatter(QVManualDataEntryTypeInteger,
                                                                                       XJDecimalFormatter(displayType()->roundingMode()));
        (*item)->setTitle(XJHealthInterfaceLocalizedString(key));
        (*item)->setDelegate(asItemDelegate());
    }
}

// Saving is turned off after the base class has loaded, so this is the last state set. It stays
// off until manualEntryItemDidUpdate finds an acceptable pair.
void QVBloodPressureAddDataViewController::viewDidLoad() {
    QVPresentingAddDataViewController::viewDidLoad();
    setSavingEnabled(false);
}

std::vector<QVAddDataManualEntryItemRef> QVBloodPressureAddDataViewController::manualEntryItemsForSection(int64_t section) {
    if (section != 0) return {};
    return {dateTimeEntryItem_, systolicEntryItem_, diastolicEntryItem_};
}

// Null means there is no usable reading, either because the entry is not a number or because no
// unit is known. The typed number passes through the display type's adjustment before it becomes a
// quantity.
XJQuantityRef QVBloodPressureAddDataViewController::quantityOf(const QVAddDataManualEntryItemRef& item) {
    const KQValue value = item->generateValue();
    const XJUnitRef unit = unitController()->unitForDisplayType(displayType());
    if (!value.isNumber() || !unit) return nullptr;
    return XJQuantity::quantityWithUnitDoubleValue(unit, displayType()->adjustedValueForClientValue(value.doubleValue()));
}

bool QVBloodPressureAddDataViewController::_systolicAndDiastolicHaveValues() {
    return quantityOf(systolicEntryItem_) && quantityOf(diastolicEntryItem_);
}

// The first result is systolic, the second diastolic. There is no result unless the validator
// supports both types and both fields have values; the dereferences below depend on that check.
std::optional<std::pair<int64_t, int64_t>> QVBloodPressureAddDataViewController::validationResults() {
    const auto& validation = profile()->manualEntryValidationController();
    const auto& supported = validation->supportedQuantityTypes();
    if (!supported.count(XJQuantityTypeIdentifierBloodPressureSystolic) || !supported.count(XJQuantityTypeIdentifierBloodPressureDiastolic) ||
        !_systolicAndDiastolicHaveValues())
        return std::nullopt;
    return std::pair{validation->validateQuantityOfType(*quantityOf(systolicEntryItem_), XJQuantityTypeIdentifierBloodPressureSystolic),
                     validation->validateQuantityOfType(*quantityOf(diastolicEntryItem_), XJQuantityTypeIdentifierBloodPressureDiastolic)};
}

// Either edit judges the whole pair. Results 0 and 1 allow saving, 0 and 2 do not, and having no
// results also keeps it off. A 1 is let through here and raised as an alert by
// validateDataWithCompletion.
void QVBloodPressureAddDataViewController::manualEntryItemDidUpdate(QVAddDataManualEntryItem&) {
    const auto results = validationResults();
    setSavingEnabled(results && results->first != 2 && results->second != 2);
}

void QVBloodPressureAddDataViewController::validateDataWithCompletion(ValidationCompletion completion) {
    const auto results = validationResults();
    const XJUnitRef unit = unitController()->unitForDisplayType(displayType());
    // Call this only when there are results. They exist only if quantityOf found a unit, which is
    // what makes dereferencing the unit valid; in the first branch below it may be null.
    auto text = [&](const QVAddDataManualEntryItemRef& item) {
        return XJFormattedValueWithUnit(*displayType(), item->generateValue().doubleValue(), *unit, *unitController());
    };
    // Only a result of 1 raises an alert. Results 1 and 1 name both values, 1 and 0 only the
    // systolic, 0 and 1 only the diastolic. A 2 gets no message of its own, since
    // manualEntryItemDidUpdate holds saving back for it.
    if (!results || (results->first != 1 && results->second != 1)) {
        completion(true, std::nullopt);
    } else if (results->first == 1 && results->second == 1) {
        completion(false, KQFormat(QVLocalizedString("OUT_OF_RANGE_ALERT_TWO_ITEMS_FORMAT_%@_%@"), text(systolicEntryItem_),
                                   text(diastolicEntryItem_)));
    } else {
        completion(false, KQFormat(QVLocalizedString("OUT_OF_RANGE_ALERT_ONE_ITEM_FORMAT_%@"),
                                   text(results->first == 1 ? systolicEntryItem_ : diastolicEntryItem_)));
    }
}

// Needs both readings and a date; with one missing, nothing is made, not even a lone systolic
// sample.
std::vector<XJObjectRef> QVBloodPressureAddDataViewController::generateXJObjects() {
    const KQValue date = dateTimeEntryItem_->generateValue();
    if (!_systolicAndDiastolicHaveValues() || !date.isDate()) return {};
    const KQDate when = date.dateValue();
    const XJObject::Common common = QVEntryObjectCommon(defaultMetadata());
    XJSampleRef systolic = XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(
        XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierBloodPressureSystolic), quantityOf(systolicEntryItem_), when, when, common);
    XJSampleRef diastolic = XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(
        XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierBloodPressureDiastolic), quantityOf(diastolicEntryItem_), when, when,
        common);
    // Built last because it takes the two finished samples. All three objects share one date and
    // the same common data, and the samples are returned beside the correlation as well as inside
    // it.
    auto correlation = XJCorrelation::correlationWithTypeStartDateEndDateObjects(
        XJCorrelationType::correlationTypeForIdentifier(XJCorrelationTypeIdentifierBloodPressure), when, when, {systolic, diastolic}, common);
    return {correlation, systolic, diastolic};
}

// UV exposure.

QV_DEFINE_ADD_DATA_FORM(QVUVExposureAddDataViewController, _initWithDisplayTypeProfileUnitControllerInitialStartDate)

void QVUVExposureAddDataViewController::_afterInit() {
    valueEntryItem_ = QVAddDataManualEntryItem::numericItemWithManualEntryTypeNumberFormatter(QVManualDataEntryTypeInteger, XJIntegerFormatter());
    valueEntryItem_->setTitle(QVLocalizedString("UV_INDEX"));
    valueEntryItem_->setDelegate(asItemDelegate());
    dateRangeEntryItem_ = QVAddDataManualEntryItem::twoPartDateRangeItemWithMaximumEndDate(oneMinuteBeforeEndOfDay(*profile()));
    // Only so a repeated local time can be chosen; the range never changes Add.
    dateRangeEntryItem_->setDelegate(asItemDelegate());
}

// No index has been entered yet, so saving waits for the first numeric value.
void QVUVExposureAddDataViewController::viewDidLoad() {
    QVPresentingAddDataViewController::viewDidLoad();
    setSavingEnabled(false);
}

std::vector<QVAddDataManualEntryItemRef> QVUVExposureAddDataViewController::manualEntryItemsForSection(int64_t section) {
    switch (section) {
        case 0: return {valueEntryItem_};
        case 1: return {dateRangeEntryItem_};
        default: return {};
    }
}

// Items are told apart by address. If the index stops being a number, saving is turned off again.
void QVUVExposureAddDataViewController::manualEntryItemDidUpdate(QVAddDataManualEntryItem& item) {
    if (&item == valueEntryItem_.get()) setSavingEnabled(valueEntryItem_->generateValue().isNumber());
}

// Checks the number again instead of relying on saving having been disabled. The quantity type is
// fixed here and not taken from the display type, as the insulin form does.
std::vector<XJObjectRef> QVUVExposureAddDataViewController::generateXJObjects() {
    const KQValue value = valueEntryItem_->generateValue();
    if (!value.isNumber()) return {};
    const auto [start, end] = endsOf(dateRangeEntryItem_);
    return {XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(
        XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierUVExposure),
        XJQuantity::quantityWithUnitDoubleValue(XJUnit::unitFromString("count"), value.doubleValue()), start, end,
        QVEntryObjectCommon(defaultMetadata()))};
}

// Blood glucose.

QV_DEFINE_ADD_DATA_FORM(QVBloodGlucoseAddDataViewController, _initWithDisplayTypeProfileUnitControllerInitialStartDate)

void QVBloodGlucoseAddDataViewController::_afterInit() {}

const std::shared_ptr<QVAddDataManualEntrySpinner>& QVBloodGlucoseAddDataViewController::mealTimeEntryItem() {
    if (!mealTimeEntryItem_)
        mealTimeEntryItem_ = spinnerTitled(XJHealthInterfaceLocalizedString(XJMetadataKeyBloodGlucoseMealTime),
                                           kq::weakAs<QVAddDataManualEntrySpinnerDataSource>(this));
    return mealTimeEntryItem_;
}

std::string QVBloodGlucoseAddDataViewController::manualEntrySpinnerTitleForRow(QVAddDataManualEntrySpinner&, int64_t row) {
    // The row number becomes part of the string key, so row 1 looks up MEAL_TIME_1. Each row the
    // spinner can show needs a matching string.
    return XJHealthInterfaceLocalizedString(KQFormat("MEAL_TIME_%zd", row));
}

// Section 0 is the base class's rows with the meal time last; other sections are passed on
// unchanged.
std::vector<QVAddDataManualEntryItemRef> QVBloodGlucoseAddDataViewController::manualEntryItemsForSection(int64_t section) {
    auto items = QVDisplayTypeAddDataViewController::manualEntryItemsForSection(section);
    if (section == 0) items.push_back(mealTimeEntryItem());
    return items;
}

KQDictionary QVBloodGlucoseAddDataViewController::defaultMetadata() {
    KQDictionary metadata = QVDisplayTypeAddDataViewController::defaultMetadata();
    // The row is stored as the meal time value with no offset, unlike the insulin reasons, so
    // reordering the rows would change what is saved. The unspecified row leaves the key out.
    const int64_t row = mealTimeEntryItem()->selectedRow();
    if (row != _XJBloodGlucoseMealTimeUnspecified) metadata.set(KQValue(XJMetadataKeyBloodGlucoseMealTime), KQValue(row));
    return metadata;
}
