#include "platform/stores/health/XJInspectableValue.h"

#include <utility>

#include "platform/core/KQFormat.h"

KQ_REGISTER_CLASS(XJInspectableValueInRange)

std::shared_ptr<const XJInspectableValueInRange> XJInspectableValueInRange::valueInRange(std::optional<double> value,
                                                                                         std::optional<double> low,
                                                                                         std::optional<double> high,
                                                                                         std::string unit) {
    struct Made : XJInspectableValueInRange {};
    auto made = std::make_shared<Made>();
    made->value_ = value;
    made->low_ = low;
    made->high_ = high;
    made->unit_ = std::move(unit);
    return made;
}

std::string XJInspectableValueInRange::description() const {
    auto number = [](const std::optional<double>& n) { return n ? KQFormat("%g", *n) : std::string("-"); };
    std::string text = number(value_) + " [" + number(low_) + ", " + number(high_) + "]";
    if (!unit_.empty()) text += " " + unit_;
    return text;
}
