/*
 * Runs the device connection against a scripted test registry. Each test sets the registry's
 * answers, starts it listening where it should be reachable, sends fetches and then moves the test
 * environment on before checking what the completions recorded.
 */
#include "platform/kits/appregistry/KQWatchAppRegistry.h"

#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/KQTestWatchAppRegistry.h"

namespace {

class KQWatchAppRegistryTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        registry = KQTestWatchAppRegistry::init();
    }
    // Undoes SetUp() in reverse: the registry is invalidated while the environment it runs in
    // still stands.
    void TearDown() override {
        registry->invalidate();
        registry.reset();
        KQTestEnvironment::TearDown();
    }
    std::shared_ptr<KQTestWatchAppRegistry> registry;
};

// What one completion delivered. The called flag tells an answer that has not come yet from one
// that came without a dictionary.
struct Answer {
    bool called = false;
    std::optional<KQDictionary> dictionary;
    KQErrorRef error;
};

KQWatchAppRegistryDeviceConnection::DictionaryCompletion into(Answer& answer) {
    // Holds the answer by reference, so the Answer must outlive the fetch; the tests keep it on
    // the stack until the completion has run.
    return [&answer](std::optional<KQDictionary> d, KQErrorRef e) {
        answer.called = true;
        answer.dictionary = std::move(d);
        answer.error = e;
    };
}

}  // namespace

TEST_F(KQWatchAppRegistryTest, InstalledListsAnswerOnTheReplyQueueAndScriptedFailuresComeFirst) {
    KQDictionary apps;
    apps.set(KQValue("com.example.watchapp"),
             KQValue(KQTestWatchAppRegistry::appInfo(2, "com.example", "com.example.ext", 2, "abc")));
    registry->setInstalledApplications(apps);
    // Scripts a single failure, with code 5. It is used up by the first fetch, so the second one
    // gets the installed list.
    registry->failInstalledApplications(1, KQError::make("test", 5));
    registry->startListening();
    auto connection = KQWatchAppRegistryDeviceConnection::sharedDeviceConnection();

    Answer first, second, complications;
    connection->fetchInstalledApplicationsForPairedDeviceCompletion(nullptr, into(first));
    connection->fetchInstalledApplicationsForPairedDeviceCompletion(nullptr, into(second));
    connection->fetchInstalledComplicationsForPairedDeviceCompletion(nullptr, into(complications));
    runUntilIdle();
    ASSERT_TRUE(first.called && second.called && complications.called);
    EXPECT_FALSE(first.dictionary);
    ASSERT_TRUE(first.error);
    EXPECT_EQ(first.error->code(), 5);
    ASSERT_TRUE(second.dictionary);
    EXPECT_EQ(KQValue(*second.dictionary), KQValue(apps));
    EXPECT_FALSE(second.error);
    // No complications were set, and the answer is then an empty dictionary, not a missing one.
    EXPECT_EQ(KQValue(*complications.dictionary), KQValue(KQDictionary()));
    // The failed fetch counts as a request too, while the complications fetch does not: 1 failed +
    // 1 answered = 2.
    EXPECT_EQ(registry->installedApplicationsRequests(), 2u);
}

TEST_F(KQWatchAppRegistryTest, AppInfoIsLookedUpAndCanBeHeldOrDelayed) {
    KQDictionary apps;
    apps.set(KQValue("w"), KQValue(KQTestWatchAppRegistry::appInfo(2, "p", std::nullopt, 1, std::nullopt)));
    registry->setInstalledApplications(apps);
    // Delays app info answers by 5. At 4 nothing has come, and one more step brings both. The
    // companion lookup is not delayed and has answered by 4.
    registry->setInfoAnswerDelay(5);
    registry->setWatchAppForCompanionApp("p", "w");
    registry->startListening();
    auto connection = KQWatchAppRegistryDeviceConnection::sharedDeviceConnection();

    Answer known, unknown;
    connection->fetchInfoForApplicationWithBundleIDForPairedDeviceCompletion("w", nullptr, into(known));
    connection->fetchInfoForApplicationWithBundleIDForPairedDeviceCompletion("x", nullptr, into(unknown));
    std::optional<std::string> watchApp;
    connection->fetchWatchAppBundleIDForCompanionAppBundleIDCompletion(
        "p", [&](std::optional<std::string> id, KQErrorRef) { watchApp = id; });
    advance(4);
    EXPECT_FALSE(known.called);
    EXPECT_EQ(watchApp, "w");
    advance(1);
    ASSERT_TRUE(known.called && unknown.called);
    EXPECT_EQ(known.dictionary->get(KQValue(KQWatchAppInfoContainerBundleIDKey)), KQValue("p"));
    // An unknown app gives an error and no dictionary, after the same delay as a known one.
    EXPECT_FALSE(unknown.dictionary);
    EXPECT_TRUE(unknown.error);
    // Requests are recorded in the order sent, including the one for the unknown app.
    EXPECT_EQ(registry->infoRequests(), (std::vector<std::string>{"w", "x"}));

    // No delay value means the answer is held back without end, so even advancing by 60 does not
    // release it.
    registry->setInfoAnswerDelay(std::nullopt);
    Answer held;
    connection->fetchInfoForApplicationWithBundleIDForPairedDeviceCompletion("w", nullptr, into(held));
    advance(60);
    EXPECT_FALSE(held.called);
    registry->invalidate();  // a dropped call still completes, with an error
    runUntilIdle();
    EXPECT_TRUE(held.called);
    EXPECT_TRUE(held.error);
}

TEST_F(KQWatchAppRegistryTest, AnUnreachableRegistryAnswersWithAnError) {
    // The registry is never told to listen in this test, so the fetch must end with an error in
    // the connection's own domain instead of staying unanswered.
    Answer answer;
    KQWatchAppRegistryDeviceConnection::sharedDeviceConnection()->fetchInstalledApplicationsForPairedDeviceCompletion(
        nullptr, into(answer));
    runUntilIdle();
    ASSERT_TRUE(answer.called);
    ASSERT_TRUE(answer.error);
    EXPECT_EQ(answer.error->domain(), KQWatchAppRegistryErrorDomain);
}
