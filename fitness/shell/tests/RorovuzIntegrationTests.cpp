// The fitness app run headless as a real process on a root seeded from the
// health store's fixture file.

#include <algorithm>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "daemons/veskaappregistryd/QIJApplicationStore.h"
#include "platform/core/KQDate.h"
#include "platform/core/KQFormat.h"
#include "platform/fs/KQRoot.h"
#include "platform/kits/appregistry/QIWApplication.h"
#include "platform/kits/registry/VXDataFilePaths.h"
#include "platform/testing/KQPictureCheck.h"
#include "platform/testing/KQSessionProcessTest.h"
#include "platform/testing/VXTestRegistry.h"

namespace {

// The session's clock starts on 2024-01-02: a goal the day before, workouts in December and November.
constexpr const char kFixture[] = R"({"samples": [
    {"type": "XJQuantityTypeIdentifierCalorieGoal", "start": 725760000, "unit": "kcal", "value": 500},
    {"type": "XJWorkoutTypeIdentifier", "activityType": 37, "start": 725619600, "end": 725621400},
    {"type": "XJWorkoutTypeIdentifier", "activityType": 52, "start": 722336400, "end": 722338200}]})";

class RorovuzIntegrationTests : public KQSessionProcessTest {
protected:
    void seed(const std::string& fixture)
    {
        std::filesystem::create_directories(root() + "/fixtures");
        write(root() + "/fixtures/health.json", fixture);
    }
    int play(const std::string& script) { return KQSessionProcessTest::play(KQ_TEST_ROROVUZ_PATH, script); }
    std::string report() const { return read(reportPath()).value_or(""); }
};

TEST_F(RorovuzIntegrationTests, AFreshRootWithAGoalBuildsTheTabsAndTheNextRunSkipsTheWait)
{
    seed(kFixture);
    ASSERT_EQ(play(R"([{"step": "advance", "seconds": 1}, {"step": "tab", "title": "Workouts"}, {"step": "report"}])"), 0)
        << errors();
    EXPECT_NE(report().find("tab items=History,Workouts*,Awards,Sharing"), std::string::npos) << report();
    // The workouts list's rows of the seeded months, newest first: December's run, then November's walk.
    const std::string shown = report();
    size_t run = shown.find("text=\"Outdoor Run\"");
    size_t walk = shown.find("text=\"Outdoor Walk\"");
    // The first row below the navigation bar and its month's header.
    EXPECT_NE(shown.find("  QYWorkoutsListTableViewCell frame=(0, 108, 375, 86)"), std::string::npos) << shown;
    EXPECT_NE(run, std::string::npos) << shown;
    EXPECT_NE(walk, std::string::npos) << shown;
    EXPECT_LT(run, walk) << shown;
    // Dated from the session's clock (Tuesday 2 January 2024): the run three days before, the walk in November.
    const size_t saturday = shown.find("text=\"Saturday\""), november = shown.find("text=\"11/22/23\"");
    EXPECT_LT(saturday, run) << shown;
    EXPECT_LT(run, november) << shown;
    EXPECT_LT(november, walk) << shown;
    EXPECT_EQ(report().find("LoadingView"), std::string::npos) << report();
    std::string log = errors();
    EXPECT_NE(log.find("[setup] Fetched 1 calorie goals; show navigation view and stop query"), std::string::npos) << log;

    // The stored flag builds the tabs at launch: no goal query, no loading view.
    ASSERT_EQ(play(R"([{"step": "report"}])"), 0) << errors();
    EXPECT_NE(report().find("tab items=History*,Workouts,Awards,Sharing"), std::string::npos) << report();
    log = errors();
    EXPECT_EQ(log.find("[setup]"), std::string::npos) << log;
}

TEST_F(RorovuzIntegrationTests, WithoutAGoalTheSplashShowsAndNoTabsAreBuilt)
{
    ASSERT_EQ(play(R"([{"step": "advance", "seconds": 1}, {"step": "report"}])"), 0) << errors();
    EXPECT_NE(report().find("SplashMessageView"), std::string::npos) << report();
    EXPECT_EQ(report().find("tab items="), std::string::npos) << report();
    EXPECT_NE(errors().find("[setup] No calorie goals in salvex; show splash message"), std::string::npos) << errors();
}

TEST_F(RorovuzIntegrationTests, QuickActionsAndTodayURLSelectTheirTabs)
{
    seed(kFixture);
    ASSERT_EQ(play(R"([{"step": "advance", "seconds": 1},
        {"step": "quickAction", "type": "com.orvane.Rorovuz.openworkoutlistshortcut"}, {"step": "report"},
        {"step": "openURL", "url": "activitytoday://home"}, {"step": "report"},
        {"step": "quickAction", "type": "com.orvane.Rorovuz.opensocialshortcut"}, {"step": "report"}])"),
              0)
        << errors();
    const std::string text = report();
    size_t workouts = text.find("tab items=History,Workouts*,Awards,Sharing");
    size_t today = text.find("tab items=History*,Workouts,Awards,Sharing", workouts);
    size_t friends = text.find("tab items=History,Workouts,Awards,Sharing*", today);
    EXPECT_NE(workouts, std::string::npos) << text;
    EXPECT_NE(today, std::string::npos) << text;
    EXPECT_NE(friends, std::string::npos) << text;
    EXPECT_NE(errors().find("Opening Today view"), std::string::npos) << errors();
}

TEST_F(RorovuzIntegrationTests, TheShippedExampleSessionPlaysOnTheShippedFixture)
{
    seed(read(std::string(KQ_TEST_ROROVUZ_SESSIONS) + "/health.json").value_or(""));
    const auto played = KQReportBeforeEachPicture(read(std::string(KQ_TEST_ROROVUZ_SESSIONS) + "/launch.json").value_or(""));
    ASSERT_EQ(play(played.script), 0) << errors();
    EXPECT_NE(report().find("tab items=History,Workouts*,Awards,Sharing"), std::string::npos) << report();
    EXPECT_NE(report().find("tab items=History*,Workouts,Awards,Sharing"), std::string::npos) << report();
    // The fixture's dates count from 2001: its run and walk are dated around the session's clock, not in 2054.
    for (const char* date : {"text=\"Saturday\"", "text=\"11/22/23\""}) EXPECT_NE(report().find(date), std::string::npos) << date;
    // The workouts list's picture shows its rows as the report lists them.
    KQExpectSessionPicturesShowTheirLabels(played, report(), root());
    // Each row's disclosure chevron (8 x 13 beside its date) is drawn where it lies below the bar.
    auto picture = KQReadPicture(root() + "/workouts.png");
    ASSERT_TRUE(picture && picture->bitmap());
    const std::string tree = KQReportTree(report(), KQReportOfPicture(played, "workouts.png"));
    static const std::regex chevron(R"re(UXImageView frame=\(([-\d.e]+), ([-\d.e]+), 8, 13\))re");
    int drawn = 0;
    for (std::sregex_iterator it(tree.begin(), tree.end(), chevron), end; it != end; ++it) {
        const GRRect frame{std::stod((*it)[1]), std::stod((*it)[2]), 8, 13};
        if (frame.minY() < 64) continue;
        EXPECT_GT(KQInkPixels(*picture->bitmap(), frame), 8) << "the chevron at " << frame.x() << ", " << frame.y();
        ++drawn;
    }
    EXPECT_GT(drawn, 0) << tree;
}

// With the phone's messages account off, the set-up page asks to sign in, and its button opens that
// settings page through the privileged opener, which the report lists.
TEST_F(RorovuzIntegrationTests, TheShippedSharingSetUpSessionOpensTheMessagesSettingsWhenThePhonesAccountIsOff)
{
    seed(read(std::string(KQ_TEST_ROROVUZ_SESSIONS) + "/health.json").value_or(""));
    std::filesystem::create_directories(root() + "/var/owner/Library/Kinloop");
    write(root() + "/var/owner/Library/Kinloop/fixture.json",
          read(std::string(KQ_TEST_ROROVUZ_SESSIONS) + "/sharing-setup-fixture.json").value_or(""));
    const std::string script = read(std::string(KQ_TEST_ROROVUZ_SESSIONS) + "/sharing-setup.json").value_or("");
    ASSERT_FALSE(script.empty());
    ASSERT_EQ(play(script), 0) << errors();
    const std::string text = report();
    const size_t second = text.find("# report 2\n"), third = text.find("# report 3\n");
    ASSERT_NE(third, std::string::npos) << text;
    EXPECT_EQ(text.substr(0, third).find("privileged links="), std::string::npos) << "nothing opened before the tap\n" << text;
    EXPECT_NE(text.find("text=\"Sign In to Messages\"", second), std::string::npos) << text;
    EXPECT_NE(text.find("privileged links=settingshost:root=BRENNOCK\n", third), std::string::npos) << text;
}

// The sharing tab on a fresh root: the introduction page, then (both accounts
// active in the fixture) the seeded friends by day with the inbox badge, a
// sort choice, a sharing link to a friend's day and the inbox button.
TEST_F(RorovuzIntegrationTests, TheShippedSharingSessionSetsUpSortsFollowsALinkAndOpensTheInbox)
{
    seed(read(std::string(KQ_TEST_ROROVUZ_SESSIONS) + "/health.json").value_or(""));
    std::filesystem::create_directories(root() + "/var/owner/Library/Kinloop");
    write(root() + "/var/owner/Library/Kinloop/fixture.json",
          read(std::string(KQ_TEST_ROROVUZ_SESSIONS) + "/sharing-fixture.json").value_or(""));
    const std::string script = read(std::string(KQ_TEST_ROROVUZ_SESSIONS) + "/sharing.json").value_or("");
    ASSERT_FALSE(script.empty());
    ASSERT_EQ(play(script), 0) << errors();
    const std::string text = report();
    auto section = [&](int n) {
        const size_t from = text.find("# report " + std::to_string(n) + "\n");
        const size_t to = text.find("# report " + std::to_string(n + 1) + "\n");
        return from == std::string::npos ? std::string() : text.substr(from, to == std::string::npos ? std::string::npos : to - from);
    };
    const std::string intro = section(1), list = section(2), sorted = section(3), inbox = section(4);
    EXPECT_NE(intro.find("tab items=History,Workouts,Awards,Sharing*"), std::string::npos) << intro;
    EXPECT_NE(intro.find("text=\"Get Started\""), std::string::npos) << intro;
    EXPECT_EQ(intro.find("UXTableView"), std::string::npos) << "no list behind the page yet: " << intro;

    // Friends by day under the competition; sorted by name, then by move (Bo 610, Cy 330, Ann 120 today).
    EXPECT_NE(list.find("section 0 header=\"Competitions\""), std::string::npos) << list;
    EXPECT_NE(list.find("navigation top=QYFriendListViewController title=\"Sharing\" items=Name | system 4 | QYFriendInboxBarButtonView[2]"),
              std::string::npos)
        << list;
    auto order = [](const std::string& shown, const std::vector<std::string>& names) {
        const size_t today = shown.find("header=\"Today\"");
        size_t at = today;
        for (const auto& name : names) {
            at = shown.find("\u25CF " + name + " |", at);
            if (at == std::string::npos) return false;
        }
        return today != std::string::npos;
    };
    EXPECT_TRUE(order(list, {"Ann", "Bo", "Cy"})) << list;
    EXPECT_TRUE(order(sorted, {"Bo", "Cy", "Ann"})) << sorted;
    EXPECT_NE(sorted.find("items=Move | system 4"), std::string::npos) << sorted;

    // The link opens Bo's day; the inbox button the inbox.
    EXPECT_NE(text.find("navigation top=QYFriendDetailCollectionViewController title=\"Bo\""), std::string::npos) << text;
    EXPECT_NE(inbox.find("navigation top=QYFriendInboxTableViewController"), std::string::npos) << inbox;
    EXPECT_NE(inbox.find("header=\"Invitations\"\n    row 0 \"Dee"), std::string::npos) << inbox;
    const std::string log = errors();
    EXPECT_NE(log.find("Setting defaults for fitness friends setup: 1"), std::string::npos) << log;
    EXPECT_NE(log.find("Requesting friend detail with friendUUID=7B2D3C3F-4C8B-4D58-8E1F-9F0C7A1B2C3D"), std::string::npos) << log;
}

TEST_F(RorovuzIntegrationTests, TheShippedHistorySessionWalksTheCalendarThePagesAndThePalette)
{
    seed(read(std::string(KQ_TEST_ROROVUZ_SESSIONS) + "/health.json").value_or(""));
    const std::string script = read(std::string(KQ_TEST_ROROVUZ_SESSIONS) + "/history.json").value_or("");
    ASSERT_FALSE(script.empty());
    ASSERT_EQ(play(script), 0) << errors();
    const std::string text = report();
    std::vector<std::string> reports;
    for (size_t at = text.find("# report "); at != std::string::npos;) {
        const size_t next = text.find("# report ", at + 1);
        reports.push_back(text.substr(at, next == std::string::npos ? std::string::npos : next - at));
        at = next;
    }
    ASSERT_EQ(reports.size(), 9u) << text;
    const std::string expanded = "UXNavigationBarPalette frame=(0, 64, 375, 70)", collapsed = "UXNavigationBarPalette frame=(0, 64, 375, 20)";
    struct Shown {
        const char* what;
        const char* day;  // the page's title; none on the calendar
        bool paletteExpanded;
    };
    const Shown shown[] = {
        {"today's page", "Tuesday, Jan 2", true},
        {"a page swipe to the day before", "Monday, Jan 1", true},
        {"back to the calendar", nullptr, false},
        {"a day tapped on the calendar", "Tuesday, Jan 2", true},
        {"a day tapped on the palette", "Monday, Jan 1", true},
        {"the palette swiped a week back by a finger", "Monday, Dec 25", true},
        {"and a week on again", "Monday, Jan 1", true},
        {"back again", nullptr, false},
        {"the today URL: a new page on the day last chosen", "Monday, Jan 1", true},
    };
    for (size_t i = 0; i < reports.size(); ++i) {
        SCOPED_TRACE(shown[i].what);
        const std::string& r = reports[i];
        EXPECT_NE(r.find(shown[i].paletteExpanded ? expanded : collapsed), std::string::npos) << r;
        if (shown[i].day) {
            EXPECT_NE(r.find("text=\"" + std::string(shown[i].day) + "\""), std::string::npos) << r;
        } else {
            EXPECT_NE(r.find("_FitnessMonthTitleLabel"), std::string::npos) << "the month calendar" << r;
            EXPECT_NE(r.find("XJRingsView frame=(0, 84, 375, 583)"), std::string::npos) << "its rings, below the bar and the palette" << r;
            EXPECT_NE(r.find("text=\"January\""), std::string::npos) << r;
            EXPECT_EQ(r.find("ActivityThreeRingCell"), std::string::npos) << "no day page left" << r;
        }
    }
    EXPECT_NE(errors().find("[PaletteScrollView] Reloading data from cache"), std::string::npos) << errors();
    EXPECT_NE(errors().find("Opening Today view"), std::string::npos) << errors();
}

// The workout's detail page shows its stored route as a snapshot 100 points square below the title, at full
// opacity once drawn (the readings are smoothed), with the path and both marks in the picture.
TEST_F(RorovuzIntegrationTests, TheShippedWorkoutSessionShowsTheRouteMapUnderItsTitle)
{
    seed(read(std::string(KQ_TEST_ROROVUZ_SESSIONS) + "/workout-fixture.json").value_or(""));
    const auto played = KQReportBeforeEachPicture(read(std::string(KQ_TEST_ROROVUZ_SESSIONS) + "/workout.json").value_or(""));
    ASSERT_FALSE(played.script.empty());
    ASSERT_EQ(play(played.script), 0) << errors();
    const std::string text = report();
    // The detail's rows place their titles and values by their baselines: laid out, each shows in the picture.
    KQExpectSessionPicturesShowTheirLabels(played, text, root());
    std::vector<std::string> shown;
    ASSERT_NE(KQReportOfPicture(played, "workout.png"), 0);
    for (const auto& label : KQShownLabelsOfReport(KQReportTree(text, KQReportOfPicture(played, "workout.png")), {375, 667}))
        shown.push_back(label.text);
    // The run's stored totals: 4928 m in 30 minutes, 318 active kcal; the total adds the 36 resting kcal
    // stored over the run.
    for (const char* row : {"Active Calories", "Total Calories", "Distance", "Total Time", "30:00", "Average Heart Rate", "3.06MI",
                            "318KCAL", "354KCAL"})
        EXPECT_NE(std::find(shown.begin(), shown.end(), row), shown.end()) << row;
    EXPECT_NE(text.find(R"(text="9'48\"/MI")"), std::string::npos) << "the pace of its distance over its time\n" << text;
    // The map lies below the rows, 153 x 180 at the margin; its title and its 100-point snapshot stack inside it.
    const std::string tree = KQReportTree(text, KQReportOfPicture(played, "workout.png"));
    static const std::regex mapView(R"re(_QYWorkoutDetailMapView frame=\(15, ([-\d.e]+), 153, 180\)[^\n]*\n[^\n]*UXLabel frame=\(15, ([-\d.e]+), [-\d.e]+, [-\d.e]+\) alpha=1 hidden=0 text="Route"[^\n]*\n[^\n]*UXButton frame=\(15, ([-\d.e]+), 100, 100\) alpha=1 )re");
    std::smatch found;
    ASSERT_TRUE(std::regex_search(tree, found, mapView)) << tree;
    const double mapY = std::stod(found[1]), routeY = std::stod(found[2]), snapshotY = std::stod(found[3]);
    EXPECT_GT(routeY, mapY);
    EXPECT_GT(snapshotY, routeY + 20);
    auto picture = KQReadPicture(root() + "/workout.png");
    ASSERT_TRUE(picture && picture->bitmap());
    const double scale = double(picture->bitmap()->width) / 375;
    EXPECT_GT(KQInkPixels(*picture->bitmap(), {15 * scale, snapshotY * scale, 100 * scale, 100 * scale}), int(400 * scale * scale))
        << "the path and its marks on the map's background";
}

// The watch-app icon step through real processes: the launch host starts the watch app registry's
// daemon and the icon daemon for the app, which holds the shipped entitlements file (each daemon
// serves only an entitled caller); the registry daemon knows the watch's apps from its store; the
// simulator's icon peer plays the watch; this process serves the device registry.
class RorovuzIconIntegrationTests : public RorovuzIntegrationTests {
protected:
    static constexpr const char* kWatch = "5A1D0E2C-0000-4000-8000-00000000A11C";  // the simulator's default watch

    void SetUp() override
    {
        RorovuzIntegrationTests::SetUp();
        installDaemonFolder(KQ_TEST_ICONFERRY_FOLDER);
        installDaemonFolder(KQ_TEST_APPREGISTRY_FOLDER);
        std::filesystem::copy_file(KQ_TEST_ROROVUZ_ENTITLEMENTS, root() + "/etc/entitlements/Rorovuz.plist");
        registry_ = VXTestRegistry::initListeningWithSimulatorWatch();
        // The watch app the watch's registry sync left for the app's workouts.
        auto store = QIJApplicationStore::initWithURL(
            KQRoot::resolve(VXDataFilePaths::pathToPairingDataStore(*KQUUID::initWithUUIDString(kWatch))) + "/VeskaAppRegistry");
        store->performTransactionWithBlock([](QIJApplicationStoreTransaction& transaction) {
            auto app = QIWApplication::initWithApplicationIdentifier("com.example.runner.watchapp");
            KQDictionary info = *app->infoProperties();
            info.set(QIWInfoParentApplicationIdentifierKey, "com.example.runner");
            app->setInfoPlist(info);
            transaction.insertApplication(app);
            transaction.setSequenceNumberUUID(1, KQUUID::random());
        });
        store.reset();
        startSimulator({{"Peers", KQArray{"icons"}}});
        startHost();
    }
    void TearDown() override
    {
        stopHost();
        registry_.reset();
        RorovuzIntegrationTests::TearDown();
    }

    std::shared_ptr<VXTestRegistry> registry_;
};

TEST_F(RorovuzIconIntegrationTests, AnAppsWatchWorkoutShowsTheIconTheIconDaemonBringsFromTheWatch)
{
    // A goal yesterday and, from another app, a run recorded on the watch an hour ago.
    const double now = KQDate::now().timeIntervalSinceReferenceDate();
    seed(KQFormat(R"({"samples": [
        {"type": "XJQuantityTypeIdentifierCalorieGoal", "start": %.0f, "unit": "kcal", "value": 500},
        {"type": "XJWorkoutTypeIdentifier", "activityType": 37, "start": %.0f, "end": %.0f,
         "source": {"name": "Runner", "bundleIdentifier": "com.example.runner", "productType": "VeskaWatch2,1"}}]})",
                  now - 86400, now - 3600, now - 1800));
    // On real time, so the app can wait for the daemons.
    ASSERT_EQ(KQSessionProcessTest::play(KQ_TEST_ROROVUZ_PATH, R"([{"step": "waitFor", "class": "QYTabBarController"},
        {"step": "tab", "title": "Workouts"},
        {"step": "waitFor", "seconds": 60, "check": {"step": "rowImage", "row": 0}}])",
                                         {"--real-time"}),
              0)
        << errors();
    // The watch's own icon of the app: 29 points on a 2x screen.
    EXPECT_NE(report().find("row image section=0 row=0 pixels=58x58"), std::string::npos) << report();
    // The bundle ID is private in the log.
    EXPECT_NE(errors().find("is available from ZUK."), std::string::npos) << errors();
    EXPECT_EQ(peerStatus("icons", kWatch).get("iconRequests").unsignedValue(), 1u);
    EXPECT_EQ(readRootFile("/var/log/iconferryd.log").find("No entitlement"), std::string::npos);
    EXPECT_EQ(readRootFile("/var/log/veskaappregistryd.log").find("Refusing watch app registry client"), std::string::npos);
}

}  // namespace
