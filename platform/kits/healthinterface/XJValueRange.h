#pragma once

// A closed range of two values (numbers or dates); either end may be
// missing, as for the range of a type with nothing stored.

#include <memory>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

class XJValueRange : public KQObject {
    KQ_CLASS(XJValueRange, KQObject)

public:
    static std::shared_ptr<const XJValueRange> valueRangeWithMinValueMaxValue(KQValue minValue, KQValue maxValue);
    const KQValue& minValue() const { return min_; }
    const KQValue& maxValue() const { return max_; }
    // The smaller minimum and the larger maximum; a missing end takes the other's.
    std::shared_ptr<const XJValueRange> unionRange(const XJValueRange& other) const;

    bool isEqual(const KQObject& other) const override;
    std::string description() const override;

protected:
    XJValueRange() = default;

private:
    KQValue min_;
    KQValue max_;
};
using XJValueRangeRef = std::shared_ptr<const XJValueRange>;
