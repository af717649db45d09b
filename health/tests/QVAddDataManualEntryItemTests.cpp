// The entry items: clamping to a maximum date, the date range coupled both
// ways, repeated and skipped local times, the untouched height, the
// multi-select and spinner values with the delivery-reason mapping, numbers
// that do not parse, the kinds that take no value, and the delegate told
// after every change.

#include <gtest/gtest.h>

#include <functional>

#include "health/tests/QVAddDataTestSupport.h"
#include "health/ViewControllers/AddData/QVAddDataManualEntryItem.h"
#include "platform/core/KQAbstractMethod.h"
#include "platform/core/KQException.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/kits/healthinterface/XJManualEntrySupport.h"
#include "platform/kits/healthinterface/XJValueRange.h"
#include "platform/log/KQLogTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXAlertController.h"

namespace {

// Records instead of acting: the presented controllers are kept so that a test can tap a sheet's
// action later, and the completion passed with them is not run.
class Delegate : public KQObject, public QVAddDataManualEntryItemDelegate {
public:
    int updates = 0;
    std::vector<std::shared_ptr<UXViewController>> presented;
    void manualEntryItemDidUpdate(QVAddDataManualEntryItem&) override { ++updates; }
    void presentViewControllerAnimatedCompletion(const std::shared_ptr<UXViewController>& controller, bool,
                                                 std::function<void()>) override {
        presented.push_back(controller);
    }
};

class Rows : public KQObject, public QVAddDataManualEntrySpinnerDataSource {
public:
    std::vector<std::string> titles{"Basal", "Bolus"};
    int64_t numberOfRowsInManualEntrySpinner(QVAddDataManualEntrySpinner&) override { return int64_t(titles.size()); }
    // at() throws for a row outside the titles, so a spinner that asked for a row it does not have
    // would fail the test instead of showing an empty title.
    std::string manualEntrySpinnerTitleForRow(QVAddDataManualEntrySpinner&, int64_t row) override { return titles.at(size_t(row)); }
};

class QVAddDataManualEntryItemTest : public QVDaylightSavingZoneTest {
protected:
    std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>();

    static KQDate local(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute, int64_t second = 0) {
        return QVTestLocalDate(year, month, day, hour, minute, second);
    }
    // A date row's picker sits inside the host view that serves as the cell's input view, so a
    // test has to go through both to act as the user.
    static std::shared_ptr<UXDatePicker> pickerOf(const std::shared_ptr<UXTableViewCell>& cell) {
        auto entry = kq::as<QVManualDataEntryTableViewCell>(cell);
        auto host = kq::as<XJHostingAreaLayoutView>(entry->inputView());
        return kq::as<UXDatePicker>(host->hostedView());
    }
    static std::string textOf(const std::shared_ptr<UXTableViewCell>& cell) { return kq::as<QVManualDataEntryTableViewCell>(cell)->value(); }
};

TEST_F(QVAddDataManualEntryItemTest, CandidateDatesOfLocalTimesAcrossDaylightSavingChanges) {
    auto calendar = KQGregorianCalendar::currentCalendar();
    const double hour = 3600;
    struct Case {
        const char* name;
        KQDateComponents components;
        std::vector<double> offsetsFromFirst;  // seconds after the first candidate
    };
    // On 1 November 2026 the clock goes from 2:00 back to 1:00, so 01:30 comes twice, 3600 seconds
    // apart. On 8 March it jumps from 2:00 to 3:00, so 02:30 does not occur and a single
    // replacement date is returned.
    const Case cases[] = {
        {"an ordinary time", QVTestWallTime(2026, 6, 1, 12, 0), {0}},
        {"repeated when the clock goes back", QVTestWallTime(2026, 11, 1, 1, 30), {0, hour}},
        {"skipped when the clock goes forward", QVTestWallTime(2026, 3, 8, 2, 30), {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto dates = xj_disambiguatedDSTDatesForComponents(*calendar, c.components);
        ASSERT_EQ(dates.size(), c.offsetsFromFirst.size());
        for (size_t i = 0; i < dates.size(); ++i)
            EXPECT_EQ(dates[i].timeIntervalSinceReferenceDate() - dates[0].timeIntervalSinceReferenceDate(), c.offsetsFromFirst[i]);
    }
    // The skipped 02:30 takes the first moment after the gap: 03:00 daylight time.
    const auto skipped = xj_disambiguatedDSTDatesForComponents(*calendar, cases[2].components);
    const auto shown = calendar->componentsFromDate(KQCalendarUnitHour | KQCalendarUnitMinute, skipped[0]);
    EXPECT_EQ(std::pair(shown.hour, shown.minute), std::pair(std::optional<int64_t>(3), std::optional<int64_t>(0)));
    EXPECT_TRUE(xj_disambiguatedDSTDatesForComponents(*calendar, QVTestWallTime(std::nullopt, 1, 1, 0, 0)).empty()) << "no year, no date";
}

TEST_F(QVAddDataManualEntryItemTest, ASingleDateIsClampedToItsMaximumWithoutSecondsAndTellsEveryChange) {
    const KQDate maximum = local(2026, 6, 1, 23, 59);
    auto item = QVAddDataManualEntryItem::dateTimeItemWithMaximumDate(maximum);
    item->setDelegate(delegate);
    EXPECT_TRUE(item->generateValue().isNil()) << "nothing before its row exists";
    // The first call builds the row, shows the current time and tells the delegate; later calls
    // return the same list. The value is nil until then, so an owner has to ask for the rows
    // before reading it.
    const auto& cells = item->tableViewCells();
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(&cells, &item->tableViewCells());
    EXPECT_EQ(item->tableViewCells()[0], cells[0]) << "made once";
    EXPECT_EQ(delegate->updates, 1) << "the first showing of now";

    item->setValue(KQValue(local(2026, 6, 1, 23, 59, 40)));
    EXPECT_EQ(item->generateValue().dateValue(), maximum);
    pickerOf(cells[0])->_userSetDate(local(2026, 6, 1, 10, 15, 33));
    EXPECT_EQ(item->generateValue().dateValue(), local(2026, 6, 1, 10, 15)) << "seconds dropped";
    EXPECT_FALSE(textOf(cells[0]).empty());
    // A value of the wrong kind is dropped without telling the delegate, which is why the count
    // ends at 3: first showing, set date, picked date.
    item->setValue(KQValue(int64_t(5)));
    EXPECT_EQ(item->generateValue().dateValue(), local(2026, 6, 1, 10, 15)) << "a number is no date";
    EXPECT_EQ(delegate->updates, 3);
}

TEST_F(QVAddDataManualEntryItemTest, ARepeatedLocalTimeAsksWhichOneAndWithoutADelegateKeepsTheOldValue) {
    auto item = QVAddDataManualEntryItem::dateTimeItemWithMaximumDate(std::nullopt);
    item->tableViewCells();
    // An unambiguous time goes in first, so there is an old value to keep while the next one is
    // refused or waits for an answer.
    item->setValue(KQValue(local(2026, 10, 31, 9, 0)));
    const KQDate before = item->generateValue().dateValue();

    const KQDate repeated = local(2026, 11, 1, 1, 30);
    // 01:30 has two candidates and needs the user's choice. With no delegate to present the sheet,
    // the item drops the new value.
    item->setValue(KQValue(repeated));
    EXPECT_EQ(item->generateValue().dateValue(), before) << "no one to ask";

    item->setDelegate(delegate);
    // Even an exact moment is not taken as the answer: setValue() asks about the local time that
    // the moment shows.
    item->setValue(KQValue(repeated));
    ASSERT_EQ(delegate->presented.size(), 1u);
    auto sheet = kq::as<UXAlertController>(delegate->presented[0]);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->preferredStyle(), UXAlertControllerStyle::ActionSheet);
    EXPECT_FALSE(sheet->title());
    ASSERT_EQ(sheet->actions().size(), 2u);
    EXPECT_NE(sheet->actions()[0]->title(), sheet->actions()[1]->title()) << "the zone names tell them apart";
    EXPECT_EQ(item->generateValue().dateValue(), before) << "nothing until the user chooses";
    // The action is found by its title, so this works only because the two titles differ. The
    // second action stands for the later moment, the first 01:30 plus 3600 seconds.
    sheet->_tapActionTitled(sheet->actions()[1]->title());
    EXPECT_EQ(item->generateValue().dateValue().timeIntervalSinceReferenceDate(), repeated.timeIntervalSinceReferenceDate() + 3600)
        << "the second 01:30, in standard time";
}

TEST_F(QVAddDataManualEntryItemTest, ADateRangeKeepsItsEndsInOrderBothWaysAndPassesTheSheetOn) {
    auto range = QVAddDataManualEntryItem::twoPartDateRangeItemWithMaximumEndDate(std::nullopt);
    range->setDelegate(delegate);
    const auto& cells = range->tableViewCells();
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(kq::as<QVManualDataEntryTableViewCell>(cells[0])->displayName(), "Starts");
    EXPECT_EQ(kq::as<QVManualDataEntryTableViewCell>(cells[1])->displayName(), "Ends");
    auto ends = [&] {
        auto value = range->generateValue().objectAs<const XJValueRange>();
        return std::pair{value->minValue().dateValue(), value->maxValue().dateValue()};
    };
    const KQDate morning = local(2026, 6, 1, 8, 0), noon = local(2026, 6, 1, 12, 0), evening = local(2026, 6, 1, 18, 0);
    pickerOf(cells[0])->_userSetDate(morning);
    pickerOf(cells[1])->_userSetDate(noon);
    EXPECT_EQ(ends(), std::pair(morning, noon));
    // 18:00 lies past the end at 12:00, so the end is pulled along to 18:00 rather than the pick
    // being refused.
    pickerOf(cells[0])->_userSetDate(evening);
    EXPECT_EQ(ends(), std::pair(evening, evening)) << "the end follows a start moved past it";
    // The new end at 08:00 lies before the start, now 18:00, so both become 08:00. In either
    // direction the last pick wins.
    pickerOf(cells[1])->_userSetDate(morning);
    EXPECT_EQ(ends(), std::pair(morning, morning)) << "the start follows an end moved before it";

    // A repeated local time, so the end row has to ask. The test gave its delegate to the range
    // alone, which must therefore pass the sheet on.
    pickerOf(cells[1])->_userSetDate(local(2026, 11, 1, 1, 30));
    EXPECT_EQ(delegate->presented.size(), 1u) << "the end's sheet reaches the range's delegate";
}

TEST_F(QVAddDataManualEntryItemTest, TheTwoPartDateTimeTakesASetValueUnclampedAndLabelsBothRows) {
    const KQDate maximum = local(2026, 6, 1, 23, 59);
    auto item = QVAddDataManualEntryItem::twoPartDateTimeItemWithMaximumDate(maximum);
    ASSERT_EQ(item->tableViewCells().size(), 2u);
    EXPECT_FALSE(item->generateValue().isNil()) << "made at once";
    // Set after the rows are made, so the first showing is not counted and the single update comes
    // from setValue().
    item->setDelegate(delegate);
    // Two days past the maximum on purpose: setValue() stores it as it is, where the single
    // date-time item would clamp it.
    const KQDate later = local(2026, 6, 3, 7, 45);
    item->setValue(KQValue(later));
    EXPECT_EQ(item->generateValue().dateValue(), later);
    EXPECT_EQ(delegate->updates, 1);
    // A picked time is clamped; the date row's picker gives the day.
    pickerOf(item->tableViewCells()[0])->_userSetDate(local(2026, 6, 1, 0, 0));
    // The day comes from the first row and the time from this one, giving 1 June 14:20. That is
    // below 23:59, so the clamp does not change it.
    pickerOf(item->tableViewCells()[1])->_userSetDate(local(2026, 6, 1, 14, 20));
    EXPECT_EQ(item->generateValue().dateValue(), local(2026, 6, 1, 14, 20));
    EXPECT_FALSE(textOf(item->tableViewCells()[0]).empty());
    EXPECT_FALSE(textOf(item->tableViewCells()[1]).empty());
}

TEST_F(QVAddDataManualEntryItemTest, NumbersChoicesAndHeights) {
    auto number = QVAddDataManualEntryItem::numericItemWithManualEntryTypeNumberFormatter(QVManualDataEntryTypeDecimal,
                                                                                         XJDecimalFormatter(0));
    number->setDelegate(delegate);
    auto cell = kq::as<QVManualDataEntryTableViewCell>(number->tableViewCells()[0]);
    EXPECT_TRUE(number->generateValue().isNil()) << "empty";
    // Text put straight into the cell is parsed when the value is read, and the delegate hears
    // nothing of it.
    cell->setValue("72.5");
    EXPECT_EQ(number->generateValue().doubleValue(), 72.5);
    cell->setValue("7x");
    EXPECT_TRUE(number->generateValue().isNil()) << "does not parse";
    number->setValue(KQValue(80.25));
    EXPECT_EQ(cell->value(), "80.25");
    // A date is no number, so the text stays, yet the delegate is told. The count is therefore 2,
    // one for each setValue() on the item, where the single date item stays silent.
    number->setValue(KQValue(KQDate()));
    EXPECT_EQ(cell->value(), "80.25");
    EXPECT_EQ(delegate->updates, 2) << "told even for a value it ignores";

    auto choice = QVAddDataManualEntryItem::multiSelectItemWithEntriesSelectedIndex({"A", "B", "C"}, 1);
    choice->setDelegate(delegate);
    // Building these rows does not notify; the tap alone takes the count from 2 to 3. It also
    // takes the mark off the old row, so one choice holds at a time.
    const auto rows = choice->tableViewCells();
    EXPECT_EQ(choice->generateValue().integerValue(), 1);
    choice->cellForItemTapped(*rows[2]);
    EXPECT_EQ(choice->generateValue().integerValue(), 2);
    EXPECT_EQ(rows[1]->accessoryType(), UXTableViewCellAccessoryType::None);
    EXPECT_EQ(delegate->updates, 3);
    // Index 7 is outside the two entries, so no row is marked and the value falls back to 0, the
    // same number the first entry gives.
    auto unmarked = QVAddDataManualEntryItem::multiSelectItemWithEntriesSelectedIndex({"A", "B"}, 7);
    unmarked->tableViewCells();
    EXPECT_EQ(unmarked->generateValue().integerValue(), 0);

    auto height = QVAddDataManualEntryItem::heightPickerItemWithFeetUnitStringInchUnitString("ft", "in");
    EXPECT_TRUE(height->generateValue().isNil());
    auto heightCell = kq::as<QVManualDataEntryTableViewCell>(height->tableViewCells()[0]);
    EXPECT_DOUBLE_EQ(height->generateValue().doubleValue(), 5 + 4 / 12.0) << "untouched: 5 feet 4 inches";
    // The value is in feet, with inches as twelfths. Rows start at zero, so the 10 feet rows are 0
    // to 9 and the 12 inch rows are 0 to 11.
    auto wheels = kq::as<UXPickerView>(heightCell->inputView());
    ASSERT_TRUE(wheels);
    EXPECT_EQ(wheels->numberOfRowsInComponent(0), 10);
    EXPECT_EQ(wheels->numberOfRowsInComponent(1), 12);
    EXPECT_EQ(wheels->attributedTitleForRowForComponent(6, 0)->string(), "6 ft");
    EXPECT_GT(wheels->widthForComponent(1), wheels->widthForComponent(0)) << "\"11 in\" is wider than \"9 ft\"";
    wheels->_userSelectRowInComponent(6, 0);
    // The inches wheel started at 4, so without this line the result would be 6 + 4/12, about
    // 6.33, and not 6.0.
    wheels->_userSelectRowInComponent(0, 1);
    EXPECT_DOUBLE_EQ(height->generateValue().doubleValue(), 6.0);
}

TEST_F(QVAddDataManualEntryItemTest, TheSpinnerShowsItsRowsTakesOnlyRowsItHasAndMapsDeliveryReasons) {
    auto rows = std::make_shared<Rows>();
    auto spinner = QVAddDataManualEntrySpinner::init();
    spinner->setDataSource(rows);
    spinner->setDelegate(delegate);
    EXPECT_TRUE(spinner->generateValue().isNil());
    spinner->tableViewCells();
    EXPECT_EQ(spinner->generateValue().integerValue(), 0);
    EXPECT_EQ(spinner->entryCell()->value(), "Basal");
    // The delivery reason is the row number plus one: row 0 is reason 1 and row 1 is reason 2.
    EXPECT_EQ(spinner->_qv_deliveryReason(), 1);

    struct Case {
        const char* name;
        KQValue value;
        int64_t row;
    };
    // The order matters, because each case starts from the row the one before it left. Row 1 is
    // chosen first, so a refused value must leave 1 in place and a wrong reset to 0 would be seen.
    // Going back to 0 comes last.
    const Case cases[] = {{"a row", KQValue(int64_t(1)), 1}, {"below the rows", KQValue(int64_t(-1)), 1},
                          {"past the rows", KQValue(int64_t(2)), 1}, {"not a number", KQValue(std::string("1")), 1},
                          {"back to the first", KQValue(int64_t(0)), 0}};
    for (const auto& c : cases) {
        spinner->setValue(c.value);
        EXPECT_EQ(spinner->generateValue().integerValue(), c.row) << c.name;
    }
    spinner->set_qv_deliveryReason(2);
    EXPECT_EQ(spinner->pickerView()->selectedRowInComponent(0), 1);
    EXPECT_EQ(spinner->_qv_deliveryReason(), 2);
    spinner->set_qv_deliveryReason(1);
    EXPECT_EQ(spinner->pickerView()->selectedRowInComponent(0), 0);

    spinner->pickerView()->_userSelectRowInComponent(1, 0);
    EXPECT_EQ(spinner->entryCell()->value(), "Bolus");
    // Row views: one label, handed back for the next row.
    auto first = spinner->pickerView()->viewForRowForComponent(0, 0);
    auto second = spinner->pickerView()->viewForRowForComponent(1, 0);
    EXPECT_EQ(first, second);
    EXPECT_EQ(kq::as<UXLabel>(second)->text(), "Bolus");
    EXPECT_EQ(kq::as<UXLabel>(second)->font()->pointSize(), 23.5);
    // The three refused values are missing from the count: unlike the numeric item, the spinner
    // does not tell the delegate of a value it ignores.
    EXPECT_EQ(delegate->updates, 6) << "the first showing, two accepted values, two reasons, the pick";
}

TEST_F(QVAddDataManualEntryItemTest, KindsThatTakeNoValueLogAndTheBaseRaises) {
    KQLogCapture capture;
    auto choice = QVAddDataManualEntryItem::multiSelectItemWithEntriesSelectedIndex({"A", "B"}, 1);
    choice->tableViewCells();
    choice->setValue(KQValue(int64_t(0)));
    EXPECT_EQ(choice->generateValue().integerValue(), 1);
    bool logged = false;
    // The two halves of the message are searched for separately, because other text can stand
    // between them.
    for (const auto& line : capture.lines())
        logged |= line.publicText.find("setValue: has been called on") != std::string::npos &&
                  line.publicText.find("which does not implement this method. This is probably a mistake.") != std::string::npos;
    EXPECT_TRUE(logged);

    // Overrides nothing and can still be made: the base methods are not pure virtual but raise
    // when called, so a kind that leaves one out is found at run time and not by the compiler.
    struct Bare : QVAddDataManualEntryItem {};
    auto bare = std::make_shared<Bare>();
    // Returns the name of the raised KQException, so the checks tell the abstract-method error
    // from other raised errors. Exceptions of another type pass through and fail the test.
    const auto raisedName = [](const std::function<void()>& call) -> std::string {
        try {
            call();
        } catch (const KQException& e) {
            return e.name();
        }
        return "";
    };
    EXPECT_EQ(raisedName([&] { bare->tableViewCells(); }), KQAbstractMethodException);
    EXPECT_EQ(raisedName([&] { bare->generateValue(); }), KQAbstractMethodException);
}

}  // namespace
