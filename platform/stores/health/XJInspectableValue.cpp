/*
 * Builds clinical values and turns one into what a reference-range bar needs. The factories fill a
 * fresh object and hand it out as a pointer to const, so callers share it without changing it. A
 * parse takes the single value out of a collection, switches on its type and passes the completion
 * four answers: the value with its range, its text, its unit and whether it is absent. Quantities
 * alone get a range and a unit; other types leave both empty.
 */
#include "platform/stores/health/XJInspectableValue.h"

#include <utility>

#include "platform/core/KQFormat.h"
#include "platform/stores/health/XJMakeObject.h"

KQ_REGISTER_CLASS(XJInspectableValueInRange)
KQ_REGISTER_CLASS(XJCodedValue)
KQ_REGISTER_CLASS(XJInspectableValue)
KQ_REGISTER_CLASS(XJInspectableValueCollection)


std::shared_ptr<const XJInspectableValueInRange> XJInspectableValueInRange::valueInRange(std::optional<double> value,
                                                                                         std::optional<double> low,
                                                                                         std::optional<double> high,
                                                                                         std::string unit,
                                                                                         std::optional<KQDate> date) {
    // The constructor is protected, which make_shared cannot reach; a local derived struct has a
    // public one and still runs the base's.
    struct Made : XJInspectableValueInRange {};
    auto made = std::make_shared<Made>();
    made->value_ = value;
    made->low_ = low;
    made->high_ = high;
    made->unit_ = std::move(unit);
    made->date_ = date;
    return made;
}

bool XJInspectableValueInRange::isEqual(const KQObject& other) const {
    // The cast gives null for an object of another class, and the answer is then false. A missing
    // number equals only another missing number: a low end of 0 and no low end are different.
    auto* range = dynamic_cast<const XJInspectableValueInRange*>(&other);
    return range && value_ == range->value_ && low_ == range->low_ && high_ == range->high_ && unit_ == range->unit_ &&
           date_ == range->date_;
}

std::string XJInspectableValueInRange::description() const {
    // %g keeps at most six significant digits and drops trailing zeros, so 7.2 with a low end of
    // 4.0, no high end and the unit mmol/L reads "7.2 [4, -] mmol/L".
    auto number = [](const std::optional<double>& n) { return n ? KQFormat("%g", *n) : std::string("-"); };
    std::string text = number(value_) + " [" + number(low_) + ", " + number(high_) + "]";
    if (!unit_.empty()) text += " " + unit_;
    return text;
}

std::shared_ptr<const XJCodedValue> XJCodedValue::codedValueWithCodings(XJCodings codings, XJInspectableValueRef value,
                                                                       std::vector<XJMedicalReferenceRange> referenceRanges) {
    auto made = XJMakeObject<XJCodedValue>();
    made->codings_ = std::move(codings);
    made->value_ = std::move(value);
    made->ranges_ = std::move(referenceRanges);
    return made;
}

XJInspectableValueRef XJInspectableValue::quantity(double value, std::string unit) {
    auto made = XJMakeObject<XJInspectableValue>();
    made->type_ = ValueTypeQuantity;
    made->number_ = value;
    // The unit shares the text field with strings and absence reasons, so what text() means
    // depends on valueType().
    made->text_ = std::move(unit);
    return made;
}

XJInspectableValueRef XJInspectableValue::string(std::string text) {
    auto made = XJMakeObject<XJInspectableValue>();
    made->type_ = ValueTypeString;
    made->text_ = std::move(text);
    return made;
}

XJInspectableValueRef XJInspectableValue::codedValueCollection(std::vector<XJCodedValueRef> codedValues) {
    auto made = XJMakeObject<XJInspectableValue>();
    made->type_ = ValueTypeCodedValueCollection;
    made->coded_ = std::move(codedValues);
    return made;
}

XJInspectableValueRef XJInspectableValue::dataAbsent(std::string reason) {
    auto made = XJMakeObject<XJInspectableValue>();
    made->type_ = ValueTypeDataAbsent;
    made->text_ = std::move(reason);
    return made;
}

std::shared_ptr<const XJInspectableValueCollection> XJInspectableValueCollection::inspectableValueCollectionSingleWithValue(
    XJInspectableValueRef value) {
    auto made = XJMakeObject<XJInspectableValueCollection>();
    made->value_ = std::move(value);
    return made;
}

void XJInspectableValueCollection::parseValueCollection(const std::shared_ptr<const XJInspectableValueCollection>& collection,
                                                        const std::vector<XJMedicalReferenceRange>& referenceRanges,
                                                        const std::shared_ptr<const XJHealthRecordsStore>&,
                                                        const ParseCompletion& completion) {
    parseUncodedValueCollection(collection, referenceRanges, completion);
}

void XJInspectableValueCollection::parseUncodedValueCollection(const std::shared_ptr<const XJInspectableValueCollection>& collection,
                                                               const std::vector<XJMedicalReferenceRange>& referenceRanges,
                                                               const ParseCompletion& completion) {
    if (!completion) return;
    const XJInspectableValueRef value = collection ? collection->inspectableValue() : nullptr;
    // A missing collection and a collection without a value get the same empty answer. It is not
    // flagged absent: that flag is kept for values of the absent type.
    if (!value) return completion(nullptr, std::string(), std::nullopt, false);
    switch (value->valueType()) {
        case XJInspectableValue::ValueTypeQuantity: {
            // With several ranges the first one counts and the rest are ignored.
            const XJMedicalReferenceRange range = referenceRanges.empty() ? XJMedicalReferenceRange{} : referenceRanges.front();
            auto inRange = XJInspectableValueInRange::valueInRange(value->number(), range.low, range.high, value->text());
            std::optional<std::string> unit;
            // A quantity without a unit answers nullopt here, while the value in range carries the
            // empty string. For 5.50 with the unit "mg" the completion gets the text "5.5" and the
            // unit "mg".
            if (!value->text().empty()) unit = value->text();
            return completion(inRange, KQFormat("%g", value->number()), unit, false);
        }
        case XJInspectableValue::ValueTypeDataAbsent:
            return completion(nullptr, value->text(), std::nullopt, true);
        case XJInspectableValue::ValueTypeString:
            return completion(nullptr, value->text(), std::nullopt, false);
        // Coded-value collections end here, as does an object whose type was never set (0), with
        // the same answer as no value at all.
        default:
            return completion(nullptr, std::string(), std::nullopt, false);
    }
}
