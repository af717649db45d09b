#pragma once

// What the health app's entry forms take from the interface kit: the dates a
// set of local date components may denote across a daylight-saving change,
// the view that hosts a picker as a field's keyboard, the widest-title
// measure of picker wheels, the entry number formatters and the titles of
// insulin delivery reasons. Main thread, except the pure functions.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/intl/KQNumberFormatter.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXView.h"

// Every instant the components name in the calendar's zone, in time order:
// two for a wall time the clock repeats when set back, one otherwise. A wall
// time skipped when the clock goes forward names the first moment after the
// gap. None when the components name no date (no year).
std::vector<KQDate> xj_disambiguatedDSTDatesForComponents(const KQGregorianCalendar& calendar,
                                                          const KQDateComponents& components);

// A keyboard-area view holding one view (a picker), laid out to fill it.
class XJHostingAreaLayoutView : public UXView {
    KQ_CLASS(XJHostingAreaLayoutView, UXView)
public:
    static std::shared_ptr<XJHostingAreaLayoutView> initWithHostedView(std::shared_ptr<UXView> hosted);
    const std::shared_ptr<UXView>& hostedView() const { return hosted_; }
    void layoutSubviews() override;

protected:
    XJHostingAreaLayoutView() = default;

private:
    std::shared_ptr<UXView> hosted_;
};

// The width a picker wheel needs to show its widest title in a font, with
// the wheel's own inset on each side.
class XJPickerViewTitleMeasurer {
public:
    static constexpr double kWheelInset = 10;
    static double widthOfWidestTitle(const std::vector<std::string>& titles, const UXFontRef& font);
};

// Entered decimals: up to three fraction digits, no grouping (so the text it
// writes reads back as typed), in the current locale. The rounding mode is
// the display type's; 0 (half away from zero) is the only one.
std::shared_ptr<KQNumberFormatter> XJDecimalFormatter(int64_t roundingMode);
// Entered whole numbers: no fraction digits, no grouping.
std::shared_ptr<KQNumberFormatter> XJIntegerFormatter();

// A date and time with the year, as entry rows show it.
inline constexpr const char XJDateAndTimeWithYearTemplate[] = "yMMMdjmm";
// A number and its unit's name ("5 ft"); the number alone without a unit.
std::string XJValueAndUnitString(const std::string& value, const std::string& unit);

// 1 basal, 2 bolus; the interface table's text for each, empty for others.
std::string XJUIStringForInsulinDeliveryReason(int64_t reason);

// The name of a workout activity type as the interface shows it; empty for an invalid type.
std::string XJUILocalizedWorkoutTypeName(int64_t activityType);
