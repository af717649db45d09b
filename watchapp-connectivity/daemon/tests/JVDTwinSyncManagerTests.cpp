/*
 * Drives paired-sync sessions from a test coordinator through the daemon to the watch's class D
 * service and back, and checks the problem alerts shown to the user. A session goes out as a
 * message of type 15 carrying the session's identifier, and a type 16 reply ends it and removes it
 * from the manager's table. A failed send takes another path: the coordinator hears of the
 * failure, but the table entry stays until the watch's reply. The alert tests cover the record
 * that limits an alert to one per build, and the handing of the user's answer to a completion.
 */
#include "watchapp-connectivity/daemon/JVDTwinSyncManager.h"

#include "platform/device/KQDeviceTesting.h"
#include "platform/kits/twinsync/XTYSyncOptions.h"
#include "platform/launch/KQUserAlertTesting.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/testing/XTYTestCoordinator.h"
#include "watchapp-connectivity/daemon/tests/JVDDaemonTestSupport.h"

namespace {

class JVDTwinSyncManagerTest : public JVDDaemonTest {
protected:
    // A coordinator's begin with a known session identifier; the message the watch got for it.
    std::string begin(const std::shared_ptr<XTYTestCoordinator>& coordinator) {
        auto options = XTYSyncOptions::init();
        const KQUUID session = KQUUID::random();
        // Chosen here rather than left to the coordinator, so that the tests can look for the same
        // text in the watch's message, the log and the state dump.
        options->setSessionIdentifier(session);
        coordinator->beginSyncSessionOfType(XTYSyncSessionType::Initial, options);
        runUntilQuiet();
        return session.UUIDString();
    }
    // An empty success leaves the field unset in the message, which is a different case from
    // sending false: the first test expects it to count as success.
    void acknowledge(const QLXPeerMessage& started, std::optional<bool> success) {
        auto ack = JVDProtoTwinSyncComplicationsStartedAck::init();
        ack->setVersion(1);
        if (success) ack->setSuccess(*success);
        // The acknowledgement's own fields are a version and a success flag, so nothing in its
        // payload names the session. It has to be sent as a reply to the start message for the
        // manager to find the session it belongs to.
        classD->replyProtobuf(started, 16, ack->data(), false);
        runUntilQuiet();
    }
    std::shared_ptr<JVDTwinSyncManager> manager() {
        // The neighbours hold the manager through its interface. The cast gives null if another
        // implementation was installed there, and the callers here use the result unchecked.
        return std::dynamic_pointer_cast<JVDTwinSyncManager>(daemon->neighbours().twinSync);
    }
};

}  // namespace

TEST_F(JVDTwinSyncManagerTest, ASessionIsToldToTheWatchAndEndsWithItsAcknowledgement) {
    start();
    auto coordinator = XTYTestCoordinator::initWithServiceName(JVDTwinSyncServiceName);
    struct Case {
        std::optional<bool> success;
        const char* event;
    };
    // A missing success flag is expected to begin the session just as true does; an explicit false
    // is what turns it down.
    for (const Case& c : {Case{true, "begin YES"}, Case{std::nullopt, "begin YES"}, Case{false, "begin NO"}}) {
        // The coordinator is shared by the three rounds. Without clearing, an event of the
        // previous round could satisfy the check on the last event.
        coordinator->clearEvents();
        const std::string session = begin(coordinator);
        EXPECT_TRUE(manager()->holdsTransaction());
        auto started = receivedOfType(classD, 15);
        ASSERT_FALSE(started.empty());
        // Received messages add up over the rounds, so the last one is compared with this round's
        // session.
        EXPECT_EQ(started.back().identifier, session);
        acknowledge(started.back(), c.success);
        ASSERT_FALSE(coordinator->events().empty());
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix and leaves the rest of the event text open.
        EXPECT_EQ(coordinator->events().back().rfind(c.event, 0), 0u) << coordinator->events().back();
        // The acknowledgement releases both things the session held: its table entry and the
        // transaction seen above.
        EXPECT_EQ(manager()->sessionCount(), 0u);
        EXPECT_FALSE(manager()->holdsTransaction());
        // A second acknowledgement is unknown.
        acknowledge(started.back(), true);
        EXPECT_TRUE(log().contains("unknown sync session identifier " + session));
    }
}

TEST_F(JVDTwinSyncManagerTest, WithoutAWatchTheSessionFailsAtOnceWithCodeNineteen) {
    // Removed before the start, so the daemon has no active watch when the session begins and the
    // send fails without a message reaching class D.
    registry->setActiveDevice(std::nullopt);
    start();
    auto coordinator = XTYTestCoordinator::initWithServiceName(JVDTwinSyncServiceName);
    begin(coordinator);
    EXPECT_TRUE(receivedOfType(classD, 15).empty());
    ASSERT_FALSE(coordinator->events().empty());
    EXPECT_NE(coordinator->events().back().find("begin NO KQPOSIXErrorDomain 19"), std::string::npos)
        << coordinator->events().back();
    EXPECT_EQ(manager()->sessionCount(), 1u) << "it waits for an acknowledgement";
    EXPECT_TRUE(log().contains("sync failed or got cancelled"));
}

TEST_F(JVDTwinSyncManagerTest, AFailedSendAnswersWhetherItNamedASessionAndTheSessionWaitsForItsAcknowledgement) {
    start();
    auto coordinator = XTYTestCoordinator::initWithServiceName(JVDTwinSyncServiceName);
    const std::string session = begin(coordinator);
    ASSERT_EQ(manager()->sessionCount(), 1u);
    // Finds the table's heading, then the session's identifier after it, then the session object
    // after that. Searching in this order means an identifier printed earlier in the dump does not
    // count. If the heading is missing, its npos is passed on as the result and the answer is
    // false.
    auto listed = [&] {
        const std::string dump = manager()->state();
        const size_t table = dump.find("Sync Session Identifiers To Sync Sessions: {");
        const size_t id = table == std::string::npos ? table : dump.find(session, table);
        return id != std::string::npos && dump.find(" = <XTYServiceSyncSession", id) != std::string::npos;
    };
    EXPECT_TRUE(listed()) << manager()->state();
    // Taken before the unrelated failure, so that the comparison below shows that the coordinator
    // heard nothing new.
    const size_t events = coordinator->events().size();
    // Another class D send's failure is none of its business.
    EXPECT_FALSE(manager()->handlePotentialTwinSyncForComplicationsFailedWithIdentifierError(
        KQUUID::random().UUIDString(), nullptr));
    // Gives any wrongly queued answer the chance to arrive before the counts are compared.
    runUntilIdle();
    EXPECT_EQ(manager()->sessionCount(), 1u);
    EXPECT_EQ(coordinator->events().size(), events);
    EXPECT_FALSE(log().contains("sync failed or got cancelled"));
    // The return value tells the caller whether the identifier belonged to a session. The log line
    // is expected as soon as the call returns, while the coordinator's event is checked after the
    // loop has run.
    EXPECT_TRUE(manager()->handlePotentialTwinSyncForComplicationsFailedWithIdentifierError(
        session, KQError::make(KQPOSIXErrorDomain, 5)));
    EXPECT_TRUE(log().contains(session + " sync failed or got cancelled"));
    runUntilIdle();
    ASSERT_GT(coordinator->events().size(), events);
    EXPECT_EQ(coordinator->events().back().rfind("begin NO", 0), 0u) << coordinator->events().back();
    EXPECT_EQ(manager()->sessionCount(), 1u);
    EXPECT_TRUE(listed()) << manager()->state();
    // Failure splits what a successful acknowledgement ends together: the transaction is released
    // now, and the table entry remains for the late reply.
    EXPECT_FALSE(manager()->holdsTransaction());

    // The watch still answers: the session leaves the table, and the coordinator keeps the failure.
    auto started = receivedOfType(classD, 15);
    ASSERT_FALSE(started.empty());
    acknowledge(started.back(), true);
    EXPECT_EQ(manager()->sessionCount(), 0u);
    // The absence of this line shows that the late acknowledgement found its entry; an identifier
    // missing from the table would have been logged as unknown.
    EXPECT_FALSE(log().contains("unknown sync session identifier " + session));
    EXPECT_EQ(coordinator->events().back().rfind("begin NO", 0), 0u) << coordinator->events().back();
}

TEST_F(JVDTwinSyncManagerTest, TheBugReportAlertShowsOncePerBuildAndOnlyItsDefaultButtonFilesTheReport) {
    KQDeviceTesting::setAnswer("BuildVersion", KQValue("22A100"));
    KQApplicationTesting::installApplication("com.orvane.snagbook", {"tap-to-snagbook"});
    // An empty response leaves an alert pending, so the test can count the alerts and answer them
    // itself in a chosen order.
    KQUserAlertTesting::setResponder([](const KQUserAlertRequest&) { return std::optional<KQUserAlertResponse>(); });
    // The record is kept per problem identifier. Of these three calls the first shows p1, the
    // second finds p1 already recorded for this build, and the third shows p2, which makes two
    // alerts.
    JVDSnagbookUserNotification::showTapToSnagbookAlertWithMessageForSnagbookIdentifierOncePerBuild("m", "p1", true);
    JVDSnagbookUserNotification::showTapToSnagbookAlertWithMessageForSnagbookIdentifierOncePerBuild("m", "p1", true);
    JVDSnagbookUserNotification::showTapToSnagbookAlertWithMessageForSnagbookIdentifierOncePerBuild("m", "p2", true);
    runUntilQuiet();
    ASSERT_EQ(KQUserAlertTesting::pendingAlertCount(), 2u);
    // The key is "snag_" followed by the problem identifier and the value is the build. It is
    // already stored while the alert is still unanswered.
    EXPECT_EQ(KQUserDefaults::standardUserDefaults()->stringForKey("snag_p1"), "22A100");
    const KQUserAlertRequest shown = KQUserAlertTesting::alerts()[0];
    EXPECT_EQ(shown.header, "Wristlane Detected A Problem");
    EXPECT_EQ(shown.message, "m");
    EXPECT_EQ(shown.defaultButtonTitle, "File a bug");
    EXPECT_EQ(shown.alternateButtonTitle, "Dismiss");
    EXPECT_TRUE(shown.topMost);
    EXPECT_TRUE(shown.keepOnUnlock);
    EXPECT_EQ(shown.timeout, 0.0);
    // Indexes count the pending alerts, and an answered one leaves the list. Answering index 1
    // first keeps index 0 pointing at p1's alert.
    KQUserAlertTesting::respond(1, KQUserAlertResponse::Alternate);
    KQUserAlertTesting::respond(0, KQUserAlertResponse::Default);
    runUntilQuiet();
    std::vector<std::string> opened;
    // Other kinds of application request may be recorded too, so the opened URLs are picked out
    // before they are counted.
    for (const auto& r : KQApplicationTesting::requests())
        if (r.kind == KQApplicationRequestKind::OpenURL) opened.push_back(r.url);
    ASSERT_EQ(opened.size(), 1u);
    auto url = KQURL::URLWithString(opened[0]);
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), "tap-to-snagbook");
    EXPECT_EQ(url->queryItems().size(), 8u);
    // Naming p1 confirms that the report comes from the alert answered with its default button,
    // not from the dismissed one for p2.
    EXPECT_EQ(url->queryValue("Description"), "User hit <snag://problem/p1>");
    EXPECT_EQ(url->queryValue("Reproducibility"), "I Didn't Try");
    EXPECT_EQ(url->queryValue("AutoDiagnostics"), "phone,watch");
    // A new build shows it again.
    KQDeviceTesting::setAnswer("BuildVersion", KQValue("22A200"));
    JVDSnagbookUserNotification::showTapToSnagbookAlertWithMessageForSnagbookIdentifierOncePerBuild("m", "p1", true);
    runUntilQuiet();
    EXPECT_EQ(KQUserAlertTesting::pendingAlertCount(), 1u);
    // The new build replaces the old value under the same key, so one entry per problem is enough.
    EXPECT_EQ(KQUserDefaults::standardUserDefaults()->stringForKey("snag_p1"), "22A200");
    // An alert that cannot be made is not remembered: the next build's call still shows it.
    KQDeviceTesting::setAnswer("BuildVersion", KQValue("22A300"));
    KQUserAlertTesting::failNextCreation(1);
    JVDSnagbookUserNotification::showTapToSnagbookAlertWithMessageForSnagbookIdentifierOncePerBuild("m", "p1", true);
    runUntilQuiet();
    // This is still the alert shown for 22A200; the failed creation added none.
    EXPECT_EQ(KQUserAlertTesting::pendingAlertCount(), 1u);
    // The stored build stays at 22A200 and so differs from the current 22A300, which is what lets
    // a later call try again.
    EXPECT_EQ(KQUserDefaults::standardUserDefaults()->stringForKey("snag_p1"), "22A200");
    // An alert lives until it is answered; dismissing it files nothing.
    KQUserAlertTesting::respond(0, KQUserAlertResponse::Alternate);
    runUntilQuiet();
    EXPECT_EQ(KQUserAlertTesting::pendingAlertCount(), 0u);
    size_t urls = 0;
    for (const auto& r : KQApplicationTesting::requests()) urls += r.kind == KQApplicationRequestKind::OpenURL;
    // The requests are cumulative, so the one URL is the report opened earlier and the dismissal
    // added nothing.
    EXPECT_EQ(urls, 1u);
}

TEST_F(JVDTwinSyncManagerTest, AnAnsweredAlertHandsItselfAndItsAnswerToTheCompletion) {
    KQUserAlertTesting::setResponder([](const KQUserAlertRequest&) { return std::optional<KQUserAlertResponse>(); });
    // The raw pointers are kept for comparison and are not dereferenced, so it does not matter
    // whether the alerts outlive their completion.
    std::vector<std::pair<const KQUserNotification*, uint32_t>> answers;
    auto record = [&answers](const std::shared_ptr<KQUserNotification>& alert, uint32_t flags) {
        // Drops flag bits other than the button's before the answer is stored, so the checks below
        // see just the button.
        answers.emplace_back(alert.get(), flags & KQUserNotificationButtonMask);
    };
    for (const std::string title : {"one", "two"})
        ASSERT_TRUE(JVDSnagbookUserNotification::showUserNotificationWithTitleMessageDefaultButtonTitleCancelButtonTitleWithCompletionBlock(
            title, "m", "OK", "No", record));
    // Answered in reverse order on purpose: answers[0] then belongs to the second alert with a
    // nonzero alternate button, and answers[1] to the first alert with the default button, which
    // is 0. The completion captures the local list by reference, so both answers must arrive
    // before the test returns.
    KQUserAlertTesting::respond(1, KQUserAlertResponse::Alternate);
    KQUserAlertTesting::respond(0, KQUserAlertResponse::Default);
    runUntilQuiet();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_NE(answers[0].first, nullptr);
    EXPECT_NE(answers[1].first, nullptr);
    // Both alerts exist before either is answered, so different addresses show that each
    // completion got its own alert and not a shared one.
    EXPECT_NE(answers[0].first, answers[1].first);
    EXPECT_NE(answers[0].second, 0u);
    EXPECT_EQ(answers[1].second, 0u);
}
