/*
 * Drives the shared repeating-alert engine with fake dialogs, preferences, app launches and a
 * virtual clock. raise() resets and enables an alert and asks for it to be shown, respond()
 * presses a button, and trigger() asks again later. The tests then look at the number of dialogs,
 * the acknowledgement counts, the stored status and the launch requests. Engine calls hand work to
 * a queue, so the helpers drain the queues before a result is read.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/kits/registry/VXRegistryConstants.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/launch/KQApplicationLauncher.h"
#include "platform/launch/KQApplicationTesting.h"
#include "platform/launch/KQUserAlertTesting.h"
#include "platform/notify/KQKelpra.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/testing/KQTestEnvironment.h"
#include "registry/statemachine/VXRepeatingAlertEngine.h"

namespace {

// Records the arguments and drops the completion without calling it, so tests that use it can't
// depend on what follows a finished migration.
class FakeMigrator : public VXRepeatingAlertMigrator {
public:
    void setMigrationConsentForDeviceIDCompletion(bool consent, const std::optional<KQUUID>& deviceID,
                                                  std::function<void(KQErrorRef)>) override {
        calls.push_back({consent, deviceID});
    }
    std::vector<std::pair<bool, std::optional<KQUUID>>> calls;
};

class AlertEngineTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        // The companion app must be installed before button actions try to open it.
        KQApplicationTesting::installApplication("com.orvane.Zizazi");
    }
    // Tests change state through one call and read it through the next, so they depend on getting
    // the same engine back each time.
    std::shared_ptr<VXRepeatingAlertEngine> engine() {
        return VXRepeatingAlertEngine::sharedInstanceWithQueue(KQQueue::serial("com.test.registry"));
    }
    // The reset comes first so that an alert acknowledged earlier in the test can show again. The
    // present call takes no name, so other enabled alerts that are due may appear as well.
    void raise(const std::string& name) {
        engine()->resetStateForAlertWithName(name);
        engine()->setEnabledWithName(true, name);
        engine()->presentAlertsIfNeeded();
        runUntilIdle();
    }
    void trigger() {
        engine()->presentAlertsIfNeeded();
        runUntilIdle();
    }
    // Reads the stored preferences and not the engine's memory, so it shows what would still be
    // there after a restart.
    KQDictionary status() {
        return KQPreferences::sharedInstance()->valueForKey("com.orvane.VeskaRegistry", "alertStatus").dictionaryValue();
    }
    void respond(KQUserAlertResponse response) {
        // Exactly one dialog must be waiting. A failed ASSERT in a helper leaves the helper but
        // not the test, so later checks still run and may fail as a consequence.
        ASSERT_EQ(KQUserAlertTesting::pendingAlertCount(), 1u);
        KQUserAlertTesting::respond(0, response);
        runUntilIdle();
    }
    // Counts all dialogs raised so far, including those already answered; pendingAlertCount() is
    // the one that goes back down.
    size_t shown() { return KQUserAlertTesting::alerts().size(); }
};

TEST_F(AlertEngineTest, AnEnabledAlertShowsOnceAtATimeAndStopsAfterItsMaximum) {
    installLibraryBundles();  // the alerts' texts are the registry library's
    raise("SamePhone");
    EXPECT_EQ(shown(), 1u);
    // A transaction named "alert" is held while the dialog is on screen and is gone once it has
    // been answered.
    EXPECT_EQ(KQOSTransaction::liveNames(), std::vector<std::string>{"alert"});
    EXPECT_EQ(KQUserAlertTesting::alerts()[0].header, "Watch Already Paired");
    EXPECT_TRUE(KQUserAlertTesting::alerts()[0].alternateButtonTitle.empty());
    trigger();
    EXPECT_EQ(shown(), 1u) << "no second dialog while one is on screen";
    // Neither button: no acknowledgement, the alert comes back at the next trigger.
    respond(KQUserAlertResponse::Cancel);
    EXPECT_EQ(KQOSTransaction::count(), 0u);
    trigger();
    EXPECT_EQ(shown(), 2u);
    respond(KQUserAlertResponse::Default);
    EXPECT_EQ(engine()->item("SamePhone")->acknowledgementCount(), 1);
    // One acknowledgement is this alert's maximum, so an hour later the trigger adds nothing and
    // the total stays at 2.
    advance(3600);
    trigger();
    EXPECT_EQ(shown(), 2u);
}

TEST_F(AlertEngineTest, TheIncompatibleAlertComesBackAfterEightHoursUpToFiveTimes) {
    raise("PairedWatchIsIncompatible");
    // 28800 seconds are eight hours. After each answer the trigger at 28799 shows nothing and the
    // one at 28800 does, until the fifth acknowledgement. raise() gives one dialog and the loop
    // four more, which makes the 5 checked below.
    for (int ack = 1; ack <= 5; ++ack) {
        respond(KQUserAlertResponse::Alternate);
        advance(28800 - 1);
        trigger();
        EXPECT_EQ(KQUserAlertTesting::pendingAlertCount(), 0u) << ack;
        advance(1);
        trigger();
        EXPECT_EQ(KQUserAlertTesting::pendingAlertCount(), ack < 5 ? 1u : 0u) << ack;
    }
    EXPECT_EQ(shown(), 5u);
}

TEST_F(AlertEngineTest, TheStoredEntryExistsExactlyWhileEnabledAndSurvivesARestart) {
    engine()->setEnabledWithName(true, "StandAloneMode");
    // An unknown name is ignored and leaves no entry behind, so the count below is 1 and not 2.
    engine()->setEnabledWithName(true, "NoSuchAlert");
    runUntilIdle();
    EXPECT_EQ(status().count(), 1u);
    engine()->presentAlertIfEnabledWithName("StandAloneMode");
    runUntilIdle();
    respond(KQUserAlertResponse::Default);
    KQDictionary entry = status().get("StandAloneMode").dictionaryValue();
    EXPECT_EQ(entry.get("acknowledgementCount").integerValue(), 1);
    EXPECT_GT(entry.get("lastAcknowledgedDate").doubleValue(), 0);

    // A restart with one acknowledgement and a maximum of one stays quiet.
    auto reborn = VXRepeatingAlertEngine::createAlertItemDictionary().at("StandAloneMode");
    EXPECT_TRUE(reborn->enabled());
    EXPECT_EQ(reborn->acknowledgementCount(), 1);
    EXPECT_FALSE(reborn->shouldTriggerAlertNow());

    // Disabling removes the whole entry, acknowledgement count and date included, instead of
    // storing a disabled flag.
    engine()->setEnabledWithName(false, "StandAloneMode");
    runUntilIdle();
    EXPECT_FALSE(status().contains("StandAloneMode"));
}

TEST_F(AlertEngineTest, AStoredDateOfZeroReadsAsTheReferenceDate) {
    KQDictionary entry{{"acknowledgementCount", 1}, {"lastAcknowledgedDate", 0.0}};
    KQPreferences::sharedInstance()->setValueForKey("com.orvane.VeskaRegistry", "alertStatus",
                                                    KQDictionary{{"PairedWatchIsIncompatible", entry}});
    auto item = VXRepeatingAlertEngine::createAlertItemDictionary().at("PairedWatchIsIncompatible");
    // A stored 0.0 has to be kept apart from a missing date. It is a real date far in the past, so
    // the eight hours are over, and with 1 of 5 acknowledgements used the alert is due.
    ASSERT_TRUE(item->lastAcknowledgedDate());
    EXPECT_EQ(item->lastAcknowledgedDate()->timeIntervalSinceReferenceDate(), 0);
    EXPECT_TRUE(item->shouldTriggerAlertNow());
}

TEST_F(AlertEngineTest, TextsComeFromThePlatformBundleInTheUsersLanguage) {
    namespace fs = std::filesystem;
    fs::path target = pathUnderRoot(VXRegistryPlatformBundlePath);
    fs::create_directories(target);
    // The bundle is copied first and the German table added to the copy. That table holds a single
    // key, so one dialog exercises both the translated button and the fallback for the header.
    fs::copy(VX_TEST_REGISTRY_BUNDLE, target, fs::copy_options::recursive);
    fs::create_directories(target / "de.lang");
    std::ofstream(target / "de.lang" / "Localizable.strings")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>WATCH_DID_NOT_UNPAIR_BUTTON</key><string>Verstanden</string></dict></plist>\n";
    // The language has to be chosen before the alert is raised, because the texts are looked up
    // for that dialog.
    KQBundle::setPreferredLanguages({"de"});
    raise("RepeatingAlertPairedWatchDidNotReset");
    ASSERT_EQ(shown(), 1u);
    auto alert = KQUserAlertTesting::alerts()[0];
    EXPECT_EQ(alert.defaultButtonTitle, "Verstanden");
    // Missing from the chosen table: the bundle's ordinary lookup, which has the English text.
    EXPECT_EQ(alert.header, "Reset Your Watch");
}

TEST_F(AlertEngineTest, ButtonActions) {
    struct Case {
        const char* alert;
        KQUserAlertResponse button;
        const char* url;  // nullptr: the companion app is not opened
    };
    const std::string by = VXPairedDeviceRegistryLaunchedByVeskaRegistryD;
    const Case cases[] = {
        {"PairedWatchIsIncompatible", KQUserAlertResponse::Default, "zizazi://launchedBy="},
        {"PairedWatchIsIncompatible", KQUserAlertResponse::Alternate, nullptr},
        {"MigrationFailedPermanentlyForThisWatch", KQUserAlertResponse::Default, "zizazi://launchedBy="},
        {"PairedWatchWasUpdatedCheckoutFaceGallery", KQUserAlertResponse::Default, "facegallery://launchedBy="},
        {"PairedWatchWasUpdatedCheckoutFaceGallery", KQUserAlertResponse::Alternate, nullptr},
    };
    for (const Case& c : cases) {
        // Clears the requests of the previous case, so the size check below counts this button
        // press alone.
        KQApplicationTesting::reset();
        raise(c.alert);
        respond(c.button);
        auto requests = KQApplicationTesting::requests();
        if (!c.url) {
            EXPECT_TRUE(requests.empty()) << c.alert;
            continue;
        }
        ASSERT_EQ(requests.size(), 1u) << c.alert;
        EXPECT_EQ(requests[0].bundleIdentifier, "com.orvane.Zizazi");
        // The expected URL is the case's prefix followed by the launcher constant, so it also
        // checks that nothing is appended after it.
        EXPECT_EQ(requests[0].options.get(KQOpenApplicationOptionPayloadURL).stringValue(), c.url + by);
        EXPECT_TRUE(requests[0].options.get(KQOpenApplicationOptionPayloadURLIsSensitive).boolValue());
    }
    // Read once after the loop, so it proves the flag was set but not by which case.
    EXPECT_TRUE(KQPreferences::sharedInstance()->boolForKey("com.orvane.Zizazi", "kShouldJumpToFaceGalleryKey"));
    // The gallery alert was answered twice, yet the count is 1: raise() set it back to 0 before
    // the second answer.
    EXPECT_EQ(engine()->item("PairedWatchWasUpdatedCheckoutFaceGallery")->acknowledgementCount(), 1);

    auto migrator = std::make_shared<FakeMigrator>();
    // The migrator must be in place before the button is pressed, since that press is what calls
    // it.
    engine()->setPhoneMigrator(migrator);
    raise("MigrationFailed");
    respond(KQUserAlertResponse::Default);
    ASSERT_EQ(migrator->calls.size(), 1u);
    EXPECT_TRUE(migrator->calls[0].first);
    // `second` is the optional device ID. It has no value here: the consent is passed on without
    // naming a device.
    EXPECT_FALSE(migrator->calls[0].second);
}

TEST_F(AlertEngineTest, TheUnlockNotificationPresentsAndSigTermDismissesEverything) {
    engine()->setEnabledWithName(true, "SamePhone");
    engine()->setEnabledWithName(true, "StandAloneMode");
    // Enabling alone shows nothing in this test; resume() presents both alerts that are enabled by
    // then.
    engine()->resume();
    runUntilIdle();
    EXPECT_EQ(shown(), 2u);
    engine()->sigTerm();
    // Checked without draining the queues, so sigTerm() has to have cleared the shown state by the
    // time it returns.
    EXPECT_FALSE(engine()->item("SamePhone")->isShown());
    // A late answer to a dismissed dialog counts nothing; the unlock shows both again.
    KQUserAlertTesting::respond(0, KQUserAlertResponse::Default);
    runUntilIdle();
    EXPECT_EQ(engine()->item("SamePhone")->acknowledgementCount() + engine()->item("StandAloneMode")->acknowledgementCount(), 0);
    // The engine still reacts to the unlock after sigTerm(). Two dialogs from resume() and two new
    // ones make the total of 4, as dismissed dialogs stay in the list.
    KQKelpra::post("com.orvane.plinthor.homescreenunlocked");
    runUntilIdle();
    EXPECT_EQ(shown(), 4u);
}

}  // namespace
