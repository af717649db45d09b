#pragma once

// The interface's value texts, fixed for a locale so tests can match them:
// numbers in the locale's digits and grouping, a value with its unit's short
// name ("72 BPM", "70.5 kg", "50%"), durations ("1 hr 5 min", "45 sec"),
// time periods ("1:05:09", "5:09"), dates by template and intervals (ICU's
// forms for the locale), the no-data text and lists joined for a locale ("A, B and C" in English, "A, B, C" elsewhere). Any thread.

#include <memory>
#include <string>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/intl/KQLocale.h"
#include "platform/stores/health/XJQuantity.h"

class KQStyleDateFormatter;
class XJDisplayType;
class XJUnitPreferenceController;

// Rounded half away from zero to at most `maximumFractionDigits`; trailing zeros dropped.
std::string XJFormattedNumber(double value, int64_t maximumFractionDigits,
                              const std::shared_ptr<const KQLocale>& locale = nullptr);
// A count in the current locale; template 0 (the only one) is the plain number.
std::string XJLocalizedStringForNumberWithTemplate(int64_t number, int64_t numberTemplate);
// With the display type's decimal precision and the unit's short name.
std::string XJFormattedValueWithUnit(const XJDisplayType& type, double value, const XJUnit& unit,
                                     const XJUnitPreferenceController& units,
                                     const std::shared_ptr<const KQLocale>& locale = nullptr);
// Hours, minutes and seconds, dropping the zero parts; "0 sec" for nothing.
std::string XJDurationString(double seconds);
// "h:mm:ss", or "m:ss" under an hour.
std::string XJTimePeriodString(double seconds);
std::string XJNoDataString();
// A date by a template of pattern letters in the current locale and system
// zone ("yMMMd" gives "Jan 1, 2026"); a list row's date is "yMMMdjmm".
std::string XJDateStringWithTemplate(const KQDate& date, const std::string& dateTemplate);
std::string XJFormattedStringForDate(const KQDate& date);
// The time of day as the current locale writes it (its short time style:
// "10:30 PM" in en_US, "22:30" in de_DE), in the system zone; one formatter
// for the process, which reads the locale as it formats.
std::shared_ptr<const KQStyleDateFormatter> XJTimeFormatter();
// Both ends, sharing what they share ("Jan 1 – 3, 2026").
std::string XJDateIntervalString(const KQDate& start, const KQDate& end, const std::string& dateTemplate = "yMMMd");
// An interval to the minute ("yMMMdjmm") or to the day ("yMMMd").
std::string XJHourPrecisionDateIntervalString(const KQDate& start, const KQDate& end);
std::string XJDayPrecisionDateIntervalString(const KQDate& start, const KQDate& end);
// When something was last recorded: the time for today ("jmm"), else the date ("yMMMd"). No options are defined yet.
std::string XJLastUpdatedTextWithOptions(const KQDate& date, int64_t options, const class XJDateCache& dateCache);
std::string XJJoinedStringForLocale(const std::vector<std::string>& parts,
                                    const std::shared_ptr<const KQLocale>& locale = nullptr);
