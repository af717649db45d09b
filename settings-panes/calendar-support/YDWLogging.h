#pragma once

// The watch calendar's logging: eleven categories of "com.orvane.VeskaCalendar",
// the file log of the facility "VeskaCalendar" and its level rule, and
// descriptions of calendar objects that print personal text only while
// confidential logging is allowed (internal builds), else its length.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/log/KQFileLogging.h"
#include "platform/log/KQLog.h"
#include "platform/stores/calendar/KQCalendarObjects.h"

inline constexpr const char kYDWLogFacility[] = "VeskaCalendar";
inline constexpr const char kYDWLogDomainName[] = "com.orvane.VeskaCalendar";
inline constexpr const char kYDWLogKeyFormat[] = "%@LoggingLevel";
inline constexpr const char kYDWLogBaseDirectory[] = "/var/owner/Library/Logs";
inline constexpr const char kYDWLogDirectoryExternalBuilds[] = "DiagnosticReports/Logs/VeskaCalendar";
inline constexpr const char kYDWLogDirectoryInternalBuilds[] = "VeskaCalendar";

KQLogHandle ydw_log_lifecycle();
KQLogHandle ydw_log_snapshot();
KQLogHandle ydw_log_snapshot_creation();
KQLogHandle ydw_log_snapshot_vending();
KQLogHandle ydw_log_selected_calendars();
KQLogHandle ydw_log_data_loading();
KQLogHandle ydw_log_alerts_ttl();
KQLogHandle ydw_log_icon_generation();
KQLogHandle ydw_log_reminders_snapshot();
KQLogHandle ydw_log_reminders_demo();
KQLogHandle ydw_log_debugging();

// "ActsLikeCustomerBuild" of the app defaults, read once.
bool _actsLikeCustomerBuild();
// The internal-install answer, unless the build acts like a customer's.
bool _isInternalBuild();
// Once: the file log of kYDWLogFacility, and the confidential flag from _isInternalBuild.
void YDWLoggingInitIfNeeded();
void _YDHSetupLoggingFacility(const std::string& facility);
std::string _loggingBaseDirectory();
bool YDWLoggingConfidentionInformationAllowed();
bool _YDWLoggingShouldLog(int level);
// The level a line is written at: 7 stays 7 only with debug logging on in a
// build that is not internal; other levels are kept.
int _YDWLogLevel(int level);
template <class... Args>
void _YDWLog(int level, std::string_view format, const Args&... args) {
    KQFileLogging::logFormat(kYDWLogFacility, _YDWLogLevel(level), format, args...);
}
// "yyyy-MM-dd HH:mm:ss EEE" in the system time zone; none for none.
std::optional<std::string> VeskaCalLogStringForDateAndTime(const std::optional<KQDate>& date);

// Drops the once-made flags and formatter (tests only; each test process starts fresh otherwise).
void _YDWLoggingResetForTesting();

// Descriptions (the calendar objects' YDWLogging category).
std::string veskaDescription(const KQCalendarEvent& event);
std::string veskaDescription(const KQCalendar& calendar);
// "<count> [\n", one "    <line>,\n" per element of the kind, then "]";
// other elements are skipped but counted.
std::string veskaDescriptionForEvents(const std::vector<std::shared_ptr<KQObject>>& objects);
std::string veskaDescriptionForCalendars(const std::vector<std::shared_ptr<KQObject>>& objects);
template <class T>
std::string veskaDescriptionForCalendars(const std::vector<std::shared_ptr<T>>& objects) {
    return veskaDescriptionForCalendars(std::vector<std::shared_ptr<KQObject>>(objects.begin(), objects.end()));
}
template <class T>
std::string veskaDescriptionForEvents(const std::vector<std::shared_ptr<T>>& objects) {
    return veskaDescriptionForEvents(std::vector<std::shared_ptr<KQObject>>(objects.begin(), objects.end()));
}
