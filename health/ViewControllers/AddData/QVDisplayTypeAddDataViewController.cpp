/*
 * Two manual-entry forms that each turn their rows into one health sample. In the quantity form an
 * edit runs through _enteredQuantity and _validationResult to switch Add on or off, the same
 * result later decides whether the out-of-range message appears, and generateXJObjects reads the
 * rows once more for the sample. The category form makes its rows during initialisation and uses
 * valueOrder_ to link a chosen row to its stored value. Both register by class name during static
 * initialisation.
 */
#include "health/ViewControllers/AddData/QVDisplayTypeAddDataViewController.h"

#include <algorithm>

#include "health/Models/Categories/XJDisplayType+QVDataProviders.h"
#include "health/Models/Categories/XJHealthStore+QVExtensions.h"
#include "health/QVProfile.h"
#include "health/Utilities/QVUtilities.h"
#include "platform/core/KQFormat.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/healthinterface/XJDateCache.h"
#include "platform/kits/healthinterface/XJHealthInterfaceFormatters.h"
#include "platform/kits/healthinterface/XJManualEntrySupport.h"
#include "platform/kits/healthinterface/XJManualEntryValidationController.h"
#include "platform/stores/health/XJHealthStore.h"

KQ_REGISTER_CLASS(QVDisplayTypeAddDataViewController)
KQ_REGISTER_CLASS(QVCategoryAddDataViewController)

namespace {
constexpr int64_t kBodyMassIndexDisplayType = 1;
constexpr int64_t kBloodGlucoseDisplayType = 73;

[[maybe_unused]] const bool registered =
    (QVDisplayTypeAddDataViewController::registerClass(), QVCategoryAddDataViewController::registerClass(), true);
}  // namespace

// The quantity form.

void QVDisplayTypeAddDataViewController::registerClass() {
    QVRegisterAddDataClass<QVDisplayTypeAddDataViewController>("QVDisplayTypeAddDataViewController");
}

std::shared_ptr<QVDisplayTypeAddDataViewController> QVDisplayTypeAddDataViewController::initWithDisplayTypeProfileUnitControllerInitialStartDate(
    XJDisplayTypeRef displayType, std::shared_ptr<QVProfile> profile, std::shared_ptr<XJUnitPreferenceController> units,
    std::optional<KQDate> initialStartDate) {
    auto form = std::shared_ptr<QVDisplayTypeAddDataViewController>(new QVDisplayTypeAddDataViewController());
    form->_initWithDisplayTypeProfileUnitControllerInitialStartDate(std::move(displayType), std::move(profile), std::move(units),
                                                                    initialStartDate);
    return form;
}

void QVDisplayTypeAddDataViewController::viewDidLoad() {
    // Both items are made before the base's viewDidLoad, so a request for them during that call
    // finds them in place. Add goes off after it and stays off until an update brings a value that
    // passes _validationResult.
    dateTimeItem_ = QVAddDataManualEntryItem::twoPartDateTimeItemWithMaximumDate(profile()->dateCache()->endOfDayMidnight());
    valueFieldManualEntryItem_ = createValueFieldManualEntryItem();
    dateTimeItem_->setDelegate(kq::weakAs<QVAddDataManualEntryItemDelegate>(this));
    if (valueFieldManualEntryItem_) valueFieldManualEntryItem_->setDelegate(kq::weakAs<QVAddDataManualEntryItemDelegate>(this));
    QVAddDataViewController::viewDidLoad();
    setSavingEnabled(false);
    _setDefaultValuesIfNecessary();
}

QVAddDataManualEntryItemRef QVDisplayTypeAddDataViewController::createValueFieldManualEntryItem() {
    const auto& type = *displayType();
    const XJUnitRef unit = unitController()->unitForDisplayType(type);
    int64_t precision = type.decimalPrecision();
    // A rule for the user's unit replaces the type's own precision, and only whether the result is
    // above zero matters. Precision 0 with a unit rule of 2 gives decimal entry; precision 2 with
    // a unit rule of 0 gives integer entry.
    if (type.chartingRules() && unit)
        if (auto rule = type.chartingRules()->allowedDecimalPrecisionRuleForUnit(unit)) precision = rule->maximumDecimalPrecision();
    const QVManualDataEntryType entry = precision > 0 ? QVManualDataEntryTypeDecimal : QVManualDataEntryTypeInteger;
    const std::string unitName = unit ? unitController()->localizedDisplayNameForUnit(*unit, type) : "";
    std::string title = type.labelDisplayName(), secondary;
    if (type.displayTypeIdentifier() == kBloodGlucoseDisplayType) {
        title = type.displayName();
        secondary = unitName;
    }
    if (title.empty()) title = unitName;
    // A unit without a name (a plain count) leaves the row its type's name rather than none.
    if (title.empty()) title = type.displayName();
    auto item = QVAddDataManualEntryItem::numericItemWithManualEntryTypeNumberFormatter(entry, XJDecimalFormatter(type.roundingMode()));
    item->setTitle(title);
    item->setSecondaryLabel(secondary);
    return item;
}

std::vector<QVAddDataManualEntryItemRef> QVDisplayTypeAddDataViewController::manualEntryItemsForSection(int64_t section) {
    if (section != 0) return {};
    return {dateTimeItem_, valueFieldManualEntryItem_};
}

void QVDisplayTypeAddDataViewController::_setDefaultValuesIfNecessary() {
    if (displayType()->displayTypeIdentifier() != kBodyMassIndexDisplayType) return;
    auto item = valueFieldManualEntryItem_;
    // The callback holds the row item, not the form, so a late result does not keep the form
    // alive. The value is set on the main queue whichever queue the answer comes on, and a missing
    // result leaves the field alone.
    calculateBMIWithCompletion(*profile()->healthStore(), [item](std::optional<double> bmi) {
        if (!bmi) return;
        KQQueue::main()->async([item, value = *bmi] { item->setValue(KQValue(value)); });
    });
}

XJQuantityRef QVDisplayTypeAddDataViewController::_enteredQuantity() {
    if (!valueFieldManualEntryItem_) return nullptr;
    const KQValue value = valueFieldManualEntryItem_->generateValue();
    const XJUnitRef unit = unitController()->unitForDisplayType(*displayType());
    // Null means no usable value to the callers. The number is on the scale the user sees and is
    // adjusted to the stored one here; validateDataWithCompletion makes the opposite adjustment
    // for its message.
    if (!value.isNumber() || !unit) return nullptr;
    return XJQuantity::quantityWithUnitDoubleValue(unit, displayType()->adjustedValueForClientValue(value.doubleValue()));
}

std::optional<int64_t> QVDisplayTypeAddDataViewController::_validationResult() {
    const auto& objectType = displayType()->objectType();
    const auto& validation = profile()->manualEntryValidationController();
    if (!objectType || !validation || !validation->supportedQuantityTypes().count(objectType->identifier())) return std::nullopt;
    const auto quantity = _enteredQuantity();
    if (!quantity) return std::nullopt;
    return validation->validateQuantityOfType(*quantity, objectType->identifier());
}

void QVDisplayTypeAddDataViewController::_updateSavingEnabled() {
    const auto result = _validationResult();
    // No result and a result of 2 both switch Add off. A result of 1 leaves it on, because
    // validateDataWithCompletion answers that one with a message when the user tries to save.
    setSavingEnabled(result && *result != 2);
}

void QVDisplayTypeAddDataViewController::manualEntryItemDidUpdate(QVAddDataManualEntryItem&) { _updateSavingEnabled(); }

void QVDisplayTypeAddDataViewController::validateDataWithCompletion(ValidationCompletion completion) {
    // An empty optional is unequal to 1, so a missing result counts as valid here; only 1 goes on
    // to the message.
    if (_validationResult() != 1) {
        completion(true, std::nullopt);
        return;
    }
    const auto& type = *displayType();
    const XJUnitRef unit = unitController()->unitForDisplayType(type);
    // A result of 1 implies a number and a unit, so neither pointer is tested again. The stored
    // number is adjusted back so that the message shows it on the user's scale.
    const double shown = type.adjustedValueForDaemonValue(_enteredQuantity()->doubleValueForUnit(*unit));
    completion(false, KQFormat(QVLocalizedString("OUT_OF_RANGE_ALERT_ONE_ITEM_FORMAT_%@"),
                               XJFormattedValueWithUnit(type, shown, *unit, *unitController())));
}

std::vector<XJObjectRef> QVDisplayTypeAddDataViewController::generateXJObjects() {
    auto type = std::dynamic_pointer_cast<const XJQuantityType>(displayType()->sampleType());
    const auto quantity = _enteredQuantity();
    const KQValue date = dateTimeItem_ ? dateTimeItem_->generateValue() : KQValue();
    // No sample is made when the type, the number or the date is missing. Otherwise the one date
    // is both start and end.
    if (!type || !quantity || !date.isDate()) return {};
    return {XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(type, quantity, date.dateValue(), date.dateValue(),
                                                                             QVEntryObjectCommon(defaultMetadata()))};
}

// The category form.

class QVCategoryAddDataViewController::ItemPresenter : public KQObject, public QVAddDataManualEntryItemDelegate {
public:
    // The form owns the presenter through presenter_, so the pointer back is weak; a strong one
    // would keep both alive for ever. Once the form is gone, a sheet is dropped and its completion
    // is not called.
    explicit ItemPresenter(std::weak_ptr<UXViewController> form) : form_(std::move(form)) {}
    void manualEntryItemDidUpdate(QVAddDataManualEntryItem&) override {}
    void presentViewControllerAnimatedCompletion(const std::shared_ptr<UXViewController>& controller, bool animated,
                                                 std::function<void()> completion) override {
        if (auto form = form_.lock()) form->presentViewControllerAnimatedCompletion(controller, animated, std::move(completion));
    }

private:
    std::weak_ptr<UXViewController> form_;
};

void QVCategoryAddDataViewController::registerClass() {
    QVRegisterAddDataClass<QVCategoryAddDataViewController>("QVCategoryAddDataViewController");
}

std::shared_ptr<QVCategoryAddDataViewController> QVCategoryAddDataViewController::initWithDisplayTypeProfileUnitControllerInitialStartDate(
    XJDisplayTypeRef displayType, std::shared_ptr<QVProfile> profile, std::shared_ptr<XJUnitPreferenceController> units,
    std::optional<KQDate> initialStartDate) {
    auto form = std::shared_ptr<QVCategoryAddDataViewController>(new QVCategoryAddDataViewController());
    // Set-up runs after construction because it takes a weak reference to the form, which needs a
    // shared owner, and calls the virtual useSingleStartAndEndDate, where a constructor would miss
    // a subclass's override.
    form->_initCategoryForm(std::move(displayType), std::move(profile), std::move(units), initialStartDate);
    return form;
}

void QVCategoryAddDataViewController::_initCategoryForm(XJDisplayTypeRef displayType, std::shared_ptr<QVProfile> profile,
                                                        std::shared_ptr<XJUnitPreferenceController> units,
                                                        std::optional<KQDate> initialStartDate) {
    _initWithDisplayTypeProfileUnitControllerInitialStartDate(std::move(displayType), std::move(profile), std::move(units),
                                                              initialStartDate);
    // The arguments have been moved into the base, so this->profile() reads the stored profile;
    // the bare name would be the emptied parameter. The same goes for this->displayType() below.
    const KQDate maximum = this->profile()->dateCache()->oneMinuteBeforeEndOfDayMidnight();
    if (useSingleStartAndEndDate()) {
        dateEntryItem_ = QVAddDataManualEntryItem::dateTimeItemWithMaximumDate(maximum);
        dateEntryItem_->setTitle(QVLocalizedString("DATE"));
    } else {
        dateEntryItem_ = QVAddDataManualEntryItem::twoPartDateRangeItemWithMaximumEndDate(maximum);
    }
    presenter_ = std::make_shared<ItemPresenter>(kq::weakAs<UXViewController>(this));
    dateEntryItem_->setDelegate(presenter_);

    const auto& type = this->displayType();
    valueOrder_ = qv_valueOrderForAddDataViewController(type);
    std::vector<std::string> titles;
    for (int64_t value : valueOrder_) {
        auto label = type->xj_enumeratedValueLabels().find(value);
        // A value without a label still adds an empty title, since titles and valueOrder_ must
        // keep the same positions.
        titles.push_back(label == type->xj_enumeratedValueLabels().end() ? "" : label->second);
    }
    // Without values there is no value row: numberOfSections answers 1, the date row takes section
    // 0 and the sample gets value 0.
    if (titles.empty()) return;
    int64_t selected = 0;
    // The item wants a position, not a value. With valueOrder_ {2, 0, 1} and a default of 0 the
    // index is 1; a default that is absent or not in the list selects row 0.
    if (auto value = qv_defaultValueForAddDataViewController(type))
        if (auto it = std::find(valueOrder_.begin(), valueOrder_.end(), *value); it != valueOrder_.end()) selected = it - valueOrder_.begin();
    categoryValueEntryItem_ = QVAddDataManualEntryItem::multiSelectItemWithEntriesSelectedIndex(std::move(titles), selected);
}

bool QVCategoryAddDataViewController::useSingleStartAndEndDate() {
    switch (displayType()->displayTypeIdentifier()) {
        case 77:
        case 78:
        case 79:
        case 82: return true;
        default: return false;
    }
}

std::vector<QVAddDataManualEntryItemRef> QVCategoryAddDataViewController::manualEntryItemsForSection(int64_t section) {
    if (!categoryValueEntryItem_) return section == 0 ? std::vector{dateEntryItem_} : std::vector<QVAddDataManualEntryItemRef>{};
    if (section == 0) return {categoryValueEntryItem_};
    if (section == 1) return {dateEntryItem_};
    return {};
}

XJValueRangeRef QVCategoryAddDataViewController::selectedDateRange() {
    const KQValue value = dateEntryItem_->generateValue();
    // An item that yields a range is passed on as it is; any other value becomes both ends without
    // a check, so callers must test that the ends are dates, as generateXJObjects does.
    if (auto range = value.objectAs<const XJValueRange>()) return range;
    return XJValueRange::valueRangeWithMinValueMaxValue(value, value);
}

std::vector<XJObjectRef> QVCategoryAddDataViewController::generateXJObjects() {
    auto type = std::dynamic_pointer_cast<const XJCategoryType>(displayType()->sampleType());
    const auto range = selectedDateRange();
    if (!type || !range->minValue().isDate() || !range->maxValue().isDate()) return {};
    int64_t value = 0;
    if (categoryValueEntryItem_) {
        const int64_t index = categoryValueEntryItem_->generateValue().integerValue();
        // Turns the row back into its value: with valueOrder_ {2, 0, 1}, row 0 stores 2. An index
        // outside the list leaves 0.
        if (index >= 0 && index < int64_t(valueOrder_.size())) value = valueOrder_[size_t(index)];
    }
    return {XJCategorySample::categorySampleWithTypeValueStartDateEndDate(type, value, range->minValue().dateValue(),
                                                                          range->maxValue().dateValue(),
                                                                          QVEntryObjectCommon(defaultMetadata()))};
}
