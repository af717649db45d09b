// The generic forms: integer or decimal entry by the type's precision, the
// blood-glucose row, the body-mass index prefilled, Add following the value
// and the validation answers, the saved quantity sample; the category form's
// values, default, sections and dates per type, the saved category sample,
// and a repeated local time chosen through the form.

#include <gtest/gtest.h>

#include "health/tests/QVAddDataTestSupport.h"
#include "health/Models/Categories/XJDisplayType+QVDataProviders.h"
#include "health/QVProfile.h"
#include "health/ViewControllers/AddData/QVDisplayTypeAddDataViewController.h"
#include "health/tests/QVDataListTestSupport.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/kits/healthinterface/XJHealthInterfaceTesting.h"
#include "platform/kits/healthinterface/XJManualEntrySupport.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXTestDriver.h"

namespace {

// Opens the add-data forms by type number, enters values as a user would and reads back whether
// Add is enabled and which samples the form generates. The fixture holds one store and a profile
// built on it. Both form builders hand over the type, that profile and its unit controller, load
// the view and run the queue until idle, so a test starts with a settled page. Tests then reach
// cells and date pickers through the form's manual entry items. Scripted validation answers live
// outside the page, so a test that sets one also clears it.
class QVGenericAddDataFormsTest : public QVDaylightSavingZoneTest {
protected:
    // Has to stay above the profile: members are initialised in the order of declaration, and the
    // profile's initialiser reads the store.
    std::shared_ptr<XJHealthStore> store = XJHealthStore::init();
    std::shared_ptr<QVProfile> profile = QVTestKeepProfile(QVProfile::_initWithHealthStore(store));

    static XJDisplayTypeRef type(int64_t identifier) { return QVTestDisplayType(identifier); }
    // Goes through the app's own factory, so it also checks which form class a type gets. If the
    // factory picks another class the cast gives null, the page is not loaded and the caller
    // receives null.
    template <class Form>
    std::shared_ptr<Form> form(int64_t identifier) {
        auto page = kq::as<Form>(qv_addDataViewControllerWithProfileUnitControllerInitialStartDate(type(identifier), profile,
                                                                                                 profile->unitController(), KQDate::now()));
        if (page) page->loadViewIfNeeded();
        runUntilIdle();
        return page;
    }
    // The generic form itself, also for types with a form of their own deriving from it.
    std::shared_ptr<QVDisplayTypeAddDataViewController> quantityForm(int64_t identifier) {
        auto page = QVDisplayTypeAddDataViewController::initWithDisplayTypeProfileUnitControllerInitialStartDate(
            type(identifier), profile, profile->unitController(), KQDate::now());
        page->loadViewIfNeeded();
        runUntilIdle();
        return page;
    }
    // The row counts within the item's own cells, not within the table: a date range item has its
    // start at 0 and its end at 1.
    static std::shared_ptr<QVManualDataEntryTableViewCell> entryCell(const QVAddDataManualEntryItemRef& item, size_t row = 0) {
        return kq::as<QVManualDataEntryTableViewCell>(item->tableViewCells().at(row));
    }
    // The picker is not part of the cell. It is the view hosted inside the cell's input view,
    // hence the two casts, one for the wrapper and one for the picker.
    static std::shared_ptr<UXDatePicker> datePickerOf(const QVAddDataManualEntryItemRef& item, size_t row = 0) {
        return kq::as<UXDatePicker>(kq::as<XJHostingAreaLayoutView>(entryCell(item, row)->inputView())->hostedView());
    }
    // Shares its name with the lookup by identifier above; the arguments decide which is meant.
    // The new text replaces the old, so typing 250 after 72 gives 250.
    static void type(const QVAddDataManualEntryItemRef& item, const std::string& text) {
        auto cell = entryCell(item);
        cell->beginEditing();
        cell->valueField()->_userReplaceText(text);
    }
};

// Every page comes from quantityForm, so the generic class is what is tested, whatever form the
// factory would choose for the type.
TEST_F(QVGenericAddDataFormsTest, TheValueRowTakesWholeNumbersOrDecimalsByPrecisionAndBloodGlucoseShowsItsUnit) {
    struct Case {
        int64_t displayType;
        QVManualDataEntryType entry;
        std::string title;
        std::string unit;
    };
    const Case cases[] = {
        // A type measured in units names its row by the unit; one without by its name.
        {6, QVManualDataEntryTypeInteger, "BPM", ""},
        {4, QVManualDataEntryTypeDecimal, "lb", ""},
        {1, QVManualDataEntryTypeDecimal, "Body Mass Index", ""},
        {73, QVManualDataEntryTypeInteger, "Blood Glucose", "mg/dL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.displayType);
        auto page = quantityForm(c.displayType);
        auto cell = entryCell(page->valueFieldManualEntryItem());
        EXPECT_EQ(cell->dataEntryType(), c.entry);
        EXPECT_EQ(cell->displayName(), c.title);
        // A label without text and one with an empty text count as the same here.
        EXPECT_EQ(cell->unitLabel()->text().value_or(""), c.unit);
        EXPECT_EQ(page->tableView()->numberOfRowsInSection(0), 3) << "date, time, value";
        EXPECT_EQ(page->defaultEditingItem(), page->valueFieldManualEntryItem());
    }
}

TEST_F(QVGenericAddDataFormsTest, AddFollowsTheValueAndTheValidationAnswers) {
    // One page serves all the cases below, so each expected state has to follow from the latest
    // text and scripted answer, with nothing left over from the case before.
    auto page = form<QVDisplayTypeAddDataViewController>(6);
    EXPECT_FALSE(page->savingEnabled()) << "empty";
    struct Case {
        const char* text;
        // Without a value the real ranges judge the text; a number is given as the validation
        // answer in their place.
        std::optional<int64_t> scripted;
        bool enabled;
    };
    // Unscripted, 72 passes while an empty text and 500 do not. Answer 2 disables Add even for 72,
    // and answer 1 leaves it enabled. 250 comes last because the alert check below taps Add with
    // that text still in the field.
    const Case cases[] = {{"72", std::nullopt, true}, {"", std::nullopt, false}, {"500", std::nullopt, false},
                          {"72", 2, false}, {"72", 1, true}, {"250", std::nullopt, true}};
    for (const auto& c : cases) {
        // Scripted before the text is entered, so that this entry is already judged under the new
        // answer.
        XJHealthInterfaceTesting::setValidationResult(XJQuantityTypeIdentifierHeartRate, c.scripted);
        type(page->valueFieldManualEntryItem(), c.text);
        EXPECT_EQ(page->savingEnabled(), c.enabled) << c.text << " scripted " << c.scripted.value_or(-1);
    }
    // The tap below has to be judged by the real ranges, so no scripted answer may remain.
    XJHealthInterfaceTesting::setValidationResult(XJQuantityTypeIdentifierHeartRate, std::nullopt);

    // 250 is beyond the plausible 30 to 220: the alert names the value as the app shows it.
    page->addButton()->_tap();
    auto alert = kq::as<UXAlertController>(page->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "250 BPM is outside the usual range. Do you want to save it?");

    // Every quantity type of the registry has ranges; a rejection disables Add for any of them.
    auto unsupported = quantityForm(81);
    type(unsupported->valueFieldManualEntryItem(), "5");
    EXPECT_TRUE(unsupported->savingEnabled()) << "UV index has ranges";
    XJHealthInterfaceTesting::setValidationResult(XJQuantityTypeIdentifierUVExposure, 2);
    // A different text from the 5 above makes the form judge its value again, this time under the
    // scripted refusal.
    type(unsupported->valueFieldManualEntryItem(), "6");
    EXPECT_FALSE(unsupported->savingEnabled());
    XJHealthInterfaceTesting::setValidationResult(XJQuantityTypeIdentifierUVExposure, std::nullopt);
}

TEST_F(QVGenericAddDataFormsTest, TheQuantitySampleStartsAndEndsAtTheChosenMomentWithTheEnteredValue) {
    auto page = form<QVDisplayTypeAddDataViewController>(6);
    const KQDate when = QVTestLocalDate(2026, 5, 2, 9, 30);
    // The moment is set on the item itself, without the picker, because only the way from the
    // item's value to the sample is of interest here.
    page->dateTimeManualEntryItem()->setValue(KQValue(when));
    type(page->valueFieldManualEntryItem(), "64");
    const auto objects = page->generateXJObjects();
    ASSERT_EQ(objects.size(), 1u);
    auto sample = kq::as<const XJQuantitySample>(objects[0]);
    ASSERT_TRUE(sample);
    // A quantity entered by hand has no length: the single chosen moment becomes both start and
    // end.
    EXPECT_EQ(sample->startDate(), when);
    EXPECT_EQ(sample->endDate(), when);
    // The row is labelled BPM, and the same number must come back in count/min: 64 entered, 64
    // stored, with no conversion between.
    EXPECT_EQ(sample->quantity()->doubleValueForUnit(*XJUnit::unitFromString("count/min")), 64);
    // Compared with the page's own default, so the check holds whatever that default contains.
    EXPECT_EQ(sample->metadata(), page->defaultMetadata());
}

TEST_F(QVGenericAddDataFormsTest, TheBodyMassIndexFormOpensPrefilledWhenHeightAndMassExist) {
    // Opened while the store has neither height nor mass, so there is nothing to compute from and
    // the value stays nil.
    auto empty = form<QVDisplayTypeAddDataViewController>(1);
    EXPECT_TRUE(empty->valueFieldManualEntryItem()->generateValue().isNil());

    const KQDate now = KQDate::now();
    XJHealthStoreTesting::addObjects(
        {XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(
             XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierHeight), XJQuantity::quantityWithUnitDoubleValue(XJUnit::meterUnit(), 2.0),
             now, now),
         XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(
             XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierBodyMass),
             XJQuantity::quantityWithUnitDoubleValue(XJUnit::gramUnitWithMetricPrefixKilo(), 80), now, now)});
    // A new page, opened after the samples were saved. 80 kg over 2.0 m squared is 80 / 4 = 20,
    // which a double holds exactly, so plain equality is enough.
    auto page = form<QVDisplayTypeAddDataViewController>(1);
    EXPECT_EQ(page->valueFieldManualEntryItem()->generateValue().doubleValue(), 20);
    // The prefilled value counts as an entry: Add is enabled before anything is typed.
    EXPECT_TRUE(page->savingEnabled());
}

TEST_F(QVGenericAddDataFormsTest, TheCategoryFormTakesItsValuesDefaultSectionsAndDatesFromTheType) {
    struct Case {
        int64_t displayType;
        std::vector<std::string> titles;  // none: no value section
        // The row of the value section that carries the checkmark at the start; not read for types
        // without titles.
        int64_t marked;
        // True for types with a start row and an end row, false for those with a single date row.
        bool range;
    };
    const Case cases[] = {
        {58, {"In Bed", "Asleep"}, 0, true},
        {77, {"Dry", "Sticky", "Creamy", "Watery", "Egg White"}, 0, false},
        {78, {"Negative", "Positive", "Indeterminate"}, 0, false},
        {82, {}, 0, false},
        {90, {}, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.displayType);
        auto page = form<QVCategoryAddDataViewController>(c.displayType);
        ASSERT_TRUE(page);
        auto& table = *page->tableView();
        // Without a value section the dates move up to section 0. For type 58 they are in section
        // 1 of two, for type 82 in section 0 of one.
        const int64_t dateSection = c.titles.empty() ? 0 : 1;
        ASSERT_EQ(table.numberOfSections(), dateSection + 1);
        if (!c.titles.empty()) {
            ASSERT_EQ(table.numberOfRowsInSection(0), int64_t(c.titles.size()));
            for (size_t i = 0; i < c.titles.size(); ++i) EXPECT_EQ(table.cellForRowAtIndexPath({0, int64_t(i)})->text(), c.titles[i]);
            EXPECT_EQ(table.cellForRowAtIndexPath({0, c.marked})->accessoryType(), UXTableViewCellAccessoryType::Checkmark);
        }
        EXPECT_EQ(table.numberOfRowsInSection(dateSection), c.range ? 2 : 1);
        if (!c.range) {
            EXPECT_EQ(entryCell(page->dateEntryItem())->displayName(), "Date");
        }
        EXPECT_TRUE(page->savingEnabled()) << "complete from the start";

        const auto objects = page->generateXJObjects();
        ASSERT_EQ(objects.size(), 1u);
        auto sample = kq::as<const XJCategorySample>(objects[0]);
        ASSERT_TRUE(sample);
        const auto order = qv_valueOrderForAddDataViewController(type(c.displayType));
        // The saved value is the first of the type's order, matching the checkmark on row 0, and
        // not the row number itself. A type without an order saves 0.
        EXPECT_EQ(sample->value(), order.empty() ? 0 : order[0]);
        EXPECT_EQ(sample->startDate(), sample->endDate()) << "now, or now to now";
    }

    // Sleep: the second value, and a start moved past the end moves the end.
    auto sleep = form<QVCategoryAddDataViewController>(58);
    UXTestDriver::selectRow(*sleep->tableView(), {0, 1});
    const KQDate start = KQDate::now().dateByAddingTimeInterval(-7200), end = KQDate::now().dateByAddingTimeInterval(-3600);
    // From now to now, the start goes back two hours first and the end then one hour, so the start
    // stays before the end at each step. The hour left between them is the 3600 seconds checked
    // below.
    datePickerOf(sleep->dateEntryItem(), 0)->_userSetDate(start);
    datePickerOf(sleep->dateEntryItem(), 1)->_userSetDate(end);
    auto sample = kq::as<const XJCategorySample>(sleep->generateXJObjects().at(0));
    EXPECT_EQ(sample->value(), 1);
    EXPECT_EQ(sample->endDate().timeIntervalSinceReferenceDate() - sample->startDate().timeIntervalSinceReferenceDate(), 3600);
}

TEST_F(QVGenericAddDataFormsTest, TheCategoryFormShowsTheChoiceOfARepeatedLocalTime) {
    auto page = form<QVCategoryAddDataViewController>(82);
    auto picker = datePickerOf(page->dateEntryItem());
    // With no upper limit the picker can take the date below whatever the current time is.
    picker->setMaximumDate(std::nullopt);
    // The clocks go back during this night, so 1:30 comes twice and the date alone cannot tell
    // which one is meant. The form asks with a sheet of two actions.
    picker->_userSetDate(QVTestLocalDate(2026, 11, 1, 1, 30));
    auto sheet = kq::as<UXAlertController>(page->presentedViewController());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->actions().size(), 2u);
}

}  // namespace
