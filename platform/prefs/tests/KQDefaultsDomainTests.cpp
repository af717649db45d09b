/*
 * Checks that a property and the key it is bound to share one value, that a binding's default
 * answers through the property only, and that other objects see changes only after
 * synchronizeDefaults.
 */
#include <gtest/gtest.h>

#include "platform/fs/tests/KQTempRootFixture.h"
#include "platform/prefs/KQDefaultsDomain.h"
#include "platform/prefs/KQPreferences.h"

namespace {

class TestDomain : public KQDefaultsDomain {
    KQ_CLASS(TestDomain, KQDefaultsDomain)

public:
    static std::shared_ptr<TestDomain> init() {
        auto d = std::shared_ptr<TestDomain>(new TestDomain());
        // Called once the object is complete: a virtual call made in the base constructor would
        // not reach this class's bindAndRegisterDefaults.
        d->setUpDefaults();
        return d;
    }

protected:
    TestDomain() : KQDefaultsDomain("com.orvane.defaultsdomaintest") {}
    void bindAndRegisterDefaults() override {
        // With an empty default, "count" reads nil until it is set, while "mode" reads 3 from the
        // start.
        bindProperty("count", "CountKey", {}, 1);
        bindProperty("mode", "ModeKey", int64_t(3), 1);
    }
};

using KQDefaultsDomainTests = KQTempRootFixture;

TEST_F(KQDefaultsDomainTests, PropertiesAndKeysShareOneStoreThatOnlySynchronizingWritesOut) {
    auto d = TestDomain::init();
    EXPECT_TRUE(d->valueForProperty("count").isNil());
    EXPECT_EQ(d->valueForProperty("mode").integerValue(), 3);  // the binding's default
    EXPECT_TRUE(d->valueForKey("ModeKey").isNil());

    d->setValueForProperty(int64_t(5), "count");
    EXPECT_EQ(d->valueForKey("CountKey").integerValue(), 5);
    d->setValueForKey(int64_t(9), "ModeKey");
    EXPECT_EQ(d->valueForProperty("mode").integerValue(), 9);
    // Setting a property that has no binding does nothing; it must not create a key under the
    // property's name.
    d->setValueForProperty(int64_t(1), "unbound");
    EXPECT_TRUE(d->valueForKey("unbound").isNil());

    // Not yet written: a new object reads the domain as it was.
    EXPECT_TRUE(TestDomain::init()->valueForProperty("count").isNil());
    ASSERT_TRUE(d->synchronizeDefaults());
    EXPECT_EQ(TestDomain::init()->valueForProperty("count").integerValue(), 5);

    // Setting nil removes the key in memory at once, but from the stored domain only at the next
    // synchronize.
    d->setValueForKey({}, "CountKey");
    EXPECT_TRUE(d->valueForProperty("count").isNil());
    ASSERT_TRUE(d->synchronizeDefaults());
    EXPECT_FALSE(KQPreferences::sharedInstance()->copyDomain("com.orvane.defaultsdomaintest").contains("CountKey"));
    // The 9 was written by the first synchronize and must survive the second, which removes only
    // CountKey.
    EXPECT_EQ(TestDomain::init()->valueForKey("ModeKey").integerValue(), 9);
}

}  // namespace
