/*
 * Exercises the log set-up and the text printed for events and calendars. Two inputs decide the
 * kind of build, the device's internal-install answer and the ActsLikeCustomerBuild default; from
 * them follow the directory, the file level and whether confidential text is printed. The set-up
 * is remembered between calls, so a test that changes the build resets it first through setBuild
 * and then runs the set-up again.
 */
#include <gtest/gtest.h>

#include "platform/device/KQDeviceAnswerNames.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/log/KQFileLogging.h"
#include "settings-panes/calendar-support/VeskaCalendarPreferences.h"
#include "settings-panes/calendar-support/YDWLogging.h"
#include "settings-panes/calendar-support/tests/CalendarPaneTest.h"

namespace {

class YDWLoggingTest : public CalendarPaneTest {
protected:
    // Both settings are process-wide, so a test that turned debug on would otherwise change the
    // levels seen by the next one.
    void TearDown() override {
        KQLogSetDebugEnabled(false);
        _YDWLoggingResetForTesting();
        CalendarPaneTest::TearDown();
    }
    // Resets before it changes the inputs, so that the next set-up works from the new answers. The
    // caller still has to run the set-up itself.
    void setBuild(bool internalInstall, bool actsLikeCustomer) {
        _YDWLoggingResetForTesting();
        KQDeviceTesting::setAnswer(KQDeviceAnswerOrvaneInternalInstall, internalInstall);
        VeskaCalendarPreferences::appDefaults()->setObjectForKey(actsLikeCustomer, "ActsLikeCustomerBuild");
    }
};

// In these cases the internal install that does not act like a customer build gets the plain
// directory and file level 7; the other builds get the DiagnosticReports directory and level 3.
// _YDWLogLevel lowers 7 to 6 on that internal build whatever the debug switch says, and on the
// others while debug is off.
TEST_F(YDWLoggingTest, TheFileLogFollowsTheBuildAndItsLevelRule) {
    struct Case {
        bool internalInstall, customer, debug;
        std::string directory;
        int fileLevel, level7;
    };
    const std::string base = "/var/owner/Library/Logs/";
    std::vector<Case> cases{
        {true, false, false, base + "VeskaCalendar", 7, 6},
        {true, false, true, base + "VeskaCalendar", 7, 6},
        {true, true, true, base + "DiagnosticReports/Logs/VeskaCalendar", 3, 7},
        {false, false, true, base + "DiagnosticReports/Logs/VeskaCalendar", 3, 7},
        {false, false, false, base + "DiagnosticReports/Logs/VeskaCalendar", 3, 6},
    };
    for (const auto& c : cases) {
        setBuild(c.internalInstall, c.customer);
        KQLogSetDebugEnabled(c.debug);
        _YDHSetupLoggingFacility(kYDWLogFacility);
        auto configuration = KQFileLogging::configurationForFacility("VeskaCalendar");
        ASSERT_TRUE(configuration);
        EXPECT_EQ(configuration->customLogDirectory, c.directory);
        EXPECT_EQ(configuration->customLogName, "VeskaCalendar");
        EXPECT_TRUE(configuration->consoleUsesRealLevels);
        EXPECT_EQ(configuration->maximumLogFileSize, 5242880u);
        EXPECT_EQ(configuration->maximumLogFileCount, 5u);
        EXPECT_EQ(configuration->maximumConsoleLevel, 3);
        EXPECT_EQ(configuration->maximumLogFileLevel, c.fileLevel);
        EXPECT_EQ(configuration->logFileLevelDefaultsDomain, "com.orvane.VeskaCalendar");
        EXPECT_EQ(configuration->logFileLevelDefaultsKey, "VeskaCalendarLoggingLevel");
        EXPECT_EQ(_YDWLogLevel(7), c.level7);
        EXPECT_EQ(_YDWLogLevel(4), 4);
        // Whether a line is written follows the file level, not the mapped level: in the third
        // case 7 maps to 7, yet the file level of 3 keeps such a line out.
        EXPECT_EQ(_YDWLoggingShouldLog(7), c.fileLevel == 7);
    }
}

TEST_F(YDWLoggingTest, LinesLandInTheOwnersOnlyFileUnderTheRootAndTheDefaultsKeyRaisesTheLevel) {
    setBuild(false, false);
    YDWLoggingInitIfNeeded();
    EXPECT_FALSE(YDWLoggingConfidentionInformationAllowed());
    _YDWLog(3, "kept %d", 1);
    _YDWLog(6, "dropped %d", 2);
    std::string file = "/var/owner/Library/Logs/DiagnosticReports/Logs/VeskaCalendar/VeskaCalendar.log";
    auto text = readFile(file);
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("<3> kept 1"), std::string::npos);
    EXPECT_EQ(text->find("dropped"), std::string::npos);
    // No reset and no second set-up follow: the stored level counts from the next line on.
    VeskaCalendarPreferences::appDefaults()->setObjectForKey(6, "VeskaCalendarLoggingLevel");
    EXPECT_TRUE(_YDWLoggingShouldLog(6));
    _YDWLog(6, "now kept");
    EXPECT_NE(readFile(file)->find("<6> now kept"), std::string::npos);
}

TEST_F(YDWLoggingTest, DescriptionsPrintLengthsUntilConfidentialLoggingIsAllowed) {
    // The texts hold non-ASCII letters, and the lengths expected below count characters, not UTF-8
    // bytes: "Fêtes" is 5 and not 6, "Zahnärztin" 10 and not 11. Type 4 returns as Type = 4 and,
    // for the event, as In Birthday Calendar: 1.
    auto calendarID = KQCalendarStoreTesting::seedCalendar(source, {{"title", "Fêtes"}, {"type", 4}, {"allowedEntityTypes", 1}});
    KQCalendarStoreTesting::seedEventConfigured(calendarID, [](KQCalendarEvent& event) {
        event.setTitle("Zahnärztin");
        event.setStartDate(KQDate(0));
        event.setEndDate(KQDate(3600));
        event.setStructuredLocation(KQCalendarStructuredLocation{"Hauptstraße", 1.0, 2.0});
        KQCalendarParticipant organizer;
        organizer.name = "Dr Müller";
        event.setOrganizer(organizer);
        event.setStatus(1);
    });
    auto store = KQCalendarStore::init();
    auto calendar = store->calendarsForEntityType(KQCalendarItemKind::Event).at(0);
    auto event = kq::as<KQCalendarEvent>(store->calendarItemsInCalendar(calendar).at(0));
    const std::string eventID = event->objectID()->stringRepresentation();
    const std::string calID = calendar->objectID()->stringRepresentation();
    const std::string dates = "Start Date = " + KQDate(0).description() + "; End Date = " + KQDate(3600).description();

    setBuild(false, false);
    YDWLoggingInitIfNeeded();
    EXPECT_EQ(veskaDescription(*event),
              "Event Object ID = " + eventID + "; Event Title Length = 10; Event External URL = (null); Calendar Object ID = " +
                  calID + "; " + dates +
                  "; All Day = 0; Location Object ID = (null); Location Length: 11; Location Has Geocoding: 1; Organizer "
                  "Object ID = (null); Organizer Name Length = 9; Organizer Current User = 0; Status = 1; Availability = 0; "
                  "Occurrence Date: " + KQDate(0).description() + "; Detached = 0; In Birthday Calendar: 1");
    EXPECT_EQ(veskaDescription(*calendar),
              "Calendar Object ID = " + calID + "; Title Length = 5; Type = 4; Allows Modifications = 1");
    // Each printer skips objects of the other kind and keeps order and duplicates, so the event
    // appears twice. The 3 in front matches the length of the input, not the number of entries
    // printed, and the last entry keeps its comma as well.
    std::vector<std::shared_ptr<KQObject>> mixed{event, calendar, event};
    EXPECT_EQ(veskaDescriptionForEvents(mixed),
              "<3> [\n    <" + veskaDescription(*event) + ">,\n    <" + veskaDescription(*event) + ">,\n]");
    EXPECT_EQ(veskaDescriptionForCalendars(mixed), "<3> [\n    <" + veskaDescription(*calendar) + ">,\n]");

    // The reset inside setBuild lets the second set-up take effect; after it the same objects
    // print their texts where lengths stood.
    setBuild(true, false);
    YDWLoggingInitIfNeeded();
    EXPECT_TRUE(YDWLoggingConfidentionInformationAllowed());
    EXPECT_NE(veskaDescription(*event).find("Event Title = Zahnärztin; "), std::string::npos);
    EXPECT_NE(veskaDescription(*event).find("Location: Hauptstraße; Location Has Geocoding: 1; "), std::string::npos);
    EXPECT_NE(veskaDescription(*event).find("Organizer Name = Dr Müller; "), std::string::npos);
    EXPECT_EQ(veskaDescription(*calendar), "Calendar Object ID = " + calID + "; Title = Fêtes; Type = 4; Allows Modifications = 1");
}

TEST_F(YDWLoggingTest, CategoriesAndDates) {
    EXPECT_EQ(ydw_log_alerts_ttl().subsystem(), "com.orvane.VeskaCalendar");
    EXPECT_EQ(ydw_log_alerts_ttl().category(), "alerts_ttl");
    EXPECT_EQ(ydw_log_reminders_snapshot().category(), "reminders_snapshot");
    EXPECT_EQ(ydw_log_selected_calendars(), ydw_log_selected_calendars());
    // The log string depends on the system time zone, so that is fixed to UTC before KQDate(0) is
    // compared with midnight of 2001-01-01.
    KQIntlTesting::setSystemTimeZoneName("UTC");
    EXPECT_EQ(VeskaCalLogStringForDateAndTime(KQDate(0)), "2001-01-01 00:00:00 Mon");
    EXPECT_FALSE(VeskaCalLogStringForDateAndTime(std::nullopt));
    EXPECT_EQ(_loggingBaseDirectory(), "/var/owner/Library/Logs");
}

}  // namespace
