#pragma once

// The generic forms: one quantity sample (a date and time and a number in
// the user's unit, judged against the type's plausible range) and one
// category sample (a date or a date range and, for types with named values,
// one value chosen from a checkmark list). Main thread.

#include <memory>
#include <optional>

#include "health/ViewControllers/AddData/QVAddDataViewController.h"
#include "platform/kits/healthinterface/XJValueRange.h"

class QVDisplayTypeAddDataViewController : public QVAddDataViewController, public QVAddDataManualEntryItemDelegate {
    KQ_CLASS(QVDisplayTypeAddDataViewController, QVAddDataViewController)
public:
    static std::shared_ptr<QVDisplayTypeAddDataViewController> initWithDisplayTypeProfileUnitControllerInitialStartDate(
        XJDisplayTypeRef displayType, std::shared_ptr<QVProfile> profile, std::shared_ptr<XJUnitPreferenceController> units,
        std::optional<KQDate> initialStartDate);
    static void registerClass();

    void viewDidLoad() override;
    // The number row of the type; the height form may answer a picker instead.
    virtual QVAddDataManualEntryItemRef createValueFieldManualEntryItem();
    int64_t numberOfSections() override { return 1; }
    std::vector<QVAddDataManualEntryItemRef> manualEntryItemsForSection(int64_t section) override;
    QVAddDataManualEntryItemRef defaultEditingItem() override { return valueFieldManualEntryItem_; }
    void validateDataWithCompletion(ValidationCompletion completion) override;
    std::vector<XJObjectRef> generateXJObjects() override;
    void manualEntryItemDidUpdate(QVAddDataManualEntryItem& item) override;
    void presentViewControllerAnimatedCompletion(const std::shared_ptr<UXViewController>& controller, bool animated,
                                                 std::function<void()> completion) override {
        UXViewController::presentViewControllerAnimatedCompletion(controller, animated, std::move(completion));
    }

    const QVAddDataManualEntryItemRef& valueFieldManualEntryItem() const { return valueFieldManualEntryItem_; }
    void setValueFieldManualEntryItem(QVAddDataManualEntryItemRef item) { valueFieldManualEntryItem_ = std::move(item); }
    const QVAddDataManualEntryItemRef& dateTimeManualEntryItem() const { return dateTimeItem_; }

protected:
    QVDisplayTypeAddDataViewController() = default;
    // The entered quantity as it is stored: the type's unit, the adjusted number; nil without a value.
    XJQuantityRef _enteredQuantity();
    // The validation controller's answer for the entered quantity; none for an unsupported type or no value.
    std::optional<int64_t> _validationResult();

private:
    void _setDefaultValuesIfNecessary();
    void _updateSavingEnabled();

    QVAddDataManualEntryItemRef dateTimeItem_;
    QVAddDataManualEntryItemRef valueFieldManualEntryItem_;
};

class QVCategoryAddDataViewController : public QVAddDataViewController {
    KQ_CLASS(QVCategoryAddDataViewController, QVAddDataViewController)
public:
    static std::shared_ptr<QVCategoryAddDataViewController> initWithDisplayTypeProfileUnitControllerInitialStartDate(
        XJDisplayTypeRef displayType, std::shared_ptr<QVProfile> profile, std::shared_ptr<XJUnitPreferenceController> units,
        std::optional<KQDate> initialStartDate);
    static void registerClass();

    // YES for display types 77, 78, 79 and 82.
    virtual bool useSingleStartAndEndDate();
    int64_t numberOfSections() override { return categoryValueEntryItem_ ? 2 : 1; }
    std::vector<QVAddDataManualEntryItemRef> manualEntryItemsForSection(int64_t section) override;
    std::vector<XJObjectRef> generateXJObjects() override;

    const QVAddDataManualEntryItemRef& categoryValueEntryItem() const { return categoryValueEntryItem_; }
    const QVAddDataManualEntryItemRef& dateEntryItem() const { return dateEntryItem_; }
    // A single date gives both ends that date.
    XJValueRangeRef selectedDateRange();

protected:
    QVCategoryAddDataViewController() = default;
    // After the base's: makes the date item and the value item (the subclass's hook answers already count).
    void _initCategoryForm(XJDisplayTypeRef displayType, std::shared_ptr<QVProfile> profile,
                           std::shared_ptr<XJUnitPreferenceController> units, std::optional<KQDate> initialStartDate);

private:
    // Forwards the date items' sheets, so a repeated local time can be chosen here too.
    class ItemPresenter;
    std::shared_ptr<ItemPresenter> presenter_;
    QVAddDataManualEntryItemRef categoryValueEntryItem_;
    QVAddDataManualEntryItemRef dateEntryItem_;
    std::vector<int64_t> valueOrder_;
};
