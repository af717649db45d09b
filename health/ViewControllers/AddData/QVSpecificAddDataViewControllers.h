/*
 * Declares the add-data forms for types whose rows or saved objects differ from the generic ones,
 * together with two macros that make and register them. Each form is built by a static maker that
 * constructs it, initialises its base and then runs `_afterInit`. The forms then override the
 * hooks of their base: which items a section shows, which metadata or objects are generated and,
 * in some, how input is validated. A small shared base lets a form act as the delegate of its own
 * items.
 */
#pragma once

// The forms of display types that need other rows, objects or metadata than
// the generic forms give: height (feet and inches on a picker), insulin
// delivery (a range and the reason), menstruation (the start of a cycle),
// sexual activity (protection), blood pressure (a correlation of two
// readings), UV exposure (an index over a range) and blood glucose (the meal
// time). The workout form is in its own file. Main thread.

#include <memory>
#include <optional>

#include "health/ViewControllers/AddData/QVDisplayTypeAddDataViewController.h"

// Goes in the public part of a form, since callers need the maker while the constructors are
// protected. The form's source file must use `QV_DEFINE_ADD_DATA_FORM` for the maker and
// registration, and write `_afterInit` itself. The second step exists because weak references to
// the form can be taken only once a shared pointer owns it, which is not yet so in the
// constructor.
#define QV_ADD_DATA_FORM_INIT(Form)                                                                                          \
    static std::shared_ptr<Form> initWithDisplayTypeProfileUnitControllerInitialStartDate(                                   \
        XJDisplayTypeRef displayType, std::shared_ptr<QVProfile> profile, std::shared_ptr<XJUnitPreferenceController> units, \
        std::optional<KQDate> initialStartDate);                                                                            \
    static void registerClass();                                                                                             \
    void _afterInit();

// One maker and one registration per form; `_afterInit` runs once the base is initialised.
#define QV_DEFINE_ADD_DATA_FORM(Form, init)                                                                                  \
    std::shared_ptr<Form> Form::initWithDisplayTypeProfileUnitControllerInitialStartDate(                                    \
        XJDisplayTypeRef displayType, std::shared_ptr<QVProfile> profile, std::shared_ptr<XJUnitPreferenceController> units, \
        std::optional<KQDate> initialStartDate) {                                                                            \
        auto form = std::shared_ptr<Form>(new Form());                                                                       \
        form->init(std::move(displayType), std::move(profile), std::move(units), initialStartDate);                          \
        form->_afterInit();                                                                                                  \
        return form;                                                                                                         \
    }                                                                                                                        \
    void Form::registerClass() { QVRegisterAddDataClass<Form>(#Form); }                                                      \
    [[maybe_unused]] static const bool Form##Registered = (Form::registerClass(), true);

// Keeps the generic form and replaces only the item for the value field.
class QVHeightAddDataViewController : public QVDisplayTypeAddDataViewController {
    KQ_CLASS(QVHeightAddDataViewController, QVDisplayTypeAddDataViewController)
public:
    QV_ADD_DATA_FORM_INIT(QVHeightAddDataViewController)
    QVAddDataManualEntryItemRef createValueFieldManualEntryItem() override;
    // Static, so the unit question can be answered from a type and a unit controller without a
    // form at hand.
    static bool _inputUnitIsFeetWithDisplayTypeUnitController(const XJDisplayTypeRef& type, const XJUnitPreferenceController& units);

protected:
    // Protected, so a form comes from the static maker and is owned by a shared pointer from the
    // start.
    QVHeightAddDataViewController() = default;

private:
    QVAddDataManualEntryItemRef heightPickerManualEntryItem_;
};

// The form is also the data source of its reason spinner, so the row count and the row titles
// below have to agree.
class QVInsulinDeliveryAddDataViewController : public QVDisplayTypeAddDataViewController,
                                               public QVAddDataManualEntrySpinnerDataSource {
    KQ_CLASS(QVInsulinDeliveryAddDataViewController, QVDisplayTypeAddDataViewController)
public:
    QV_ADD_DATA_FORM_INIT(QVInsulinDeliveryAddDataViewController)
    // Made on first use: a start and an end, in place of the single date and time.
    const QVAddDataManualEntryItemRef& dateTimeEntryItem();
    void setDateTimeEntryItem(QVAddDataManualEntryItemRef item) { dateTimeEntryItem_ = std::move(item); }
    // Made on first use, on bolus.
    const std::shared_ptr<QVAddDataManualEntrySpinner>& deliveryReasonEntryItem();
    void setDeliveryReasonEntryItem(std::shared_ptr<QVAddDataManualEntrySpinner> item) { deliveryReasonEntryItem_ = std::move(item); }
    // Overridden along with the items and the objects: a reason picked in the spinner belongs to
    // no row of the generic form.
    KQDictionary defaultMetadata() override;
    std::vector<QVAddDataManualEntryItemRef> manualEntryItemsForSection(int64_t section) override;
    std::vector<XJObjectRef> generateXJObjects() override;
    std::optional<std::string> tableViewTitleForFooterInSection(UXTableView&, int64_t section) override;
    int64_t numberOfRowsInManualEntrySpinner(QVAddDataManualEntrySpinner&) override { return 2; }
    // Has to answer for rows 0 and 1, the two that `numberOfRowsInManualEntrySpinner` promises.
    std::string manualEntrySpinnerTitleForRow(QVAddDataManualEntrySpinner&, int64_t row) override;

protected:
    QVInsulinDeliveryAddDataViewController() = default;

private:
    QVAddDataManualEntryItemRef dateTimeEntryItem_;
    std::shared_ptr<QVAddDataManualEntrySpinner> deliveryReasonEntryItem_;
};

// Builds on the category form rather than the quantity form and adds a two-row spinner, for which
// it is the data source.
class QVMenstruationAddDataViewController : public QVCategoryAddDataViewController, public QVAddDataManualEntrySpinnerDataSource {
    KQ_CLASS(QVMenstruationAddDataViewController, QVCategoryAddDataViewController)
public:
    QV_ADD_DATA_FORM_INIT(QVMenstruationAddDataViewController)
    bool useSingleStartAndEndDate() override { return true; }
    // Sections 0 to 2; the items and the header titles below are asked for by these indexes, so a
    // change here has to be matched in both.
    int64_t numberOfSections() override { return 3; }
    std::vector<QVAddDataManualEntryItemRef> manualEntryItemsForSection(int64_t section) override;
    KQDictionary defaultMetadata() override;
    std::optional<std::string> tableViewTitleForHeaderInSection(UXTableView& table, int64_t section) override;
    int64_t numberOfRowsInManualEntrySpinner(QVAddDataManualEntrySpinner&) override { return 2; }
    // Rows 0 and 1 are the valid ones, matching the count of two above.
    std::string manualEntrySpinnerTitleForRow(QVAddDataManualEntrySpinner&, int64_t row) override;
    // Unlike the insulin and blood glucose accessors, this one is const and makes nothing: it is
    // null until the form has created the item.
    const std::shared_ptr<QVAddDataManualEntrySpinner>& isStartOfCycleEntryItem() const { return isStartOfCycleEntryItem_; }

protected:
    QVMenstruationAddDataViewController() = default;

private:
    std::shared_ptr<QVAddDataManualEntrySpinner> isStartOfCycleEntryItem_;
};

// The form as the delegate of its items: sheets are shown on it, updates are its own.
class QVPresentingAddDataViewController : public QVAddDataViewController, public QVAddDataManualEntryItemDelegate {
    KQ_CLASS(QVPresentingAddDataViewController, QVAddDataViewController)
public:
    // Does nothing by default, so a form whose rows don't affect one another needs no code. Blood
    // pressure, UV exposure and workout override it to react to edits.
    void manualEntryItemDidUpdate(QVAddDataManualEntryItem&) override {}
    // Both bases declare this call, so one override serves the two. The call is qualified on
    // purpose: an unqualified one would dispatch back to this override and recurse without end.
    void presentViewControllerAnimatedCompletion(const std::shared_ptr<UXViewController>& controller, bool animated,
                                                 std::function<void()> completion) override {
        UXViewController::presentViewControllerAnimatedCompletion(controller, animated, std::move(completion));
    }

protected:
    QVPresentingAddDataViewController() = default;
    // Weak because the form owns its items: a strong pointer back would form a cycle and keep both
    // alive. Usable from `_afterInit` on, when a shared pointer owns the form.
    std::weak_ptr<QVAddDataManualEntryItemDelegate> asItemDelegate() { return kq::weakAs<QVAddDataManualEntryItemDelegate>(this); }
};

// Inherits the empty update handler, so an edit to either item triggers nothing in the form
// itself.
class QVSexualActivityAddDataViewController : public QVPresentingAddDataViewController {
    KQ_CLASS(QVSexualActivityAddDataViewController, QVPresentingAddDataViewController)
public:
    QV_ADD_DATA_FORM_INIT(QVSexualActivityAddDataViewController)
    int64_t numberOfSections() override { return 2; }
    // Called with sections 0 and 1, in line with the count of two above.
    std::vector<QVAddDataManualEntryItemRef> manualEntryItemsForSection(int64_t section) override;
    std::vector<XJObjectRef> generateXJObjects() override;
    const QVAddDataManualEntryItemRef& protectionUsedEntryItem() const { return protectionUsedEntryItem_; }
    const QVAddDataManualEntryItemRef& dateEntryItem() const { return dateEntryItem_; }

protected:
    QVSexualActivityAddDataViewController() = default;

private:
    QVAddDataManualEntryItemRef dateEntryItem_;
    QVAddDataManualEntryItemRef protectionUsedEntryItem_;
};

// Two values are entered in one section and have to be judged together, so this form overrides
// validation and the update handler as well as object generation.
class QVBloodPressureAddDataViewController : public QVPresentingAddDataViewController {
    KQ_CLASS(QVBloodPressureAddDataViewController, QVPresentingAddDataViewController)
public:
    QV_ADD_DATA_FORM_INIT(QVBloodPressureAddDataViewController)
    void viewDidLoad() override;
    int64_t numberOfSections() override { return 1; }
    std::vector<QVAddDataManualEntryItemRef> manualEntryItemsForSection(int64_t section) override;
    // Editing starts at the systolic row; the item has to exist by the time the base asks for it.
    QVAddDataManualEntryItemRef defaultEditingItem() override { return systolicEntryItem_; }
    void validateDataWithCompletion(ValidationCompletion completion) override;
    std::vector<XJObjectRef> generateXJObjects() override;
    bool _systolicAndDiastolicHaveValues();
    // Replaces the empty handler of the base, because a change in one reading bears on whether the
    // pair is complete.
    void manualEntryItemDidUpdate(QVAddDataManualEntryItem& item) override;
    const QVAddDataManualEntryItemRef& dateTimeEntryItem() const { return dateTimeEntryItem_; }
    const QVAddDataManualEntryItemRef& systolicEntryItem() const { return systolicEntryItem_; }
    const QVAddDataManualEntryItemRef& diastolicEntryItem() const { return diastolicEntryItem_; }

protected:
    QVBloodPressureAddDataViewController() = default;

private:
    // Returns a pointer, so a row without a usable value can be told apart from a reading of zero.
    XJQuantityRef quantityOf(const QVAddDataManualEntryItemRef& item);
    // Both types judged by the validation controller: their answers; none otherwise.
    std::optional<std::pair<int64_t, int64_t>> validationResults();

    QVAddDataManualEntryItemRef dateTimeEntryItem_;
    QVAddDataManualEntryItemRef systolicEntryItem_;
    QVAddDataManualEntryItemRef diastolicEntryItem_;
};

// An index and a date range in two sections; the update handler is overridden so that edits reach
// the form.
class QVUVExposureAddDataViewController : public QVPresentingAddDataViewController {
    KQ_CLASS(QVUVExposureAddDataViewController, QVPresentingAddDataViewController)
public:
    QV_ADD_DATA_FORM_INIT(QVUVExposureAddDataViewController)
    void viewDidLoad() override;
    int64_t numberOfSections() override { return 2; }
    std::vector<QVAddDataManualEntryItemRef> manualEntryItemsForSection(int64_t section) override;
    // Editing starts at the value, not at the dates.
    QVAddDataManualEntryItemRef defaultEditingItem() override { return valueEntryItem_; }
    std::vector<XJObjectRef> generateXJObjects() override;
    void manualEntryItemDidUpdate(QVAddDataManualEntryItem& item) override;
    const QVAddDataManualEntryItemRef& valueEntryItem() const { return valueEntryItem_; }
    const QVAddDataManualEntryItemRef& dateRangeEntryItem() const { return dateRangeEntryItem_; }

protected:
    QVUVExposureAddDataViewController() = default;

private:
    QVAddDataManualEntryItemRef dateRangeEntryItem_;
    QVAddDataManualEntryItemRef valueEntryItem_;
};

// Adds one spinner to the generic quantity form and serves as its data source, with three rows.
class QVBloodGlucoseAddDataViewController : public QVDisplayTypeAddDataViewController, public QVAddDataManualEntrySpinnerDataSource {
    KQ_CLASS(QVBloodGlucoseAddDataViewController, QVDisplayTypeAddDataViewController)
public:
    QV_ADD_DATA_FORM_INIT(QVBloodGlucoseAddDataViewController)
    // Made on first use, on row 0.
    const std::shared_ptr<QVAddDataManualEntrySpinner>& mealTimeEntryItem();
    void setMealTimeEntryItem(std::shared_ptr<QVAddDataManualEntrySpinner> item) { mealTimeEntryItem_ = std::move(item); }
    // Carries the meal time into the saved object as metadata, so the generic object generation
    // need not be overridden here.
    KQDictionary defaultMetadata() override;
    std::vector<QVAddDataManualEntryItemRef> manualEntryItemsForSection(int64_t section) override;
    int64_t numberOfRowsInManualEntrySpinner(QVAddDataManualEntrySpinner&) override { return 3; }
    // Has to answer for rows 0 to 2, in step with the count of three above.
    std::string manualEntrySpinnerTitleForRow(QVAddDataManualEntrySpinner&, int64_t row) override;

protected:
    QVBloodGlucoseAddDataViewController() = default;

private:
    // Null until `mealTimeEntryItem()` is first called or an item is set; go through the accessor
    // rather than reading the field.
    std::shared_ptr<QVAddDataManualEntrySpinner> mealTimeEntryItem_;
};
