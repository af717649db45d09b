/*
 * An immutable pair of optional ends; combining two ranges builds a new one and leaves both inputs
 * unchanged.
 */
#include "platform/kits/healthinterface/XJValueRange.h"

#include "platform/core/KQFormat.h"

KQ_REGISTER_CLASS(XJValueRange)

XJValueRangeRef XJValueRange::valueRangeWithMinValueMaxValue(KQValue minValue, KQValue maxValue) {
    // The ends are stored as given, with no check that the minimum is below the maximum.
    auto range = std::shared_ptr<XJValueRange>(new XJValueRange());
    range->min_ = std::move(minValue);
    range->max_ = std::move(maxValue);
    return range;
}

XJValueRangeRef XJValueRange::unionRange(const XJValueRange& other) const {
    // [60, 80] and [50, 70] give [50, 80]. Two missing ends give a missing end, and on a tie the
    // receiver's value is kept.
    auto pick = [](const KQValue& a, const KQValue& b, bool smaller) {
        if (a.isNil()) return b;
        if (b.isNil()) return a;
        return (smaller ? b < a : a < b) ? b : a;
    };
    return valueRangeWithMinValueMaxValue(pick(min_, other.min_, true), pick(max_, other.max_, false));
}

bool XJValueRange::isEqual(const KQObject& other) const {
    auto* range = dynamic_cast<const XJValueRange*>(&other);
    return range && range->min_ == min_ && range->max_ == max_;
}

std::string XJValueRange::description() const { return KQFormat("[%@, %@]", min_, max_); }
