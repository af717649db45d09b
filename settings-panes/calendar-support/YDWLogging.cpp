/*
 * Sets up the calendar's log categories and file log, and turns events and calendars into log
 * text. One shared state object holds the run-once flags, the confidential flag and the date
 * formatter. YDWLoggingInitIfNeeded() has to run before descriptions can show titles and names,
 * because the confidential flag starts out false. Whether the build counts as internal decides
 * that flag, the log directory, the file's level limit and how debug lines are levelled.
 */
#include "settings-panes/calendar-support/YDWLogging.h"

#include <mutex>

#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/core/KQString.h"
#include "platform/device/KQDeviceAnswerNames.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/intl/KQDateFormatter.h"
#include "settings-panes/calendar-support/VeskaCalendarPreferences.h"

namespace {

constexpr const char kSubsystem[] = "com.orvane.VeskaCalendar";

// The module's once-made values; one per copy of the module.
struct LoggingState {
    // The flags live in this object, not in statics, because a std::once_flag cannot be re-armed;
    // a test reset drops the whole object and the next use starts with new flags. There are two
    // flags because the init step itself asks for the customer-build value, and a nested call_once
    // on the same flag would deadlock.
    std::once_flag customerBuildOnce;
    bool customerBuild = false;
    std::once_flag initOnce;
    // Stays false until YDWLoggingInitIfNeeded() has run, so a description made earlier prints
    // lengths in place of titles and names.
    bool confidential = false;
    std::mutex formatterMutex;  // the formatter is not thread-safe
    std::shared_ptr<KQDateFormatter> formatter;
};

// Returns a shared pointer, so a caller that keeps it can finish with its state even if a reset
// drops the shared one meanwhile.
std::shared_ptr<LoggingState> loggingState() {
    return KQShared<LoggingState>::get([] { return std::make_shared<LoggingState>(); });
}

KQLogHandle category(const char* name) { return KQLogCreate(kSubsystem, name); }

std::string dateText(const std::optional<KQDate>& date) { return date ? date->description() : std::string("(null)"); }

// Takes a raw pointer so that calendar.get() of an event without a calendar can be passed as it is
// and prints "(null)".
std::string objectIDText(const KQCalendarObject* object) {
    return object ? object->objectID()->stringRepresentation() : std::string("(null)");
}

}  // namespace

// The function-local static creates the handle on the first call, and C++ guarantees a single
// initialization even when threads race. These handles are outside LoggingState, so a test reset
// leaves them in place.
#define YDW_CATEGORY(fn, name)                              \
    KQLogHandle fn() {                                      \
        static const KQLogHandle handle = category(name);   \
        return handle;                                      \
    }
YDW_CATEGORY(ydw_log_lifecycle, "lifecycle")
YDW_CATEGORY(ydw_log_snapshot, "snapshot")
YDW_CATEGORY(ydw_log_snapshot_creation, "snapshot_creation")
YDW_CATEGORY(ydw_log_snapshot_vending, "snapshot_vending")
YDW_CATEGORY(ydw_log_selected_calendars, "selected_calendars")
YDW_CATEGORY(ydw_log_data_loading, "data_loading")
YDW_CATEGORY(ydw_log_alerts_ttl, "alerts_ttl")
YDW_CATEGORY(ydw_log_icon_generation, "icon_generation")
YDW_CATEGORY(ydw_log_reminders_snapshot, "reminders_snapshot")
YDW_CATEGORY(ydw_log_reminders_demo, "reminders_demo")
YDW_CATEGORY(ydw_log_debugging, "debugging")
#undef YDW_CATEGORY

bool _actsLikeCustomerBuild() {
    auto state = loggingState();
    std::call_once(state->customerBuildOnce, [&] {
        // A later change of this default has no effect until the state is reset.
        state->customerBuild = VeskaCalendarPreferences::appDefaults()->boolForKey("ActsLikeCustomerBuild");
    });
    return state->customerBuild;
}

bool _isInternalBuild() {
    // The override is consulted only on an internal install, and it can only turn the answer from
    // true to false.
    return KQDeviceAnswers::boolAnswer(KQDeviceAnswerOrvaneInternalInstall) && !_actsLikeCustomerBuild();
}

void YDWLoggingInitIfNeeded() {
    auto state = loggingState();
    std::call_once(state->initOnce, [&] {
        _YDHSetupLoggingFacility(kYDWLogFacility);
        state->confidential = _isInternalBuild();
    });
}

std::string _loggingBaseDirectory() { return kYDWLogBaseDirectory; }

void _YDHSetupLoggingFacility(const std::string& facility) {
    bool internal = _isInternalBuild();
    KQFileLogConfiguration configuration;
    // Internal builds log to "/var/owner/Library/Logs/VeskaCalendar", others to
    // "/var/owner/Library/Logs/DiagnosticReports/Logs/VeskaCalendar".
    configuration.customLogDirectory =
        _loggingBaseDirectory() + "/" + (internal ? kYDWLogDirectoryInternalBuilds : kYDWLogDirectoryExternalBuilds);
    configuration.customLogName = facility;
    configuration.consoleUsesRealLevels = true;
    configuration.maximumLogFileSize = 5242880;
    configuration.maximumLogFileCount = 5;
    configuration.maximumConsoleLevel = 3;
    // Only the file limit depends on the build; the console limit is 3 for both. A debug line that
    // _YDWLogLevel lowers to 6 still fits under the internal limit of 7 but is above the external
    // limit of 3.
    configuration.maximumLogFileLevel = internal ? 7 : 3;
    configuration.logFileLevelDefaultsDomain = kYDWLogDomainName;
    // For the facility "VeskaCalendar" the key becomes "VeskaCalendarLoggingLevel".
    configuration.logFileLevelDefaultsKey = KQFormat(kYDWLogKeyFormat, facility);
    KQFileLogging::addCustomLogConfigurationForFacilities({facility}, configuration);
}

bool YDWLoggingConfidentionInformationAllowed() { return loggingState()->confidential; }

// Larger numbers are more detailed: with a current maximum of 3, level 3 passes and level 4 does
// not.
bool _YDWLoggingShouldLog(int level) { return KQFileLogging::currentMaximumLevel(kYDWLogFacility) >= level; }

int _YDWLogLevel(int level) {
    if (level != 7) return level;
    // The && binds before the ?:, so both tests decide together. Level 7 with debug on stays 7 in
    // a build that is not internal and becomes 6 in an internal one; with debug off it becomes 6
    // in both.
    return KQLogIsDebugEnabled() && !_isInternalBuild() ? 7 : 6;
}

std::optional<std::string> VeskaCalLogStringForDateAndTime(const std::optional<KQDate>& date) {
    if (!date) return std::nullopt;
    auto state = loggingState();
    // Held through the formatting below as well as the creation, since all callers share the one
    // formatter.
    std::lock_guard<std::mutex> lock(state->formatterMutex);
    if (!state->formatter) {
        state->formatter = KQDateFormatter::init();
        state->formatter->setDateFormat("yyyy-MM-dd HH:mm:ss EEE");
    }
    return state->formatter->stringFromDate(*date);
}

// Clears only the shared state. The next YDWLoggingInitIfNeeded() runs its setup again and adds
// the file log configuration once more.
void _YDWLoggingResetForTesting() { KQShared<LoggingState>::reset(); }

std::string veskaDescription(const KQCalendarEvent& event) {
    auto calendar = event.calendar();
    auto location = event.structuredLocation();
    auto organizer = event.organizer();
    bool geocoded = location && location->hasGeoLocation();
    bool birthday = calendar && calendar->type() == static_cast<int64_t>(KQCalendarType::Birthday);
    std::string url = event.externalURL() ? event.externalURL()->absoluteString() : std::string("(null)");
    std::string occurrence = dateText(event.occurrenceDate());
    // Structured locations and participants are values here: no object IDs.
    const std::string none = "(null)";
    // Both branches list the same fields in the same order and differ in the title, location and
    // organizer name. Arguments are matched to the format by position, so a new field needs its
    // placeholder and its argument at the same place in each branch.
    if (YDWLoggingConfidentionInformationAllowed()) {
        return KQFormat(
            "Event Object ID = %@; Event Title = %@; Event External URL = %@; Calendar Object ID = %@; Start Date = %@; "
            "End Date = %@; All Day = %d; Location Object ID = %@; Location: %@; Location Has Geocoding: %d; Organizer "
            "Object ID = %@; Organizer Name = %@; Organizer Current User = %d; Status = %li; Availability = %li; "
            "Occurrence Date: %@; Detached = %d; In Birthday Calendar: %d",
            event.objectID()->stringRepresentation(), event.title().value_or("(null)"), url, objectIDText(calendar.get()),
            dateText(event.startDate()), dateText(event.endDate()), event.isAllDay(), none,
            location && location->title ? *location->title : none, geocoded, none,
            organizer && organizer->name ? *organizer->name : none, organizer && organizer->isCurrentUser,
            event.status(), event.availability(), occurrence, event.isDetached(), birthday);
    }
    // Lengths count UTF-16 units, so a character outside the basic plane counts as 2. A missing
    // title gives 0 just like an empty one, whereas the branch above prints "(null)" for a missing
    // title.
    return KQFormat(
        "Event Object ID = %@; Event Title Length = %lu; Event External URL = %@; Calendar Object ID = %@; Start Date = "
        "%@; End Date = %@; All Day = %d; Location Object ID = %@; Location Length: %lu; Location Has Geocoding: %d; "
        "Organizer Object ID = %@; Organizer Name Length = %lu; Organizer Current User = %d; Status = %li; Availability "
        "= %li; Occurrence Date: %@; Detached = %d; In Birthday Calendar: %d",
        event.objectID()->stringRepresentation(), static_cast<uint64_t>(KQString::utf16Length(event.title().value_or(""))), url,
        objectIDText(calendar.get()), dateText(event.startDate()), dateText(event.endDate()), event.isAllDay(), none,
        static_cast<uint64_t>(location && location->title ? KQString::utf16Length(*location->title) : 0), geocoded, none,
        static_cast<uint64_t>(organizer && organizer->name ? KQString::utf16Length(*organizer->name) : 0),
        organizer && organizer->isCurrentUser, event.status(), event.availability(), occurrence, event.isDetached(),
        birthday);
}

std::string veskaDescription(const KQCalendar& calendar) {
    if (YDWLoggingConfidentionInformationAllowed())
        return KQFormat("Calendar Object ID = %@; Title = %@; Type = %li; Allows Modifications = %d",
                        calendar.objectID()->stringRepresentation(), calendar.title().value_or("(null)"), calendar.type(),
                        calendar.allowsContentModifications());
    return KQFormat("Calendar Object ID = %@; Title Length = %lu; Type = %li; Allows Modifications = %d",
                    calendar.objectID()->stringRepresentation(),
                    static_cast<uint64_t>(KQString::utf16Length(calendar.title().value_or(""))), calendar.type(),
                    calendar.allowsContentModifications());
}

namespace {

// T selects both the elements to keep and the veskaDescription overload. The count comes from the
// input, so one event and one calendar listed as events give "<2> [" followed by a single element
// line.
template <class T>
std::string listDescription(const std::vector<std::shared_ptr<KQObject>>& objects) {
    std::string text = KQFormat("<%ld> [\n", static_cast<int64_t>(objects.size()));
    for (const auto& object : objects)
        if (auto element = kq::as<T>(object)) text += KQFormat("    <%@>,\n", veskaDescription(*element));
    return text + "]";
}

}  // namespace

// The header's template of the same name converts a typed vector and then calls this one. For a
// vector of KQObject pointers the non-template function wins overload resolution, so the template
// does not call itself.
std::string veskaDescriptionForEvents(const std::vector<std::shared_ptr<KQObject>>& objects) {
    return listDescription<KQCalendarEvent>(objects);
}

std::string veskaDescriptionForCalendars(const std::vector<std::shared_ptr<KQObject>>& objects) {
    return listDescription<KQCalendar>(objects);
}
