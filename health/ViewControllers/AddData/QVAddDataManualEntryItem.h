#pragma once

// One input of an add-data form: a date, a date range, a number, a choice
// among titles, a height in feet and inches, or a row of a picker wheel.
// Each item makes its rows once and keeps them, owns the picker its rows use
// as keyboard, turns what was chosen into a value and tells its delegate
// after every change. Values travel as KQValue: a date, a number, an
// XJValueRange object, or nil. Main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "health/ViewControllers/AddData/QVManualDataEntryTableViewCell.h"
#include "platform/core/KQValue.h"
#include "platform/intl/KQDateFormatter.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/intl/KQNumberFormatter.h"
#include "platform/ui/UXPickerView.h"
#include "platform/ui/UXTableView.h"
#include "platform/ui/UXViewController.h"

class QVAddDataManualEntryItem;

class QVAddDataManualEntryItemDelegate {
public:
    virtual ~QVAddDataManualEntryItemDelegate() = default;
    virtual void manualEntryItemDidUpdate(QVAddDataManualEntryItem& item) = 0;
    // The item needs the user to choose (the sheet of a repeated local time).
    virtual void presentViewControllerAnimatedCompletion(const std::shared_ptr<UXViewController>& controller, bool animated,
                                                         std::function<void()> completion) = 0;
};

using QVManualEntryCells = std::vector<std::shared_ptr<UXTableViewCell>>;

class QVAddDataManualEntryItem : public KQObject {
    KQ_CLASS(QVAddDataManualEntryItem, KQObject)
public:
    static std::shared_ptr<QVAddDataManualEntryItem> dateItemWithMaximumDate(std::optional<KQDate> maximum);
    static std::shared_ptr<QVAddDataManualEntryItem> timeItemWithMaximumDate(std::optional<KQDate> maximum);
    static std::shared_ptr<QVAddDataManualEntryItem> dateTimeItemWithMaximumDate(std::optional<KQDate> maximum);
    static std::shared_ptr<QVAddDataManualEntryItem> dateTimeItemWithMaximumDateHighlightWhenEditing(std::optional<KQDate> maximum,
                                                                                                    bool highlight);
    static std::shared_ptr<QVAddDataManualEntryItem> twoPartDateTimeItemWithMaximumDate(std::optional<KQDate> maximum);
    static std::shared_ptr<QVAddDataManualEntryItem> twoPartDateRangeItemWithMaximumEndDate(std::optional<KQDate> maximum);
    static std::shared_ptr<QVAddDataManualEntryItem> numericItemWithManualEntryTypeNumberFormatter(
        QVManualDataEntryType type, std::shared_ptr<KQNumberFormatter> formatter);
    static std::shared_ptr<QVAddDataManualEntryItem> multiSelectItemWithEntriesSelectedIndex(std::vector<std::string> entries,
                                                                                            int64_t selectedIndex);
    static std::shared_ptr<QVAddDataManualEntryItem> heightPickerItemWithFeetUnitStringInchUnitString(std::string feet,
                                                                                                     std::string inch);

    // Made on the first call, the same cells afterwards. Raises in the base.
    virtual const QVManualEntryCells& tableViewCells();
    // Raises in the base.
    virtual KQValue generateValue();
    // The base logs that the kind takes no value.
    virtual void setValue(const KQValue& value);
    virtual void beginEditing() {}
    // An entry cell begins editing.
    virtual void cellForItemTapped(UXTableViewCell& cell);
    virtual void resetItem() {}

    const std::string& title() const { return title_; }
    virtual void setTitle(std::string title) { title_ = std::move(title); }
    const std::string& secondaryLabel() const { return secondaryLabel_; }
    void setSecondaryLabel(std::string label) { secondaryLabel_ = std::move(label); }
    std::shared_ptr<QVAddDataManualEntryItemDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<QVAddDataManualEntryItemDelegate> delegate) { delegate_ = std::move(delegate); }

protected:
    QVAddDataManualEntryItem() = default;
    static std::shared_ptr<UXTableViewCell> _createUXTableViewCell();
    static std::shared_ptr<QVManualDataEntryTableViewCell> _createQVManualDataEntryTableViewCell(
        const std::string& displayName, const std::string& unitName, QVManualDataEntryType type, bool highlight);
    void _didUpdateValue();
    // One candidate: at once. Several: a sheet through the delegate, and
    // the chosen one; without a delegate the completion never runs.
    void _disambiguateDateComponentsWithCompletion(const KQDateComponents& components, std::function<void(KQDate)> completion);

private:
    std::string title_;
    std::string secondaryLabel_;
    std::weak_ptr<QVAddDataManualEntryItemDelegate> delegate_;
};

using QVAddDataManualEntryItemRef = std::shared_ptr<QVAddDataManualEntryItem>;

class QVAddDataManualEntrySpinner;

class QVAddDataManualEntrySpinnerDataSource {
public:
    virtual ~QVAddDataManualEntrySpinnerDataSource() = default;
    virtual int64_t numberOfRowsInManualEntrySpinner(QVAddDataManualEntrySpinner& spinner) = 0;
    virtual std::string manualEntrySpinnerTitleForRow(QVAddDataManualEntrySpinner& spinner, int64_t row) = 0;
};

// A row chosen on a one-wheel picker whose rows come from a data source.
class QVAddDataManualEntrySpinner : public QVAddDataManualEntryItem,
                                    public UXPickerViewDataSource,
                                    public UXPickerViewDelegate {
    KQ_CLASS(QVAddDataManualEntrySpinner, QVAddDataManualEntryItem)
public:
    static std::shared_ptr<QVAddDataManualEntrySpinner> init();

    const QVManualEntryCells& tableViewCells() override;
    // The selected row as an integer; nil while the cell shows nothing.
    KQValue generateValue() override;
    // A whole number among the rows; anything else is ignored.
    void setValue(const KQValue& value) override;
    void beginEditing() override;
    void setTitle(std::string title) override;

    int64_t selectedPickerIndex() const { return selectedIndex_; }
    void setSelectedPickerIndex(int64_t index) { selectedIndex_ = index; }
    std::shared_ptr<QVAddDataManualEntrySpinnerDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(std::weak_ptr<QVAddDataManualEntrySpinnerDataSource> source) { dataSource_ = std::move(source); }
    const std::shared_ptr<UXPickerView>& pickerView() const { return picker_; }
    const std::shared_ptr<QVManualDataEntryTableViewCell>& entryCell() const { return cell_; }

    // The row chosen, or to be selected when the row is made.
    int64_t selectedRow();
    // The insulin form's reading: row 0 basal (1), any later row bolus (2).
    int64_t _qv_deliveryReason();
    void set_qv_deliveryReason(int64_t reason);

    int64_t numberOfComponentsInPickerView(UXPickerView&) override { return 1; }
    int64_t pickerViewNumberOfRowsInComponent(UXPickerView&, int64_t) override;
    std::shared_ptr<UXView> pickerViewViewForRowForComponentReusingView(UXPickerView&, int64_t row, int64_t component,
                                                                       const std::shared_ptr<UXView>& reusing) override;
    void pickerViewDidSelectRowInComponent(UXPickerView&, int64_t row, int64_t component) override;

protected:
    QVAddDataManualEntrySpinner() = default;

private:
    int64_t rowCount();
    std::string titleForRow(int64_t row);
    void _showSelectedRow();

    int64_t selectedIndex_ = 0;
    std::weak_ptr<QVAddDataManualEntrySpinnerDataSource> dataSource_;
    std::shared_ptr<UXPickerView> picker_;
    std::shared_ptr<QVManualDataEntryTableViewCell> cell_;
    QVManualEntryCells cells_;
};
