/*
 * Supplies independent helpers for entry forms: resolving local times around clock changes,
 * hosting a picker, measuring wheel titles, and formatting or naming values. The date helper
 * carries most of the logic: it asks the calendar for both readings of a wall time, then searches
 * for the clock change if neither reading matches what was asked. The others keep no state between
 * calls, apart from the hosting view, which holds its hosted view.
 */
#include "platform/kits/healthinterface/XJManualEntrySupport.h"

#include <algorithm>
#include <cmath>

#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/stores/health/XJObjectType.h"
#include "platform/ui/UXLabel.h"

KQ_REGISTER_CLASS(XJHostingAreaLayoutView)

namespace {

KQDateComponents wallTime(const KQGregorianCalendar& calendar, const KQDate& date) {
    return calendar.componentsFromDate(KQCalendarUnitYear | KQCalendarUnitMonth | KQCalendarUnitDay | KQCalendarUnitHour |
                                           KQCalendarUnitMinute | KQCalendarUnitSecond,
                                       date);
}

// Missing fields are compared as the start of their period: month and day as 1, times as 0. Asking
// for a day without an hour therefore matches midnight.
bool sameWallTime(const KQDateComponents& asked, const KQDateComponents& shown) {
    auto same = [](const std::optional<int64_t>& a, const std::optional<int64_t>& b, int64_t fallback) {
        return a.value_or(fallback) == b.value_or(fallback);
    };
    return same(asked.year, shown.year, 0) && same(asked.month, shown.month, 1) && same(asked.day, shown.day, 1) &&
           same(asked.hour, shown.hour, 0) && same(asked.minute, shown.minute, 0) && same(asked.second, shown.second, 0);
}

}  // namespace

std::vector<KQDate> xj_disambiguatedDSTDatesForComponents(const KQGregorianCalendar& calendar,
                                                          const KQDateComponents& components) {
    // Works on its own calendar, because the repeated-time setting is changed twice below and the
    // caller's calendar must keep its own.
    auto copy = KQGregorianCalendar::calendarWithTimeZone(calendar.timeZone());
    copy->setRepeatedWallTime(KQRepeatedWallTime::First);
    const auto first = copy->dateFromComponents(components);
    if (!first) return {};
    copy->setRepeatedWallTime(KQRepeatedWallTime::Last);
    const auto last = copy->dateFromComponents(components);
    // Two different instants mean the wall time occurs twice, as 1:30 does when 2:00 goes back to
    // 1:00.
    if (last && *last != *first) return {std::min(*first, *last), std::max(*first, *last)};
    // If the instant reads back as the time asked for, the time exists once. A mismatch is taken
    // as a skipped time.
    if (sameWallTime(components, wallTime(*copy, *first))) return {*first};
    // Skipped: the calendar moved the time forward by the gap, so the change
    // lies within the day before; find the first instant with the offset after it.
    const auto& zone = *copy->timeZone();
    const int64_t after = zone.secondsFromGMTForDate(*first);
    // Bisects with hi kept at an instant that has the new offset. For 2:30 in a gap from 2:00 to
    // 3:00, hi starts at 3:30 and comes down to 3:00.
    double lo = first->timeIntervalSinceReferenceDate() - 86400, hi = first->timeIntervalSinceReferenceDate();
    while (hi - lo > 1) {
        // Rounding down keeps the probes on whole seconds, so the range of 86400 closes to one
        // second in about 17 steps.
        const double mid = std::floor((lo + hi) / 2);
        if (zone.secondsFromGMTForDate(KQDate::dateWithTimeIntervalSinceReferenceDate(mid)) == after)
            hi = mid;
        else
            lo = mid;
    }
    return {KQDate::dateWithTimeIntervalSinceReferenceDate(hi)};
}

std::shared_ptr<XJHostingAreaLayoutView> XJHostingAreaLayoutView::initWithHostedView(std::shared_ptr<UXView> hosted) {
    auto view = std::shared_ptr<XJHostingAreaLayoutView>(new XJHostingAreaLayoutView());
    view->hosted_ = std::move(hosted);
    if (view->hosted_) {
        // Starts at the hosted view's size, so the host has a usable size before its first layout.
        // A null hosted view leaves the frame as it was.
        view->setFrame(GRRect(0, 0, view->hosted_->frame().width(), view->hosted_->frame().height()));
        view->addSubview(view->hosted_);
    }
    return view;
}

void XJHostingAreaLayoutView::layoutSubviews() {
    UXView::layoutSubviews();
    if (hosted_) hosted_->setFrame(bounds());
}

double XJPickerViewTitleMeasurer::widthOfWidestTitle(const std::vector<std::string>& titles, const UXFontRef& font) {
    double widest = 0;
    auto label = UXLabel::initWithFrame({});
    label->setFont(font);
    for (const auto& title : titles) {
        label->setText(title);
        // The huge limit keeps the width from constraining a title. An empty list answers just the
        // two insets, 20.
        widest = std::max(widest, label->sizeThatFits(GRSize(1e6, 1e6)).width);
    }
    return widest + 2 * kWheelInset;
}

std::shared_ptr<KQNumberFormatter> XJDecimalFormatter(int64_t) {
    auto formatter = KQNumberFormatter::init();
    formatter->setNumberStyle(KQNumberFormatterStyle::None);
    formatter->setMaximumFractionDigits(3);
    return formatter;
}

std::shared_ptr<KQNumberFormatter> XJIntegerFormatter() {
    auto formatter = KQNumberFormatter::init();
    formatter->setNumberStyle(KQNumberFormatterStyle::None);
    formatter->setMaximumFractionDigits(0);
    return formatter;
}

std::string XJUIStringForInsulinDeliveryReason(int64_t reason) {
    switch (reason) {
        case 1: return XJHealthInterfaceLocalizedString("INSULIN_DELIVERY_REASON_BASAL");
        case 2: return XJHealthInterfaceLocalizedString("INSULIN_DELIVERY_REASON_BOLUS");
        default: return "";
    }
}

std::string XJValueAndUnitString(const std::string& value, const std::string& unit) {
    return unit.empty() ? value : value + " " + unit;
}

std::string XJUILocalizedWorkoutTypeName(int64_t activityType) {
    const std::string name = _XJWorkoutActivityNameForActivityType(activityType);
    // An empty name is returned before the string table is asked, so an invalid type never becomes
    // a lookup key.
    return name.empty() ? name : XJHealthInterfaceLocalizedString(name);
}
