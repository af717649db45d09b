/*
 * Drives the relevant-pass logic through its public handlers and reads the result from a fake host
 * that records each send. The pass library is the shared instance with a preset answer, so a
 * simulated change runs the real fetch and the hop to the main queue. Age and throttle cases move
 * the stored dates back instead of waiting. Within a test the sent messages pile up, so each count
 * builds on the steps before it.
 */
#include "pass-agent/sync/QAFRelevantPasses.h"

#include <gtest/gtest.h>

#include "platform/devicelink/QLXDefines.h"
#include "platform/kits/passes/QAFProtoMessages.h"
#include "platform/kits/passes/QKPass.h"
#include "platform/kits/passes/QKPassLibraryService.h"
#include "platform/kits/passes/QKPassNotifications.h"
#include "platform/kits/passes/QKPassesTesting.h"
#include "platform/log/KQLogTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// Records sends instead of passing them on, and lets a test switch the candidates on or off.
class Host : public QAFRelevantPassesHost {
public:
    bool relevantPassesHaveCandidates() override { return candidates; }
    void relevantPassesCheckForCandidates() override { ++candidateChecks; }
    QKPassLibrary& relevantPassesLibrary() override { return QKPassLibrary::sharedInstance(); }
    void relevantPassesSendMessage(uint16_t type, const KQData& data, const KQDictionary& options) override {
        sent.push_back({type, data, options});
    }
    struct Sent {
        uint16_t type;
        KQData data;
        KQDictionary options;
    };
    bool candidates = true;
    int candidateChecks = 0;
    std::vector<Sent> sent;
};

KQDictionary entry(const std::string& id, const std::string& text) {
    return KQDictionary{{QKPassLibraryRelevantInfoUniqueID, id}, {QKPassLibraryRelevantInfoRelevantText, text}};
}

class RelevantPassesTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        capture = std::make_unique<KQLogCapture>();
        relevant = std::make_unique<QAFRelevantPasses>(host);
    }
    // Pending main-queue blocks are run while the object and the log capture still exist; the base
    // class is torn down last.
    void TearDown() override {
        runUntilIdle();
        relevant.reset();
        capture.reset();
        KQTestEnvironment::TearDown();
    }
    // The library answers `info`; the change notification fetches it.
    void libraryChanged(std::optional<std::vector<KQDictionary>> info) {
        // The answer has to be in place first, as the handler fetches it right away. The decision
        // is made in a main-queue block, so callers may look at host.sent only after the queue has
        // run dry.
        QKPassLibrary::sharedInstance()._setCurrentRelevantPassInfo(std::move(info));
        relevant->handleRelevantPassesDidChange(KQNotification{QKPassLibraryRelevantPassesDidChangeNotification});
        runUntilIdle();
    }
    size_t recomputations() {
        size_t n = 0;
        // Each matching call adds 1, since a true comparison counts as 1. The text includes the
        // search mode, so only recomputations with mode 0 are counted.
        for (const auto& call : QKPassesTesting::calls()) n += call == "passLibrary recomputeRelevantPasses 0";
        return n;
    }
    // Joins each pass ID and text with a colon, so "P1" with "Gate 4" reads "P1:Gate 4". An absent
    // text looks the same as an empty one, as in "P2:".
    std::vector<std::string> sentIDs(size_t index) {
        auto request = QAFProtoRelevantPassesRequest::initWithData(host.sent.at(index).data);
        std::vector<std::string> ids;
        if (request)
            for (const auto& tuple : request->passRelevancyTuples())
                ids.push_back(tuple->passID().value_or("") + ":" + tuple->relevantText().value_or(""));
        return ids;
    }

    // Declared before relevant, which keeps a reference to it, so the host is destroyed after the
    // object that uses it.
    Host host;
    std::unique_ptr<QAFRelevantPasses> relevant;
    std::unique_ptr<KQLogCapture> capture;
    KQLogCapture& log() { return *capture; }
};

TEST_F(RelevantPassesTest, RequestsAreThrottledAndNeedCandidates) {
    // This refused call must not store a request date, or the first call with candidates below
    // would be throttled.
    host.candidates = false;
    relevant->fetchRelevantPassesAndNotifyTrovik();
    EXPECT_TRUE(host.sent.empty());
    EXPECT_EQ(recomputations(), 0u);

    host.candidates = true;
    relevant->fetchRelevantPassesAndNotifyTrovik();
    // Follows within the 10 s window, so it adds neither a message nor a recomputation, and the
    // counts below stay at one.
    relevant->fetchRelevantPassesAndNotifyTrovik();
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0].type, QAFRelevantPassesPendingType);
    // The options the watch's pass software expects, written out: a whole-number time-out, forced
    // local delivery past the relay, non-waking, one queued at a time.
    const KQDictionary pending{{"QLXSendMessageOptionTimeout", int64_t(2)},
                               {"QLXSendMessageOptionForceLocalDelivery", true},
                               {"QLXSendMessageOptionBypassCoupra", true},
                               {"QLXSendMessageOptionNonWaking", true},
                               {"QLXSendMessageOptionQueueOneIdentifier", "relevancyPendingQueueOne"}};
    EXPECT_EQ(host.sent[0].options, pending);
    EXPECT_TRUE(host.sent[0].options.get("QLXSendMessageOptionTimeout").isInteger());
    EXPECT_EQ(recomputations(), 1u);
    EXPECT_TRUE(relevant->isTrovikWaitingForRelevantPasses());
    // The text stops after "0." because the hundredths depend on how fast the test runs.
    EXPECT_TRUE(log().contains("Notice: Not requesting fetch of relevant passes; requested 0."));

    // Past the throttle the next request goes.
    relevant->_setLastRelevantPassRequestDate(KQDate::now().dateByAddingTimeInterval(-10.5));
    relevant->fetchRelevantPassesAndNotifyTrovik();
    // The stored date lies 10.5 s back, just beyond the limit of 10 s, so a second pending message
    // joins the first.
    EXPECT_EQ(host.sent.size(), 2u);
}

TEST_F(RelevantPassesTest, TheListGoesWhenChangedOutdatedOrAwaitedAndNeverWhenPointless) {
    // The second entry has an empty text, to show that such a pass still gets its place in the
    // list.
    const std::vector<KQDictionary> list = {entry("P1", "Gate 4"), entry("P2", "")};
    // A first list counts as outdated.
    libraryChanged(list);
    // With no send date and no stored list, both the outdated and the changed condition hold.
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0].type, QAFRelevantPassesListType);
    const KQDictionary listed{{"QLXSendMessageOptionForceLocalDelivery", true},
                              {"QLXSendMessageOptionQueueOneIdentifier", "relevancyQueueOne"},
                              {"QLXSendMessageOptionBypassCoupra", true},
                              {"QLXSendMessageOptionNonWaking", true}};
    EXPECT_EQ(host.sent[0].options, listed);
    EXPECT_EQ(sentIDs(0), (std::vector<std::string>{"P1:Gate 4", "P2:"}));
    EXPECT_FALSE(relevant->isTrovikWaitingForRelevantPasses());

    // The same list within the age, not awaited: nothing.
    libraryChanged(list);
    // The set is equal, the send date is fresh and no request is open, so none of the three
    // reasons applies.
    EXPECT_EQ(host.sent.size(), 1u);
    // Awaited: sent again, and the flag cleared.
    relevant->fetchRelevantPassesAndNotifyTrovik();
    // The second message is the pending one. It raises the flag, and that alone lets the unchanged
    // list go out as the third.
    ASSERT_EQ(host.sent.size(), 2u);
    libraryChanged(list);
    ASSERT_EQ(host.sent.size(), 3u);
    EXPECT_EQ(host.sent[2].type, QAFRelevantPassesListType);
    EXPECT_FALSE(relevant->isTrovikWaitingForRelevantPasses());
    // Outdated: sent again.
    relevant->_setLastRelevantPassInfoSendDate(KQDate::now().dateByAddingTimeInterval(-QAFMaximumRelevancyResultsAge - 1));
    // The send date is now one second past the maximum age; the list itself is the same as before.
    libraryChanged(list);
    EXPECT_EQ(host.sent.size(), 4u);
    // A nil answer is an empty list: changed, so sent while candidates exist.
    libraryChanged(std::nullopt);
    ASSERT_EQ(host.sent.size(), 5u);
    // The message is still sent, with no tuples in it, which tells the watch that nothing is
    // relevant any more.
    EXPECT_TRUE(sentIDs(4).empty());
    // Without candidates an empty list is pointless, even outdated and awaited.
    host.candidates = false;
    // Without a send date the list counts as outdated, which would be enough to send it. That the
    // count stays at five is therefore due to the missing candidates.
    relevant->_setLastRelevantPassInfoSendDate(std::nullopt);
    libraryChanged(std::vector<KQDictionary>{});
    EXPECT_EQ(host.sent.size(), 5u);
    // An empty list agrees with having no candidates, so no new check is started.
    EXPECT_EQ(host.candidateChecks, 0);
}

// Here the library contradicts the host: there is a pass but no candidates. The rule that holds
// back pointless lists needs an empty one, so this list is sent, and the host is asked once to
// check again.
TEST_F(RelevantPassesTest, AListWithoutCandidatesLogsTheErrorStartsACheckAndStillGoes) {
    host.candidates = false;
    libraryChanged(std::vector<KQDictionary>{entry("P1", "")});
    EXPECT_TRUE(log().contains(
        "Error: We don't think there are relevant passes, but we just got a non-zero-sized list of relevant passes!"));
    EXPECT_EQ(host.candidateChecks, 1);
    EXPECT_EQ(host.sent.size(), 1u);
}

// The candidate flag is logged as a number, hence the 1 in the expected text. The bulletin leads
// to a pending message only; the list would follow with a change notification, which this test
// does not raise.
TEST_F(RelevantPassesTest, ABulletinForTheWatchAsksForAFreshList) {
    relevant->handlePinrelayWillSendBulletinToTrovikWithSectionID("com.x.mail");
    EXPECT_TRUE(log().contains("Notice: Bulletin distributor will send bulletin to watch for section ID com.x.mail (has candidates 1)"));
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0].type, QAFRelevantPassesPendingType);
}

}  // namespace
