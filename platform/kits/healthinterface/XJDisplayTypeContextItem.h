#pragma once

// One item of a chart's context strip (the heart room's and the sleep room's):
// a title, a value (plain or attributed) with its unit, an optional date text,
// whether its info button is hidden, the colours it is drawn in unselected and
// selected, and the context it stands for. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/kits/healthinterface/XJUIMetricColors.h"
#include "platform/ui/UXAttributedString.h"

class XJDisplayTypeContextItem : public KQObject {
    KQ_CLASS(XJDisplayTypeContextItem, KQObject)

public:
    static std::shared_ptr<XJDisplayTypeContextItem> init();
    // The room's own context number (a heart-rate context in the heart room).
    int64_t heartType() const { return heartType_; }
    void setHeartType(int64_t type) { heartType_ = type; }
    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    const std::optional<std::string>& value() const { return value_; }
    void setValue(std::optional<std::string> value) { value_ = std::move(value); }
    const UXAttributedStringRef& attributedValue() const { return attributedValue_; }
    void setAttributedValue(UXAttributedStringRef value) { attributedValue_ = std::move(value); }
    const std::optional<std::string>& unit() const { return unit_; }
    void setUnit(std::optional<std::string> unit) { unit_ = std::move(unit); }
    const std::optional<std::string>& dateText() const { return dateText_; }
    void setDateText(std::optional<std::string> text) { dateText_ = std::move(text); }
    bool infoHidden() const { return infoHidden_; }
    void setInfoHidden(bool hidden) { infoHidden_ = hidden; }
    const XJUIMetricColorsRef& metricColors() const { return metricColors_; }
    void setMetricColors(XJUIMetricColorsRef colors) { metricColors_ = std::move(colors); }
    const XJUIMetricColorsRef& selectedMetricColors() const { return selectedMetricColors_; }
    void setSelectedMetricColors(XJUIMetricColorsRef colors) { selectedMetricColors_ = std::move(colors); }
    // The text the strip shows: the title, then the value (attributed or plain) and unit.
    std::string displayText() const;

protected:
    XJDisplayTypeContextItem() = default;

private:
    int64_t heartType_ = 0;
    std::string title_;
    std::optional<std::string> value_;
    UXAttributedStringRef attributedValue_;
    std::optional<std::string> unit_, dateText_;
    bool infoHidden_ = false;
    XJUIMetricColorsRef metricColors_, selectedMetricColors_;
};
using XJDisplayTypeContextItemRef = std::shared_ptr<XJDisplayTypeContextItem>;
