#include <gtest/gtest.h>

#include "platform/devicelink/QLXTestLink.h"
#include "platform/kits/watchsettings/JUSManager.h"
#include "platform/plist/KQPlist.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// The watch side as watchsim hosts it, on the in-process link.
class WatchSettingsPeer : public QLXPeer {
public:
    explicit WatchSettingsPeer(KQDictionary entry) : QLXPeer(JUSServiceName), entry_(std::move(entry)) {}
    KQDictionary record;

protected:
    void didReceive(const QLXPeerMessage& message) override {
        QLXPeer::didReceive(message);
        const KQDictionary answer = JUSWatchAnswer(
            message.type, KQPlist::valueFromData(message.payload).dictionaryValue(), entry_, record);
        if (message.expectsPeerResponse)
            replyProtobuf(message, message.type, *KQPlist::dataFromValue(KQValue(answer), KQPlistFormat::Binary));
    }

private:
    KQDictionary entry_;
};

KQDictionary watchEntry() {
    return KQDictionary{{"SystemSettings",
                         KQDictionary{{"About", KQDictionary{{kJUSAboutSongsKey, int64_t(12)}}},
                                      {"Legal", KQDictionary{{kJUSLegalDocumentsLicenseKey, "<p>Licence</p>"}}},
                                      {"Locales", KQDictionary{{kJUSLocalesInfoSystemLanguagesKey, KQArray{"en"}}}}}}};
}

class JUSManagerTest : public KQTestEnvironment {
protected:
    std::shared_ptr<WatchSettingsPeer> pairWatch(KQDictionary entry, bool silent = false) {
        link_ = QLXTestLink::install();
        const KQUUID watch = KQUUID::random();
        link_->pairWatch(watch, QLXDeviceProperties{});
        auto peer = std::make_shared<WatchSettingsPeer>(std::move(entry));
        peer->setSilent(silent);
        link_->addPeer(watch, peer);
        runUntilIdle();
        return peer;
    }

    struct Answer {
        int calls = 0;
        std::optional<KQDictionary> info;
        KQErrorRef error;
    };
    JUSManager::InfoCompletion into(Answer& answer) {
        return [&answer](std::optional<KQDictionary> info, KQErrorRef error) {
            ++answer.calls;
            answer.info = std::move(info);
            answer.error = std::move(error);
        };
    }

    std::shared_ptr<QLXTestLink> link_;
};

TEST_F(JUSManagerTest, QueriesAreAnsweredFromTheWatchsEntryOnTheReplyQueue) {
    pairWatch(watchEntry());
    auto manager = JUSManager::initWithQueue(KQQueue::main());
    struct Case {
        void (JUSManager::*query)(JUSManager::InfoCompletion);
        const char* key;
        KQValue value;
    };
    const Case cases[] = {
        {&JUSManager::getAboutInfo, kJUSAboutSongsKey, int64_t(12)},
        {&JUSManager::getLegalDocuments, kJUSLegalDocumentsLicenseKey, "<p>Licence</p>"},
        {&JUSManager::getLocalesInfo, kJUSLocalesInfoSystemLanguagesKey, KQArray{"en"}},
        // A watch with no accounts or profiles in its script has none.
        {&JUSManager::getAccountsInfo, kJUSAccountsKey, KQArray{}},
        {&JUSManager::getProfilesInfo, kJUSProfilesKey, KQArray{}},
    };
    for (const auto& c : cases) {
        Answer answer;
        ((*manager).*c.query)(into(answer));
        runUntilIdle();
        ASSERT_EQ(answer.calls, 1) << c.key;
        ASSERT_TRUE(answer.info) << c.key;
        EXPECT_FALSE(answer.error) << c.key;
        EXPECT_EQ((*answer.info)[c.key], c.value) << c.key;
    }

    // What the script lacks is an error, not an empty answer.
    Answer usage;
    manager->getUsage(into(usage));
    runUntilIdle();
    EXPECT_EQ(usage.calls, 1);
    EXPECT_FALSE(usage.info);
    ASSERT_TRUE(usage.error);
    EXPECT_EQ(usage.error->code(), JUSErrorWatchFailed);
}

TEST_F(JUSManagerTest, CommandsReachTheWatchAndAnEmptyNameIsNotSent) {
    auto peer = pairWatch(watchEntry());
    auto manager = JUSManager::initWithQueue(KQQueue::main());
    manager->setDeviceName("");
    manager->setDeviceName("Wrist");
    int done = 0;
    KQErrorRef lastError = KQError::errorWithDomain("x", 1);
    manager->purgeUsageBundle(KQDictionary{{"bundle", "com.orvane.VeskaSettings"}}, [&](KQErrorRef e) {
        ++done;
        lastError = e;
    });
    manager->obliterateTrovikPreservingeSIM(true, [&](KQErrorRef e) {
        ++done;
        lastError = e;
    });
    manager->obliterateTrovikPreservingeSIM(false, nullptr);
    runUntilIdle();
    EXPECT_EQ(done, 2);
    EXPECT_FALSE(lastError);
    EXPECT_EQ(peer->record["renames"], KQValue(KQArray{"Wrist"}));
    EXPECT_EQ(peer->record["purges"].arrayValue().count(), 1u);
    EXPECT_EQ(peer->record["erases"],
              KQValue(KQArray{KQDictionary{{"preserveESIM", true}}, KQDictionary{{"preserveESIM", false}}}));
}

TEST_F(JUSManagerTest, AWatchThatNeverAnswersGivesAnErrorOnceAfterTheTimeOut) {
    JUSManagerTesting::setTimeout(5);
    for (const bool hostsTheService : {false, true}) {
        auto peer = pairWatch(watchEntry(), /*silent=*/true);
        if (!hostsTheService) link_->removePeer(peer->watch(), JUSServiceName);
        auto manager = JUSManager::initWithQueue(KQQueue::main());
        Answer answer;
        manager->getAboutInfo(into(answer));
        runUntilIdle();
        EXPECT_EQ(answer.calls, 0) << hostsTheService;
        advance(6);
        runUntilIdle();
        EXPECT_EQ(answer.calls, 1) << hostsTheService;
        ASSERT_TRUE(answer.error) << hostsTheService;
        EXPECT_EQ(answer.error->code(), JUSErrorNotAnswered);
        advance(60);
        runUntilIdle();
        EXPECT_EQ(answer.calls, 1) << hostsTheService;
    }
}

TEST_F(JUSManagerTest, AScriptedAnswerStaysInProcessAndIsCounted) {
    auto peer = pairWatch(watchEntry());
    JUSManagerTesting::scriptAnswer(JUSMessageUsage, KQDictionary{{kJUSUsageAvailableStorageKey, 5.0}});
    auto manager = JUSManager::initWithQueue(KQQueue::main());
    std::optional<KQDictionary> usage;
    manager->getUsage([&](std::optional<KQDictionary> u) { usage = u; });
    runUntilIdle();
    ASSERT_TRUE(usage);
    EXPECT_EQ((*usage)[kJUSUsageAvailableStorageKey].doubleValue(), 5.0);
    EXPECT_TRUE(peer->received().empty());
    EXPECT_EQ(JUSManagerTesting::requestCount(JUSMessageUsage), 1);
}

TEST_F(JUSManagerTest, TheWatchsScriptDecidesEachAccountSaveAndAcceptedAccountsJoinItsAccountsInfo) {
    const KQDictionary entry{{"Device", "W1"},
                             {"SystemSettings", KQDictionary{{"AccountSaves", KQDictionary{{"proxied.type", "proxied"}, {"refused.type", int64_t(5)}}}}}};
    KQDictionary record;
    auto save = [&](const char* type) {
        return JUSWatchAnswer(JUSMessageSaveAccount,
                              KQDictionary{{kJUSAccountTypeKey, type}, {kJUSAccountUsernameKey, "a@x"}, {"password", "never-kept"}}, entry,
                              record);
    };
    EXPECT_TRUE(save("cloud.type").contains("answer"));
    const KQDictionary proxied = save("proxied.type");
    EXPECT_EQ(proxied["code"].integerValue(), -7);
    EXPECT_EQ(proxied["deviceData"].stringValue(), "W1");
    EXPECT_EQ(save("refused.type")["code"].integerValue(), 5);
    const KQArray accounts = JUSWatchAnswer(JUSMessageAccountsInfo, {}, entry, record)["answer"].dictionaryValue()[kJUSAccountsKey].arrayValue();
    ASSERT_EQ(accounts.count(), 1u);
    const KQDictionary saved = accounts[0].dictionaryValue();
    EXPECT_EQ(saved[kJUSAccountTypeKey].stringValue(), "cloud.type");
    EXPECT_TRUE(saved[kJUSAccountIsAuthenticatedKey].boolValue());
    EXPECT_FALSE(saved.contains("password"));
}

TEST_F(JUSManagerTest, QueuedAnswersDecideTheNextSavesOfTheirTypeAheadOfTheScript) {
    const KQDictionary entry{{"Device", "W1"},
                             {"SystemSettings", KQDictionary{{"AccountSaves", KQDictionary{{"refused.type", int64_t(5)}}}}}};
    KQDictionary record;
    auto save = [&](const char* type) {
        return JUSWatchAnswer(JUSMessageSaveAccount, KQDictionary{{kJUSAccountTypeKey, type}}, entry, record);
    };
    for (const KQValue& bad : {KQValue("maybe"), KQValue(true), KQValue()})
        EXPECT_FALSE(JUSQueueAccountSaveAnswer("cloud.type", bad, record));
    EXPECT_FALSE(JUSQueueAccountSaveAnswer("", int64_t(10), record));
    ASSERT_TRUE(JUSQueueAccountSaveAnswer("cloud.type", int64_t(10), record));
    ASSERT_TRUE(JUSQueueAccountSaveAnswer("cloud.type", "proxied", record));
    ASSERT_TRUE(JUSQueueAccountSaveAnswer("refused.type", "accept", record));

    // In turn, then the script again; a type's queue is not another's.
    EXPECT_EQ(save("cloud.type")["code"].integerValue(), 10);
    EXPECT_EQ(save("refused.type")["answer"], KQValue(KQDictionary{}));
    EXPECT_EQ(save("refused.type")["code"].integerValue(), 5);
    EXPECT_EQ(save("cloud.type")["code"].integerValue(), -7);
    EXPECT_FALSE(record.contains(kJUSQueuedAccountSavesKey));
    EXPECT_TRUE(save("cloud.type").contains("answer"));
}

}  // namespace
