#pragma once

// The health interface's simple data-entry rows: plain text, a date within a
// range (in the GMT Gregorian calendar), a multiple choice, a height and a
// weight. Each row owns its cell, reports its value as a one-entry dictionary
// under its model key ({key: null marker} when empty), tells its delegate when the
// user changes it, and sends the keyboard toolbar's previous, next and done to
// its toolbar delegate. Main thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/core/KQValue.h"
#include "platform/kits/healthinterface/XJValueRange.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/health/XJCharacteristics.h"
#include "platform/ui/UXTableView.h"

class XJSimpleDataEntryItem;

class XJSimpleDataEntryItemDelegate {
public:
    virtual ~XJSimpleDataEntryItemDelegate() = default;
    virtual void dataEntryItemDidUpdateValue(XJSimpleDataEntryItem& item) = 0;
};

class XJSimpleDataEntryItemToolbarDelegate {
public:
    virtual ~XJSimpleDataEntryItemToolbarDelegate() = default;
    virtual void dataEntryItemDonePressed(XJSimpleDataEntryItem& item) = 0;
    virtual void dataEntryItemPrevPressed(XJSimpleDataEntryItem& item) = 0;
    virtual void dataEntryItemNextPressed(XJSimpleDataEntryItem& item) = 0;
};

// Date components as the date item reports them: {"year", "month", "day"}.
KQValue XJDateComponentsValue(const std::optional<XJDateComponents>& components);
std::optional<XJDateComponents> XJDateComponentsFromValue(const KQValue& value);
// The GMT Gregorian day of `date`, and its start.
XJDateComponents XJDataEntryDateComponentsFromDate(const KQDate& date);
KQDate XJDataEntryDateFromComponents(const XJDateComponents& components);
// The same day `years` years earlier or later (29 February becomes 28 February).
XJDateComponents XJDataEntryComponentsAddingYears(XJDateComponents components, int64_t years);

class XJSimpleDataEntryItem : public KQObject {
    KQ_CLASS(XJSimpleDataEntryItem, KQObject)
public:
    const std::string& title() const { return title_; }
    const std::string& modelKey() const { return key_; }
    int64_t placeholderType() const { return placeholderType_; }
    std::shared_ptr<XJSimpleDataEntryItemDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<XJSimpleDataEntryItemDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<XJSimpleDataEntryItemToolbarDelegate> toolbarDelegate() const { return toolbarDelegate_.lock(); }
    void setToolbarDelegate(std::weak_ptr<XJSimpleDataEntryItemToolbarDelegate> delegate) { toolbarDelegate_ = std::move(delegate); }

    // {modelKey: value}; the null marker when empty.
    KQDictionary formattedKeyAndValue() const { return KQDictionary{{key_, value_.isNil() ? KQValue::null() : value_}}; }
    const KQValue& value() const { return value_; }
    // The row's cell: the title and the value's text.
    const std::shared_ptr<UXTableViewCell>& cell();
    void beginEditing() { editing_ = true; }
    void endEditing() { editing_ = false; }
    bool isEditing() const { return editing_; }
    // Texts that follow the locale are made again.
    virtual void localeDidChange(const KQNotification&) { _updateCell(); }
    // ---- the keyboard toolbar
    void _tapPrevious();
    void _tapNext();
    void _tapDone();

protected:
    XJSimpleDataEntryItem() = default;
    void _initWithTitleKeyPlaceholderType(std::string title, std::string key, int64_t placeholderType);
    // What the user chose: stored, shown, told to the delegate.
    void _userSetValue(KQValue value);
    void _setInitialValue(KQValue value) { value_ = std::move(value); }
    virtual std::string _displayText() const;
    void _updateCell();

private:
    std::string title_, key_;
    int64_t placeholderType_ = 0;
    KQValue value_;
    bool editing_ = false;
    std::shared_ptr<UXTableViewCell> cell_;
    std::weak_ptr<XJSimpleDataEntryItemDelegate> delegate_;
    std::weak_ptr<XJSimpleDataEntryItemToolbarDelegate> toolbarDelegate_;
};
using XJSimpleDataEntryItemRef = std::shared_ptr<XJSimpleDataEntryItem>;

class XJSimpleDataEntryPlainTextItem : public XJSimpleDataEntryItem {
    KQ_CLASS(XJSimpleDataEntryPlainTextItem, XJSimpleDataEntryItem)
public:
    static std::shared_ptr<XJSimpleDataEntryPlainTextItem> initWithTitleKeyInitialValueIntentionPlaceholderType(
        std::string title, std::string key, std::optional<std::string> initialValue, int64_t intention, int64_t placeholderType);
    int64_t textIntention() const { return intention_; }
    // Typing: an empty text is no value.
    void _enterText(const std::string& text);

protected:
    XJSimpleDataEntryPlainTextItem() = default;

private:
    int64_t intention_ = 0;
};

class XJSimpleDataEntryDateItem : public XJSimpleDataEntryItem {
    KQ_CLASS(XJSimpleDataEntryDateItem, XJSimpleDataEntryItem)
public:
    // `range` holds dates (KQValue dates); a chosen date is kept inside it.
    static std::shared_ptr<XJSimpleDataEntryDateItem> initWithTitleKeyInitialDateDefaultDateRangePlaceholderType(
        std::string title, std::string key, std::optional<KQDate> initialDate, KQDate defaultDate,
        std::shared_ptr<const XJValueRange> range, int64_t placeholderType);
    // Where the picker opens: the value's date, else the default date.
    KQDate pickerDate() const;
    const KQDate& defaultDate() const { return defaultDate_; }
    const std::shared_ptr<const XJValueRange>& dateRange() const { return range_; }
    void _pickDate(const KQDate& date);

protected:
    XJSimpleDataEntryDateItem() = default;
    std::string _displayText() const override;

private:
    KQDate defaultDate_;
    std::shared_ptr<const XJValueRange> range_;
};

class XJSimpleDataEntryMultipleChoiceItem : public XJSimpleDataEntryItem {
    KQ_CLASS(XJSimpleDataEntryMultipleChoiceItem, XJSimpleDataEntryItem)
public:
    static std::shared_ptr<XJSimpleDataEntryMultipleChoiceItem> initWithTitleKeyChoicesNamesInitialChoicePlaceholderType(
        std::string title, std::string key, std::vector<int64_t> choices, std::vector<std::string> names, std::optional<int64_t> initialChoice,
        int64_t placeholderType);
    std::optional<int64_t> selectedChoice() const;
    const std::vector<int64_t>& choices() const { return choices_; }
    // A choice that is not offered changes nothing.
    void _selectChoice(int64_t choice);

protected:
    XJSimpleDataEntryMultipleChoiceItem() = default;
    std::string _displayText() const override;

private:
    std::vector<int64_t> choices_;
    std::vector<std::string> names_;
};

// Height in centimetres, weight in kilograms; none or not above 0 is no value.
class XJSimpleDataEntryMeasureItem : public XJSimpleDataEntryItem {
    KQ_CLASS(XJSimpleDataEntryMeasureItem, XJSimpleDataEntryItem)
public:
    void _enterMeasure(std::optional<double> value);

protected:
    XJSimpleDataEntryMeasureItem() = default;
    void _initMeasure(std::string title, std::string key, std::optional<double> initial, std::optional<double> defaultValue, std::string unit,
                      int64_t placeholderType);
    std::string _displayText() const override;

private:
    std::optional<double> default_;
    std::string unit_;
};

class XJSimpleDataEntryHeightItem : public XJSimpleDataEntryMeasureItem {
    KQ_CLASS(XJSimpleDataEntryHeightItem, XJSimpleDataEntryMeasureItem)
public:
    static std::shared_ptr<XJSimpleDataEntryHeightItem> initWithTitleKeyInitialHeightDefaultHeightPlaceholderType(
        std::string title, std::string key, std::optional<double> heightInCm, std::optional<double> defaultHeight, int64_t placeholderType);

protected:
    XJSimpleDataEntryHeightItem() = default;
};

class XJSimpleDataEntryWeightItem : public XJSimpleDataEntryMeasureItem {
    KQ_CLASS(XJSimpleDataEntryWeightItem, XJSimpleDataEntryMeasureItem)
public:
    static std::shared_ptr<XJSimpleDataEntryWeightItem> initWithTitleKeyInitialWeightDefaultWeightPlaceholderType(
        std::string title, std::string key, std::optional<double> weightInKg, std::optional<double> defaultWeight, int64_t placeholderType);

protected:
    XJSimpleDataEntryWeightItem() = default;
};
