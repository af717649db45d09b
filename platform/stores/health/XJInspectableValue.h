#pragma once

// A clinical value with its reference range, as the reference-range bar
// draws it.

#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQObject.h"

class XJInspectableValueInRange : public KQObject {
    KQ_CLASS(XJInspectableValueInRange, KQObject)

public:
    static std::shared_ptr<const XJInspectableValueInRange> valueInRange(std::optional<double> value, std::optional<double> low,
                                                                         std::optional<double> high, std::string unit = {});
    const std::optional<double>& value() const { return value_; }
    const std::optional<double>& lowValue() const { return low_; }
    const std::optional<double>& highValue() const { return high_; }
    const std::string& unit() const { return unit_; }
    // A number and at least one end of its range: something the bar can draw.
    bool hasRenderableContent() const { return value_ && (low_ || high_); }
    // "7.2 [4.0, 10.0] mmol/L", with "-" for a missing number.
    std::string description() const override;

protected:
    XJInspectableValueInRange() = default;

private:
    std::optional<double> value_, low_, high_;
    std::string unit_;
};
using XJInspectableValueInRangeRef = std::shared_ptr<const XJInspectableValueInRange>;
