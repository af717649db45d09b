/*
 * Shows a date as relative text. setDate keeps the date and hands it, with the current time, to
 * relativeTextForDate, which counts calendar days between the two through localDay and picks a
 * wording by that count.
 */
#include "platform/ui/UXDateLabel.h"

#include <cmath>

#include "platform/intl/KQLocalizedDate.h"
#include "platform/intl/KQTimeZone.h"

KQ_REGISTER_CLASS(UXDateLabel)

namespace {
// Whole days since the reference date in the zone's wall-clock time.
int64_t localDay(const KQDate& date, const KQTimeZone& zone) {
    // The offset is looked up for each date by itself, so two dates on either side of a clock
    // change each get their own local day.
    double local = date.timeIntervalSinceReferenceDate() + static_cast<double>(zone.secondsFromGMTForDate(date));
    // Floor, not a plain cast, keeps days before the reference date apart: one second before it
    // gives day -1, not 0.
    return static_cast<int64_t>(std::floor(local / 86400.0));
}
}  // namespace

std::shared_ptr<UXDateLabel> UXDateLabel::initWithFrame(GRRect frame) {
    auto label = std::shared_ptr<UXDateLabel>(new UXDateLabel());
    label->_initWithFrame(frame);
    return label;
}

void UXDateLabel::setDate(std::optional<KQDate> date) {
    date_ = date;
    // The text is worked out once, at the call; no timer rewords it later.
    setText(date ? std::optional<std::string>(relativeTextForDate(*date, KQDate::now())) : std::nullopt);
}

std::string UXDateLabel::relativeTextForDate(const KQDate& date, const KQDate& now, const std::string& timeZoneName) {
    auto zone = timeZoneName.empty() ? KQTimeZone::systemTimeZone() : KQTimeZone::timeZoneWithName(timeZoneName);
    // An unknown zone name falls back to the system zone.
    if (!zone) zone = KQTimeZone::systemTimeZone();
    int64_t days = localDay(now, *zone) - localDay(date, *zone);
    const std::string& name = zone->name();
    if (days == 0) return KQLocalizedStringFromDateWithTemplate(date, "jm", {}, name);
    if (days == 1) return "Yesterday";
    // Seven days back would repeat today's weekday name, so it takes the short date, as does a
    // future date (days below 0).
    if (days > 1 && days < 7) return KQLocalizedStringFromDateWithTemplate(date, "EEEE", {}, name);
    return KQLocalizedStringFromDateWithTemplate(date, "yMd", {}, name);
}
