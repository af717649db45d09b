/*
 * Turns each kind of manually entered value into table cells, and the cells' state back into a
 * value. Factories choose a private subclass; a screen then asks for the cells, passes taps on,
 * and reads generateValue after the delegate hears of a change. Most kinds build their cells on
 * the first request, so a value may be nil before that. Dates take an extra step: the picked
 * components are resolved to one real date, perhaps by asking the user, before they are stored and
 * reported.
 */
#include "health/ViewControllers/AddData/QVAddDataManualEntryItem.h"

#include <algorithm>
#include <cmath>

#include "health/Utilities/QVUtilities.h"
#include "platform/core/KQAbstractMethod.h"
#include "platform/core/KQException.h"
#include "platform/kits/healthinterface/XJHealthInterfaceFormatters.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/kits/healthinterface/XJManualEntrySupport.h"
#include "platform/kits/healthinterface/XJValueRange.h"
#include "platform/log/KQLog.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXLabel.h"

KQ_REGISTER_CLASS(QVAddDataManualEntryItem)
KQ_REGISTER_CLASS(QVAddDataManualEntrySpinner)

namespace {

std::shared_ptr<KQDateFormatter> formatterWithStyles(KQDateFormatterStyle date, KQDateFormatterStyle time) {
    auto formatter = KQDateFormatter::init();
    formatter->setDateStyle(date);
    // A style of None leaves that half out, so one helper makes date-only, time-only and combined
    // formatters.
    formatter->setTimeStyle(time);
    return formatter;
}

// Era to minute of a date in the current calendar: seconds are dropped.
KQDateComponents minuteComponents(const KQGregorianCalendar& calendar, const KQDate& date) {
    return calendar.componentsFromDate(
        KQCalendarUnitYear | KQCalendarUnitMonth | KQCalendarUnitDay | KQCalendarUnitHour | KQCalendarUnitMinute, date);
}

// Without a maximum, or at or before it, the date passes through unchanged.
KQDate earlierOf(KQDate date, const std::optional<KQDate>& maximum) { return maximum && *maximum < date ? *maximum : date; }

std::shared_ptr<UXView> hosted(const std::shared_ptr<UXView>& picker) { return XJHostingAreaLayoutView::initWithHostedView(picker); }

std::string formatted(KQDateFormatter& formatter, const KQDate& date) { return formatter.stringFromDate(date).value_or(""); }

// The kinds shown on one entry cell, which carries the item's title.
class EntryCellItem : public QVAddDataManualEntryItem {
    KQ_CLASS(EntryCellItem, QVAddDataManualEntryItem)
public:
    void beginEditing() override {
        // Builds the cell if need be; without this call cell_ could still be null on the next
        // line.
        tableViewCells();
        cell_->beginEditing();
    }
    void setTitle(std::string title) override {
        // Stored in the base as well, because a cell built later takes its name from title().
        QVAddDataManualEntryItem::setTitle(title);
        if (cell_) cell_->setDisplayName(std::move(title));
    }

protected:
    EntryCellItem() = default;
    std::shared_ptr<QVManualDataEntryTableViewCell> cell_;
    // Empty means not built yet; afterwards it holds just cell_, the pointer above being the same
    // cell under its own type.
    QVManualEntryCells cells_;
};

// A single date, time or date and time, picked on one date picker.
class DateBasedItem : public EntryCellItem {
    KQ_CLASS(DateBasedItem, EntryCellItem)
public:
    static std::shared_ptr<DateBasedItem> make(UXDatePickerMode mode, std::optional<KQDate> maximum, bool highlight,
                                               std::shared_ptr<KQDateFormatter> formatter) {
        auto item = std::shared_ptr<DateBasedItem>(new DateBasedItem());
        item->mode_ = mode;
        item->maximum_ = maximum;
        item->highlight_ = highlight;
        item->formatter_ = std::move(formatter);
        return item;
    }
    // Builds picker and cell once and returns the same cells from then on. The picker's present
    // date is taken over at the end, so the row shows a value, and the delegate may be told,
    // before the user touches anything.
    const QVManualEntryCells& tableViewCells() override {
        if (!cells_.empty()) return cells_;
        picker_ = UXDatePicker::init();
        picker_->setDatePickerMode(mode_);
        picker_->setMaximumDate(maximum_);
        // The item owns the picker and the picker owns this handler, so a strong pointer here
        // would keep all of them alive for good.
        std::weak_ptr<DateBasedItem> weak = kq::weakAs<DateBasedItem>(this);
        picker_->addActionForControlEvents(
            [weak](UXControl&) {
                if (auto self = weak.lock()) self->_datePickerDidChange();
            },
            UXControlEvents::AllEvents);
        cell_ = _createQVManualDataEntryTableViewCell(title(), secondaryLabel(), QVManualDataEntryTypePicker, highlight_);
        cell_->setInputView(hosted(picker_));
        // Set before the first value is reported: a delegate that asks for the cells from its
        // callback then gets these and doesn't start a second build.
        cells_ = {cell_};
        _datePickerDidChange();
        return cells_;
    }
    // Nil until a first date is saved. While the user is still choosing between two readings of a
    // time, the earlier date stays.
    KQValue generateValue() override { return chosen_ ? KQValue(*chosen_) : KQValue(); }
    // Values that aren't dates are ignored. A date goes through the picker and the same path as a
    // user's choice, so it loses its seconds and is held to the maximum: 10:15:42 is stored as
    // 10:15:00.
    void setValue(const KQValue& value) override {
        if (!value.isDate()) return;
        tableViewCells();
        picker_->setDateAnimated(value.dateValue(), false);
        _datePickerDidChange();
    }

private:
    DateBasedItem() = default;
    void _datePickerDidChange() {
        // The completion may run much later, from a button on a sheet, when the item may be gone.
        std::weak_ptr<DateBasedItem> weak = kq::weakAs<DateBasedItem>(this);
        _disambiguateDateComponentsWithCompletion(minuteComponents(*KQGregorianCalendar::currentCalendar(), picker_->date()),
                                                  [weak](KQDate date) {
                                                      if (auto self = weak.lock()) self->_saveDisambiguatedDate(date);
                                                  });
    }
    void _saveDisambiguatedDate(KQDate date) {
        date = earlierOf(date, maximum_);
        // The components have no seconds, but the maximum may bring a fraction in. Flooring after
        // the clamp removes it and can't push the date past the maximum: 700.9 becomes 700.
        chosen_ = KQDate::dateWithTimeIntervalSinceReferenceDate(std::floor(date.timeIntervalSinceReferenceDate()));
        cell_->setValue(formatted(*formatter_, *chosen_));
        // Comes last, so a delegate that reads the value or the cell from its callback sees the
        // new one.
        _didUpdateValue();
    }

    UXDatePickerMode mode_ = UXDatePickerMode::DateAndTime;
    std::optional<KQDate> maximum_;
    std::optional<KQDate> chosen_;
    bool highlight_ = false;
    std::shared_ptr<KQDateFormatter> formatter_;
    std::shared_ptr<UXDatePicker> picker_;
};

// A date row and a time row, each with its own picker.
class TwoPartDateTimeItem : public QVAddDataManualEntryItem {
    KQ_CLASS(TwoPartDateTimeItem, QVAddDataManualEntryItem)
public:
    // Builds its pickers and cells at once, unlike the other kinds, so the remaining methods can
    // use them without a check.
    static std::shared_ptr<TwoPartDateTimeItem> make(std::optional<KQDate> maximum) {
        auto item = std::shared_ptr<TwoPartDateTimeItem>(new TwoPartDateTimeItem());
        item->maximum_ = maximum;
        // Both pickers get the calendar's own zone, since their dates are later split into
        // components by that calendar.
        auto zone = KQGregorianCalendar::currentCalendar()->timeZone();
        std::weak_ptr<TwoPartDateTimeItem> weak = item;
        // One handler serves both pickers, because a change in either means the pair has to be
        // combined again.
        auto changed = [weak](UXControl&) {
            if (auto self = weak.lock()) self->_pickersDidChange();
        };
        for (auto [picker, mode] : {std::pair{&item->datePicker_, UXDatePickerMode::Date}, {&item->timePicker_, UXDatePickerMode::Time}}) {
            *picker = UXDatePicker::init();
            (*picker)->setDatePickerMode(mode);
            (*picker)->setMaximumDate(maximum);
            (*picker)->setTimeZone(zone);
            (*picker)->addActionForControlEvents(changed, UXControlEvents::ValueChanged);
        }
        item->dateFormatter_ = formatterWithStyles(KQDateFormatterStyle::Long, KQDateFormatterStyle::None);
        item->timeFormatter_ = formatterWithStyles(KQDateFormatterStyle::None, KQDateFormatterStyle::Short);
        item->dateCell_ = _createQVManualDataEntryTableViewCell(QVLocalizedString("DATE"), "", QVManualDataEntryTypePicker, true);
        item->timeCell_ = _createQVManualDataEntryTableViewCell(QVLocalizedString("TIME"), "", QVManualDataEntryTypePicker, true);
        item->dateCell_->setInputView(hosted(item->datePicker_));
        item->timeCell_->setInputView(hosted(item->timePicker_));
        item->cells_ = {item->dateCell_, item->timeCell_};
        // Fills in the first value and both texts. The item has not been handed out yet, so there
        // is no delegate to tell.
        item->_pickersDidChange();
        return item;
    }
    const QVManualEntryCells& tableViewCells() override { return cells_; }
    KQValue generateValue() override { return chosen_ ? KQValue(*chosen_) : KQValue(); }
    // Taken as given: no clamping to the maximum.
    void setValue(const KQValue& value) override {
        if (!value.isDate()) return;
        // Stored directly, with its seconds and without the question about repeated clock times: a
        // full date is already unambiguous.
        chosen_ = value.dateValue();
        datePicker_->setDateAnimated(*chosen_, false);
        timePicker_->setDateAnimated(*chosen_, false);
        _relabel();
        _didUpdateValue();
    }
    // Editing starts on the date row; the time row is reached by tapping it.
    void beginEditing() override { dateCell_->beginEditing(); }

private:
    TwoPartDateTimeItem() = default;
    // Takes the day from one picker and the hour and minute from the other. With 3 March 09:00 on
    // the date picker and 5 March 14:30 on the time picker, the result is 3 March 14:30.
    void _pickersDidChange() {
        auto calendar = KQGregorianCalendar::currentCalendar();
        KQDateComponents components = minuteComponents(*calendar, datePicker_->date());
        const auto time = minuteComponents(*calendar, timePicker_->date());
        components.hour = time.hour;
        components.minute = time.minute;
        std::weak_ptr<TwoPartDateTimeItem> weak = kq::weakAs<TwoPartDateTimeItem>(this);
        _disambiguateDateComponentsWithCompletion(components, [weak](KQDate date) {
            if (auto self = weak.lock()) self->_saveDisambiguatedDate(date);
        });
    }
    void _saveDisambiguatedDate(KQDate date) {
        chosen_ = earlierOf(date, maximum_);
        // Shows the clamp to the user. With a maximum of 3 March 12:00, a choice of 14:30 is
        // stored as 12:00 and the time wheel moves back to it.
        timePicker_->setDateAnimated(*chosen_, false);
        _relabel();
        _didUpdateValue();
    }
    // Reads the pickers, not chosen_, so they must be moved before this is called.
    void _relabel() {
        dateCell_->setValue(formatted(*dateFormatter_, datePicker_->date()));
        timeCell_->setValue(formatted(*timeFormatter_, timePicker_->date()));
    }

    std::optional<KQDate> maximum_;
    std::optional<KQDate> chosen_;
    std::shared_ptr<UXDatePicker> datePicker_, timePicker_;
    std::shared_ptr<KQDateFormatter> dateFormatter_, timeFormatter_;
    std::shared_ptr<QVManualDataEntryTableViewCell> dateCell_, timeCell_;
    QVManualEntryCells cells_;
};

// A start and an end date-and-time, kept in order both ways.
class TwoPartDateRangeItem : public QVAddDataManualEntryItem, public QVAddDataManualEntryItemDelegate {
    KQ_CLASS(TwoPartDateRangeItem, QVAddDataManualEntryItem)
public:
    // Made of two date items that report to this one. Each has the same maximum, so neither end
    // can be picked beyond it.
    static std::shared_ptr<TwoPartDateRangeItem> make(std::optional<KQDate> maximum) {
        auto item = std::shared_ptr<TwoPartDateRangeItem>(new TwoPartDateRangeItem());
        item->start_ = dateTimeItemWithMaximumDateHighlightWhenEditing(maximum, true);
        item->end_ = dateTimeItemWithMaximumDateHighlightWhenEditing(maximum, true);
        item->start_->setTitle(QVLocalizedString("STARTS"));
        item->end_->setTitle(QVLocalizedString("ENDS"));
        // The parent owns the two items and they refer back to it weakly, which avoids a cycle.
        item->start_->setDelegate(kq::weakAs<QVAddDataManualEntryItemDelegate>(item.get()));
        item->end_->setDelegate(kq::weakAs<QVAddDataManualEntryItemDelegate>(item.get()));
        return item;
    }
    const QVManualEntryCells& tableViewCells() override {
        if (cells_.empty()) {
            // Start rows come before end rows. Asking each child builds its cell, which also gives
            // that end its first date.
            cells_ = start_->tableViewCells();
            const auto& end = end_->tableViewCells();
            cells_.insert(cells_.end(), end.begin(), end.end());
        }
        return cells_;
    }
    // An end whose cell has not been built goes into the range as a nil value.
    KQValue generateValue() override {
        return KQValue(XJValueRange::valueRangeWithMinValueMaxValue(start_->generateValue(), end_->generateValue()));
    }
    void beginEditing() override { start_->beginEditing(); }

    // The end that was not touched follows the one that was. With 10:00 to 11:00, moving the start
    // to 12:00 sets the end to 12:00 too. That set calls back in here with the end as the item;
    // the two are then equal, so it stops there. The outer delegate hears of both steps.
    void manualEntryItemDidUpdate(QVAddDataManualEntryItem& item) override {
        const KQValue start = start_->generateValue(), end = end_->generateValue();
        // While the first child is being built the other has no date yet, so there is nothing to
        // compare.
        if (start.isDate() && end.isDate()) {
            if (&item == start_.get() && start.dateValue() > end.dateValue()) end_->setValue(start);
            if (&item == end_.get() && end.dateValue() < start.dateValue()) start_->setValue(end);
        }
        _didUpdateValue();
    }
    // A child that must ask about a repeated clock time shows its sheet through the parent's
    // delegate. Without one, nothing is shown and the completion is not called.
    void presentViewControllerAnimatedCompletion(const std::shared_ptr<UXViewController>& controller, bool animated,
                                                 std::function<void()> completion) override {
        if (auto d = delegate()) d->presentViewControllerAnimatedCompletion(controller, animated, std::move(completion));
    }

private:
    TwoPartDateRangeItem() = default;
    QVAddDataManualEntryItemRef start_, end_;
    QVManualEntryCells cells_;
};

// A number typed into one entry cell.
class NumberBasedItem : public EntryCellItem, public QVManualDataEntryTableViewCellDelegate {
    KQ_CLASS(NumberBasedItem, EntryCellItem)
public:
    // The type is handed on to the cell; the formatter is used both to show a number and to read
    // it back.
    static std::shared_ptr<NumberBasedItem> make(QVManualDataEntryType type, std::shared_ptr<KQNumberFormatter> formatter) {
        auto item = std::shared_ptr<NumberBasedItem>(new NumberBasedItem());
        item->type_ = type;
        item->formatter_ = std::move(formatter);
        return item;
    }
    const QVManualEntryCells& tableViewCells() override {
        if (cells_.empty()) {
            cell_ = _createQVManualDataEntryTableViewCell(title(), secondaryLabel(), type_, false);
            cell_->setDelegate(kq::weakAs<QVManualDataEntryTableViewCellDelegate>(this));
            cells_ = {cell_};
        }
        return cells_;
    }
    // The typed text is the state: it is parsed anew on each call. No cell, no text, no formatter
    // or text that is not a number gives nil.
    KQValue generateValue() override {
        if (!cell_ || cell_->value().empty() || !formatter_) return {};
        const auto number = formatter_->numberFromString(cell_->value());
        return number ? KQValue(*number) : KQValue();
    }
    // The cell is built first, so a value can be set before the table asks for it. A value that is
    // not a number leaves the text alone, yet the delegate is still told.
    void setValue(const KQValue& value) override {
        tableViewCells();
        if (value.isNumber() && formatter_)
            cell_->setValue(formatter_->stringFromNumber(KQDecimalNumber::fromDouble(value.doubleValue())).value_or(""));
        _didUpdateValue();
    }
    void manualDataEntryTableViewCellValueDidChangeToValue(QVManualDataEntryTableViewCell&, const std::string&) override {
        // The new text is not needed here, since generateValue reads it from the cell.
        _didUpdateValue();
    }

private:
    NumberBasedItem() = default;
    QVManualDataEntryType type_ = QVManualDataEntryTypeNone;
    std::shared_ptr<KQNumberFormatter> formatter_;
};

// One checkmarked row among titled rows.
class MultiSelectItem : public QVAddDataManualEntryItem {
    KQ_CLASS(MultiSelectItem, QVAddDataManualEntryItem)
public:
    // The index counts from 0 in the order of the titles; one outside them leaves every row
    // unmarked.
    static std::shared_ptr<MultiSelectItem> make(std::vector<std::string> titles, int64_t selected) {
        auto item = std::shared_ptr<MultiSelectItem>(new MultiSelectItem());
        item->titles_ = std::move(titles);
        item->selected_ = selected;
        return item;
    }
    const QVManualEntryCells& tableViewCells() override {
        if (cells_.empty()) {
            for (size_t i = 0; i < titles_.size(); ++i) {
                auto cell = _createUXTableViewCell();
                cell->setText(titles_[i]);
                cell->textLabel()->setFont(UXFont::preferredFontForTextStyle(UXFontTextStyleBody));
                cell->textLabel()->setText(titles_[i]);
                if (int64_t(i) == selected_) cell->setAccessoryType(UXTableViewCellAccessoryType::Checkmark);
                cells_.push_back(cell);
            }
        }
        return cells_;
    }
    // Once the cells exist their checkmarks are the state, and selected_ has merely set the first
    // one. The result is the row's index, or 0 when no row is marked.
    KQValue generateValue() override {
        for (size_t i = 0; i < cells_.size(); ++i)
            if (cells_[i]->accessoryType() == UXTableViewCellAccessoryType::Checkmark) return KQValue(int64_t(i));
        return KQValue(int64_t(0));
    }
    // Compared by address, so exactly the tapped cell ends up marked. Tapping the marked row keeps
    // it, but still reports an update.
    void cellForItemTapped(UXTableViewCell& tapped) override {
        for (auto& cell : cells_)
            cell->setAccessoryType(cell.get() == &tapped ? UXTableViewCellAccessoryType::Checkmark : UXTableViewCellAccessoryType::None);
        _didUpdateValue();
    }

private:
    MultiSelectItem() = default;
    std::vector<std::string> titles_;
    int64_t selected_ = 0;
    QVManualEntryCells cells_;
};

// Feet and inches on two wheels; the value is in feet.
class HeightPickerItem : public EntryCellItem, public UXPickerViewDataSource, public UXPickerViewDelegate {
    KQ_CLASS(HeightPickerItem, EntryCellItem)
public:
    static std::shared_ptr<HeightPickerItem> make(std::string feet, std::string inch) {
        auto item = std::shared_ptr<HeightPickerItem>(new HeightPickerItem());
        item->feet_ = std::move(feet);
        item->inch_ = std::move(inch);
        return item;
    }
    // The data source goes in before rows are selected, as the wheels have no rows without it. Row
    // numbers are the amounts themselves, so rows 5 and 4 start the item at 5 feet 4 inches.
    const QVManualEntryCells& tableViewCells() override {
        if (!cells_.empty()) return cells_;
        picker_ = UXPickerView::init();
        picker_->setDataSource(kq::weakAs<UXPickerViewDataSource>(this).lock());
        picker_->setDelegate(kq::weakAs<UXPickerViewDelegate>(this).lock());
        picker_->selectRowInComponentAnimated(5, 0, false);
        picker_->selectRowInComponentAnimated(4, 1, false);
        cell_ = _createQVManualDataEntryTableViewCell(title(), secondaryLabel(), QVManualDataEntryTypePicker, false);
        cell_->setInputView(picker_);
        cells_ = {cell_};
        _showSelection();
        return cells_;
    }
    KQValue generateValue() override {
        if (!cell_ || cell_->value().empty()) return {};
        // Rows 5 and 4 give 5 + 4 / 12, about 5.33 feet. The division is made in double; whole
        // numbers would lose the inches.
        return KQValue(double(picker_->selectedRowInComponent(0)) + double(picker_->selectedRowInComponent(1)) / 12.0);
    }

    int64_t numberOfComponentsInPickerView(UXPickerView&) override { return 2; }
    // Feet run from 0 to 9 and inches from 0 to 11, so twelve inches can't be picked beside a foot
    // count.
    int64_t pickerViewNumberOfRowsInComponent(UXPickerView&, int64_t component) override { return component == 0 ? 10 : 12; }
    UXAttributedStringRef pickerViewAttributedTitleForRowForComponent(UXPickerView&, int64_t row, int64_t component) override {
        return UXAttributedString::initWithString(rowTitle(row, component));
    }
    // Measures every title of the wheel, so the column fits its longest one whatever the language
    // of the units.
    std::optional<double> pickerViewWidthForComponent(UXPickerView& picker, int64_t component) override {
        std::vector<std::string> titles;
        for (int64_t row = 0; row < pickerViewNumberOfRowsInComponent(picker, component); ++row) titles.push_back(rowTitle(row, component));
        return XJPickerViewTitleMeasurer::widthOfWidestTitle(titles, UXFont::systemFontOfSize(23.5));
    }
    void pickerViewDidSelectRowInComponent(UXPickerView&, int64_t, int64_t) override { _showSelection(); }

private:
    HeightPickerItem() = default;
    // Component 0 is feet and the other one inches, as in the row counts above.
    std::string rowTitle(int64_t row, int64_t component) const {
        const std::string number = XJIntegerFormatter()->stringFromNumber(KQDecimalNumber::fromInteger(row)).value_or("");
        return XJValueAndUnitString(number, component == 0 ? feet_ : inch_);
    }
    // Needs both cell and picker, so the build calls it last; after that it runs on each turn of a
    // wheel.
    void _showSelection() {
        cell_->setValue(KQFormat(XJHealthInterfaceLocalizedString("FEET_INCH_FORMAT %@ %@"), picker_->selectedRowInComponent(0),
                                 picker_->selectedRowInComponent(1)));
        _didUpdateValue();
    }

    std::string feet_, inch_;
    std::shared_ptr<UXPickerView> picker_;
};

}  // namespace

KQ_REGISTER_CLASS(EntryCellItem)
KQ_REGISTER_CLASS(DateBasedItem)
KQ_REGISTER_CLASS(TwoPartDateTimeItem)
KQ_REGISTER_CLASS(TwoPartDateRangeItem)
KQ_REGISTER_CLASS(NumberBasedItem)
KQ_REGISTER_CLASS(MultiSelectItem)
KQ_REGISTER_CLASS(HeightPickerItem)

// Factories.

std::shared_ptr<QVAddDataManualEntryItem> QVAddDataManualEntryItem::dateItemWithMaximumDate(std::optional<KQDate> maximum) {
    return DateBasedItem::make(UXDatePickerMode::Date, maximum, false,
                               formatterWithStyles(KQDateFormatterStyle::Long, KQDateFormatterStyle::None));
}

std::shared_ptr<QVAddDataManualEntryItem> QVAddDataManualEntryItem::timeItemWithMaximumDate(std::optional<KQDate> maximum) {
    return DateBasedItem::make(UXDatePickerMode::Time, maximum, false,
                               formatterWithStyles(KQDateFormatterStyle::None, KQDateFormatterStyle::Short));
}

std::shared_ptr<QVAddDataManualEntryItem> QVAddDataManualEntryItem::dateTimeItemWithMaximumDate(std::optional<KQDate> maximum) {
    // The two ends of a date range pass true instead, so their cells highlight while being edited.
    return dateTimeItemWithMaximumDateHighlightWhenEditing(maximum, false);
}

std::shared_ptr<QVAddDataManualEntryItem> QVAddDataManualEntryItem::dateTimeItemWithMaximumDateHighlightWhenEditing(
    std::optional<KQDate> maximum, bool highlight) {
    auto formatter = KQDateFormatter::init();
    // A template names the fields wanted and leaves their order and punctuation to the user's
    // locale, unlike a fixed format.
    formatter->setLocalizedDateFormatFromTemplate(XJDateAndTimeWithYearTemplate);
    return DateBasedItem::make(UXDatePickerMode::DateAndTime, maximum, highlight, std::move(formatter));
}

std::shared_ptr<QVAddDataManualEntryItem> QVAddDataManualEntryItem::twoPartDateTimeItemWithMaximumDate(std::optional<KQDate> maximum) {
    return TwoPartDateTimeItem::make(maximum);
}

std::shared_ptr<QVAddDataManualEntryItem> QVAddDataManualEntryItem::twoPartDateRangeItemWithMaximumEndDate(
    std::optional<KQDate> maximum) {
    return TwoPartDateRangeItem::make(maximum);
}

std::shared_ptr<QVAddDataManualEntryItem> QVAddDataManualEntryItem::numericItemWithManualEntryTypeNumberFormatter(
    QVManualDataEntryType type, std::shared_ptr<KQNumberFormatter> formatter) {
    return NumberBasedItem::make(type, std::move(formatter));
}

std::shared_ptr<QVAddDataManualEntryItem> QVAddDataManualEntryItem::multiSelectItemWithEntriesSelectedIndex(
    std::vector<std::string> entries, int64_t selectedIndex) {
    return MultiSelectItem::make(std::move(entries), selectedIndex);
}

std::shared_ptr<QVAddDataManualEntryItem> QVAddDataManualEntryItem::heightPickerItemWithFeetUnitStringInchUnitString(
    std::string feet, std::string inch) {
    return HeightPickerItem::make(std::move(feet), std::move(inch));
}

// The base.

const QVManualEntryCells& QVAddDataManualEntryItem::tableViewCells() { KQRaiseAbstractMethod(className(), "tableViewCells"); }

// A new kind must override this and tableViewCells; the other virtual methods have a usable
// default here.
KQValue QVAddDataManualEntryItem::generateValue() { KQRaiseAbstractMethod(className(), "generateValue"); }

// Reached by kinds that take no value from outside, such as the date range, the checkmark rows and
// the height picker. The value is dropped and the call logged.
void QVAddDataManualEntryItem::setValue(const KQValue&) {
    KQLogDefault(XJLogQuillmere(),
                 "%{public}@ has been called on %{public}@, which does not implement this method. This is probably a mistake.",
                 "setValue:", description());
}

void QVAddDataManualEntryItem::cellForItemTapped(UXTableViewCell& cell) {
    // A plain cell makes the cast null and the tap does nothing; the checkmark rows override this
    // method for that reason.
    if (auto entry = dynamic_cast<QVManualDataEntryTableViewCell*>(&cell)) entry->beginEditing();
}

std::shared_ptr<UXTableViewCell> QVAddDataManualEntryItem::_createUXTableViewCell() {
    return UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "");
}

std::shared_ptr<QVManualDataEntryTableViewCell> QVAddDataManualEntryItem::_createQVManualDataEntryTableViewCell(
    const std::string& displayName, const std::string& unitName, QVManualDataEntryType type, bool highlight) {
    auto cell = QVManualDataEntryTableViewCell::initWithDisplayNameUnitNameDataEntryType(displayName, unitName, type);
    cell->setShouldHighlightWhenEditing(highlight);
    return cell;
}

// Subclasses call this after storing their new state, since the delegate may read it back at once.
// Without a delegate it does nothing.
void QVAddDataManualEntryItem::_didUpdateValue() {
    if (auto d = delegate()) d->manualEntryItemDidUpdate(*this);
}

// Turns clock components into one date. A single candidate completes before this returns. Several,
// as when the clocks go back and 01:30 comes twice, are put to the user on a sheet, and the
// completion runs on the choice. With no candidate, or no delegate to show the sheet, the
// completion is not called and the caller keeps its old value.
void QVAddDataManualEntryItem::_disambiguateDateComponentsWithCompletion(const KQDateComponents& components,
                                                                       std::function<void(KQDate)> completion) {
    const auto candidates = xj_disambiguatedDSTDatesForComponents(*KQGregorianCalendar::currentCalendar(), components);
    if (candidates.size() == 1) {
        completion(candidates.front());
        return;
    }
    auto d = delegate();
    if (candidates.empty() || !d) return;
    auto sheet = UXAlertController::alertControllerWithTitleMessagePreferredStyle(std::nullopt, std::nullopt,
                                                                                 UXAlertControllerStyle::ActionSheet);
    auto formatter = formatterWithStyles(KQDateFormatterStyle::Long, KQDateFormatterStyle::Long);
    // Every button's handler needs the completion, which has been moved in just once, so they
    // share one copy.
    auto shared = std::make_shared<std::function<void(KQDate)>>(std::move(completion));
    for (const auto& candidate : candidates)
        sheet->addAction(UXAlertAction::actionWithTitleStyleHandler(formatted(*formatter, candidate), UXAlertActionStyle::Default,
                                                                    [shared, candidate](UXAlertAction&) { (*shared)(candidate); }));
    d->presentViewControllerAnimatedCompletion(sheet, true, nullptr);
}

// The spinner.

std::shared_ptr<QVAddDataManualEntrySpinner> QVAddDataManualEntrySpinner::init() {
    return std::shared_ptr<QVAddDataManualEntrySpinner>(new QVAddDataManualEntrySpinner());
}

// Asked of the data source each time, not cached, so the count follows its data; without a source
// the wheel is empty.
int64_t QVAddDataManualEntrySpinner::rowCount() {
    auto source = dataSource();
    return source ? source->numberOfRowsInManualEntrySpinner(*this) : 0;
}

std::string QVAddDataManualEntrySpinner::titleForRow(int64_t row) {
    auto source = dataSource();
    // The range is checked here, so the source is not asked for a row it doesn't have; such a row
    // has an empty title.
    return source && row >= 0 && row < rowCount() ? source->manualEntrySpinnerTitleForRow(*this, row) : "";
}

const QVManualEntryCells& QVAddDataManualEntrySpinner::tableViewCells() {
    if (!cells_.empty()) return cells_;
    picker_ = UXPickerView::init();
    picker_->setDataSource(kq::weakAs<UXPickerViewDataSource>(this).lock());
    picker_->setDelegate(kq::weakAs<UXPickerViewDelegate>(this).lock());
    cell_ = _createQVManualDataEntryTableViewCell(title(), secondaryLabel(), QVManualDataEntryTypePicker, false);
    cell_->setInputView(hosted(picker_));
    cells_ = {cell_};
    // selectedIndex_ may have been set before the picker existed, and this is where that choice
    // reaches the wheel. The source must be attached by then.
    picker_->selectRowInComponentAnimated(selectedIndex_, 0, false);
    _showSelectedRow();
    return cells_;
}

void QVAddDataManualEntrySpinner::_showSelectedRow() {
    // The title comes from the row the wheel is really on, so the picker has to be moved before
    // this call.
    cell_->setValue(titleForRow(picker_->selectedRowInComponent(0)));
    _didUpdateValue();
}

KQValue QVAddDataManualEntrySpinner::generateValue() {
    // A row with an empty title counts as no value, as does a spinner whose cell is not built yet.
    if (!cell_ || cell_->value().empty()) return {};
    return KQValue(picker_->selectedRowInComponent(0));
}

void QVAddDataManualEntrySpinner::setValue(const KQValue& value) {
    // Rows outside the wheel (the workout list's -1 for a missing type) change nothing.
    if (!value.isNumber()) return;
    const int64_t row = value.integerValue();
    // Without a data source the count is 0, so any row is refused: attach the source before
    // setting a value.
    if (row < 0 || row >= rowCount()) return;
    selectedIndex_ = row;
    // Before the cells are built the row is just remembered and the delegate is not told; both
    // happen when the cells are made.
    if (!picker_) return;
    picker_->selectRowInComponentAnimated(row, 0, false);
    _showSelectedRow();
}

void QVAddDataManualEntrySpinner::beginEditing() {
    // Makes sure cell_ exists before it is used.
    tableViewCells();
    cell_->beginEditing();
}

void QVAddDataManualEntrySpinner::setTitle(std::string title) {
    // The base keeps the title for a cell built later; one already on screen is renamed below.
    QVAddDataManualEntryItem::setTitle(title);
    if (cell_) cell_->setDisplayName(std::move(title));
}

// Falls back on the remembered row when there is no value yet, so a row set before the cells are
// built is still reported.
int64_t QVAddDataManualEntrySpinner::selectedRow() {
    const KQValue value = generateValue();
    return value.isNil() ? selectedIndex_ : value.integerValue();
}

// Reasons count from 1 and rows from 0, and the result is capped at 2: row 0 gives 1, row 1 gives
// 2, and row 5 gives 2 as well.
int64_t QVAddDataManualEntrySpinner::_qv_deliveryReason() { return std::min<int64_t>(selectedRow() + 1, 2); }

void QVAddDataManualEntrySpinner::set_qv_deliveryReason(int64_t reason) {
    // The reverse of the getter: 1 selects row 0, while 2 or more selects row 1. A reason of 0
    // becomes row -1, which setValue ignores.
    setValue(KQValue(std::min<int64_t>(reason - 1, 1)));
}

int64_t QVAddDataManualEntrySpinner::pickerViewNumberOfRowsInComponent(UXPickerView&, int64_t) { return rowCount(); }

std::shared_ptr<UXView> QVAddDataManualEntrySpinner::pickerViewViewForRowForComponentReusingView(UXPickerView&, int64_t row, int64_t,
                                                                                                const std::shared_ptr<UXView>& reusing) {
    // A label handed back by the wheel keeps its font and alignment, so just its text is replaced;
    // anything that is not a label leads to a new one.
    auto label = kq::as<UXLabel>(reusing);
    if (!label) {
        label = UXLabel::initWithFrame({});
        label->setFont(UXFont::systemFontOfSize(23.5));
        label->setTextAlignment(UXTextAlignment::Center);
        label->setAdjustsFontSizeToFitWidth(true);
    }
    label->setText(titleForRow(row));
    return label;
}

void QVAddDataManualEntrySpinner::pickerViewDidSelectRowInComponent(UXPickerView&, int64_t row, int64_t) {
    // Remembered too, so selectedRow still has an answer when the row's title is empty and there
    // is no value.
    selectedIndex_ = row;
    _showSelectedRow();
}
