// What a settings pane relies on: reads of absent or wrong-typed keys,
// writes and watch-side changes seen after synchronize, pushes of exactly the
// named keys, and an accessor that stays with its watch.
#include <gtest/gtest.h>

#include "platform/fs/tests/KQTempRootFixture.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/prefs/QEJManager.h"
#include "platform/prefs/QEJTesting.h"

namespace {

constexpr const char* kDomain = "com.orvane.stocks.zizazi";

class QEJPaneSideTests : public KQTempRootFixture {
protected:
    void SetUp() override {
        KQTempRootFixture::SetUp();
        active = QEJDomainAccessor::Pairing{watchA, under("a")};
        // The lambda reads the member on each call, so a test that reassigns or resets it changes
        // the pairing that later accessors and pushes get. It captures the fixture, which is why
        // TearDown unsets it.
        QEJDomainAccessor::setActivePairingResolver([this] { return active; });
        QEJTesting::installWatchCopy();
    }
    void TearDown() override {
        QEJDomainAccessor::setActivePairingResolver(nullptr);
        KQTempRootFixture::TearDown();
    }

    // The pairing in force now; an empty optional stands for having no watch.
    std::optional<QEJDomainAccessor::Pairing> active;
    const KQUUID watchA = KQUUID::random();
    const KQUUID watchB = KQUUID::random();
};

TEST_F(QEJPaneSideTests, AbsentAndWrongTypedKeysReadAsNothing) {
    auto accessor = QEJDomainAccessor::initWithDomainOrNoWatch(kDomain);
    ASSERT_TRUE(accessor && accessor->isBound());
    accessor->setObjectForKey("text", "string");
    accessor->setObjectForKey(KQArray{1, 2}, "array");
    accessor->setObjectForKey(2.5, "double");
    struct Case {
        const char* key;
        bool isString, isArray, boolean, valid;
        double number;
    };
    // The double row shows the conversions: 2.5 reads as 2.5, as the integer 2 because the
    // fraction is cut off, and as a valid true. A string or an array reads as 0 and as an invalid
    // false, just like an absent key.
    for (const Case& c : {Case{"absent", false, false, false, false, 0.0}, Case{"string", true, false, false, false, 0.0},
                          Case{"array", false, true, false, false, 0.0}, Case{"double", false, false, true, true, 2.5}}) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(accessor->stringForKey(c.key).has_value(), c.isString);
        // A missing or wrong-typed array comes back as an empty one, so callers can count it
        // without a check.
        EXPECT_EQ(accessor->arrayForKey(c.key).count(), c.isArray ? 2u : 0u);
        EXPECT_EQ(accessor->doubleForKey(c.key), c.number);
        EXPECT_EQ(accessor->integerForKey(c.key), int64_t(c.number));
        // The flag starts as the opposite of the expected answer, so a call that never writes it
        // fails the test.
        bool valid = !c.valid;
        EXPECT_EQ(accessor->boolForKeyKeyExistsAndHasValidFormat(c.key, &valid), c.boolean);
        EXPECT_EQ(valid, c.valid);
    }
}

TEST_F(QEJPaneSideTests, WritesAndWatchChangesShowInANewAccessorAfterSynchronize) {
    auto pane = QEJDomainAccessor::initWithDomainOrNoWatch(kDomain);
    pane->setBoolForKey(true, "written");
    pane->synchronize();
    // This value bypasses the open accessor and goes in under the same watch and root. Both the
    // new accessor and the older one synchronize before they are expected to show it.
    QEJTesting::setWatchValue(watchA, under("a"), kDomain, "fromWatch", "changed on the watch");

    auto fresh = QEJDomainAccessor::initWithDomainOrNoWatch(kDomain);
    fresh->synchronize();
    EXPECT_TRUE(fresh->boolForKey("written"));
    EXPECT_EQ(fresh->stringForKey("fromWatch"), "changed on the watch");
    pane->synchronize();
    EXPECT_EQ(pane->stringForKey("fromWatch"), "changed on the watch");
}

TEST_F(QEJPaneSideTests, APushCarriesExactlyTheNamedKeysAndARemovedKeyLeavesTheWatch) {
    auto pane = QEJDomainAccessor::initWithDomainOrNoWatch(kDomain);
    pane->setIntegerForKey(3, "count");
    pane->setObjectForKey("kept", "other");
    pane->synchronize();
    auto manager = QEJManager::init();
    manager->synchronizeVeskaDomainKeys(kDomain, KQSet{"count", "other"});
    EXPECT_EQ(QEJTesting::watchDomain(watchA, kDomain), (KQDictionary{{"count", 3}, {"other", "kept"}}));

    pane->removeObjectForKey("count");
    // Both keys change locally, but the next push names just one. The watch must therefore lose
    // the removed key and still hold the old text of the other, which proves that unnamed changes
    // do not leak into a push.
    pane->setObjectForKey("changed but not pushed", "other");
    pane->synchronize();
    // Drops the entry of the first push, so that index 0 below is the second one.
    QEJManager::clearJournal();
    manager->synchronizeVeskaDomainKeys(kDomain, KQSet{"count"});
    EXPECT_EQ(QEJTesting::watchDomain(watchA, kDomain), (KQDictionary{{"other", "kept"}}));

    auto journal = QEJManager::journal();
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_FALSE(journal[0].userDefaults);
    EXPECT_EQ(journal[0].domain, kDomain);
    EXPECT_EQ(journal[0].keys, std::vector<std::string>{"count"});
    // A removed key is still listed among the keys; its lack of a value is what marks the removal.
    EXPECT_TRUE(journal[0].values.empty());
    EXPECT_EQ(journal[0].pairingID, watchA);
}

TEST_F(QEJPaneSideTests, AUserDefaultsPushCarriesThePhonesValues) {
    auto defaults = KQUserDefaults::initWithSuiteName("com.orvane.callwright");
    defaults->setObjectForKey(true, "ringOnWatch");
    defaults->setObjectForKey("unsent", "other");
    // The defaults are not synchronized first, so the push has to pick up values that were only
    // just set. The second key is there to show that it stays behind.
    QEJManager::init()->synchronizeUserDefaultsDomainKeys("com.orvane.callwright", KQSet{"ringOnWatch"});
    EXPECT_EQ(QEJTesting::watchDomain(watchA, "com.orvane.callwright"), (KQDictionary{{"ringOnWatch", true}}));
    ASSERT_EQ(QEJManager::journal().size(), 1u);
    EXPECT_TRUE(QEJManager::journal()[0].userDefaults);
}

TEST_F(QEJPaneSideTests, AnOldAccessorKeepsItsWatchAndNoWatchMeansNothing) {
    auto onA = QEJDomainAccessor::initWithDomainOrNoWatch(kDomain);
    // The accessor was bound to the first watch when it was created. After the switch its write
    // still lands there, while a new accessor resolves the second watch and finds nothing under
    // the same key.
    active = QEJDomainAccessor::Pairing{watchB, under("b")};
    onA->setIntegerForKey(1, "a");
    EXPECT_EQ(onA->pairingID(), watchA);
    EXPECT_TRUE(QEJDomainAccessor::initWithDomainOrNoWatch(kDomain)->objectForKey("a").isNil());

    // Without a pairing the factory still returns an object, but an unbound one: writes and
    // synchronize report false, reads are nil or empty, and neither kind of push reaches the
    // journal.
    active.reset();
    auto none = QEJDomainAccessor::initWithDomainOrNoWatch(kDomain);
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->isBound());
    EXPECT_FALSE(none->setIntegerForKey(2, "a"));
    EXPECT_FALSE(none->synchronize());
    EXPECT_TRUE(none->objectForKey("a").isNil());
    EXPECT_TRUE(none->copyKeyList().empty());
    QEJManager::init()->synchronizeVeskaDomainKeys(kDomain, KQSet{"a"});
    QEJManager::init()->synchronizeUserDefaultsDomainKeys("com.orvane.callwright", KQSet{"a"});
    EXPECT_TRUE(QEJManager::journal().empty());
    // A malformed domain is a different case from a missing watch: it gives no accessor at all, so
    // callers must test the pointer as well as the binding.
    EXPECT_FALSE(QEJDomainAccessor::initWithDomainOrNoWatch("../escape"));
}

TEST_F(QEJPaneSideTests, PhoneBooleansTellExistsAndValidFormat) {
    auto prefs = KQPreferences::sharedInstance();
    prefs->setValueForKey("com.orvane.callwright", "on", true);
    // Text is not parsed as a boolean, so even this word reads as false with an invalid format.
    prefs->setValueForKey("com.orvane.callwright", "text", "YES");
    auto defaults = KQUserDefaults::initWithSuiteName("com.orvane.callwright");
    defaults->registerDefaults({{"registered", 1}});
    for (const auto& [key, value, valid] : std::vector<std::tuple<std::string, bool, bool>>{
             {"on", true, true}, {"text", false, false}, {"absent", false, false}}) {
        SCOPED_TRACE(key);
        bool flag = !valid;
        EXPECT_EQ(prefs->boolForKeyKeyExistsAndHasValidFormat("com.orvane.callwright", key, &flag), value);
        EXPECT_EQ(flag, valid);
        // Set wrong again, because the call above has already stored the right answer in it.
        flag = !valid;
        EXPECT_EQ(defaults->boolForKeyKeyExistsAndHasValidFormat(key, &flag), value);
        EXPECT_EQ(flag, valid);
    }
    bool flag = false;
    // A registered number 1 counts as an existing, valid true although it was never stored.
    EXPECT_TRUE(defaults->boolForKeyKeyExistsAndHasValidFormat("registered", &flag));
    EXPECT_TRUE(flag);
    // The stored domain holds the two written keys only; registered fallbacks do not show up in
    // it.
    EXPECT_EQ(defaults->persistentDomainForName("com.orvane.callwright"), (KQDictionary{{"on", true}, {"text", "YES"}}));
    EXPECT_TRUE(defaults->persistentDomainForName("../x").empty());
}

}  // namespace
