// The awards model on scripted deliveries on the kit's threads under the
// virtual clock (noon, 1 January 2026, UTC; the week starts on Sunday):
// the initial load, publication, filing, the recent and "go for it" lists,
// display overrides, restarts, and the free functions.

#include <gtest/gtest.h>

#include "fitness/awards/QYAchievementsDataProvider.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/kits/achievements/JEHTesting.h"
#include "platform/log/KQLogTesting.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

using JEHTesting::AchievementFixture;
using Delivery = JEHQuery::Delivery;

// Feeds scripted award deliveries into the provider and checks what it then publishes. A delivery
// goes to the provider's current query and becomes visible on the main thread only once the queues
// have run. The strip and grid recorders and the load listener write to one shared event list, so
// the order of their calls can be compared. Days are counted back from a fixed 1 January 2026,
// which keeps results independent of the real date. The last tests call the month, date, sorting
// and copying functions directly, with no provider made.
KQDateComponents day(int64_t y, int64_t m, int64_t d) { return JEHDateComponentsForYearMonthDay(y, m, d); }
// Days before 1 January 2026.
KQDateComponents daysAgo(int64_t n) { return AchievementDateComponentsForCacheIndex(9131 - n); }

// One type plays both delegates and the load listener; the name tells them apart in the list. The
// list belongs to the fixture, and the pointer has no default, so it must be set before the
// recorder is attached.
struct Recorder : QYAchievementsDataProviderDelegate, QYAchievementsDataProviderInitialLoadListener {
    std::vector<std::string>* events;
    std::string name;
    void achievementsDataProviderDidUpdate(QYAchievementsDataProvider&) override {
        // A call on the wrong thread changes the recorded text, so the ordinary comparisons of
        // events catch it as well.
        events->push_back(name + (KQQueue::main()->isCurrent() ? "" : " off main"));
    }
    void achievementsDataProviderDidFinishInitialLoad(QYAchievementsDataProvider&) override { events->push_back(name + " loaded"); }
};

class AchievementsProviderTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        KQIntlTesting::setSystemTimeZoneName("UTC");
        // Moves the clock from midnight to noon, so that "today" is 1 January with half a day to
        // spare on both sides.
        advance(12 * 3600);
        store = XJHealthStore::init();
    }

    // The override goes into the defaults before the provider exists, and the delegates are
    // attached before fetching starts, so the first delivery already meets both. Zero writes
    // nothing and leaves the normal display. A second call in a test replaces provider and
    // recorders, while the event list carries on.
    void make(int64_t overrideState = 0) {
        if (overrideState) KQUserDefaults::standardUserDefaults()->setObjectForKey(KQValue(overrideState), QYAchievementDisplayOverrideStateKey);
        provider = QYAchievementsDataProvider::initWithHealthStore(store);
        strip = std::make_shared<Recorder>();
        strip->events = &events;
        strip->name = "strip";
        grid = std::make_shared<Recorder>();
        grid->events = &events;
        grid->name = "main";
        provider->setRecentAndRelevantSectionDelegate(strip);
        provider->setMainSectionDelegate(grid);
        provider->startFetching();
    }

    // Looks up the current query on each call, because a restart replaces it, and then drains the
    // queues so that callers see the published result. Tests that need the state before
    // publication call JEHTesting::deliver themselves.
    void deliver(std::vector<JEHAchievementRef> list, Delivery kind = Delivery::Updated) {
        JEHTesting::deliver(provider->currentQuery(), kind, std::move(list));
        runUntilIdle();
    }

    std::vector<std::string> names(const QYAchievementList& list) {
        std::vector<std::string> out;
        for (const auto& a : list) out.push_back(a->achievementTemplate()->uniqueName());
        return out;
    }
    // Reads a section through the item count and index paths, as a collection view would, so a
    // count that disagrees with the contents shows up here.
    std::vector<std::string> section(int64_t s) {
        std::vector<std::string> out;
        for (int64_t i = 0; i < provider->numberOfItemsInSection(s); ++i)
            out.push_back(provider->achievementAtIndexPath({s, i})->achievementTemplate()->uniqueName());
        return out;
    }
    std::vector<std::string> recent() {
        std::vector<std::string> out;
        for (int64_t i = 0; i < provider->numberOfItemsInRecentAndRelevantSection(0); ++i)
            out.push_back(provider->recentAndRelevantAchievementAtIndexPath({0, i})->achievementTemplate()->uniqueName());
        return out;
    }

    std::shared_ptr<XJHealthStore> store;
    std::shared_ptr<QYAchievementsDataProvider> provider;
    std::shared_ptr<Recorder> strip, grid;
    // Shared by all recorders of a test; clearing it narrows the next comparison to what follows.
    std::vector<std::string> events;
};

TEST_F(AchievementsProviderTest, InitialLoadIsToldOnEveryNonEmptyDelivery) {
    make();
    auto listener = std::make_shared<Recorder>();
    listener->events = &events;
    listener->name = "trophy";
    provider->setInitialLoadListener(listener);
    // An empty initial delivery does not count as loaded: the flag stays false and nobody is told.
    deliver({}, Delivery::Initial);
    EXPECT_FALSE(provider->didFinishInitialLoad());
    EXPECT_TRUE(events.empty());
    auto a = JEHTesting::makeAchievement({.uniqueName = "A", .earnedDays = {daysAgo(1)}});
    deliver({a}, Delivery::Initial);
    deliver({a});  // nothing changes, the listener still hears
    // On the first real delivery the listener hears before the strip, and the strip before the
    // main grid. The repeated delivery adds only the listener's call, since nothing was published.
    EXPECT_EQ(events, (std::vector<std::string>{"trophy loaded", "strip", "main", "trophy loaded"}));
    events.clear();
    auto later = std::make_shared<Recorder>();
    later->events = &events;
    later->name = "later";
    // A listener attached after loading is told from within the setter, with no queue run needed,
    // so a late one does not wait for the next delivery. The one it replaces hears nothing more.
    provider->setInitialLoadListener(later);
    EXPECT_EQ(events, std::vector<std::string>{"later loaded"});
}

TEST_F(AchievementsProviderTest, SnapshotChangesOnlyWhenPublished) {
    make();
    auto a = JEHTesting::makeAchievement({.uniqueName = "A", .displayOrder = 2, .earnedDays = {daysAgo(1)}});
    auto b = JEHTesting::makeAchievement({.uniqueName = "B", .displayOrder = 1});
    // Delivered without draining the queues, so the next check still sees the old, empty snapshot.
    // A view reading between delivery and publication must not find its item counts changed.
    JEHTesting::deliver(provider->currentQuery(), Delivery::Initial, {a, b});
    EXPECT_EQ(provider->numberOfItemsInSection(5), 0);
    runUntilIdle();
    // Sorted by display order, 1 before 2, not in the order of delivery.
    EXPECT_EQ(section(5), (std::vector<std::string>{"B", "A"}));
    // Section 0 has a single item standing for the whole strip, however many awards the strip
    // lists, and none when the strip is empty.
    EXPECT_EQ(provider->numberOfItemsInSection(0), 1);
    EXPECT_EQ(recent(), std::vector<std::string>{"A"});
    // The number of sections is constant: empty ones stay, with zero items, so section indexes
    // keep their meaning.
    EXPECT_EQ(provider->numberOfSections(), 7);
    // The grid shows no header over the strip's row; the strip's own sections carry the headings,
    // as the call with true shows.
    EXPECT_EQ(provider->headerStringForSectionIsRecentAndRelevant(0, false), "");
    EXPECT_EQ(provider->headerStringForSectionIsRecentAndRelevant(5, false), JEHAchievementSectionActivity);
    EXPECT_EQ(provider->headerStringForSectionIsRecentAndRelevant(0, true), "Recent");
    events.clear();
    deliver({a});  // same award again: no bit, no publication
    EXPECT_TRUE(events.empty());
    deliver({a}, Delivery::Removed);
    EXPECT_EQ(events, (std::vector<std::string>{"strip", "main"}));
    // A removal has to reach all places that hold the award: its section, the strip, the look-up
    // by name and the index by day.
    EXPECT_EQ(section(5), std::vector<std::string>{"B"});
    EXPECT_EQ(provider->numberOfItemsInSection(0), 0);
    EXPECT_EQ(provider->achievementForTemplateUniqueName("A"), nullptr);
    EXPECT_TRUE(provider->achievementsForDateComponents(daysAgo(1)).empty());
}

TEST_F(AchievementsProviderTest, FilingPaths) {
    make();
    struct Case {
        const char* what;
        AchievementFixture fixture;
        uint64_t bits;
    };
    // The rows run in order against one provider, and the rows for A build on what the previous
    // ones left behind. The fourth row shows the precedence: a later day wins although its
    // progress of 1.0 is below the stored 2.0. The last row is filed without the recent bit,
    // because 20 days is too old for the strip.
    Case cases[] = {
        {"new earned template: section and recent", {.uniqueName = "A", .earnedDays = {daysAgo(3)}, .progress = 1.0}, 16 | 32},
        {"same day, more progress: replaces", {.uniqueName = "A", .earnedDays = {daysAgo(3)}, .progress = 2.0}, 1},
        {"same day, less progress: kept", {.uniqueName = "A", .earnedDays = {daysAgo(3)}, .progress = 1.0}, 0},
        {"a later day replaces", {.uniqueName = "A", .earnedDays = {daysAgo(3), daysAgo(2)}, .progress = 1.0}, 1},
        {"hidden now: removed everywhere", {.uniqueName = "A", .earnedDays = {daysAgo(2)}, .hasClientRequiredURLs = false}, 4 | 8},
        {"unknown section is filed", {.uniqueName = "U", .section = "Elsewhere", .earnedDays = {daysAgo(20)}}, 16},
    };
    // Calls the filing step directly, so the returned bits can be checked without a publication in
    // between.
    for (auto& c : cases) EXPECT_EQ(provider->_fileAchievements({JEHTesting::makeAchievement(c.fixture)}), c.bits) << c.what;
    // With no section at all the award is still filed and still counts as recent.
    EXPECT_EQ(provider->_fileAchievements({JEHTesting::makeAchievement({.uniqueName = "N", .section = std::nullopt, .earnedDays = {daysAgo(1)}})}), 16u | 32u);
}

TEST_F(AchievementsProviderTest, DayIndexSectionsAndLogLines) {
    make();
    // Capturing has to begin before the deliveries, since the expected lines are written while
    // they are filed.
    KQLogCapture log;
    auto a = JEHTesting::makeAchievement({.uniqueName = "A", .earnedDays = {daysAgo(30), daysAgo(20)}});
    auto newer = JEHTesting::makeAchievement({.uniqueName = "A", .earnedDays = {daysAgo(30), daysAgo(20), daysAgo(10)}});
    auto lost = JEHTesting::makeAchievement({.uniqueName = "L", .section = std::nullopt, .earnedDays = {daysAgo(20)}});
    auto odd = JEHTesting::makeAchievement({.uniqueName = "O", .section = "Elsewhere"});
    auto noURLs = JEHTesting::makeAchievement({.uniqueName = "X", .hasClientRequiredURLs = false});
    deliver({a, lost, odd, noURLs});
    deliver({newer});
    EXPECT_EQ(names(provider->achievementsForDateComponents(daysAgo(30))), std::vector<std::string>{"A"});
    // Compares the object, not just the name: a day that both versions share must lead to the
    // newer one after the replacement.
    EXPECT_EQ(provider->achievementsForDateComponents(daysAgo(30))[0], newer);
    EXPECT_EQ(names(provider->achievementsForDateComponents(daysAgo(20))), (std::vector<std::string>{"A", "L"}));
    // An award without a section can still be found by name and by day; only the grid leaves it
    // out. The one with missing URLs is not kept at all.
    EXPECT_EQ(provider->achievementForTemplateUniqueName("L"), lost);
    EXPECT_EQ(provider->achievementForTemplateUniqueName("X"), nullptr);
    int64_t shown = 0;
    // Starts at 1 because section 0 holds the strip's row and not an award of its own.
    for (int64_t s = 1; s < 7; ++s) shown += provider->numberOfItemsInSection(s);
    EXPECT_EQ(shown, 1);  // only A: "NOT_FOUND" and unknown sections never show
    bool sectionLine = false, urlLine = false;
    // Other lines may appear in the log; one match for each text is enough, which is why the
    // results are or-ed together.
    for (const auto& line : log.lines()) {
        sectionLine |= line.fullText == "SECTION NOT FOUND FOR ACHIEVEMENT L";
        urlLine |= line.publicText == "Filtering achievement from UI due to missing URLS: X" && line.category == "assets";
    }
    EXPECT_TRUE(sectionLine);
    EXPECT_TRUE(urlLine);
}

TEST_F(AchievementsProviderTest, LookUpsBelongToTheMainThread) {
    make();
    // On the main thread, a day without awards gives an empty list and not an error.
    EXPECT_TRUE(provider->achievementsForDateComponents(day(2025, 1, 1)).empty());
    int refused = 0;
    // Two separate try blocks, so that the first refusal does not skip the second call. The
    // counter is captured by reference and read only after the queues have drained, so there is no
    // race on it.
    KQQueue::global()->async([&] {
        try {
            provider->achievementForTemplateUniqueName("A");
        } catch (...) {
            ++refused;
        }
        try {
            provider->achievementsForDateComponents(day(2025, 1, 1));
        } catch (...) {
            ++refused;
        }
    });
    runUntilIdle();
    EXPECT_EQ(refused, 2);
}

TEST_F(AchievementsProviderTest, VisibilityOrder) {
    make();
    // Invisible drops an unearned award, but an earned one stays. Monthly challenges go by the
    // month in their name: with the clock in January 2026, 2026_1 is shown and 2025_12 is not.
    JEHTesting::setVisibility("Hidden", false);
    JEHTesting::setVisibility("Earned", false);
    deliver({JEHTesting::makeAchievement({.uniqueName = "Hidden"}), JEHTesting::makeAchievement({.uniqueName = "Earned", .earnedDays = {daysAgo(9)}}),
             JEHTesting::makeAchievement({.uniqueName = "MonthlyChallenge5_2026_1"}),
             JEHTesting::makeAchievement({.uniqueName = "MonthlyChallenge5_2025_12"})});
    EXPECT_EQ(section(5), (std::vector<std::string>{"Earned", "MonthlyChallenge5_2026_1"}));
}

TEST_F(AchievementsProviderTest, RecentList) {
    make();
    auto earned = [](const char* name, int64_t ago, uint64_t order = 0) {
        return JEHTesting::makeAchievement({.uniqueName = name, .displayOrder = order, .earnedDays = {daysAgo(ago)}});
    };
    deliver({earned("Seven", 7), earned("Six", 6), earned("B", 5), earned("C", 4), earned("D", 3), earned("E", 2)});
    // Newest first and at most five: of the six delivered, the oldest, Seven, falls out.
    EXPECT_EQ(recent(), (std::vector<std::string>{"E", "D", "C", "B", "Six"}));
    deliver({earned("SameDayLowOrder", 6, 0)});  // the oldest has order 0 too
    EXPECT_EQ(recent().back(), "Six");
    // Once the list is full, an award from the same day as the oldest entry gets in only with a
    // higher display order. Above, 0 against 0 left Six in place; here 3 beats 0 and pushes it
    // out.
    deliver({earned("SameDayHighOrder", 6, 3)});
    EXPECT_EQ(recent(), (std::vector<std::string>{"E", "D", "C", "B", "SameDayHighOrder"}));
    deliver({earned("Today", 0)});
    EXPECT_EQ(recent(), (std::vector<std::string>{"Today", "E", "D", "C", "B"}));
    advance(30 * 86400.0);  // entries stay however old they get
    // Late is dated 1 January, not the new date, because daysAgo ignores the clock. It ties with
    // Today in day and order, so Today keeps the first place, and the size of five shows that age
    // alone removed nothing.
    deliver({earned("Late", 0)});
    EXPECT_EQ(recent().size(), 5u);
    EXPECT_EQ(recent()[0], "Today");
}

TEST_F(AchievementsProviderTest, RelevantListRules) {
    make();
    // The default limit of 1 makes an award unrepeatable; rows for repeatable ones pass the
    // unlimited value.
    auto count = [](const char* name, double p, double g, std::vector<KQDateComponents> days = {}, int64_t limit = 1) {
        return JEHTesting::makeAchievement({.uniqueName = name, .earnLimit = limit, .earnedDays = std::move(days), .progress = p, .goal = g});
    };
    struct Case {
        const char* what;
        JEHAchievementRef achievement;
        bool relevant;
    };
    // The record to beat is given as the last value and no goal is set, since a streak is measured
    // against the user's own best.
    auto streak = [](double p, double record) {
        return JEHTesting::makeAchievement({.uniqueName = "LongestMoveStreak", .earnLimit = JEHTemplateEarnLimitNoLimit,
                                            .earnedDays = {daysAgo(40)}, .progress = p, .lastValue = record});
    };
    // Most rows come in pairs on either side of a limit: 275 of 300 is in and 265 is out, 9 goals
    // left is in and 10 is out. 1 January 2026 is a Thursday, day 5 of a week starting on Sunday,
    // so a perfect week needs the four earlier days complete; with 3, one is already lost. A
    // repeatable award earned today rests until another day.
    Case cases[] = {
        {"300% close", count("MoveGoal300Percent", 275, 300), true},
        {"300% far", count("MoveGoal300Percent", 265, 300), false},
        {"perfect week on day 5", count("PerfectWeekStand", 4, 7), true},
        {"perfect week behind", count("PerfectWeekStand", 3, 7), false},
        {"streak one short", streak(10, 12), true},
        {"streak matched", streak(12, 12), false},
        {"365 goals, 9 left", count("365MoveGoals", 356, 365), true},
        {"365 goals, 10 left", count("365MoveGoals", 355, 365), false},
        {"earned once only", count("100MoveGoals", 95, 100, {daysAgo(3)}), false},
        {"repeatable, earned today", count("100MoveGoals", 95, 100, {daysAgo(0)}, JEHTemplateEarnLimitNoLimit), false},
        {"repeatable, earned before", count("500MoveGoals", 495, 500, {daysAgo(1)}, JEHTemplateEarnLimitNoLimit), true},
        {"unknown built-in", count("Mystery", 1, 2), false},
    };
    // All rows go to the same provider, so where a name comes twice, the second delivery must also
    // take the first one's entry off the list.
    for (auto& c : cases) {
        deliver({c.achievement});
        auto relevant = section(2);
        bool listed = std::find(relevant.begin(), relevant.end(), c.achievement->achievementTemplate()->uniqueName()) != relevant.end();
        EXPECT_EQ(listed, c.relevant) << c.what;
        if (listed) {
            // The list holds unearned copies: 500MoveGoals was earned yesterday, yet here it
            // appears as something still to reach.
            EXPECT_TRUE(provider->achievementAtIndexPath({2, int64_t(std::find(relevant.begin(), relevant.end(),
                                                                                c.achievement->achievementTemplate()->uniqueName()) - relevant.begin())})
                            ->unearned());
        }
    }
    // At 95 of 100 this would be close enough; the empty unit alone keeps it out.
    auto noUnit = JEHTesting::makeAchievement({.uniqueName = "NewMoveRecord", .progress = 95.0, .goal = 100.0, .canonicalUnit = ""});
    // Remote awards go by their dates: 1 January lies between 20 December and 5 January, but
    // before the 2 January start of the next one. That one is made visible on purpose, so that
    // only the date can exclude it.
    auto remoteIn = JEHTesting::makeAchievement({.uniqueName = "RemoteIn", .sourceName = JEHTemplateSourceIdentifierRemote,
                                                 .availabilityStart = day(2025, 12, 20), .availabilityEnd = day(2026, 1, 5)});
    auto remoteOut = JEHTesting::makeAchievement({.uniqueName = "RemoteOut", .sourceName = JEHTemplateSourceIdentifierRemote,
                                                  .availabilityStart = day(2026, 1, 2), .availabilityEnd = day(2026, 1, 5)});
    JEHTesting::setVisibility("RemoteOut", true);
    auto monthly = JEHTesting::makeAchievement({.uniqueName = "MonthlyChallenge5_2026_1", .sourceName = JEHTemplateSourceIdentifierMonthlyChallenges});
    auto other = JEHTesting::makeAchievement({.uniqueName = "Other", .sourceName = "Elsewhere"});
    deliver({noUnit, remoteIn, remoteOut, monthly, other});
    auto relevant = section(2);
    EXPECT_EQ(std::count(relevant.begin(), relevant.end(), "NewMoveRecord"), 0);
    // Counting exactly one also rules out duplicates.
    EXPECT_EQ(std::count(relevant.begin(), relevant.end(), "RemoteIn"), 1);
    EXPECT_EQ(std::count(relevant.begin(), relevant.end(), "RemoteOut"), 0);
    EXPECT_EQ(std::count(relevant.begin(), relevant.end(), "MonthlyChallenge5_2026_1"), 1);
    EXPECT_EQ(std::count(relevant.begin(), relevant.end(), "Other"), 0);
    // Falling out of reach leaves the list.
    deliver({count("365MoveGoals", 300, 365)});
    relevant = section(2);
    EXPECT_EQ(std::count(relevant.begin(), relevant.end(), "365MoveGoals"), 0);
}

TEST_F(AchievementsProviderTest, DisplayOverrides) {
    // State 2 shows earned awards as unearned: the instance is gone from the award that is looked
    // up, and the strip stays empty although it was earned yesterday.
    make(2);
    deliver({JEHTesting::makeAchievement({.uniqueName = "A", .earnedDays = {daysAgo(1)}})});
    EXPECT_EQ(provider->numberOfItemsInSection(0), 0);
    EXPECT_TRUE(provider->achievementForTemplateUniqueName("A")->unearned());

    // State 1 does the opposite and gives unearned awards a made-up instance. The new value
    // overwrites the 2 in the defaults, and the new provider starts with no awards.
    make(1);
    deliver({JEHTesting::makeAchievement({.uniqueName = "B"}), JEHTesting::makeAchievement({.uniqueName = "C", .canonicalUnit = ""})});
    // The made-up day lies in 2018, far too old for the strip.
    EXPECT_EQ(provider->numberOfItemsInSection(0), 0);
    auto b = provider->achievementForTemplateUniqueName("B");
    ASSERT_EQ(b->earnedInstances().size(), 1u);
    const auto& instance = *b->earnedInstances()[0];
    EXPECT_EQ(instance.earnedDateComponents(), day(2018, 6, 1));
    EXPECT_EQ(instance.value()->doubleValueForUnit(*XJUnit::countUnit()), 20);
    EXPECT_EQ(instance.creatorDevice(), 2);
    EXPECT_EQ(instance.templateUniqueName(), "B");
    // Without a unit no quantity can be built, so the instance comes without a value; code that
    // reads it has to expect null.
    EXPECT_EQ(provider->achievementForTemplateUniqueName("C")->earnedInstances()[0]->value(), nullptr);
    // The made-up instances enter the day index like real ones.
    EXPECT_EQ(names(provider->achievementsForDateComponents(day(2018, 6, 1))), (std::vector<std::string>{"B", "C"}));
}

TEST_F(AchievementsProviderTest, FailingQueryRestartsWithGrowingDelayUntilItGivesUp) {
    make();
    KQLogCapture log;
    // Kept so that the same query can fail again after the provider has been told once; the two
    // failures must not start two replacements.
    auto first = provider->currentQuery();
    JEHTesting::fail(first, KQError::make("d", 1));
    JEHTesting::fail(first, KQError::make("d", 1));  // the same query failing twice restarts once
    runUntilIdle();
    // The first restart needs no passing of time, and the failed query is stopped before it is let
    // go. From the second on there is a wait.
    EXPECT_EQ(provider->queryRetryCount(), 1);
    EXPECT_NE(provider->currentQuery(), first);
    EXPECT_TRUE(first->isStopped());
    JEHTesting::fail(provider->currentQuery(), KQError::make("d", 1));
    runUntilIdle();
    EXPECT_EQ(provider->queryRetryCount(), 1);  // waits 1 s
    advance(1);
    EXPECT_EQ(provider->queryRetryCount(), 2);
    // The provider clears its current query when it gives up, which ends the loop. runUntilQuiet
    // is used because the waits grow and the clock has to move past them; draining the queues
    // alone would leave the restart pending.
    while (provider->currentQuery()) {
        JEHTesting::fail(provider->currentQuery(), KQError::make("d", 1));
        runUntilQuiet();
    }
    EXPECT_EQ(provider->queryRetryCount(), 100);
    EXPECT_TRUE(JEHTesting::runningQueries().empty());
    auto errors = log.linesAtLevel(KQLogLevel::Error);
    // A single error line for the whole run: the hundred restarts before it are not logged at this
    // level.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].publicText, "Max query retry count reached. This is fatal. We're giving up now.");
}

TEST_F(AchievementsProviderTest, MonthlyChallengeAchievable) {
    auto calendar = KQGregorianCalendar::currentCalendar();
    // The date is passed in, so the environment's January clock plays no part here.
    auto april25 = *calendar->dateFromComponents(day(2026, 4, 25));
    struct Case {
        const char* name;
        double left;
        bool achievable;
    };
    // From 25 to 30 April there are six days, counting the 25th, so for challenges 1 and 9 six
    // remaining is possible and ten is not, while 6.9 still passes. Challenge 6 is not bound by
    // days: even 1000 left is fine. The rows with 0 left fail on the name alone: a number outside
    // 1 to 9, another month, or a part too many or too few.
    Case cases[] = {
        {"MonthlyChallenge1_2026_4", 10, false}, {"MonthlyChallenge1_2026_4", 6, true}, {"MonthlyChallenge9_2026_4", 6.9, true},
        {"MonthlyChallenge6_2026_4", 1000, true}, {"MonthlyChallenge0_2026_4", 0, false}, {"MonthlyChallenge10_2026_4", 0, false},
        {"MonthlyChallenge6_2026_5", 0, false},   {"MonthlyChallenge6_2026_4_x", 0, false}, {"MonthlyChallenge6_2026", 0, false},
    };
    for (const auto& c : cases) {
        auto a = JEHTesting::makeAchievement({.uniqueName = c.name, .progress = 100.0, .goal = 100.0 + c.left});
        EXPECT_EQ(MonthlyChallengeIsAchievable(*a, *calendar, april25), c.achievable) << c.name << " " << c.left;
    }
}

TEST_F(AchievementsProviderTest, FreeFunctions) {
    auto earned = [](const char* name, uint64_t order, std::vector<KQDateComponents> days) {
        return JEHTesting::makeAchievement({.uniqueName = name, .displayOrder = order, .earnedDays = std::move(days)});
    };
    // Mid has two days, and the later one, 1 February, decides its place; by its first day it
    // would tie with Old.
    QYAchievementList list = {earned("Old", 1, {day(2025, 1, 1)}), earned("NewB", 2, {day(2025, 3, 1)}), earned("NewA", 1, {day(2025, 3, 1)}),
                              earned("Mid", 0, {day(2025, 1, 1), day(2025, 2, 1)})};
    SortAchievementsByEarnedDate(list, true);
    EXPECT_EQ(names(list), (std::vector<std::string>{"Old", "Mid", "NewA", "NewB"}));
    SortAchievementsByEarnedDate(list, false);
    // Not simply the first result reversed: for equal days the display order still runs upwards,
    // so NewA stays ahead of NewB in both directions.
    EXPECT_EQ(names(list), (std::vector<std::string>{"NewA", "NewB", "Mid", "Old"}));

    auto twice = earned("T", 0, {day(2025, 1, 1), day(2025, 2, 1), day(2025, 1, 1)});
    struct Case {
        KQDateComponents asked, kept;
    };
    // A day on which the award was not earned falls back to the first instance, here 1 January
    // 2025, so the copy of an earned award is not left empty.
    for (const auto& c : {Case{day(2025, 1, 1), day(2025, 1, 1)}, Case{day(2025, 2, 1), day(2025, 2, 1)}, Case{day(2024, 1, 1), day(2025, 1, 1)}}) {
        auto copy = AchievementWithEarnedInstanceOnDate(twice, c.asked);
        ASSERT_EQ(copy->earnedInstances().size(), 1u);
        EXPECT_EQ(copy->earnedInstances()[0]->earnedDateComponents(), c.kept);
    }
    // With two instances on the asked day the first is taken, and the copy shares that instance
    // instead of duplicating it.
    EXPECT_EQ(AchievementWithEarnedInstanceOnDate(twice, day(2025, 1, 1))->earnedInstances()[0], twice->earnedInstances()[0]);
    EXPECT_TRUE(AchievementWithEarnedInstanceOnDate(earned("None", 0, {}), day(2025, 1, 1))->earnedInstances().empty());

    // The index counts days from 1 January 2001. 9131 is 25 × 365 plus 6 leap days; 1154 is 3 ×
    // 365 + 31 + 28, which lands on a leap day and would be off if February were always 28 days
    // long.
    for (auto [index, expected] : {std::pair{int64_t(0), day(2001, 1, 1)}, {9131, day(2026, 1, 1)}, {1154, day(2004, 2, 29)}})
        EXPECT_EQ(AchievementDateComponentsForCacheIndex(index), expected) << index;
    auto calendar = KQGregorianCalendar::currentCalendar();
    EXPECT_EQ(AchievementDateComponentsFromDate(*calendar->dateFromComponents(day(2026, 3, 9))), day(2026, 3, 9));
    EXPECT_EQ(AchievementDateComponentsFromDate(KQDate::now()), day(2026, 1, 1));
}

}  // namespace
