// The Zizazi program run headless as a real process on a fresh root, with the
// launch host and the watch simulator up and no watch paired.

#include <filesystem>
#include <regex>

#include "platform/plist/KQPlist.h"
#include "platform/testing/KQPictureCheck.h"
#include "platform/testing/KQSessionProcessTest.h"

namespace fs = std::filesystem;

class ZizaziIntegrationTests : public KQSessionProcessTest {
protected:
    void SetUp() override {
        KQSessionProcessTest::SetUp();
        installGalleryBundle();
    }
    // The gallery's bundle where scripts/run.sh puts it: without it My Watch has no tab.
    void installGalleryBundle() {
        const std::string target = root() + "/System/Share/VeskaPreferenceBundles/Customization/QELCustomization.bundle";
        fs::create_directories(fs::path(target).parent_path());
        fs::copy(KQ_TEST_GALLERY_BUNDLE, target, fs::copy_options::recursive);
    }
    // Installs pane bundles where scripts/run.sh puts them.
    std::string installPane(const std::string& bundle, const std::string& entry) {
        const std::string target = root() + "/System/Share/VeskaPreferenceBundles/Applications/" + entry;
        fs::create_directories(fs::path(target).parent_path());
        fs::copy(bundle, target, fs::copy_options::recursive);
        return target;
    }
};

TEST_F(ZizaziIntegrationTests, AFreshPhoneLaunchesToTheTabBarWithoutSetup) {
    startHost();
    startSimulator();
    ASSERT_EQ(play(KQ_TEST_ZIZAZI_PATH,
                   R"([{"step": "companionState", "root": "ZEBTabBarController", "presented": "none"}, {"step": "report"}])"),
              0)
        << errors();
    EXPECT_NE(read(reportPath()).value_or("").find("UXWindow"), std::string::npos);
    const std::string log = errors();
    EXPECT_NE(log.find("Showing Setup (NO)"), std::string::npos) << log;
    EXPECT_NE(log.find("Key window root ZEBTabBarController, presenting none"), std::string::npos) << log;
    // A wrong expectation fails the session, so the step really checks.
    EXPECT_EQ(play(KQ_TEST_ZIZAZI_PATH, R"([{"step": "companionState", "presented": "ZEBPathmateNavigationController"}])"),
              2);
}

TEST_F(ZizaziIntegrationTests, ThePairingQuickActionStartsSetupWhichRefusesURLs) {
    startHost();
    startSimulator();
    // Without the registry's daemon no watch is found nearby: the session's waits for its example's
    // watches are left out.
    static const std::regex nearby(R"re(\n *\{"step": "waitFor", "text": "Orvane Watch [^\n]*)re");
    const std::string steps = std::regex_replace(read(KQ_TEST_QUICK_ACTION_SESSION).value_or(""), nearby, "");
    ASSERT_EQ(steps.find("Orvane Watch"), std::string::npos);
    ASSERT_EQ(play(KQ_TEST_ZIZAZI_PATH, steps), 0) << errors();
    const std::string log = errors();
    EXPECT_NE(log.find("Starting setup in mode 1"), std::string::npos) << log;
    EXPECT_NE(log.find("Setup is shown: not handling URL"), std::string::npos) << log;
}

TEST_F(ZizaziIntegrationTests, TheSavedPositionReopensAfterARelaunchWithinTheTimeOutOnly) {
    installPane(KQ_TEST_PANE_WORKOUT, "Workout.bundle");
    startHost();
    startSimulator();
    // Opened by URL, kept over a background and foreground, saved in the background.
    ASSERT_EQ(play(KQ_TEST_ZIZAZI_PATH, read(KQ_TEST_SAVED_POSITION_SESSION).value_or("")), 0) << errors();
    const std::string defaults = root() + "/var/owner/Library/Preferences/Zizazi.plist";
    EXPECT_EQ(KQPlist::read(defaults).dictionaryValue().get("kPreferencePositionKey").stringValue(),
              "root=com.orvane.ExertionSettings%230");
    // Each run starts on the same virtual clock: the saved time stamp is moved back by as long as the phone was away.
    auto savedSecondsAgo = [&](int64_t seconds) {
        KQDictionary values = KQPlist::read(defaults).dictionaryValue();
        values.set("kPreferencePositionTimeStampKey", values.get("kPreferencePositionTimeStampKey").integerValue() - seconds);
        ASSERT_TRUE(KQPlist::write(KQValue(values), defaults));
    };

    // A relaunch within the time-out opens the page again.
    savedSecondsAgo(10);
    ASSERT_EQ(play(KQ_TEST_ZIZAZI_PATH, R"([{"step": "settingsPath", "path": ["com.orvane.ExertionSettings"]}])"), 0)
        << errors();

    // One saved longer ago than the time-out does not: with no watch paired, the launch opens the active-watch row instead.
    savedSecondsAgo(1000);
    ASSERT_EQ(play(KQ_TEST_ZIZAZI_PATH, R"([{"step": "settingsPath", "path": ["ActiveWatch"]}])"), 0) << errors();
}

TEST_F(ZizaziIntegrationTests, TheSettingsRootListsTheInstalledPanesTheWatchQualifiesFor) {
    for (const char* bundle : {KQ_TEST_PANE_WORKOUT, KQ_TEST_PANE_STOCKS, KQ_TEST_PANE_BREATHE})
        installPane(bundle, fs::path(bundle).filename().string());
    // A pane that needs a capability the displayed watch lacks.
    const std::string needy = installPane(KQ_TEST_PANE_STOCKS, "Needy.bundle");
    KQDictionary info = KQPlist::read(needy + "/Bundle.plist").dictionaryValue();
    info.set("KQBundleIdentifier", std::string("com.example.needy"));
    info.set("BundleDisplayName", std::string("Needy"));
    info.set("XKTRequiredWatchCapabilities", KQArray{std::string("0D5C7B1E-0000-4000-8000-000000000001")});
    ASSERT_TRUE(KQPlist::write(info, needy + "/Bundle.plist", KQPlistFormat::XML));
    startHost();
    startSimulator();
    const auto played = KQReportBeforeEachPicture(read(KQ_TEST_SETTINGS_ROOT_SESSION).value_or(""));
    ASSERT_EQ(play(KQ_TEST_ZIZAZI_PATH, played.script), 0) << errors();
    // The My Watch list's picture shows its rows as the report lists them.
    KQExpectSessionPicturesShowTheirLabels(played, read(reportPath()).value_or(""), root());
    const std::string log = errors();
    // The watch lacks the breathe capability, so its pane is left out.
    EXPECT_NE(log.find("Settings root list ZEBSettingsListController: "), std::string::npos) << log;
    // The group holds these two only: the next group or the end of the list follows.
    const std::string group = "[ORVANE_APP_GROUP_ID], Stocks, Workout";
    const size_t at = log.find(group);
    ASSERT_NE(at, std::string::npos) << log;
    const std::string after = log.substr(at + group.size(), 3);
    EXPECT_TRUE(after == ", [" || after.rfind("\n", 0) == 0) << log;
    EXPECT_EQ(log.find("Needy"), std::string::npos) << log;
    // The step's own check of the rows, both ways.
    EXPECT_EQ(play(KQ_TEST_ZIZAZI_PATH, R"([{"step": "settingsRoot", "rows": ["Stocks", "Workout"]}])"), 0)
        << errors();
    EXPECT_EQ(play(KQ_TEST_ZIZAZI_PATH, R"([{"step": "settingsRoot", "rows": ["Workout", "Stocks"]}])"), 2);
}

TEST_F(ZizaziIntegrationTests, AFreshPhoneShowsTheWelcomePageWhoseStartPresentsSetup) {
    startHost();
    startSimulator();
    const auto played = KQReportBeforeEachPicture(read(KQ_TEST_WELCOME_START_SESSION).value_or(""));
    ASSERT_EQ(play(KQ_TEST_ZIZAZI_PATH, played.script), 0) << errors();
    const std::string report = read(reportPath()).value_or("");
    KQExpectSessionPicturesShowTheirLabels(played, report, root());
    EXPECT_NE(report.find("ZEBGetStartedView"), std::string::npos) << report;
    // The banner of watches fills the page's middle, between the greeting and Start Pairing.
    const std::string page = KQReportTree(report, played.pictures.at(0).second);
    static const std::regex banner(R"re(ZEBGetStartedView frame=[^\n]*\n *UXImageView frame=\(([-\d.e]+), ([-\d.e]+), ([-\d.e]+), ([-\d.e]+)\))re");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(page, m, banner)) << page;
    const GRRect frame{std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])};
    EXPECT_GT(frame.height(), 100) << page;
    auto picture = KQReadPicture(root() + "/" + played.pictures.at(0).first);
    ASSERT_TRUE(picture && picture->bitmap());
    EXPECT_GT(KQInkPixels(*picture->bitmap(), frame), 8000) << "the watches on the banner";
    EXPECT_NE(report.find("tab items=My Watch*,Face Gallery"), std::string::npos) << report;
    EXPECT_NE(errors().find("presenting ZEBPathmateNavigationController"), std::string::npos) << errors();
}
