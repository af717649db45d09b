/*
 * Drives the app-conduit device connection against seeded watch records, with installs first
 * completing in-process and then over a test device link. The base fixture supplies the active
 * paired device and turns the asynchronous fetch into a direct return. The derived fixture adds a
 * scripted peer that answers install requests through KQAppConduitWatchInstallFor. A Recorder
 * turns observer callbacks into text lines, so a test can compare the whole order of states and
 * progress at once. Requests finish only while the test runs its queues, so results are read after
 * runUntilIdle.
 */
#include <gtest/gtest.h>

#include "platform/devicelink/QLXTestLink.h"
#include "platform/kits/appconduit/KQAppConduit.h"
#include "platform/kits/appconduit/KQAppConduitInstall.h"
#include "platform/kits/appconduit/KQAppConduitTesting.h"
#include "platform/plist/KQPlist.h"
#include "platform/notify/KQKelpra.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/VXTestRegistry.h"

namespace {

// Records are seeded under the pairing ID in `watch`, while requests name `device`, the active
// paired device. The two have to stand for the same watch, or fetches would not find the seeded
// records.
class KQAppConduitTests : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        registry = VXTestRegistry::initListeningWithWatch(watch);
        device = VXPairedDeviceRegistry::sharedInstance()->getActivePairedDevice();
        // A fatal failure here makes GoogleTest skip the test body, so no test runs with a null
        // device by accident. TearDown still runs.
        ASSERT_TRUE(device);
    }
    void TearDown() override {
        // The device and the registry are released before the base environment is torn down, the
        // reverse of the order in SetUp.
        device.reset();
        registry.reset();
        KQTestEnvironment::TearDown();
    }
    // Returns what the completion delivered, or nullopt when the fetch failed. The completion
    // writes to this call's locals by reference, so it has to run inside runUntilIdle, before the
    // function returns. When `error` is given it receives the completion's error, which may be
    // null.
    std::optional<KQDictionary> fetch(bool compatibleOnly, KQErrorRef* error = nullptr) {
        std::optional<KQDictionary> answer;
        auto connection = KQAppConduitDeviceConnection::sharedDeviceConnection();
        auto done = [&](const std::optional<KQDictionary>& apps, const KQErrorRef& e) {
            // Completions are expected on the connection's own queue, not on the queue of the
            // caller.
            EXPECT_TRUE(connection->queue()->isCurrent());
            answer = apps;
            if (error) *error = e;
        };
        if (compatibleOnly) connection->fetchInstalledCompatibleApplicationsWithDeviceWithErrorCompletion(device, done);
        else connection->fetchInstalledApplicationsWithDeviceWithErrorCompletion(device, done);
        runUntilIdle();
        return answer;
    }
    KQUUID watch;
    std::shared_ptr<VXTestRegistry> registry;
    VXPairedDeviceRegistry::DeviceRef device;
};

// Keeps progress and state changes in one list, so their order relative to each other is checked
// too. Progress 50 in phase 2 becomes "<id> 2:50", and a change to state 2 becomes "<id> state 2".
struct Recorder : KQAppConduitObserver {
    void updateInstallProgressForApplicationProgressInstallPhase(const std::string& id, double progress, int64_t phase) override {
        // The cast drops any fraction, so 50.9 would be recorded as 50.
        lines.push_back(id + " " + std::to_string(phase) + ":" + std::to_string(int(progress)));
    }
    void applicationInstallStateDidChange(const std::string& id, KQAppConduitInstallState state) override {
        lines.push_back(id + " state " + std::to_string(int64_t(state)));
    }
    std::vector<std::string> lines;
};

TEST_F(KQAppConduitTests, SeededRecordsAreFetchedPerWatchAndIncompatibleOnesOnlyInTheFullList) {
    auto incompatible = KQAppConduitTesting::record("com.example.old", "Old", KQAppConduitInstallState::NotInstalled);
    // Only this flag sets the second record apart for the fetches: the compatible list then has
    // one entry and the full list two.
    incompatible.set(KQAppConduitIsCompatibleKey, false);
    KQAppConduitTesting::setApplications(
        watch.UUIDString(), {{"com.example.a.tocksetapp", KQAppConduitTesting::record("com.example.a", "A", KQAppConduitInstallState::Installed)},
                             {"com.example.old.tocksetapp", incompatible}});
    auto compatible = fetch(true);
    ASSERT_TRUE(compatible);
    EXPECT_EQ(compatible->size(), 1u);
    EXPECT_TRUE(compatible->contains("com.example.a.tocksetapp"));
    EXPECT_EQ(fetch(false)->size(), 2u);

    // The failure is used up by one fetch: the next one returns no dictionary and an error, and
    // the one after it succeeds again.
    KQAppConduitTesting::failNextFetch();
    KQErrorRef error;
    EXPECT_FALSE(fetch(true, &error));
    EXPECT_TRUE(error);
    EXPECT_TRUE(fetch(true)) << "only the next fetch fails";
}

// The install moves the record from not installed to state 1, through 0, 50 and 100 percent of
// phases 1 and 2, and on to state 2. Removing the app afterwards leaves state 3.
TEST_F(KQAppConduitTests, InstallReportsBothPhasesThenTheFinalStateAndAnUnknownAppFails) {
    KQAppConduitTesting::setApplications(
        watch.UUIDString(), {{"com.example.a.tocksetapp", KQAppConduitTesting::record("com.example.a", "A", KQAppConduitInstallState::NotInstalled)}});
    int updates = 0;
    const int token = KQKelpra::registerDispatch(KQAppConduitApplicationsUpdatedNotification, KQQueue::main(), [&](int) { ++updates; });
    auto recorder = std::make_shared<Recorder>();
    auto connection = KQAppConduitDeviceConnection::sharedDeviceConnection();
    connection->addObserver(recorder);
    std::vector<bool> results;
    connection->installApplicationOnDeviceWithCompletion("com.example.a.tocksetapp", device, [&](bool ok, const KQErrorRef&) { results.push_back(ok); });
    // The records hold no app with this identifier, so the request ends with false and an error.
    // The exact list of recorder lines below also shows that it causes no progress or state
    // callback.
    connection->installApplicationOnDeviceWithCompletion("com.example.nope", device, [&](bool ok, const KQErrorRef& e) {
        results.push_back(ok);
        EXPECT_TRUE(e);
    });
    runUntilIdle();
    const std::string id = "com.example.a.tocksetapp";
    EXPECT_EQ(recorder->lines, (std::vector<std::string>{id + " state 1", id + " 1:0", id + " 1:50", id + " 1:100", id + " 2:0",
                                                         id + " 2:50", id + " 2:100", id + " state 2"}));
    EXPECT_EQ(results, (std::vector<bool>{true, false}));
    EXPECT_EQ(fetch(true)->get(id).dictionaryValue().get(KQAppConduitServerStatusKey).integerValue(), 2);
    // Only a lower bound is checked, so the test does not depend on how many notifications one
    // install posts.
    EXPECT_GE(updates, 1);

    // A null completion is accepted here; the result is read back from the records instead.
    connection->removeApplicationFromDeviceWithCompletion(id, device, nullptr);
    runUntilIdle();
    EXPECT_EQ(fetch(true)->get(id).dictionaryValue().get(KQAppConduitServerStatusKey).integerValue(), 3);
    // The handler refers to the local `updates`, so the registration has to end before the test
    // returns.
    KQKelpra::cancel(token);
}

TEST_F(KQAppConduitTests, AlwaysInstallIsKeptPerWatchAndPushesAreRecorded) {
    auto connection = KQAppConduitDeviceConnection::sharedDeviceConnection();
    EXPECT_FALSE(connection->alwaysInstallForDevice(device));
    connection->setAlwaysInstallForDevice(true, device);
    EXPECT_TRUE(connection->alwaysInstallForDevice(device));
    // Without a device the setting reads as false, even though it was just turned on for the
    // paired watch. The asynchronous getter below gives the same answer.
    EXPECT_FALSE(connection->alwaysInstallForDevice(nullptr));
    std::vector<bool> answers;
    connection->getAlwaysInstallForPairedDeviceCompletion(device, [&](bool always) { answers.push_back(always); });
    connection->getAlwaysInstallForPairedDeviceCompletion(nullptr, [&](bool always) { answers.push_back(always); });
    runUntilIdle();
    EXPECT_EQ(answers, (std::vector<bool>{true, false}));
    // The keys go in as b, a and are expected back as "a,b", so the recorded text does not follow
    // the order given here.
    connection->pushAppPreferencesForApplicationKeysDomainOnDevice("com.example.a", {"b", "a"}, "com.example.a.prefs", device);
    EXPECT_EQ(KQAppConduitTesting::pushedPreferences(), (std::vector<std::string>{"com.example.a com.example.a.prefs a,b"}));
}

// Installs on a watch reached over the device link, whose peer answers as the simulated watch does.
class KQAppConduitWatchInstallTests : public KQAppConduitTests {
protected:
    // The base SetUp must come first, because seeding needs `watch`. The link and its peer are in
    // place before installs are switched to the device link, so the first request already finds a
    // peer to answer it.
    void SetUp() override {
        KQAppConduitTests::SetUp();
        KQAppConduitTesting::setApplications(watch.UUIDString(), {{id, KQAppConduitTesting::record("com.example.a", "A", KQAppConduitInstallState::NotInstalled)}});
        link = QLXTestLink::install();
        link->pairWatch(linked);
        peer = std::make_shared<QLXScriptedPeer>(KQAppConduitInstallServiceName);
        link->addPeer(linked, peer);
        KQAppConduitInstallOnWatchOverDeviceLink();
        KQAppConduitDeviceConnection::sharedDeviceConnection()->addObserver(recorder);
    }
    // The handler keeps its own copy of the script, because it runs later, when the install
    // request arrives. The table test calls this once per case on the same peer, and each case
    // relies on the newest script being used.
    void answerFromScript(const KQDictionary& script) {
        peer->onProtobuf(KQAppConduitInstallMessageInstall, [script](QLXScriptedPeer& watchSide, const QLXPeerMessage& request) {
            const auto install = KQAppConduitWatchInstallFor(KQPlist::valueFromData(request.payload).dictionaryValue(), script);
            // Reports go out before the reply, since the reply ends the install and the tests
            // expect the final state as the last recorded line.
            for (const auto& report : install.progress)
                watchSide.sendProtobuf(KQAppConduitInstallMessageProgress, *KQPlist::dataFromValue(KQValue(report), KQPlistFormat::Binary));
            watchSide.replyProtobuf(request, KQAppConduitInstallMessageInstall, *KQPlist::dataFromValue(KQValue(install.answer), KQPlistFormat::Binary));
        });
    }
    // The install's result, its error code (0 without) and the state it left in the records.
    std::tuple<bool, int64_t, int64_t> install(std::string* why = nullptr) {
        // Stays empty until the completion runs, which tells an install that failed from one that
        // never ended.
        std::optional<bool> result;
        int64_t code = 0;
        KQAppConduitDeviceConnection::sharedDeviceConnection()->installApplicationOnDeviceWithCompletion(
            id, device, [&](bool ok, const KQErrorRef& error) {
                result = ok;
                code = error ? error->code() : 0;
                if (why && error) *why = error->localizedDescription();
            });
        runUntilIdle();
        // An unanswered request leaves nothing to run, so time has to be moved on before the
        // install gives up. Installs that already ended skip this.
        if (!result) advance(121);
        EXPECT_TRUE(result) << "the install never ended";
        // The full list is read so that the record is found whatever its compatibility flag says.
        // The fallback of true only fills the tuple after the expectation above has already
        // failed.
        return {result.value_or(true), code, fetch(false)->get(id).dictionaryValue().get(KQAppConduitServerStatusKey).integerValue()};
    }
    const std::string id = "com.example.a.tocksetapp";
    // The link knows its watch by this ID, while the records are kept under `watch`.
    const KQUUID linked = KQUUID::random();
    std::shared_ptr<QLXTestLink> link;
    std::shared_ptr<QLXScriptedPeer> peer;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(KQAppConduitWatchInstallTests, TheWatchsReportsAreTheProgressAndItsAnswerTheFinalState) {
    // Phase 1 runs through all its steps, then phase 2 reports 0 and 50 and stops, so 2:100 is
    // never sent.
    const KQDictionary failAtHalfOfPhase2{{"Failures", KQDictionary{{id, KQDictionary{{"Phase", 2}, {"Progress", 50}, {"Error", "no space"}}}}}};
    // With no phase given the failure falls in phase 1, and -1 lies below its first step, 0, so
    // nothing is reported. No error text is given either, which brings out the phone's own
    // wording.
    const KQDictionary failAtOnce{{"Failures", KQDictionary{{id, KQDictionary{{"Progress", -1}}}}}};
    struct Case {
        const char* name;
        KQDictionary script;
        std::vector<std::string> progress;
        bool installed;
    } cases[] = {
        {"default steps", {}, {"1:0", "1:50", "1:100", "2:0", "2:50", "2:100"}, true},
        {"scripted steps", {{"Steps", KQArray{10.0, 100.0}}}, {"1:10", "1:100", "2:10", "2:100"}, true},
        {"fails halfway through installing", failAtHalfOfPhase2, {"1:0", "1:50", "1:100", "2:0", "2:50"}, false},
        {"fails before copying", failAtOnce, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder is shared by all cases, so lines of the case before would otherwise count
        // against this one.
        recorder->lines.clear();
        answerFromScript(c.script);
        std::string why;
        const auto [ok, code, state] = install(&why);
        // State 1 is expected even when the watch fails before its first report, as the phone sets
        // it without waiting for progress.
        std::vector<std::string> expected{id + " state 1"};
        for (const auto& step : c.progress) expected.push_back(id + " " + step);
        expected.push_back(id + " state " + std::to_string(c.installed ? 2 : 3));
        EXPECT_EQ(recorder->lines, expected);
        EXPECT_EQ(ok, c.installed);
        EXPECT_EQ(state, c.installed ? 2 : 3);
        EXPECT_EQ(code, c.installed ? 0 : KQAppConduitErrorWatchRefused);
        if (!c.installed) {
            // Tells whether the script gave this app a reason. "no space" must reach the caller
            // unchanged; without a reason the fixed text is expected.
            const bool named = c.script.get("Failures").dictionaryValue().get(id).dictionaryValue().contains("Error");
            EXPECT_EQ(why, named ? "no space" : "the watch could not install the app");
        }
    }
    EXPECT_EQ(peer->received().size(), 4u) << "each install asked the watch once";
}

TEST_F(KQAppConduitWatchInstallTests, AWatchThatNeverAnswersOrIsOutOfReachLeavesTheAppNotInstalled) {
    for (bool reachable : {true, false}) {
        SCOPED_TRACE(reachable ? "silent watch" : "watch out of reach");
        // Both switches are set on each pass: first a silent peer on a working link, then a peer
        // no longer silenced behind a link that is down.
        peer->setSilent(reachable);
        link->setLinkUp(linked, reachable);
        const auto [ok, code, state] = install();
        EXPECT_FALSE(ok);
        EXPECT_EQ(code, KQAppConduitErrorWatchUnreachable);
        // The record must not stay at state 1, or the app would look as if it were still
        // installing.
        EXPECT_EQ(state, 3);
    }
}

}  // namespace
