// Display items: defaults, constructors, description and the display functions.

#include <gtest/gtest.h>

#include "health/Models/Clinical/QVMedicalRecordCategory.h"
#include "health/Models/Clinical/QVMedicalRecordDisplayItem.h"
#include "platform/stores/health/XJHealthRecordsStoreTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

namespace R = XJHealthRecordsStoreTesting;
using Item = QVMedicalRecordDisplayItem;

class QVMedicalRecordDisplayItemTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        installLibraryBundles();
    }
};

// The other constructors start from these values, so a change here shows up in most rows of the
// table in the next test. The 16 is the left inset, which that table checks for each constructor.
TEST_F(QVMedicalRecordDisplayItemTest, APlainItemHasTheDefaults) {
    auto item = Item::init();
    EXPECT_EQ(item->displayItemType, 0);
    EXPECT_EQ(item->placement, QVMedicalRecordCellPlacementPlain);
    EXPECT_EQ(item->separatorStyle, 1);
    EXPECT_TRUE(item->separatorHidden);
    EXPECT_FALSE(item->extraTopPadding);
    EXPECT_EQ(item->separatorInsets, (QVMedicalRecordSeparatorInsets{0, 16, 0, 0}));
    EXPECT_EQ(QVMedicalRecordCellDefaultGap, 16);
}

// Three rows depart from the defaults with a visible separator of style 0: the appendix, the
// section header and the detail subtitle made with texts. The section header also has no left
// inset. The detail subtitle made without texts keeps the hidden separator although its type is
// the same 14, so the two constructors cannot be swapped freely.
TEST_F(QVMedicalRecordDisplayItemTest, ConstructorsSetTheirTypeAndSeparatorsAsTheirRowsSay) {
    struct Case {
        const char* name;
        Item::Ref item;
        int64_t type;
        int64_t separatorStyle;
        bool separatorHidden;
        double leftInset;
    };
    const Case cases[] = {
        {"record card", Item::recordCardItem(), 0, 1, true, 16},
        {"source title", Item::timelineSummarySourceTitleItem(), 1, 1, true, 16},
        {"category title", Item::timelineSummaryCategoryTitleItem(), 2, 1, true, 16},
        {"minimized", Item::timelineSummaryCategoryMinimizedItem(), 3, 1, true, 16},
        {"content", Item::timelineSummaryContentItem(), 4, 1, true, 16},
        {"content with subtitle", Item::timelineSummaryContentWithSubtitleItem(), 5, 1, true, 16},
        {"value", Item::timelineSummaryValueItem(), 6, 1, true, 16},
        {"reference range", Item::timelineSummaryReferenceRangeItem(), 7, 1, true, 16},
        {"appendix", Item::timelineSummaryAppendixItem(), 8, 0, false, 16},
        {"panel title", Item::timelineSummaryPanelTitleItem(), 9, 1, true, 16},
        {"section header", Item::sectionHeaderItem(), 10, 0, false, 0},
        {"account source", Item::accountSourceItem(), 11, 1, true, 16},
        {"standalone", Item::standaloneItem(), 12, 1, true, 16},
        {"detail title", Item::detailTitleItem(), 13, 1, true, 16},
        {"detail title with texts", Item::detailTitleItemWithTitleSubtitle("T", "S"), 13, 1, true, 16},
        {"detail subtitle", Item::detailSubtitleItem(), 14, 1, true, 16},
        {"detail subtitle with texts", Item::detailSubtitleItemWithTitleSubtitle("T", "S"), 14, 0, false, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.item->displayItemType, c.type);
        EXPECT_EQ(c.item->separatorStyle, c.separatorStyle);
        EXPECT_EQ(c.item->separatorHidden, c.separatorHidden);
        EXPECT_EQ(c.item->separatorInsets.left, c.leftInset);
        // 0 is the plain placement; the constructors that take a category or a record use the
        // first placement instead.
        EXPECT_EQ(c.item->placement, 0);
    }
    auto titled = Item::detailTitleItemWithTitleSubtitle("T", "S");
    EXPECT_EQ(titled->title, "T");
    EXPECT_EQ(titled->subtitle, "S");
}

TEST_F(QVMedicalRecordDisplayItemTest, CategoryConstructorsTakeTheCategoryOfTheirNumber) {
    // The expected name, image and colors are read from the provider's own category object, so the
    // test checks where the values come from and not their wording. `at` throws if category 3 is
    // missing, which fails the test at once.
    const auto& vitals = QVMedicalRecordDisplayItemProvider::supportedRecordCategoriesByCategoryType().at(3);
    auto title = Item::timelineSummaryCategoryTitleItemWithCategoryType(3);
    EXPECT_EQ(title->displayItemType, 2);
    EXPECT_EQ(title->placement, QVMedicalRecordCellPlacementFirst);
    EXPECT_EQ(title->title, vitals->displayName());
    EXPECT_EQ(title->image, vitals->displayImageWhite());
    EXPECT_EQ(title->metricColors, vitals->categoryMetricColors());
    EXPECT_EQ(title->recordCategoryType, 3);

    // A minimized row takes its colors from the category, here those for unknown records, but
    // leaves the title unset.
    auto minimized = Item::timelineSummaryCategoryMinimizedItemWithCategoryType(8);
    EXPECT_EQ(minimized->displayItemType, 3);
    EXPECT_EQ(minimized->placement, QVMedicalRecordCellPlacementFirst);
    EXPECT_EQ(minimized->metricColors, XJUIMetricColors::unknownCategoryClinicalColors());
    EXPECT_FALSE(minimized->title);

    XJMedicationRecord::Fields fields;
    auto medication = XJMedicationRecord::make(R::recordFields(R::day(2020, 1, 1)), fields);
    auto detail = Item::timelineSummaryDetailCategoryTitleItemWithMedicalRecord(medication);
    EXPECT_EQ(detail->placement, QVMedicalRecordCellPlacementFirst);
    // The title is that of the record's kind, while the colors are those of its category, number
    // 1.
    EXPECT_EQ(detail->title, "Medication");
    EXPECT_EQ(detail->recordCategoryType, 1);
    EXPECT_EQ(detail->metricColors, XJUIMetricColors::medicationsClinicalColors());
}

TEST_F(QVMedicalRecordDisplayItemTest, DescriptionNamesTypeTextsAndChartValue) {
    auto item = Item::timelineSummaryValueItem();
    // Missing texts are printed as "(null)" and not left out, so the description has the same five
    // parts whatever is set.
    EXPECT_EQ(item->description(), "Display Item Type: 6, Title: (null), Subtitle: (null), Value: (null), Chart Value: (null)");
    item->title = "Glucose";
    item->subtitle = "mmol/L";
    item->valueString = "5.4";
    item->chartValueWithRange = XJInspectableValueInRange::valueInRange(5.4, 4, 7, "mmol/L");
    // The chart value is printed through its own description, with the range in brackets and whole
    // numbers without decimals: 4 and 7, not 4.0 and 7.0.
    EXPECT_EQ(item->description(), "Display Item Type: 6, Title: Glucose, Subtitle: mmol/L, Value: 5.4, Chart Value: 5.4 [4, 7] mmol/L");
}

TEST_F(QVMedicalRecordDisplayItemTest, NewlineJoinedStringsKeepsNonEmptyStrings) {
    // No list gives no string, while an empty list, or one with nothing but empty strings, gives
    // an empty string. Callers can tell the two apart.
    EXPECT_EQ(NewlineJoinedStrings(std::nullopt), std::nullopt);
    EXPECT_EQ(NewlineJoinedStrings(std::vector<std::string>{}), "");
    EXPECT_EQ(NewlineJoinedStrings(std::vector<std::string>{"", ""}), "");
    // Despite the name, the parts are joined by two newlines. Empty strings are dropped before
    // joining; otherwise each would add another pair of newlines between "a" and "b".
    EXPECT_EQ(NewlineJoinedStrings(std::vector<std::string>{"a", "", "b", "", "c"}), "a\n\nb\n\nc");
}

TEST_F(QVMedicalRecordDisplayItemTest, MedicalDatesShowInTheirFormWithoutAZone) {
    EXPECT_EQ(DateWithoutTimeForMedicalDate(nullptr), std::nullopt);
    // The last argument is the date's form. Forms 0 and 1 show the full day; form 2 shows the
    // month and year and leaves out the day, although the date given still has one.
    EXPECT_EQ(DateWithoutTimeForMedicalDate(R::day(2021, 3, 4, 0)), "Mar 4, 2021");
    EXPECT_EQ(DateWithoutTimeForMedicalDate(R::day(2021, 3, 4, 1)), "Mar 4, 2021");
    EXPECT_EQ(DateWithoutTimeForMedicalDate(R::day(2021, 3, 4, 2)), "Mar 2021");
}

TEST_F(QVMedicalRecordDisplayItemTest, DosagePeriodTextsForEachBranch) {
    using Period = XJMedicationDosage::TimingPeriod;
    auto dosage = [](std::optional<Period> period) {
        XJMedicationDosage d;
        d.timingPeriod = std::move(period);
        return d;
    };
    const auto start = R::day(2020, 1, 2), end = R::day(2020, 2, 3);
    const auto afternoon = XJMedicalDate::medicalDateWithDateForUTCForm(start->dateForUTC().dateByAddingTimeInterval(15 * 3600), 1);
    struct Case {
        const char* name;
        XJMedicationDosage dosage;
        std::string expected;
    };
    const Case cases[] = {
        {"no period", dosage(std::nullopt), "No Date"},
        {"period without dates", dosage(Period{}), "No Date"},
        {"start only", dosage(Period{start, nullptr}), "Started Jan 2, 2020"},
        {"end only", dosage(Period{nullptr, end}), "Ended Feb 3, 2020"},
        {"same day text", dosage(Period{start, afternoon}), "Jan 2, 2020"},
        {"range", dosage(Period{start, end}), "Jan 2, 2020 \u2013 Feb 3, 2020"},
    };
    for (const auto& c : cases) EXPECT_EQ(StringForDosageTimingPeriod(c.dosage), c.expected) << c.name;
}

TEST_F(QVMedicalRecordDisplayItemTest, ConceptRowKeepsTaskOrderAndIsNilWhenNothingResolved) {
    auto first = R::task({R::coding("s", "1")}), second = R::task({R::coding("s", "2")}), unresolved = R::task({R::coding("s", "3")});
    auto result = [](const char* name) { return XJMedicalCodingTaskResult::resultWithConcept(XJMedicalConcept::conceptWithDisplayString(name)); };
    // The results are listed in a different order from the tasks passed below, and one of them
    // holds no concept.
    XJHealthRecordsStore::CodingTaskResults results{{second, result("Second")}, {first, result("First")},
                                                    {unresolved, XJMedicalCodingTaskResult::resultWithConcept(nullptr)}};

    // The text follows the order of the tasks: "Second" comes before "First", and the unresolved
    // task between them leaves no gap, just the usual two newlines.
    auto row = DisplayItemForConcept("STATUS", {second, unresolved, first}, results);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->displayItemType, 14);
    EXPECT_EQ(row->title, "STATUS");
    EXPECT_EQ(row->subtitle, "Second\n\nFirst");
    EXPECT_FALSE(row->extraTopPadding);

    // Three ways to end with no text: a result without a concept, no tasks, and a task with no
    // entry in the results. Each gives no row at all, not a row with an empty text.
    EXPECT_EQ(DisplayItemForConcept("STATUS", {unresolved}, results), nullptr);
    EXPECT_EQ(DisplayItemForConcept("STATUS", {}, results), nullptr);
    EXPECT_EQ(DisplayItemForConcept("STATUS", {first}, {}), nullptr);
}

TEST_F(QVMedicalRecordDisplayItemTest, PaddedRowsAndTheOneSerialQueue) {
    EXPECT_TRUE(DisplayItemWithPadding("T", "S", true)->extraTopPadding);
    // Two calls have to return the same queue; work spread over a new queue per call would no
    // longer run in order.
    EXPECT_EQ(_SerialQueue(), _SerialQueue());
    EXPECT_EQ(_SerialQueue()->label(), "XJMedicalRecord");
}

}  // namespace
