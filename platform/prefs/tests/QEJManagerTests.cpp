/*
 * Checks what QEJManager pushes for a set of named keys, over both its veska and its user-defaults
 * call. A test stores values through a domain accessor where they matter, asks the manager to
 * push, and reads the outcome from the journal and, in the first test, from a transport callback.
 * Journal, transport and pairing resolver are reached through static calls and outlive a test, so
 * the fixture resets them.
 */
#include <gtest/gtest.h>

#include "platform/fs/tests/KQTempRootFixture.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/prefs/QEJManager.h"

namespace {

class QEJManagerTests : public KQTempRootFixture {
protected:
    void SetUp() override {
        KQTempRootFixture::SetUp();
        QEJManager::clearJournal();
        QEJDomainAccessor::setActivePairingResolver([this] { return QEJDomainAccessor::Pairing{watch, under("store")}; });
    }
    void TearDown() override {
        // The first test's transport refers to a local vector that no longer exists here, so it
        // must not stay installed.
        QEJManager::setTransport(nullptr);
        QEJDomainAccessor::setActivePairingResolver(nullptr);
        KQTempRootFixture::TearDown();
    }
    const KQUUID watch = KQUUID::random();
};

TEST_F(QEJManagerTests, SendsExactlyTheNamedKeysWithTheirCurrentValues) {
    auto accessor = QEJDomainAccessor::initWithDomain("com.orvane.twinsync");
    ASSERT_TRUE(accessor);
    accessor->setIntegerForKey(7, "a");
    accessor->setObjectForKey("text", "b");
    accessor->setBoolForKey(true, "notNamed");
    accessor->synchronize();
    std::vector<KQDictionary> sent;
    QEJManager::setTransport([&](const QEJSyncRequest& r) { sent.push_back(r.plist()); });

    QEJManager::init()->synchronizeVeskaDomainKeys("com.orvane.twinsync", KQSet{"b", "a", "gone"});

    auto journal = QEJManager::journal();
    ASSERT_EQ(journal.size(), 1u);
    // The absent key stays in the sorted key list, has no entry in the values, and travels as
    // removed.
    EXPECT_EQ(journal[0].keys, (std::vector<std::string>{"a", "b", "gone"}));
    EXPECT_EQ(journal[0].values, (KQDictionary{{"a", int64_t(7)}, {"b", "text"}}));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].get("domain"), KQValue("com.orvane.twinsync"));
    EXPECT_EQ(sent[0].get("kind"), KQValue("veska"));
    EXPECT_EQ(sent[0].get("removed"), KQValue(KQArray{"gone"}));
}

TEST_F(QEJManagerTests, NothingIsSentForNoKeysOrABadDomain) {
    auto manager = QEJManager::init();
    manager->synchronizeVeskaDomainKeys("com.orvane.twinsync", KQSet{});
    // The refused domain leaves no journal entry, so the count of one below belongs to the valid
    // push alone.
    manager->synchronizeUserDefaultsDomainKeys("../escape", KQSet{"a"});
    EXPECT_TRUE(QEJManager::journal().empty());
    manager->synchronizeUserDefaultsDomainKeys("com.orvane.phone", KQSet{"a"});
    ASSERT_EQ(QEJManager::journal().size(), 1u);
    EXPECT_TRUE(QEJManager::journal()[0].userDefaults);
    EXPECT_TRUE(QEJManager::journal()[0].values.empty());
}

}  // namespace
