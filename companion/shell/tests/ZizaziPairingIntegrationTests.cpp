// Zizazi as a real process following the registry while kqpair pairs the
// simulated watch and unpairs it again: the launch host starts the registry,
// the paired-sync coordinator and the sync clients on demand.

#include "companion/shell/tests/ZizaziPairingIntegrationFixture.h"
#include "platform/devicelink/QLXLinkRecord.h"
#include "platform/devicelink/QLXSocketLink.h"
#include "platform/kits/setupsupport/QDRZizazi.h"
#include "platform/notify/KQNotificationCenter.h"

TEST_F(ZizaziPairingIntegrationTests, TheAppShowsTheSyncPaneWhilePairingAndTheUnpairingPageWhileUnpairing) {
    ASSERT_TRUE(startSession(KQ_TEST_PAIR_AND_UNPAIR_SESSION));
    // Paired only once the session's first step saw the unpaired app: started at once, a slow
    // start of the app would find the pairing under way already.
    ASSERT_TRUE(waitForRootFileContaining("/stderr.txt", "Key window root ", kSessionPatience)) << errors();
    ASSERT_EQ(kqpair({"pair", "--watchsim", "--timeout", "120"}), 0) << read(root() + "/kqpair.txt").value_or("");
    ASSERT_EQ(kqpair({"unpair", "--timeout", "25"}), 0) << read(root() + "/kqpair.txt").value_or("");
    const int status = endSession(std::chrono::seconds(90));
    const std::string log = errors();
    ASSERT_EQ(status, 0) << log;
    EXPECT_NE(log.find("Starting setup in mode 5"), std::string::npos) << log;
    EXPECT_NE(log.find("resetSetupFlowAnimated: called with event: 9"), std::string::npos) << log;
}

// The shipped watch with one capability of its own, beside installed panes.
class ZizaziPairedSettingsIntegrationTests : public ZizaziPairingIntegrationTests {
protected:
    static constexpr const char kHeld[] = "0D5C7B1E-0000-4000-8000-000000000002";
    static constexpr const char kLacked[] = "0D5C7B1E-0000-4000-8000-000000000001";
    KQDictionary watchScript() override {
        return shippedScriptWithWatches([](KQArray& watches) {
            KQDictionary watch = watches[0].dictionaryValue();
            KQDictionary properties = watch.get("Properties").dictionaryValue();
            properties.set("capabilities", KQArray{std::string(kHeld)});
            watch.set("Properties", properties);
            watches = KQArray{watch};
        });
    }
    // A copy of a pane under another name, identifier and capability rule.
    void installPane(const std::string& bundle, const std::string& entry, const char* name = nullptr,
                     const char* requires_ = nullptr) {
        const std::string target = root() + "/System/Share/VeskaPreferenceBundles/Applications/" + entry;
        fs::create_directories(fs::path(target).parent_path());
        fs::copy(bundle, target, fs::copy_options::recursive);
        if (!name) return;
        KQDictionary info = KQPlist::read(target + "/Bundle.plist").dictionaryValue();
        info.set("KQBundleIdentifier", std::string("com.example.") + name);
        info.set("BundleDisplayName", std::string(name));
        info.set("XKTRequiredWatchCapabilities", KQArray{std::string(requires_)});
        ASSERT_TRUE(KQPlist::write(info, target + "/Bundle.plist", KQPlistFormat::XML));
    }
};

TEST_F(ZizaziPairedSettingsIntegrationTests, TheSettingsRootOfAWatchPairedByKqpairListsThePanesItQualifiesFor) {
    for (const char* bundle : {KQ_TEST_PANE_WORKOUT, KQ_TEST_PANE_STOCKS, KQ_TEST_PANE_BREATHE})
        installPane(bundle, fs::path(bundle).filename().string());
    installPane(KQ_TEST_PANE_STOCKS, "Fitted.bundle", "Fitted", kHeld);
    installPane(KQ_TEST_PANE_STOCKS, "Needy.bundle", "Needy", kLacked);
    ASSERT_EQ(kqpair({"pair", "--watchsim", "--timeout", "120"}), 0) << read(root() + "/kqpair.txt").value_or("");
    const int status = playSession(KQ_TEST_SETTINGS_ROOT_SESSION, std::chrono::seconds(60));
    const std::string log = errors();
    ASSERT_EQ(status, 0) << log;
    // Breathe needs the breathe capability, which this watch lacks.
    EXPECT_NE(log.find("Settings root list ZEBSettingsListController: "), std::string::npos) << log;
    EXPECT_NE(log.find("[ORVANE_APP_GROUP_ID], Fitted, Stocks, Workout, [LAUREX_GROUP_ID]"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("Needy"), std::string::npos) << log;

    // The paired device list reads the same watch from the registry daemon: the only one, checked.
    const int listed = playSession(KQ_TEST_PAIRED_DEVICE_LIST_SESSION, std::chrono::seconds(60));
    ASSERT_EQ(listed, 0) << errors();
    EXPECT_NE(errors().find("Paired device list: Watch 3 checked"), std::string::npos) << errors();
}

// The watch settings list of a paired watch: its rows, a pane opened through its row and a search result.
TEST_F(ZizaziPairedSettingsIntegrationTests, TheSettingsListOpensAPaneByItsRowAndAnotherBySearch) {
    for (const char* bundle : {KQ_TEST_PANE_WORKOUT, KQ_TEST_PANE_STOCKS})
        installPane(bundle, fs::path(bundle).filename().string());
    ASSERT_EQ(kqpair({"pair", "--watchsim", "--timeout", "120"}), 0) << read(root() + "/kqpair.txt").value_or("");
    const int status = playSession(KQ_TEST_SETTINGS_LIST_SEARCH_SESSION, std::chrono::seconds(90));
    ASSERT_EQ(status, 0) << errors();
    const std::string report = read(reportPath()).value_or("");
    // The root list, then the pane's own page made from its principal class, then the search.
    EXPECT_NE(report.find(R"("page":"ZEBSettingsListController")"), std::string::npos) << report;
    EXPECT_NE(report.find(R"("id":"ActiveWatch")"), std::string::npos) << report;
    EXPECT_NE(report.find("# settings search workout\n[\"zizazi:root=com.orvane.ExertionSettings\"]"), std::string::npos) << report;
    const size_t stocks = report.find(R"("page":"JUBSettingsController")");
    EXPECT_NE(stocks, std::string::npos) << report;
}

// Watch panes opened from the list write the watch's settings, which reach the simulated watch by key.
TEST_F(ZizaziPairedSettingsIntegrationTests, PanesOpenedFromTheListPushTheirKeysToTheWatch) {
    ASSERT_EQ(kqpair({"pair", "--watchsim", "--timeout", "120"}), 0) << read(root() + "/kqpair.txt").value_or("");
    ASSERT_EQ(playSession(KQ_TEST_WATCH_PANES_SESSION, std::chrono::seconds(90)), 0) << errors();
    const char* watch = "5A1D0E2C-0000-4000-8000-00000000A11C";
    auto domain = [watch](const char* name) {
        auto status = simulator({{"op", "status"}});
        return status ? status->get("syncedDomains").dictionaryValue().get(watch).dictionaryValue().get(name).dictionaryValue()
                      : KQDictionary();
    };
    KQDictionary pixelry, dnd, loopra, veska, clockface;
    kqPollUntil([&] {
        pixelry = domain("com.orvane.Pixelry");
        dnd = domain("com.orvane.donotdisturb");
        loopra = domain("com.orvane.Loopra");
        veska = domain("com.orvane.veska");
        clockface = domain("com.orvane.clockface");
        return !pixelry.empty() && !dnd.empty() && !loopra.empty() && veska.contains("TapToSpeakTimeEnabled") && !clockface.empty();
    });
    EXPECT_EQ(pixelry.get("UXPreferredContentSizeCategoryName").stringValue(), "UXContentSizeCategoryXXL") << errors();
    EXPECT_TRUE(dnd.contains("mirrorPhoneDND"));
    EXPECT_FALSE(dnd.get("mirrorPhoneDND").boolValue());
    EXPECT_TRUE(loopra.get("kDisallowWakeGestureSetting").boolValue());
    EXPECT_TRUE(veska.get("ScreenshotButtonChordEnabled").boolValue()) << "General";
    EXPECT_TRUE(veska.get("TapToSpeakTimeEnabled").boolValue()) << "Sounds";
    EXPECT_TRUE(clockface.contains("NotificationsIndicatorEnabled")) << "Notifications";
    EXPECT_FALSE(clockface.get("NotificationsIndicatorEnabled").boolValue());
}

// The Usage pane asks the simulated watch through its system-settings service and lists what the script reports.
TEST_F(ZizaziPairedSettingsIntegrationTests, TheUsagePaneShowsWhatTheWatchReports) {
    ASSERT_EQ(kqpair({"pair", "--watchsim", "--timeout", "120"}), 0) << read(root() + "/kqpair.txt").value_or("");
    ASSERT_EQ(playSession(KQ_TEST_WATCH_USAGE_SESSION, std::chrono::seconds(90)), 0) << errors();
}

// About, rename, a legal document, the region and a sync reset, each answered by or sent to the simulated watch.
TEST_F(ZizaziPairedSettingsIntegrationTests, TheWatchFedPanesAskAndChangeTheSimulatedWatch) {
    ASSERT_EQ(kqpair({"pair", "--watchsim", "--timeout", "120"}), 0) << read(root() + "/kqpair.txt").value_or("");
    ASSERT_EQ(playSession(KQ_TEST_WATCH_SYSTEM_SETTINGS_SESSION, std::chrono::seconds(120)), 0) << errors();
    const std::string watch = "5A1D0E2C-0000-4000-8000-00000000A11C";
    const std::string report = read(reportPath()).value_or("");
    EXPECT_NE(report.find(R"("id":"SONGS_CELL_ID","name":"Songs","value":"1,234")"), std::string::npos) << report;
    EXPECT_NE(report.find("# settings document Legal Notices\nLegal Notices\nPortions of this watch's software are licensed to the maker."),
              std::string::npos)
        << report;
    KQDictionary settings, global;
    kqPollUntil([&] {
        settings = peerStatus("watchsettings", watch);
        auto status = simulator({{"op", "status"}});
        global = status ? status->get("syncedDomains").dictionaryValue().get(watch).dictionaryValue().get(".GlobalDomain").dictionaryValue()
                        : KQDictionary();
        return !settings.get("renames").arrayValue().empty() && global.contains("OrvaneLocale");
    });
    EXPECT_EQ(settings.get("renames").arrayValue(), KQArray{"Kitchen Watch"});
    EXPECT_EQ(global.get("OrvaneLocale").stringValue(), "en_Latn_GB");
    // The host runs both sync daemons for their full-sync notifications' launch events.
    EXPECT_TRUE(kqPollUntil([&] { return jobPid("com.orvane.cardfilesyncd") > 0 && jobPid("com.orvane.datebooksyncd") > 0; }));
    EXPECT_TRUE(waitForRootFileContaining("/var/log/cardfilesyncd.log", "received com.orvane.cardfilesync.fullsync"))
        << readRootFile("/var/log/cardfilesyncd.log");
    EXPECT_TRUE(waitForRootFileContaining("/var/log/datebooksyncd.log", "Triggering full sync for testing notification DatebookSyncTesting"))
        << readRootFile("/var/log/datebooksyncd.log");
}

// The watch's apps in the settings list: one installed and one available app, the available one installed
// from its row, its watch app page made from the phone app's watch settings bundle, a setting that reaches
// the watch app whole, and the store tabs that, with no store extension, stop holding their page after 3 s.
TEST_F(ZizaziPairedSettingsIntegrationTests, AnAvailableAppInstallsFromItsRowAndItsPageSendsItsSettings) {
    ASSERT_EQ(kqpair({"pair", "--watchsim", "--timeout", "120"}), 0) << read(root() + "/kqpair.txt").value_or("");
    std::string watch;
    ASSERT_NO_FATAL_FAILURE(seedWatchApps(watch));

    ASSERT_EQ(playSession(KQ_TEST_WATCH_APPS_SESSION, std::chrono::seconds(120)), 0) << errors();
    const std::string report = read(reportPath()).value_or("");
    EXPECT_NE(report.find(R"("page":"ZEBHandmoteAppListController")"), std::string::npos) << report;
    // Installed, the app moved to the installed section: a link to its page.
    EXPECT_NE(report.find(R"("id":"com.example.zed")"), std::string::npos) << report;

    const KQDictionary stored = KQPlist::read(root() + "/var/owner/Library/WatchAppRecords/WatchApps.plist").dictionaryValue();
    const KQDictionary entry = stored.get(watch).dictionaryValue();
    EXPECT_EQ(entry.get("apps").dictionaryValue().get("com.example.zed.tocksetapp").dictionaryValue().get("serverStatus").integerValue(), 2);
    EXPECT_EQ(entry.get("appPreferences").dictionaryValue().get("com.example.zed.tocksetapp").dictionaryValue(),
              (KQDictionary{{"chime", true}}))
        << "the whole domain reaches the watch app";
    bool perWatch = false;
    for (const auto& file : fs::recursive_directory_iterator(root()))
        if (file.path().filename() == "TEAM.com.example.zed.tocksetapp.plist")
            perWatch = KQPlist::read(file.path().string()).dictionaryValue().get("chime").boolValue();
    EXPECT_TRUE(perWatch) << "the setting lands in the app's per-watch domain";
    EXPECT_FALSE(KQPlist::read(root() + "/var/owner/Library/Preferences/com.example.zed.plist").dictionaryValue().contains("chime"));
    EXPECT_NE(errors().find("Presentation delay of ZEBBazaroViewController ended at its 3.0 s limit"), std::string::npos) << errors();
}

// The phone has a cloud account, the watch none: the account pane signs the watch in with the typed password.
TEST_F(ZizaziPairedSettingsIntegrationTests, TheAccountPaneSignsTheSimulatedWatchIntoThePhonesCloudAccount) {
    ASSERT_EQ(kqpair({"pair", "--watchsim", "--timeout", "120"}), 0) << read(root() + "/kqpair.txt").value_or("");
    const std::string seed = root() + "/var/owner/Library/Accounts/PhoneAccounts.plist";
    std::filesystem::create_directories(std::filesystem::path(seed).parent_path());
    ASSERT_TRUE(KQPlist::write(KQArray{KQDictionary{{"identifier", "cloud-1"}, {"type", "com.kq.account.nimbrel"},
                                                    {"username", "owner@example.com"}, {"personID", "1001"}}},
                               seed, KQPlistFormat::XML));
    ASSERT_EQ(playSession(KQ_TEST_ACCOUNT_SIGN_IN_SESSION, std::chrono::seconds(120)), 0) << errors();
    const std::string report = read(reportPath()).value_or("");
    const auto first = report.find("NimbrelSignIn"), last = report.rfind("# settings rows");
    ASSERT_NE(first, std::string::npos) << report;
    ASSERT_NE(last, std::string::npos) << report;
    EXPECT_EQ(report.find("NimbrelSignIn", last), std::string::npos) << "reopened pane shows the watch signed in\n" << report;
    EXPECT_NE(report.find("NimbrelLogin", last), std::string::npos) << report;
    const KQDictionary settings = peerStatus("watchsettings", "5A1D0E2C-0000-4000-8000-00000000A11C");
    const KQArray accounts = settings.get("accounts").arrayValue();
    ASSERT_EQ(accounts.count(), 1u) << report;
    EXPECT_EQ(accounts[0].dictionaryValue().get("kJUSAccountUsernameKey").stringValue(), "owner@example.com");
    EXPECT_EQ(report.find("typed-pass-1"), std::string::npos);
    const auto passwordRow = report.find("\"id\":\"NimbrelPassword\"");
    ASSERT_NE(passwordRow, std::string::npos) << report;
    const std::string row = report.substr(report.rfind('{', passwordRow), report.find('}', passwordRow) - report.rfind('{', passwordRow));
    EXPECT_NE(row.find("\"cell\":12"), std::string::npos) << "a secure edit-text cell, its value left out: " << row;
    EXPECT_EQ(row.find("\"value\""), std::string::npos) << row;
}

// The second pairing parks the first watch; the device list then switches back to it through the registry daemon.
TEST_F(ZizaziTwoWatchIntegrationTests, ASecondWatchPairsNextToTheFirstAndTheDeviceListSwitchesBackToIt) {
    ASSERT_NO_FATAL_FAILURE(pairBothWatches());
    const int status = playSession(KQ_TEST_TWO_WATCH_SWITCH_SESSION, std::chrono::seconds(90));
    const std::string log = errors();
    ASSERT_EQ(status, 0) << log;
    EXPECT_NE(log.find("Paired device list: Second Watch 1, Watch 1 checked"), std::string::npos) << log;
    EXPECT_NE(log.find("Switched to Device -> "), std::string::npos) << log;
    EXPECT_EQ(log.find("Failed to Switch Devices!"), std::string::npos) << log;
}

// kqpair starts the registry daemon with its scan and asks to pair before the daemon has settled.
TEST_F(ZizaziManualPairingIntegrationTests, ThePasskeyPairsTheWatchWhoseSetupSideThenAnswersTheSetupLink) {
    ASSERT_EQ(kqpair({"pair", "--manual", "AlphaDFC", "--passcode", "123456", "--no-sync", "--timeout", "120"}), 0)
        << read(root() + "/kqpair.txt").value_or("");
    EXPECT_EQ(read(root() + "/kqpair.txt").value_or("").find("123456"), std::string::npos) << "the passkey is never shown";
    // The other watch the scan found goes on advertising: past the pairing's clean-up of stray records
    // the registry holds the paired watch's record alone.
    std::string listed;
    for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         listed.find("registry: 1 watch\n") == std::string::npos && std::chrono::steady_clock::now() < deadline;) {
        fs::remove(root() + "/kqpair.txt");
        ASSERT_EQ(kqpair({"list"}), 0);
        listed = read(root() + "/kqpair.txt").value_or("");
    }
    EXPECT_NE(listed.find("registry: 1 watch\n"), std::string::npos) << listed;
    EXPECT_NE(listed.find(" paired=yes"), std::string::npos) << listed;

    auto queue = KQQueue::serial("test.setup.link");
    controller_ = QDRZizaziController::init(queue);
    // This process speaks the setup link as the app would.
    grantEntitlements({{"com.orvane.private.devicelink.services", KQArray{QDRZizaziLinkService}}});
    ASSERT_TRUE(QLXSocketLink::install({QDRZizaziLinkService}));
    std::mutex mutex;
    std::optional<uint16_t> language;
    std::optional<bool> warranty;
    std::string terms;
    KQSignalCounter answered;
    controller_->beginSetupTransaction();
    controller_->tellTrovikToPushControllerType(3);
    controller_->tellTrovikToPushControllerType(27);
    controller_->tellWatchLanguagesAndLocaleWithCompletion([&](uint16_t result) {
        std::lock_guard lock(mutex);
        language = result;
        answered.signal();
    });
    KQArray languages;
    std::string locale;
    controller_->tellWatchWarrantyMarkerWithRestoreNameAndLocale(
        "", [&](bool present, const KQArray& watchLanguages, const std::string& watchLocale) {
            std::lock_guard lock(mutex);
            warranty = present;
            languages = watchLanguages;
            locale = watchLocale;
            answered.signal();
        });
    KQSignalCounter prepared;
    auto preparedObserver = KQNotificationCenter::defaultCenter().addObserverForName(
        QDRZizaziWatchPreparedForInitialSyncNotification, nullptr, nullptr,
        [&](const KQNotification&) { prepared.signal(); });
    controller_->tellTrovikToPrepareForInitialSync();
    controller_->requestOfflineTermsWithCompletion([&](const std::string& text) {
        std::lock_guard lock(mutex);
        terms = text;
        answered.signal();
    });
    ASSERT_TRUE(answered.waitFor(3));
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(language, std::optional<uint16_t>(0));
        EXPECT_EQ(warranty, std::optional<bool>(false));
        EXPECT_EQ(terms.rfind("<h1>Terms of use of Alpha</h1><p>", 0), 0u) << terms;
        EXPECT_EQ(languages, (KQArray{"en-GB", "fr-FR"})) << "the warranty answer carries the watch's languages";
        EXPECT_EQ(locale, "en_GB");
    }
    EXPECT_TRUE(prepared.waitFor(1)) << "the watch says it is prepared for its initial sync";
    KQNotificationCenter::defaultCenter().removeObserver(preparedObserver);
    KQDictionary status = peerStatus("setup", "5A1D0E2C-0000-4000-8000-0000000051A1");
    EXPECT_EQ(status["pushed"], KQValue(KQArray{3, 27}));
    EXPECT_EQ(status["languages"], KQValue(KQArray{"en-GB", "fr-FR"}));
}

TEST_F(ZizaziManualPairingIntegrationTests, AWrongPasskeyFailsThePairingAndLeavesNoWatchPaired) {
    EXPECT_NE(kqpair({"pair", "--manual", "AlphaDFC", "--passcode", "654321", "--no-sync", "--timeout", "120"}), 0);
    const std::string said = read(root() + "/kqpair.txt").value_or("");
    EXPECT_NE(said.find("pairing failed"), std::string::npos) << said;
    EXPECT_EQ(said.find("654321"), std::string::npos) << "the passkey is never shown";
    ASSERT_EQ(kqpair({"list"}), 0);
    const std::string listed = read(root() + "/kqpair.txt").value_or("");
    EXPECT_EQ(listed.find("paired=yes"), std::string::npos) << listed;
}

// The shipped walk: on a fresh root the camera page (no camera here) opens the manual list, the app
// pairs the first watch by its passkey itself, sets it up as new on the right wrist with the crown on
// the left, agrees to its offline terms and waits on the finished page through the initial sync.
TEST_F(ZizaziManualPairingIntegrationTests, TheShippedSessionSetsUpANewWatchThroughTheFinishedPage) {
    const int status = playSession(KQ_TEST_PAIR_NEW_WATCH_SESSION, std::chrono::seconds(240));
    const std::string log = errors();
    const std::string report = read(reportPath()).value_or("");
    ASSERT_EQ(status, 0) << log << report;
    EXPECT_NE(report.find("Your Watch Is Syncing"), std::string::npos) << "the finished page, syncing\n" << report;
    EXPECT_NE(report.find("QDRZizaziProgressView"), std::string::npos) << report;
    EXPECT_NE(report.find("text=\"0%\""), std::string::npos) << "the ring shows its percent\n" << report;
    // The progress the page showed while the paired-sync coordinator ran the initial sync: it rises to
    // the full ring, and only then does the page finish and its button end setup.
    std::vector<double> shown;
    for (size_t at = 0; (at = log.find("Sync Progress Changed: ", at)) != std::string::npos;) {
        at += 23;
        if (shown.empty()) shown.push_back(std::stod(log.substr(at)));
        at = log.find("-> ", at) + 3;
        shown.push_back(std::stod(log.substr(at)));
    }
    ASSERT_GE(shown.size(), 2u) << log;
    EXPECT_LT(shown.front(), 1.0);
    EXPECT_EQ(shown.back(), 1.0);
    EXPECT_TRUE(std::adjacent_find(shown.begin(), shown.end(), std::greater_equal<double>()) == shown.end())
        << "rising: " << ::testing::PrintToString(shown);
    EXPECT_LT(log.rfind("Sync Progress Changed: "), log.find("dismissSetupFlowComplete")) << log;
    // The setup layer heard the same session from the coordinator's progress service. It hears it on its
    // own connection, so its last report may come after the page has finished and the app has quit.
    ASSERT_NE(log.find("Initial sync of "), std::string::npos) << log;
    EXPECT_NE(report.find("tab items=My Watch*"), std::string::npos) << report;
    EXPECT_EQ(log.find("pairedTrovik was nil"), std::string::npos) << log;
    EXPECT_NE(log.find("Terms acknowledgement added"), std::string::npos) << log;
    // No account server answers here: the online terms fail and the watch's terms show.
    EXPECT_NE(log.find("Requesting online T&Cs for device"), std::string::npos) << log;
    ASSERT_EQ(kqpair({"list"}), 0);
    const std::string listed = read(root() + "/kqpair.txt").value_or("");
    EXPECT_NE(listed.find("paired=yes active=yes"), std::string::npos) << listed;
    // The watch's synced domains, kept in its pairing store: the wrist and crown, and the setup peer's
    // languages and locale.
    KQDictionary veska, global;
    for (const auto& store : fs::directory_iterator(root() + "/var/owner/Library/DeviceRegistry")) {
        const std::string synced = store.path().string() + "/SyncedPreferences/";
        if (!fs::exists(synced + "com.orvane.veska.plist")) continue;
        veska = KQPlist::read(synced + "com.orvane.veska.plist").dictionaryValue();
        global = KQPlist::read(synced + ".GlobalDomain.plist").dictionaryValue();
    }
    EXPECT_TRUE(veska.get("wornOnRightArm").boolValue()) << KQValue(veska).description();
    EXPECT_TRUE(veska.get("invertUI").boolValue()) << "the crown on the left";
    EXPECT_EQ(global.get("OrvaneLanguages").arrayValue(), (KQArray{"en-GB", "fr-FR"})) << KQValue(global).description();
    EXPECT_EQ(global.get("OrvaneLocale").stringValue(), "en_GB");
    KQDictionary setup = peerStatus("setup", "5A1D0E2C-0000-4000-8000-0000000051A1");
    const KQArray asked = setup["requests"].arrayValue();
    for (const char* request : {"warrantyMarker", "offlineTerms", "prepareForInitialSync"})
        EXPECT_NE(std::find(asked.begin(), asked.end(), KQValue(request)), asked.end()) << request;
}

// The second watch takes only its own passkey: a wrong one fails the pairing, the pairing-failure
// alert shows over the manual flow, and starting over resets setup with no watch paired. The daemon asks
// again after the refusal and the passkey page, done with its one code, never answers: the failure comes
// with the device's pairing time-out (120 s), so the walk waits that long.
TEST_F(ZizaziManualPairingIntegrationTests, AWrongPasskeyInTheAppShowsThePairingFailureAlertAndResetsSetup) {
    std::string walk = read(KQ_TEST_PAIR_NEW_WATCH_SESSION).value_or("");
    const std::string alpha = "Orvane Watch Alpha";
    for (size_t at; (at = walk.find(alpha)) != std::string::npos;) walk.replace(at, alpha.size(), "Orvane Watch Bravo");
    const size_t typed = walk.find(R"({"step": "type", "text": "123456"},)");
    ASSERT_NE(typed, std::string::npos);
    walk = walk.substr(0, typed) + R"({"step": "type", "text": "123456"},
      {"step": "advance", "seconds": 100},
      {"step": "waitFor", "text": "Pairing Failed", "seconds": 120},
      {"step": "alertAction", "title": "Start Over"},
      {"step": "waitFor", "class": "ZEBPathmateNavigationController", "gone": true, "seconds": 20}]})";
    write(root() + "/walk.json", walk);
    const int status = playSession((root() + "/walk.json").c_str(), std::chrono::seconds(290));
    const std::string log = errors();
    ASSERT_EQ(status, 0) << log;
    EXPECT_NE(log.find("resetSetupFlowAnimated: called with event:"), std::string::npos) << log;
    EXPECT_EQ(log.find("123456"), std::string::npos) << "the passkey is never logged";
    ASSERT_EQ(kqpair({"list"}), 0);
    const std::string listed = read(root() + "/kqpair.txt").value_or("");
    EXPECT_EQ(listed.find("paired=yes"), std::string::npos) << listed;
}

// What real processes carry of setup after pairing: kqpair pairs the watch by its passkey and plays
// setup's part past the configure state, then the app walks the wrist and crown choice to the exchange
// page, which holds for a configure state that is over.
TEST_F(ZizaziManualPairingIntegrationTests, AfterAPasskeyPairingTheAppWalksTheWristAndCrownChoice) {
    ASSERT_EQ(kqpair({"pair", "--manual", "AlphaDFC", "--passcode", "123456", "--no-sync", "--timeout", "120"}), 0)
        << read(root() + "/kqpair.txt").value_or("");
    write(root() + "/walk.json", R"([
      {"step": "setupFlow", "removed": ["ZEBNimbrelLoginViewController"]},
      {"step": "advance", "seconds": 2},
      {"step": "setupAtPage", "page": "ZEBPathmateWristSelectionController"},
      {"step": "waitFor", "text": "Set Up as New Orvane Watch", "seconds": 20},
      {"step": "tapText", "text": "Set Up as New Orvane Watch"},
      {"step": "waitFor", "check": {"step": "tapText", "text": "Right"}, "seconds": 20},
      {"step": "waitFor", "check": {"step": "tapText", "text": "Left"}, "seconds": 20},
      {"step": "advance", "seconds": 2}
    ])");
    const int status = playSession((root() + "/walk.json").c_str(), std::chrono::seconds(90));
    const std::string log = errors();
    ASSERT_EQ(status, 0) << log;
    EXPECT_NE(log.find("Selected Crown on"), std::string::npos) << log;
    EXPECT_NE(log.find("IPE has begun observing for Compatibility State Changes"), std::string::npos) << log;
}

// The camera road: the simulated watch's pairing code drawn into frames for
// the synthetic camera; the setup flow's first page reads it, pairs out of
// band through the registry daemon (started on demand) and locks on. The
// session ends at the wrist choice, mid-setup: the app, the pairing's client,
// quits there, and the registry unwinds the pairing it leaves.
TEST_F(ZizaziPairingIntegrationTests, TheCameraPageReadsTheWatchsCodePairsOutOfBandAndLocksOn) {
    const std::string peer = "5A1D0E2C-0000-4000-8000-00000000A11C";
    auto shown = simulator({{"op", "radioPairingData"}, {"peer", peer}});
    ASSERT_TRUE(shown);
    ASSERT_TRUE(showCodeToCamera(peer));

    const int status = playSession(KQ_TEST_CAMERA_PAIRING_SESSION, std::chrono::seconds(200));
    const std::string log = read(root() + "/stderr.txt").value_or("");
    ASSERT_EQ(status, 0) << log;
    EXPECT_NE(log.find("Fire Lock-On Animation!"), std::string::npos) << log;
    // The watch pairs only by its code's key, out of band: its radio took the phone's answer.
    const std::string radio = read(root() + "/var/log/watchsim.log").value_or("");
    EXPECT_NE(radio.find("Pairing answer for " + peer + ": accepted"), std::string::npos) << radio;
    auto radioEntry = [&] {
        for (const KQValue& entry : simulator({{"op", "status"}}).value_or(KQDictionary{}).get("radio").arrayValue())
            if (entry.dictionaryValue().get("peer").stringValue() == peer) return entry.dictionaryValue();
        return KQDictionary{};
    };
    EXPECT_EQ(radioEntry().get("pairingAttempts").unsignedValue(), 1u);
    EXPECT_TRUE(kqPollUntil([&] {
        const KQDictionary entry = radioEntry();
        return !entry.get("paired").boolValue() && entry.get("phoneUnpairs").unsignedValue() > 0;
    })) << "a pairing its client left mid-setup is unwound: " << KQValue(radioEntry()).description();
    // No process's log holds the key's hex.
    std::string hex;
    for (uint8_t b : shown->get("oobKey").dataValue()) hex += "0123456789abcdef"[b >> 4], hex += "0123456789abcdef"[b & 15];
    for (const auto& file : fs::recursive_directory_iterator(root())) {
        if (!file.is_regular_file() || file.path().string().find("/etc/watch") != std::string::npos) continue;
        const std::string text = read(file.path().string()).value_or("");
        EXPECT_EQ(text.find(hex), std::string::npos) << file.path();
    }
}

// The camera road to the end of setup: the page pairs out of band, and the app, its pairing client,
// walks the post-pairing pages to the finished page; the watch is then stored paired and active.
TEST_F(ZizaziPairingIntegrationTests, AfterTheCameraLockOnSetupEndsWithTheWatchPairedAndActive) {
    const std::string peer = "5A1D0E2C-0000-4000-8000-00000000A11C";
    ASSERT_TRUE(showCodeToCamera(peer));
    // The shipped walk with the camera page in place of the manual list.
    const std::string shipped = read(KQ_TEST_PAIR_NEW_WATCH_SESSION).value_or("");
    const std::string start = R"({"step": "tapText", "text": "Start Pairing"},)";
    const size_t started = shipped.find(start), wrist = shipped.find(R"({"step": "waitFor", "class": "ZEBTrovikWristSelectionView")");
    ASSERT_NE(started, std::string::npos);
    ASSERT_NE(wrist, std::string::npos);
    write(root() + "/walk.json", shipped.substr(0, started + start.size()) +
                                     R"({"step": "waitFor", "class": "ZEBTrovikCaptureViewController", "seconds": 30},)" +
                                     shipped.substr(wrist));
    const int status = playSession((root() + "/walk.json").c_str(), std::chrono::seconds(240));
    const std::string log = errors();
    ASSERT_EQ(status, 0) << log;
    EXPECT_NE(log.find("Fire Lock-On Animation!"), std::string::npos) << log;
    EXPECT_EQ(log.find("pairedTrovik was nil"), std::string::npos) << log;
    ASSERT_EQ(kqpair({"list"}), 0);
    const std::string listed = read(root() + "/kqpair.txt").value_or("");
    EXPECT_NE(listed.find("paired=yes active=yes"), std::string::npos) << listed;
}

// kqpair pairs by passkey and leaves the watch in the configure state, staying the pairing client, as
// the app's own pairing would: past the wrist and crown choice the exchange page has no configure
// state to wait for, the terms page shows the watch's offline terms over the setup link, and agreeing
// to them carries setup on to the finished page, whose hold the watch releases once it is prepared.
TEST_F(ZizaziManualPairingIntegrationTests, LeftInTheConfigureStateTheAppGoesOnThroughTheTermsToTheFinishedPage) {
    pid_t pairing = spawn({KQ_TEST_KQPAIR_PATH, "pair", "--manual", "AlphaDFC", "--passcode", "123456", "--no-sync",
                           "--leave-configure", "--timeout", "120"},
                          root() + "/kqpair.txt");
    ASSERT_GT(pairing, 0);
    const bool configured = waitForRootFileContaining("/kqpair.txt", "setup goes on in the app");
    const std::string said = read(root() + "/kqpair.txt").value_or("");
    if (!configured) ::kill(pairing, SIGKILL), ::waitpid(pairing, nullptr, 0);
    ASSERT_TRUE(configured) << said;
    EXPECT_EQ(said.find("asking for the normal state"), std::string::npos) << said;
    write(root() + "/walk.json", R"([
      {"step": "setupFlow", "removed": ["ZEBNimbrelLoginViewController", "ZEBChirvaLoginViewController",
        "ZEBOcutelLoginViewController", "ZEBHarvelStoreLoginViewController",
        "ZEBInternalUserStudyViewController", "ZEBLOCTOptinViewController", "ZEBLocationOptinViewController",
        "ZEBFitnessRouteOptinViewController", "ZEBVokraOptinViewController", "ZEBDictationOptinViewController",
        "ZEBDiagnosticsOptinViewController", "ZEBUnifiedOptinFYIViewController",
        "ZEBPasscodeChoiceViewController", "ZEBPasscodeAdvancedViewController",
        "ZEBUnlockPlaceholderViewController", "ZEBHealthChoiceViewController", "ZEBLaurexChoiceViewController",
        "ZEZIzazilyIntroViewController", "ZEBPaymentSetupController", "ZEBSOSController",
        "ZEBTidoraChoiceViewController", "ZEBTocksetAppsChoiceViewController"]},
      {"step": "advance", "seconds": 2},
      {"step": "setupAtPage", "page": "ZEBPathmateWristSelectionController"},
      {"step": "waitFor", "text": "Set Up Orvane Watch", "seconds": 20},
      {"step": "tapText", "text": "Set Up Orvane Watch"},
      {"step": "waitFor", "check": {"step": "tapText", "text": "Right"}, "seconds": 20},
      {"step": "waitFor", "check": {"step": "tapText", "text": "Left"}, "seconds": 20},
      {"step": "waitFor", "class": "PathmateSimpleTCController", "seconds": 30},
      {"step": "tapText", "text": "Agree"},
      {"step": "waitFor", "class": "UXAlertController", "seconds": 30},
      {"step": "alertAction", "title": "Agree"},
      {"step": "advance", "seconds": 2}
    ])");
    const int status = playSession((root() + "/walk.json").c_str(), std::chrono::seconds(120));
    const std::string log = errors();
    const std::string report = read(reportPath()).value_or("");
    ::kill(pairing, SIGKILL);
    ::waitpid(pairing, nullptr, 0);
    ASSERT_EQ(status, 0) << log << report;
    EXPECT_EQ(log.find("IPE has begun observing"), std::string::npos) << "the configure state needs no wait" << log;
    EXPECT_NE(log.find("Controller Done: ZEBTermsConditionsController"), std::string::npos) << log;
    EXPECT_NE(log.find("Holding: ZEBSetupFinishedViewController"), std::string::npos) << log;
    EXPECT_NE(log.find("Conditions met, starting Initial Sync"), std::string::npos) << log;
    KQDictionary setup = peerStatus("setup", "5A1D0E2C-0000-4000-8000-0000000051A1");
    const KQArray asked = setup["requests"].arrayValue();
    for (const char* request : {"warrantyMarker", "offlineTerms"})
        EXPECT_NE(std::find(asked.begin(), asked.end(), KQValue(request)), asked.end()) << request;
}

// The shipped settings tour with its simulated watch: the settings pages of
// the paired watch, an account sign-in, then Software Update, which the
// launch host's relay answers from the watch's update daemon: its scripted
// update, or (the script changed) none.
class ZizaziSettingsTourIntegrationTests : public ZizaziPairingIntegrationTests {
protected:
    KQDictionary watchScript() override {
        KQDictionary script = KQPlist::read(KQ_TEST_SETTINGS_TOUR_WATCH_SCRIPT).dictionaryValue();
        if (!withUpdate()) {
            KQArray watches = script.get("Watches").arrayValue();
            KQDictionary watch = watches[0].dictionaryValue();
            watch.set("SoftwareUpdate", KQDictionary{{"State", int64_t{1}}});
            script.set("Watches", KQArray{watch});
        }
        return script;
    }
    virtual bool withUpdate() const { return true; }
    std::string tour(bool badge = false) {
        EXPECT_EQ(kqpair({"pair", "--watchsim", "--timeout", "120"}), 0) << read(root() + "/kqpair.txt").value_or("");
        // The phone's cloud account the tour signs the watch into.
        const std::string accounts = root() + "/var/owner/Library/Accounts/PhoneAccounts.plist";
        std::filesystem::create_directories(std::filesystem::path(accounts).parent_path());
        EXPECT_TRUE(KQPlist::write(KQArray{KQDictionary{{"identifier", "cloud-1"}, {"type", "com.kq.account.nimbrel"},
                                                        {"username", "owner@example.com"}, {"personID", "1001"}}},
                                   accounts, KQPlistFormat::XML));
        if (badge) {
            // The watch asks the relay to badge the app; the relay starts for it.
            auto bytes = KQPlist::dataFromValue(KQDictionary{{"MessageType", "BadgeZizaziApp"}}, KQPlistFormat::Binary);
            auto sent = simulator({{"op", "send"}, {"service", "com.orvane.private.meltra.otaupdate"}, {"kind", "data"},
                                   {"bytes", *bytes}});
            EXPECT_TRUE(sent && sent->get("ok").boolValue());
            // Badged once the watch's own copy of the app's settings says so.
            EXPECT_TRUE(kqPollUntil([this] {
                std::error_code error;
                for (fs::recursive_directory_iterator it(root(), error), end; !error && it != end; it.increment(error))
                    if (it->path().filename() == "com.orvane.Zizazi.plist" &&
                        KQPlist::read(it->path().string()).dictionaryValue().get("kBadgedForSoftwareUpdateKey").boolValue())
                        return true;
                return false;
            }));
        }
        EXPECT_EQ(playSession(KQ_TEST_SETTINGS_TOUR_SESSION, std::chrono::seconds(150)), 0) << errors();
        return read(reportPath()).value_or("");
    }
};

TEST_F(ZizaziSettingsTourIntegrationTests, SoftwareUpdateShowsTheWatchsScriptedUpdate) {
    const std::string report = tour(true);
    EXPECT_NE(report.find(R"({"badge":1,"cell":1,"id":"GENERAL_LINK")"), std::string::npos) << "the root's row\n" << report;
    EXPECT_NE(report.find(R"({"badge":1,"cell":1,"id":"SOFTWARE_UPDATE_LINK")"), std::string::npos) << report;
    for (const char* page : {"ZEBGeneralSettingsController", "ZEBPrivacyController", "ZEBNotificationsController",
                             "ZEBDisplayAndBrightnessController", "ZEBSoundsController"})
        EXPECT_NE(report.find(std::string(R"("page":")") + page + "\""), std::string::npos) << page << "\n" << report;
    // The account step signed the simulated watch in with the typed password.
    const KQArray accounts = peerStatus("watchsettings", "5A1D0E2C-0000-4000-8000-00000000A11C").get("accounts").arrayValue();
    ASSERT_EQ(accounts.count(), 1u) << report;
    EXPECT_EQ(accounts[0].dictionaryValue().get("kJUSAccountUsernameKey").stringValue(), "owner@example.com");
    EXPECT_EQ(report.find("tour-pass-1"), std::string::npos);
    const size_t update = report.find("# software update\n");
    ASSERT_NE(update, std::string::npos) << report;
    const std::string line = report.substr(update);
    EXPECT_NE(line.find(R"("state":3)"), std::string::npos) << line;
    EXPECT_NE(line.find(R"("button":"Download and Install")"), std::string::npos) << line;
    // The title row says what would be installed: the version, its size and the notes' summary.
    for (const char* shown : {"9.1", R"("status":"412.0 MB")", R"("publisher":"Orvane")", "adds a sleep schedule"})
        EXPECT_NE(line.find(shown), std::string::npos) << shown << "\n" << line;
    EXPECT_TRUE(kqPollUntil([&] { return jobPid("com.orvane.swrelayd") > 0; }));
}

class ZizaziSettingsTourNoUpdateIntegrationTests : public ZizaziSettingsTourIntegrationTests {
protected:
    bool withUpdate() const override { return false; }
};

// The scripted update with its terms accepted on the watch: the install
// button skips the terms page, the phone has no passcode, and the download
// runs on the simulated watch, whose progress the page shows.
class ZizaziSoftwareUpdateInstallIntegrationTests : public ZizaziSettingsTourIntegrationTests {
protected:
    KQDictionary watchScript() override {
        KQDictionary script = ZizaziSettingsTourIntegrationTests::watchScript();
        KQDictionary watch = script.get("Watches").arrayValue()[0].dictionaryValue();
        KQDictionary update = watch.get("SoftwareUpdate").dictionaryValue();
        KQDictionary entry = update.get("Update").dictionaryValue();
        entry.set("TermsAccepted", true);
        update.set("Update", entry);
        watch.set("SoftwareUpdate", update);
        script.set("Watches", KQArray{watch});
        return script;
    }
};

TEST_F(ZizaziSoftwareUpdateInstallIntegrationTests, TheInstallButtonDownloadsOnTheSimulatedWatch) {
    EXPECT_EQ(kqpair({"pair", "--watchsim", "--timeout", "120"}), 0) << read(root() + "/kqpair.txt").value_or("");
    ASSERT_EQ(playSession(KQ_TEST_SOFTWARE_UPDATE_INSTALL_SESSION, std::chrono::seconds(120)), 0) << errors();
    const std::string report = read(reportPath()).value_or("");
    const size_t found = report.find("# software update\n");
    ASSERT_NE(found, std::string::npos) << report;
    EXPECT_NE(report.find(R"("button":"Download and Install")", found), std::string::npos) << report;
    const size_t downloading = report.find("# software update\n", found + 1);
    ASSERT_NE(downloading, std::string::npos) << report;
    EXPECT_NE(report.find(R"("state":4)", downloading), std::string::npos) << report.substr(downloading);
    EXPECT_NE(report.find(R"("button":"Downloading…")", downloading), std::string::npos) << report.substr(downloading);
    const KQArray received =
        peerStatus("softwareupdate", "5A1D0E2C-0000-4000-8000-00000000A11C").get("received").arrayValue();
    bool started = false;
    for (size_t i = 0; i < received.count(); ++i) started = started || received[i].stringValue() == "StartDownload";
    EXPECT_TRUE(started) << KQValue(received).description();
}

TEST_F(ZizaziSettingsTourNoUpdateIntegrationTests, SoftwareUpdateShowsUpToDate) {
    const std::string report = tour();
    const size_t update = report.find("# software update\n");
    ASSERT_NE(update, std::string::npos) << report;
    EXPECT_NE(report.find(R"("shows":"up to date")", update), std::string::npos) << report.substr(update);
}
