// Calendar text (ICS) as the calendar store imports it: the reader takes
// anything within its bounds without harm and never answers an empty list.

#include "fuzz/KQFuzzTarget.h"
#include "platform/stores/calendar/KQCalendarStore.h"

// Hands the raw bytes to the calendar store's item counter and checks the one promise it makes
// about its answer. The counter returns an optional: no value means the text was refused, which is
// a fine outcome, while a count must be above zero. The if tests for presence and not for the
// number, so a count of 0 does reach the check and fails it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (auto items = kq::detail::calendarICSItemCount(KQData(data, data + size))) KQ_FUZZ_CHECK(*items > 0);
    return 0;
}

// The first seed is a weekly series plus a second event with the same UID, whose RECURRENCE-ID
// moves the 5 January occurrence from 09:00 to 11:00. The last breaks off inside its event, with
// month 99 and an interval of 0.
std::vector<KQData> kqFuzzSeeds() {
    auto text = [](const std::string& s) { return KQData(s.begin(), s.end()); };
    return {
        text("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//kq//seed//EN\r\nBEGIN:VEVENT\r\nUID:E1\r\n"
             "DTSTART:20260101T090000Z\r\nDTEND:20260101T100000Z\r\nSUMMARY:Planning\r\nLOCATION:Room 1\r\n"
             "RRULE:FREQ=WEEKLY;COUNT=4;BYDAY=MO,WE\r\nEXDATE:20260107T090000Z\r\n"
             "ORGANIZER;CN=Ann:mailto:ann@example.com\r\n"
             "ATTENDEE;PARTSTAT=ACCEPTED;ROLE=REQ-PARTICIPANT:mailto:bo@example.com\r\n"
             "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\nEND:VEVENT\r\n"
             "BEGIN:VEVENT\r\nUID:E1\r\nRECURRENCE-ID:20260105T090000Z\r\nDTSTART:20260105T110000Z\r\n"
             "DTEND:20260105T120000Z\r\nSUMMARY:Moved\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"),
        text("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nUID:R1\r\nSUMMARY:Milk\r\nDUE;VALUE=DATE:20260102\r\n"
             "COMPLETED:20260101T080000Z\r\nEND:VTODO\r\nBEGIN:VEVENT\r\nUID:A1\r\nDTSTART;VALUE=DATE:20260301\r\n"
             "SUMMARY:All day\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"),
        text("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:X\r\nDTSTART:99999999T999999\r\nRRULE:FREQ=SECONDLY;INTERVAL=0\r\n"),
    };
}
