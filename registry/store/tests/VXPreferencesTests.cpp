#include "registry/store/VXPreferences.h"
#include "registry/store/VXVolatilePreferences.h"

#include "platform/core/KQAssert.h"
#include "platform/dispatch/KQDispatchTesting.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

constexpr const char* kDomain = "com.orvane.VeskaRegistry";
constexpr const char* kVolatileDomain = "com.orvane.VeskaRegistry.VXRootCommander.volatile";

class VXPreferencesTest : public KQTestEnvironment {};

TEST_F(VXPreferencesTest, ReadRightAfterWriteOnSameWrapperSeesIt) {
    auto prefs = VXPreferences::initWithDomain(kDomain);
    prefs->setObjectForKeyedSubscript(KQValue(int64_t{42}), "lastUnpairReason");
    EXPECT_EQ(prefs->objectForKeyedSubscript("lastUnpairReason").integerValue(), 42);

    prefs->setObjectForKeyedSubscript(KQValue(), "lastUnpairReason");
    EXPECT_TRUE(prefs->objectForKeyedSubscript("lastUnpairReason").isNil());
}

TEST_F(VXPreferencesTest, WritesReachTheDomainStore) {
    auto prefs = VXPreferences::initWithDomain(kDomain);
    prefs->setObjectForKeyedSubscript(KQValue(true), "pushDisabled");
    prefs->synchronize();
    runUntilIdle();
    EXPECT_TRUE(KQPreferences::sharedInstance()->boolForKey(kDomain, "pushDisabled"));
    // A second wrapper of the same domain reads what the first wrote.
    EXPECT_TRUE(VXPreferences::initWithDomain(kDomain)->objectForKeyedSubscript("pushDisabled").boolValue());
}

TEST_F(VXPreferencesTest, WithoutDomainReadsNilAndIgnoresWrites) {
    auto prefs = VXPreferences::init();
    EXPECT_FALSE(prefs->domain().has_value());
    prefs->setObjectForKeyedSubscript(KQValue("x"), "key");
    prefs->synchronize();
    EXPECT_TRUE(prefs->objectForKeyedSubscript("key").isNil());
    EXPECT_EQ(prefs->queue()->label(), "com.orvane.VeskaRegistry.VXPreferences");
}

TEST_F(VXPreferencesTest, QueueSideOperationsAssertOffTheQueue) {
    auto prefs = VXPreferences::initWithDomain(kDomain);
    EXPECT_THROW(prefs->_objectForKeyedSubscript("key"), KQAssertionFailure);
}

class VXVolatilePreferencesTest : public KQTestEnvironment {
protected:
    std::shared_ptr<VXVolatilePreferences> openDomain() {
        auto prefs = VXVolatilePreferences::init();
        prefs->setDomain(kVolatileDomain);
        return prefs;
    }
    double storedBootTime() { return KQPreferences::sharedInstance()->valueForKey(kVolatileDomain, "__BOOTTIME").doubleValue(); }
};

TEST_F(VXVolatilePreferencesTest, ValuesSurviveSetUpOnTheSameBoot) {
    openDomain()->setObjectForKeyedSubscript(KQValue(int64_t{1}), "daemonsEnabled");
    runUntilIdle();
    EXPECT_EQ(openDomain()->objectForKeyedSubscript("daemonsEnabled").integerValue(), 1);
}

TEST_F(VXVolatilePreferencesTest, FirstSetUpAfterRebootEmptiesDomainAndStoresNewBootTime) {
    openDomain()->setObjectForKeyedSubscript(KQValue(int64_t{3}), "cleanupIndex");
    runUntilIdle();
    const double before = storedBootTime();

    advance(100);
    simulateReboot();
    auto prefs = openDomain();
    EXPECT_TRUE(prefs->objectForKeyedSubscript("cleanupIndex").isNil());
    const double after = storedBootTime();
    EXPECT_NE(after, before);
    EXPECT_GT(after, 0);
}

TEST_F(VXVolatilePreferencesTest, StaleValuesWithoutBootTimeAreCleared) {
    KQPreferences::sharedInstance()->setValueForKey(kVolatileDomain, "daemonsEnabled", KQValue(int64_t{1}));
    EXPECT_TRUE(openDomain()->objectForKeyedSubscript("daemonsEnabled").isNil());
    EXPECT_EQ(storedBootTime(), static_cast<double>(KQTestEnvironment::kStartBootTimeUnix));
}

TEST_F(VXVolatilePreferencesTest, UnreadableBootTimeIsStoredAsMinusOneAndKeepsValues) {
    setBootTimeUnavailable();
    openDomain()->setObjectForKeyedSubscript(KQValue(int64_t{1}), "daemonsEnabled");
    runUntilIdle();
    EXPECT_EQ(storedBootTime(), -1.0);
    EXPECT_EQ(openDomain()->objectForKeyedSubscript("daemonsEnabled").integerValue(), 1);
}

TEST_F(VXVolatilePreferencesTest, StoredBootTimeIsSecondsPlusMicrosecondsOrMinusOne) {
    struct Case {
        std::optional<KQBootTime> kernel;
        double stored;
    };
    for (const auto& c : {Case{KQBootTime{1700000000, 250000}, 1700000000.25}, Case{KQBootTime{0, 5}, -1.0},
                          Case{std::nullopt, -1.0}}) {
        SCOPED_TRACE(c.stored);
        KQPreferences::sharedInstance()->clearDomain(kVolatileDomain);
        KQDispatchTesting::setBootTime(c.kernel);
        openDomain()->synchronize();
        runUntilIdle();
        EXPECT_EQ(storedBootTime(), c.stored);
    }
}

} // namespace
