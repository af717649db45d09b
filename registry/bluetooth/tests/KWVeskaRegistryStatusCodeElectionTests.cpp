#include "registry/bluetooth/KWVeskaRegistryStatusCodeElection.h"

#include "platform/testing/KQTestEnvironment.h"
#include "registry/devicelink/VXQueue.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class OutcomeJournal : public KWVeskaRegistryStatusCodeElectionDelegate {
public:
    void statusCodeManagerElectionOutcomeChanged(const std::shared_ptr<KWVeskaRegistryStatusCodeElection>&,
                                                 VXPairedDeviceRegistryStatusCode code) override {
        outcomes.push_back(code);
    }
    std::vector<uint64_t> outcomes;
};

constexpr uint64_t Invalid = VXPairedDeviceRegistryStatusCodeInvalid;
constexpr uint64_t Pairing = VXPairedDeviceRegistryStatusCodePairing;
constexpr uint64_t Ready = VXPairedDeviceRegistryStatusCodeReady;
constexpr uint64_t Switching = VXPairedDeviceRegistryStatusCodeSwitching;
constexpr uint64_t Migrating = VXPairedDeviceRegistryStatusCodeMigrating;
constexpr uint64_t Unpairing = VXPairedDeviceRegistryStatusCodeUnpairing;

class KWVeskaRegistryStatusCodeElectionTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        queue = VXQueue::registryDaemonQueue()->queue();
        journal = std::make_shared<OutcomeJournal>();
        election = KWVeskaRegistryStatusCodeElection::initWithQueue(queue, journal);
    }
    // Voting and withdrawing happen on the election's queue.
    void onQueue(const std::function<void()>& work) { queue->sync(work); }

    KQQueueRef queue;
    std::shared_ptr<OutcomeJournal> journal;
    std::shared_ptr<KWVeskaRegistryStatusCodeElection> election;
};

TEST_F(KWVeskaRegistryStatusCodeElectionTest, PrecedenceDecidesTheOutcome) {
    struct Case {
        std::vector<uint64_t> votes;
        uint64_t outcome;
    };
    for (const Case& c : {
             Case{{}, Invalid},
             Case{{Ready}, Ready},
             Case{{Ready, Pairing}, Pairing},
             Case{{Switching}, Invalid},
             Case{{Switching, Ready}, Switching},
             Case{{Switching, Switching}, Switching},
             Case{{Pairing, Migrating}, Migrating},
             Case{{Ready, Migrating, Unpairing}, Unpairing},
             Case{{Invalid, Unpairing}, Invalid},
             Case{{Unpairing, 6}, Unpairing},
             Case{{999}, Ready},  // outside the table: counts as Ready
         }) {
        EXPECT_EQ(election->holdElectionWithVotes(c.votes), c.outcome) << ::testing::PrintToString(c.votes);
    }
    EXPECT_TRUE(log().contains(
        "KWVeskaRegistryStatusCodeElection: Held VXPairedDeviceRegistryStatusCode election. statusCode: "
        "[1]VXPairedDeviceRegistryStatusCodePairing votes: "));
}

TEST_F(KWVeskaRegistryStatusCodeElectionTest, NamesOnlyTheSixCodes) {
    EXPECT_EQ(KWVeskaRegistryStatusCodeElection::statusCodeStringForStatusCode(Ready),
              "VXPairedDeviceRegistryStatusCodeReady");
    EXPECT_EQ(KWVeskaRegistryStatusCodeElection::statusCodeStringForStatusCode(Unpairing),
              "VXPairedDeviceRegistryStatusCodeUnpairing");
    EXPECT_FALSE(KWVeskaRegistryStatusCodeElection::statusCodeStringForStatusCode(6));
    EXPECT_EQ(election->statusCode(), Invalid);
    EXPECT_EQ(election->statusCodeString(), "VXPairedDeviceRegistryStatusCodeInvalid");
    EXPECT_EQ(KWVeskaRegistryStatusCodeElection::resourceClass(), KWVeskaRegistryStatusCodeVote::kqClass());
}

TEST_F(KWVeskaRegistryStatusCodeElectionTest, VotesChangeTheOutcomeAndOnlyChangesReachTheDelegate) {
    std::shared_ptr<KWVeskaRegistryStatusCodeVote> ready, switching, secondSwitching, readyAgain;
    onQueue([&] { switching = election->newStatusCodeVote(Switching); });
    EXPECT_THAT(journal->outcomes, IsEmpty());  // alone it is Invalid, as before

    onQueue([&] { ready = election->newStatusCodeVote(Ready); });
    EXPECT_THAT(journal->outcomes, ElementsAre(Switching));
    EXPECT_TRUE(log().contains(
        "KWVeskaRegistryStatusCodeElection: Setting statusCode to [3]VXPairedDeviceRegistryStatusCodeSwitching"));

    onQueue([&] { secondSwitching = election->newStatusCodeVote(Switching); });
    onQueue([&] { readyAgain = election->newStatusCodeVote(Ready); });
    EXPECT_THAT(journal->outcomes, ElementsAre(Switching));  // unchanged outcomes tell nobody
    EXPECT_EQ(readyAgain->statusCodeVoteNumber(), Ready);
}

TEST_F(KWVeskaRegistryStatusCodeElectionTest, ReleaseCountsOnTheNextStepInvalidateAtOnce) {
    std::shared_ptr<KWVeskaRegistryStatusCodeVote> ready, unpairing;
    onQueue([&] { ready = election->newStatusCodeVote(Ready); });
    onQueue([&] { unpairing = election->newStatusCodeVote(Unpairing); });
    ASSERT_THAT(journal->outcomes, ElementsAre(Ready, Unpairing));

    onQueue([&] { unpairing->invalidate(); });
    EXPECT_THAT(journal->outcomes, ElementsAre(Ready, Unpairing, Ready));
    EXPECT_TRUE(log().contains("KWVeskaRegistryStatusCodeElection: resourceWasRemoved"));

    onQueue([&] {
        ready.reset();
        EXPECT_EQ(election->statusCode(), Ready);  // the removal is a later step
    });
    runUntilIdle();
    EXPECT_EQ(election->statusCode(), Invalid);
    EXPECT_THAT(journal->outcomes, ElementsAre(Ready, Unpairing, Ready, Invalid));
}

TEST_F(KWVeskaRegistryStatusCodeElectionTest, OneSharedElectionPerProcess) {
    auto journalTwo = std::make_shared<OutcomeJournal>();
    auto shared = KWVeskaRegistryStatusCodeElection::sharedInstanceWithQueue(queue, journal);
    EXPECT_EQ(KWVeskaRegistryStatusCodeElection::sharedInstanceWithQueue(nullptr, journalTwo), shared);
    EXPECT_EQ(KWVeskaRegistryStatusCodeElection::sharedInstance(), shared);
    EXPECT_EQ(shared->delegate(), journal);
    EXPECT_NE(shared, election);
}

}  // namespace
