/*
 * Checks that QEJDomainAccessor keeps each pairing's values in a file below that pairing's own
 * store, and how it answers absent values, bad arguments and a missing active pairing. Most tests
 * name the pairing and store directly; the last one goes through the static resolver, which
 * TearDown clears.
 */
#include <gtest/gtest.h>

#include "platform/fs/tests/KQTempRootFixture.h"
#include "platform/prefs/QEJDomainAccessor.h"

namespace {

class QEJDomainAccessorTests : public KQTempRootFixture {
protected:
    void TearDown() override {
        // The resolver outlives the test that sets it and may refer to that test's local
        // variables, so it must go before the next test runs.
        QEJDomainAccessor::setActivePairingResolver(nullptr);
        KQTempRootFixture::TearDown();
    }
    std::string store(const char* name) const { return under(std::string("stores/") + name); }
    const KQUUID watchA = KQUUID::random();
    const KQUUID watchB = KQUUID::random();
};

TEST_F(QEJDomainAccessorTests, ValuesStayWithTheirPairing) {
    auto a = QEJDomainAccessor::initWithDomainPairingIDPairingDataStore("com.orvane.twinsync", watchA, store("a"));
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->setBoolForKey(true, "hasCompletedInitialSync"));
    EXPECT_TRUE(a->setIntegerForKey(12, "syncSwitchIndex"));
    EXPECT_TRUE(a->synchronize());
    EXPECT_TRUE(std::filesystem::exists(store("a") + "/SyncedPreferences/com.orvane.twinsync.plist"));

    // A second accessor on the same store has to find what the first one synchronized.
    auto again = QEJDomainAccessor::initWithDomainPairingIDPairingDataStore("com.orvane.twinsync", watchA, store("a"));
    EXPECT_TRUE(again->boolForKey("hasCompletedInitialSync"));
    bool valid = false;
    EXPECT_EQ(again->integerForKey("syncSwitchIndex", &valid), 12);
    EXPECT_TRUE(valid);

    auto b = QEJDomainAccessor::initWithDomainPairingIDPairingDataStore("com.orvane.twinsync", watchB, store("b"));
    EXPECT_FALSE(b->boolForKey("hasCompletedInitialSync"));
    EXPECT_TRUE(b->objectForKey("syncSwitchIndex").isNil());
    // `valid` is still true from the earlier read, so the check after this shows that a missing
    // key clears it.
    EXPECT_EQ(b->integerForKey("syncSwitchIndex", &valid), 0);
    EXPECT_FALSE(valid);
    EXPECT_EQ(b->doubleForKey("x"), 0.0);

    EXPECT_TRUE(again->removeObjectForKey("syncSwitchIndex"));
    // The removal was made through `again`; `a` synchronizes before it reads so that it picks the
    // change up.
    EXPECT_TRUE(a->synchronize());
    EXPECT_TRUE(a->objectForKey("syncSwitchIndex").isNil());
}

TEST_F(QEJDomainAccessorTests, ValidFormatMeansANumber) {
    auto a = QEJDomainAccessor::initWithDomainPairingIDPairingDataStore("com.x", watchA, store("a"));
    // Text is not a number even when it looks like a yes: "YES" reads as false and invalid, while
    // 1 reads as true and valid.
    a->setObjectForKey("YES", "text");
    a->setObjectForKey(1, "one");
    bool valid = true;
    EXPECT_FALSE(a->boolForKeyKeyExistsAndHasValidFormat("text", &valid));
    EXPECT_FALSE(valid);
    EXPECT_TRUE(a->boolForKeyKeyExistsAndHasValidFormat("one", &valid));
    EXPECT_TRUE(valid);
}

TEST_F(QEJDomainAccessorTests, BadDomainsAndStoresGiveNil) {
    EXPECT_FALSE(QEJDomainAccessor::initWithDomainPairingIDPairingDataStore("../x", watchA, store("a")));
    // The store path must be absolute, so both an empty and a relative one give no accessor.
    EXPECT_FALSE(QEJDomainAccessor::initWithDomainPairingIDPairingDataStore("com.x", watchA, ""));
    EXPECT_FALSE(QEJDomainAccessor::initWithDomainPairingIDPairingDataStore("com.x", watchA, "relative/path"));
}

TEST_F(QEJDomainAccessorTests, ActiveFormFollowsTheResolver) {
    // Goes through three states in turn: no resolver, a resolver that reports no pairing, and one
    // that reports a pairing. Only the last gives an accessor.
    EXPECT_FALSE(QEJDomainAccessor::initWithDomain("com.x"));
    std::optional<QEJDomainAccessor::Pairing> active;
    // Captures `active` by reference, so assigning it later changes the answer without installing
    // the resolver again.
    QEJDomainAccessor::setActivePairingResolver([&] { return active; });
    EXPECT_FALSE(QEJDomainAccessor::initWithDomain("com.x"));
    active = QEJDomainAccessor::Pairing{watchB, store("b")};
    auto accessor = QEJDomainAccessor::initWithDomain("com.x");
    ASSERT_TRUE(accessor);
    EXPECT_EQ(accessor->pairingID(), watchB);
    EXPECT_EQ(accessor->domain(), "com.x");
}

}  // namespace
