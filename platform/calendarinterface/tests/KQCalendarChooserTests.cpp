/*
 * Checks the chooser against a seeded store and the event representation against small
 * dictionaries. The chooser test runs a multiple-selection chooser and a single-selection one side
 * by side, with a delegate on the first alone, and compares titles and the delegate's calls in
 * order.
 */
#include <gtest/gtest.h>

#include "platform/calendarinterface/KQCalendarChooser.h"
#include "platform/stores/calendar/KQCalendarStoreTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// Both callbacks write into one list, so their relative order can be checked.
class ZEBChooserDelegate : public KQCalendarChooserDelegate {
public:
    void calendarChooserSelectionDidChange(KQCalendarChooser&) override { events.push_back("changed"); }
    void calendarChooserDidFinish(KQCalendarChooser&) override { events.push_back("finished"); }
    std::vector<std::string> events;
};

class KQCalendarChooserTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        auto source = KQCalendarStoreTesting::seedSource({{"title", "Home"}});
        KQCalendarStoreTesting::seedCalendar(source, {{"title", "Family"}});
        // The three calendars differ in one property each: Holidays is missing from the writable
        // list, and Chores, through its entity types, from both.
        KQCalendarStoreTesting::seedCalendar(source, {{"title", "Holidays"}, {"allowsContentModifications", false}});
        KQCalendarStoreTesting::seedCalendar(source, {{"title", "Chores"}, {"allowedEntityTypes", 2}});
    }
    static std::vector<std::string> titles(const std::vector<std::shared_ptr<KQCalendar>>& calendars) {
        std::vector<std::string> out;
        // A calendar without a title becomes an empty string instead of being skipped, so the
        // count still matches.
        for (const auto& c : calendars) out.push_back(c->title().value_or(""));
        return out;
    }
};

TEST_F(KQCalendarChooserTest, ListsEventCalendarsByDisplayStyleAndTogglesBySelectionStyle) {
    auto model = CalendarModel::init();
    EXPECT_FALSE(KQCalendarChooser::initWithSelectionStyleDisplayStyleEventStore(
        KQCalendarChooserSelectionStyle::Multiple, KQCalendarChooserDisplayStyle::AllCalendars, nullptr));
    auto all = KQCalendarChooser::initWithSelectionStyleDisplayStyleEventStore(
        KQCalendarChooserSelectionStyle::Multiple, KQCalendarChooserDisplayStyle::AllCalendars, model->eventStore());
    EXPECT_EQ(titles(all->calendars()), (std::vector<std::string>{"Family", "Holidays"}));
    auto writable = KQCalendarChooser::initWithSelectionStyleDisplayStyleEventStore(
        KQCalendarChooserSelectionStyle::Single, KQCalendarChooserDisplayStyle::WritableCalendarsOnly, model->eventStore());
    EXPECT_EQ(titles(writable->calendars()), std::vector<std::string>{"Family"});

    auto delegate = std::make_shared<ZEBChooserDelegate>();
    all->setDelegate(delegate);
    auto family = all->calendars()[0], holidays = all->calendars()[1];
    all->setSelectedCalendars({family, family});
    EXPECT_EQ(all->selectedCalendars().size(), 1u);
    all->toggleCalendar(holidays);
    // The selection goes from Family to Family and Holidays, and this second tap removes Family
    // again.
    all->toggleCalendar(family);
    EXPECT_EQ(titles(all->selectedCalendars()), std::vector<std::string>{"Holidays"});
    writable->toggleCalendar(family);
    // Single selection replaces Family. Holidays is not in this chooser's own list, yet it is
    // accepted: toggling does not consult the display style.
    writable->toggleCalendar(holidays);
    EXPECT_EQ(titles(writable->selectedCalendars()), std::vector<std::string>{"Holidays"});

    EXPECT_FALSE(all->navigationItem()->rightBarButtonItem());
    all->setShowsDoneButton(true);
    ASSERT_TRUE(all->navigationItem()->rightBarButtonItem());
    EXPECT_TRUE(all->navigationItem()->rightBarButtonItem()->_tap());
    // The two changes come from the two toggles on this chooser; setSelectedCalendars reported
    // none.
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"changed", "changed", "finished"}));
}

TEST_F(KQCalendarChooserTest, EventRepresentationsNeedANumericType) {
    EXPECT_FALSE(KQEventNotificationRepresentation::initWithDictionary({}));
    // The text "5" is not converted to a number, so it is refused like a missing type.
    EXPECT_FALSE(KQEventNotificationRepresentation::initWithDictionary({{"type", "5"}}));
    auto ttl = KQEventNotificationRepresentation::initWithDictionary({{"type", 5}, {"eventIdentifier", "e1"}});
    ASSERT_TRUE(ttl);
    EXPECT_EQ(ttl->type(), int64_t(KQEventNotificationType::TimeToLeave));
    EXPECT_EQ(ttl->dictionaryRepresentation(), (KQDictionary{{"type", 5}, {"eventIdentifier", "e1"}}));
}

}  // namespace
