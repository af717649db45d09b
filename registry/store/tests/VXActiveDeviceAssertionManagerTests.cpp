#include "registry/store/VXActiveDeviceAssertionManager.h"
#include "registry/store/VXOSTransaction.h"
#include "registry/store/VXOSTransactionLogger.h"

#include "platform/core/KQShared.h"
#include "platform/notify/KQKelpra.h"
#include "platform/notify/KQKelpraTesting.h"
#include "platform/testing/KQTestEnvironment.h"

#include <gmock/gmock.h>

#include <regex>

namespace {

using ::testing::ElementsAre;

const KQUUID kWatchA = *KQUUID::initWithUUIDString("AAAAAAAA-0000-4000-8000-000000000001");
const KQUUID kWatchB = *KQUUID::initWithUUIDString("BBBBBBBB-0000-4000-8000-000000000002");

class CountingObserver : public VXActiveDeviceAssertionManagerObserver {
public:
    void activeDeviceAssertionManagerChangedState() override {
        ++calls;
        if (onChange) onChange();
    }
    int calls = 0;
    std::function<void()> onChange;
};

class VXActiveDeviceAssertionManagerTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        manager = VXActiveDeviceAssertionManager::sharedInstance();
        observer = std::make_shared<CountingObserver>();
        manager->addObserver(observer);
        KQKelpraTesting::clearPostedNames();
    }
    std::optional<std::string> take(std::optional<KQUUID> id, const std::string& name = "client") {
        return manager->takeAssertionForPairingIDRequestorPIDProcessName(id, 123, name);
    }
    uint64_t notificationState() {
        const int token = KQKelpra::registerCheck(kVXActiveDeviceAssertionTokenName);
        uint64_t state = 99;
        KQKelpra::getState(token, &state);
        KQKelpra::cancel(token);
        return state;
    }
    size_t posts() {
        size_t n = 0;
        for (const auto& name : KQKelpraTesting::postedNames()) n += name == kVXActiveDeviceAssertionTokenName;
        return n;
    }
    bool keepAliveHeld() {
        runUntilIdle();
        for (const auto& [key, name] : VXOSTransactionLogger::sharedInstance()->outstandingTransactions()) {
            if (name.rfind("ActiveDeviceAssertion.", 0) == 0) return true;
        }
        return false;
    }
    size_t releaseLines() {
        size_t n = 0;
        for (const auto& line : log().lines()) {
            n += std::regex_match(line.fullText, std::regex("Switch assertion .+ released"));
        }
        return n;
    }

    std::shared_ptr<VXActiveDeviceAssertionManager> manager;
    std::shared_ptr<CountingObserver> observer;
};

TEST_F(VXActiveDeviceAssertionManagerTest, IdentifiersCountFromZeroAndNameWatchProcessAndCaller) {
    auto first = take(kWatchA, "Zizazi");
    auto second = manager->takeAssertionForPairingIDRequestorPIDProcessName(kWatchA, 0, "VeskaRegistry.initialsync");
    ASSERT_TRUE(first && second);
    std::smatch m1, m2;
    ASSERT_TRUE(std::regex_match(*first, m1, std::regex("(\\d+)-0-" + kWatchA.UUIDString() + "-123-Zizazi")))
        << *first;
    ASSERT_TRUE(std::regex_match(*second, m2,
                                 std::regex("(\\d+)-1-" + kWatchA.UUIDString() + "-0-VeskaRegistry\\.initialsync")))
        << *second;
    EXPECT_EQ(m1[1], m2[1]);  // one base stamp per process
    EXPECT_TRUE(log().containsLine("Created switch assertion: (" + *first + ")"));

    manager->releaseAllAssertions();
    auto withoutWatch = take(std::nullopt);
    ASSERT_TRUE(withoutWatch);
    EXPECT_TRUE(std::regex_match(*withoutWatch, std::regex("\\d+-2-\\(null\\)-123-client"))) << *withoutWatch;
}

TEST_F(VXActiveDeviceAssertionManagerTest, PinnedUntilTheLastReleaseAndObserversHearOnlyTheTwoTransitions) {
    EXPECT_EQ(notificationState(), 0u);
    auto first = take(kWatchA), second = take(kWatchA);
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    EXPECT_EQ(observer->calls, 1);
    EXPECT_EQ(notificationState(), 1u);
    EXPECT_EQ(posts(), 1u);
    EXPECT_EQ(manager->assertedPairingID(), kWatchA);
    EXPECT_TRUE(keepAliveHeld());

    manager->releaseAssertionWithIdentifier(*first);
    EXPECT_TRUE(manager->hasActiveAssertion());
    EXPECT_EQ(notificationState(), 1u);
    EXPECT_EQ(observer->calls, 1);
    EXPECT_THAT(*manager->activeAssertions(), ElementsAre(*second));

    manager->releaseAssertionWithIdentifier(*second);
    EXPECT_FALSE(manager->hasActiveAssertion());
    EXPECT_EQ(manager->activeAssertions(), std::nullopt);
    EXPECT_EQ(manager->assertedPairingID(), std::nullopt);
    EXPECT_EQ(manager->assertionExpiryTimer(), nullptr);
    EXPECT_EQ(notificationState(), 0u);
    EXPECT_EQ(posts(), 2u);
    EXPECT_EQ(observer->calls, 2);
    EXPECT_FALSE(keepAliveHeld());
}

struct PinCase {
    const char* name;
    std::optional<KQUUID> pinnedBy;
    std::optional<KQUUID> requested;
    bool joins;
};

void PrintTo(const PinCase& c, std::ostream* os) { *os << c.name; }

class VXActiveDeviceAssertionPinTest : public VXActiveDeviceAssertionManagerTest,
                                       public ::testing::WithParamInterface<PinCase> {};

TEST_P(VXActiveDeviceAssertionPinTest, SecondTakeJoinsOnlyForThePinnedWatch) {
    const auto& c = GetParam();
    ASSERT_TRUE(take(c.pinnedBy));
    advance(100);
    const auto timerBefore = manager->assertionExpiryTimer();
    const size_t postsBefore = posts();

    auto second = take(c.requested);
    EXPECT_EQ(second.has_value(), c.joins);
    EXPECT_EQ(manager->activeAssertions()->size(), c.joins ? 2u : 1u);
    EXPECT_EQ(manager->assertedPairingID(), c.pinnedBy);
    EXPECT_EQ(posts(), postsBefore);
    EXPECT_EQ(observer->calls, 1);
    // A join restarts the expiry; a refusal leaves the running timer alone.
    EXPECT_EQ(manager->assertionExpiryTimer() == timerBefore, !c.joins);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, VXActiveDeviceAssertionPinTest,
    ::testing::Values(PinCase{"SameWatch", kWatchA, kWatchA, true}, PinCase{"OtherWatch", kWatchA, kWatchB, false},
                      PinCase{"NoIDWhileWatchPinned", kWatchA, std::nullopt, false},
                      PinCase{"NoIDWhileNothingPinnedByID", std::nullopt, std::nullopt, true},
                      PinCase{"WatchWhileNothingPinnedByID", std::nullopt, kWatchA, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VXActiveDeviceAssertionManagerTest, AllAssertionsLapseTwentyMinutesAfterTheLatestTake) {
    auto first = take(kWatchA);
    advance(600);
    auto second = take(kWatchA);
    advance(1199);
    EXPECT_TRUE(manager->hasActiveAssertion());
    EXPECT_EQ(releaseLines(), 0u);

    advance(1);
    EXPECT_FALSE(manager->hasActiveAssertion());
    EXPECT_TRUE(log().containsLine("Switch assertion timed out!"));
    EXPECT_TRUE(log().containsLine("Switch assertion " + *first + " released"));
    EXPECT_TRUE(log().containsLine("Switch assertion " + *second + " released"));
    EXPECT_EQ(releaseLines(), 2u);
    EXPECT_EQ(notificationState(), 0u);
    EXPECT_EQ(observer->calls, 2);
    EXPECT_FALSE(keepAliveHeld());
}

TEST_F(VXActiveDeviceAssertionManagerTest, ExpiryCountsWhileThePhoneSleeps) {
    take(kWatchA);
    sleep(1200);
    runUntilIdle();
    EXPECT_FALSE(manager->hasActiveAssertion());
    EXPECT_EQ(notificationState(), 0u);
}

TEST_F(VXActiveDeviceAssertionManagerTest, AssertionTakenAsTheRunEndsKeepsItsKeepAliveAndStillLapses) {
    // The daemon re-takes its own assertion when it hears that the pin ended.
    std::optional<std::string> late;
    observer->onChange = [&] {
        if (!manager->hasActiveAssertion() && !late) late = take(kWatchB, "VeskaRegistry.initialsync");
    };
    auto first = take(kWatchA);
    manager->releaseAssertionWithIdentifier(*first);
    ASSERT_TRUE(late);
    EXPECT_EQ(manager->assertedPairingID(), kWatchB);
    EXPECT_EQ(notificationState(), 1u);
    EXPECT_TRUE(keepAliveHeld());
    EXPECT_NE(manager->assertionExpiryTimer(), nullptr);

    advance(1200);
    EXPECT_FALSE(manager->hasActiveAssertion());
    EXPECT_EQ(notificationState(), 0u);
    EXPECT_FALSE(keepAliveHeld());
}

TEST_F(VXActiveDeviceAssertionManagerTest, UnknownReleasesOnlyLogAndNothingOutstandingDoesNothing) {
    manager->releaseAssertionWithIdentifier("1-0-x-1-ghost");
    manager->releaseAllAssertions();
    EXPECT_EQ(releaseLines(), 0u);
    EXPECT_EQ(posts(), 0u);

    take(kWatchA);
    manager->releaseAssertionWithIdentifier("1-0-x-1-ghost");
    EXPECT_EQ(releaseLines(), 1u);
    EXPECT_TRUE(manager->hasActiveAssertion());
    EXPECT_EQ(observer->calls, 1);
}

TEST_F(VXActiveDeviceAssertionManagerTest, StartUpClearsAStateLeftByAnEarlierRun) {
    // Another daemon instance left the state at 1, then this one starts.
    KQShared<VXActiveDeviceAssertionManager>::reset();
    const int token = KQKelpra::registerCheck(kVXActiveDeviceAssertionTokenName);
    KQKelpra::setState(token, 1);
    KQKelpra::cancel(token);
    VXActiveDeviceAssertionManager::sharedInstance();
    EXPECT_EQ(notificationState(), 0u);
}

} // namespace
