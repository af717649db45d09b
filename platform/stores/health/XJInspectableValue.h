#pragma once

// A clinical value with its reference range, as the reference-range bar
// draws it.

#include <memory>
#include <optional>
#include <string>

#include <functional>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/core/KQObject.h"
#include "platform/stores/health/XJMedicalRecord.h"

class XJHealthRecordsStore;
class XJInspectableValue;
using XJInspectableValueRef = std::shared_ptr<const XJInspectableValue>;

class XJInspectableValueInRange : public KQObject {
    KQ_CLASS(XJInspectableValueInRange, KQObject)

public:
    static std::shared_ptr<const XJInspectableValueInRange> valueInRange(std::optional<double> value, std::optional<double> low,
                                                                         std::optional<double> high, std::string unit = {},
                                                                         std::optional<KQDate> date = std::nullopt);
    const std::optional<double>& value() const { return value_; }
    const std::optional<double>& lowValue() const { return low_; }
    const std::optional<double>& highValue() const { return high_; }
    const std::string& unit() const { return unit_; }
    // When the value was taken (a chart point's date), if known.
    const std::optional<KQDate>& date() const { return date_; }
    // Equal numbers, unit and date.
    bool isEqual(const KQObject& other) const override;
    // A number and at least one end of its range: something the bar can draw.
    bool hasRenderableContent() const { return value_ && (low_ || high_); }
    // "7.2 [4.0, 10.0] mmol/L", with "-" for a missing number.
    std::string description() const override;

protected:
    XJInspectableValueInRange() = default;

private:
    std::optional<double> value_, low_, high_;
    std::string unit_;
    std::optional<KQDate> date_;
};
using XJInspectableValueInRangeRef = std::shared_ptr<const XJInspectableValueInRange>;

// One coded value of a test result: what was measured, as codings, with its
// own value and reference ranges.
class XJCodedValue : public KQObject {
    KQ_CLASS(XJCodedValue, KQObject)

public:
    static std::shared_ptr<const XJCodedValue> codedValueWithCodings(XJCodings codings, XJInspectableValueRef value = nullptr,
                                                                     std::vector<XJMedicalReferenceRange> referenceRanges = {});
    const XJCodings& codings() const { return codings_; }
    const XJInspectableValueRef& value() const { return value_; }
    const std::vector<XJMedicalReferenceRange>& referenceRanges() const { return ranges_; }

protected:
    XJCodedValue() = default;

private:
    XJCodings codings_;
    XJInspectableValueRef value_;
    std::vector<XJMedicalReferenceRange> ranges_;
};
using XJCodedValueRef = std::shared_ptr<const XJCodedValue>;

// One clinical value: a quantity, a text, a coded-value collection (type 8)
// or a value the provider marked absent, with the reason.
class XJInspectableValue : public KQObject {
    KQ_CLASS(XJInspectableValue, KQObject)

public:
    static constexpr int64_t ValueTypeQuantity = 1;
    static constexpr int64_t ValueTypeString = 2;
    static constexpr int64_t ValueTypeCodedValueCollection = 8;
    static constexpr int64_t ValueTypeDataAbsent = 9;

    static XJInspectableValueRef quantity(double value, std::string unit);
    static XJInspectableValueRef string(std::string text);
    static XJInspectableValueRef codedValueCollection(std::vector<XJCodedValueRef> codedValues);
    static XJInspectableValueRef dataAbsent(std::string reason);

    int64_t valueType() const { return type_; }
    double number() const { return number_; }
    // The unit of a quantity, the text of a string, the reason of an absent value.
    const std::string& text() const { return text_; }
    const std::vector<XJCodedValueRef>& codedValues() const { return coded_; }

protected:
    XJInspectableValue() = default;

private:
    int64_t type_ = 0;
    double number_ = 0;
    std::string text_;
    std::vector<XJCodedValueRef> coded_;
};

class XJInspectableValueCollection : public KQObject {
    KQ_CLASS(XJInspectableValueCollection, KQObject)

public:
    static std::shared_ptr<const XJInspectableValueCollection> inspectableValueCollectionSingleWithValue(XJInspectableValueRef value);
    const XJInspectableValueRef& inspectableValue() const { return value_; }

    // The parse answer: a value in range (quantities only), the value's text
    // (the reason when absent), its unit (or nil) and whether it is absent.
    // Both parses call back before they return.
    using ParseCompletion = std::function<void(XJInspectableValueInRangeRef, std::string, std::optional<std::string>, bool)>;
    static void parseValueCollection(const std::shared_ptr<const XJInspectableValueCollection>& collection,
                                     const std::vector<XJMedicalReferenceRange>& referenceRanges,
                                     const std::shared_ptr<const XJHealthRecordsStore>& healthRecordsStore, const ParseCompletion& completion);
    static void parseUncodedValueCollection(const std::shared_ptr<const XJInspectableValueCollection>& collection,
                                            const std::vector<XJMedicalReferenceRange>& referenceRanges, const ParseCompletion& completion);

protected:
    XJInspectableValueCollection() = default;

private:
    XJInspectableValueRef value_;
};
using XJInspectableValueCollectionRef = std::shared_ptr<const XJInspectableValueCollection>;
