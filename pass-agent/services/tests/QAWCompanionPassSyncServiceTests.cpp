#include "pass-agent/services/QAWCompanionPassSyncService.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <atomic>

#include "pass-agent/stores/QAWCompanionPaymentPassDatabase.h"
#include "platform/fs/KQFileManager.h"
#include "platform/kits/passes/QKPass.h"
#include "platform/kits/passes/QKPassBundle.h"
#include "platform/launch/KQOSTransaction.h"
#include "platform/log/KQLogTesting.h"
#include "platform/testing/VXPairedWatchTest.h"

namespace {

class Agent : public QAWCompanionPassSyncServiceDelegate, public QAWCompanionPassSyncServiceDataSource {
public:
    void companionPassSyncServiceReceivedUpdatedSettingsForPassWithUniqueID(QAWCompanionPassSyncService&, int64_t settings,
                                                                          const std::string& id) override {
        received.push_back(std::to_string(settings) + " " + id);
    }
    int64_t companionPassSyncServiceSettingsForPassWithUniqueID(QAWCompanionPassSyncService&, const std::string& id) override {
        return id == "card-1" ? 9 : 0;
    }
    std::vector<std::string> received;
};

std::shared_ptr<QKPass> ticket(const std::string& serial, bool matchingID = true) {
    auto pass = QKPass::init();
    pass->passTypeIdentifier = "pass.com.example.ticket";
    pass->serialNumber = serial;
    pass->uniqueID = matchingID ? QKGeneratePassUniqueID(pass->passTypeIdentifier, serial) : "odd-" + serial;
    return pass;
}

std::shared_ptr<QKPaymentPass> card(const std::string& id) {
    auto pass = QKPaymentPass::init();
    pass->uniqueID = id;
    pass->localizedDescription = "Card " + id;
    return pass;
}

class CompanionPassSyncServiceTest : public VXPairedWatchTest {
protected:
    void SetUp() override {
        VXPairedWatchTest::SetUp();
        capture = std::make_unique<KQLogCapture>();
        database = QAWCompanionPaymentPassDatabase::init();
        service = QAWCompanionPassSyncService::initWithCompanionPaymentPassDatabase(database);
        agent = std::make_shared<Agent>();
        service->setDelegate(agent);
        service->setDataSource(agent);
        service->start();
    }
    void TearDown() override {
        runUntilIdle();
        service.reset();
        capture.reset();
        VXPairedWatchTest::TearDown();
    }
    void saveCard(const std::string& id) {
        const std::string folder = root() + "/incoming/" + id;
        KQFileManager::defaultManager()->createDirectoryAtPath(folder, true, {});
        auto bundle = QKPassWriteBundle(*card(id), folder);
        ASSERT_TRUE(bundle);
        std::optional<bool> ok;
        database->savePaymentPassAtURLWithUniqueIDCompletion(KQURL::fileURLWithPath(*bundle), id, [&](bool s) { ok = s; });
        runUntilIdle();
        ASSERT_EQ(ok, true);
    }
    // The engine's request; the answer and whether it came on the sync queue.
    struct Answer {
        std::optional<bool> success;
        bool onQueue = false;
    };
    Answer request(const std::function<void(QAFPassSyncService::Completion)>& call) {
        auto answer = std::make_shared<Answer>();
        auto queue = service->passSyncQueue();
        call([answer, queue](bool success) {
            answer->success = success;
            answer->onQueue = queue->isCurrent();
        });
        runUntilIdle();
        return *answer;
    }
    Answer add(const KQData& data) {
        return request([&](QAFPassSyncService::Completion c) {
            service->passSyncEngineRequestsAddPassDataForSyncStateItemCompletion(*service, data, nullptr, std::move(c));
        });
    }

    std::unique_ptr<KQLogCapture> capture;
    std::shared_ptr<QAWCompanionPaymentPassDatabase> database;
    std::shared_ptr<QAWCompanionPassSyncService> service;
    std::shared_ptr<Agent> agent;
};

TEST_F(CompanionPassSyncServiceTest, TheSyncStateHoldsWellNamedLibraryPassesAndReadableCards) {
    auto good = ticket("1");
    QKPassLibrary::sharedInstance()._setPasses({good, ticket("2", false), card("library-card")});
    saveCard("card-1");
    // A card whose bundle cannot be read.
    const std::string broken = database->paymentPassDirectoryPath() + "/broken." + QKRawPassExtension;
    KQFileManager::defaultManager()->createDirectoryAtPath(broken, true, {});
    KQFileManager::defaultManager()->writeData(KQData{'{'}, broken + "/pass.json");
    ASSERT_TRUE(database->uniqueIDs().count("broken"));

    auto state = service->currentLibraryPassSyncStateWithReconciledState(nullptr);
    std::vector<std::string> ids;
    for (const auto& [id, item] : state->items()) ids.push_back(id);
    EXPECT_EQ(ids, (std::vector<std::string>{good->uniqueID, "card-1"}));
    EXPECT_TRUE(capture->contains("not adding non-payment pass to sync state because its unique ID does not match"));
    EXPECT_TRUE(capture->contains("unable to retrieve it from the pass database\n\tunique ID broken"));
}

TEST_F(CompanionPassSyncServiceTest, PassDataFromTheWatchLandsByKindAndAnswersOnTheSyncQueue) {
    auto answer = add(card("card-7")->archiveData());
    EXPECT_EQ(answer.success, true);
    EXPECT_TRUE(answer.onQueue);
    EXPECT_TRUE(database->paymentPassWithUniqueID("card-7"));

    auto pass = ticket("3");
    answer = add(pass->archiveData());
    EXPECT_EQ(answer.success, true);
    EXPECT_TRUE(answer.onQueue);
    EXPECT_TRUE(QKPassLibrary::sharedInstance().passWithUniqueID(pass->uniqueID));
    EXPECT_FALSE(database->uniqueIDs().count(pass->uniqueID));

    answer = add(KQData{1, 2, 3});
    EXPECT_EQ(answer.success, false);
    EXPECT_TRUE(answer.onQueue);
    EXPECT_TRUE(capture->contains("Warning: Companion pass sync service: Unable to initialize QKPass with provided data"));
    // Every transaction closed with its answer.
    const auto live = KQOSTransaction::liveNames();
    EXPECT_EQ(std::count(live.begin(), live.end(), QAWCompanionPassSyncServiceTransactionName), 0);
}

// What the phone cannot keep answers NO: a pass the library refuses (add status 2), and a card
// whose bundle cannot be written, which is logged too.
TEST_F(CompanionPassSyncServiceTest, APassTheLibraryRefusesOrACardWithoutABundleAnswersNo) {
    // A file where the library keeps its bundles, and where incoming cards are written: neither can be written to.
    auto fm = KQFileManager::defaultManager();
    for (const std::string& blocked : {QKCardsDirectoryPath(), fm->temporaryDirectory() + "/PassSyncIncoming"}) {
        fm->removeItemAtPath(blocked, nullptr);
        std::filesystem::create_directories(std::filesystem::path(blocked).parent_path());
        ASSERT_TRUE(fm->writeData(KQData{'x'}, blocked));
    }
    auto refused = ticket("4");
    auto answer = add(refused->archiveData());
    EXPECT_EQ(answer.success, false);
    EXPECT_TRUE(capture->contains("Added non-payment pass to companion database\n\tunique ID: " + refused->uniqueID + "\n\tstatus: 2"));
    EXPECT_FALSE(QKPassLibrary::sharedInstance().passWithUniqueID(refused->uniqueID));

    answer = add(card("card-9")->archiveData());
    EXPECT_EQ(answer.success, false);
    EXPECT_TRUE(answer.onQueue);
    EXPECT_TRUE(capture->contains("Warning: Companion pass sync service: Unable to write the payment pass as a bundle\n\tunique ID: card-9"));
    EXPECT_FALSE(database->paymentPassWithUniqueID("card-9"));
}

TEST_F(CompanionPassSyncServiceTest, RemovalsAnswerByWhereThePassIs) {
    auto libraryTicket = ticket("4");
    QKPassLibrary::sharedInstance()._setPasses({libraryTicket, card("phone-card")});
    saveCard("card-1");
    auto remove = [&](const std::string& id, bool* immediate) {
        auto answer = std::make_shared<std::optional<bool>>();
        auto queue = service->passSyncQueue();
        auto onQueue = std::make_shared<bool>(false);
        service->passSyncEngineRequestsRemovePassWithUniqueIDCompletion(*service, id, [answer, onQueue, queue](bool ok) {
            *answer = ok;
            *onQueue = queue->isCurrent();
        });
        *immediate = answer->has_value();
        runUntilIdle();
        return std::make_pair(*answer, *onQueue);
    };
    bool immediate = false;
    // A library pass that is no card: removed, YES at once on the calling thread.
    auto [ok, onQueue] = remove(libraryTicket->uniqueID, &immediate);
    EXPECT_EQ(ok, true);
    EXPECT_TRUE(immediate);
    EXPECT_FALSE(onQueue);
    EXPECT_FALSE(QKPassLibrary::sharedInstance().passWithUniqueID(libraryTicket->uniqueID));
    // A card of the database: removed, the answer later on the queue.
    std::tie(ok, onQueue) = remove("card-1", &immediate);
    EXPECT_EQ(ok, true);
    EXPECT_FALSE(immediate);
    EXPECT_TRUE(onQueue);
    EXPECT_FALSE(database->uniqueIDs().count("card-1"));
    // A card only the phone's library holds: YES, and the library keeps it.
    std::tie(ok, onQueue) = remove("phone-card", &immediate);
    EXPECT_EQ(ok, true);
    EXPECT_TRUE(immediate);
    EXPECT_TRUE(QKPassLibrary::sharedInstance().passWithUniqueID("phone-card"));
    EXPECT_TRUE(capture->contains("Pass does not exist in either database; reporting success\n\tunique ID: phone-card"));
}

TEST_F(CompanionPassSyncServiceTest, SettingsGoBetweenEngineAndAgentCatalogsAreDroppedAndDatabaseChangesSuggestASync) {
    EXPECT_EQ(service->settingsForPassWithUniqueID("card-1"), 9);
    service->_receiveSettingsForPassWithUniqueID(5, "card-2");
    service->_receiveCatalog(QKCatalog::initWithGroups({{"a"}}));
    runUntilIdle();
    EXPECT_EQ(agent->received, std::vector<std::string>{"5 card-2"});
    EXPECT_TRUE(capture->contains("Error: Companion pass sync service: received unexpected catalog"));

    saveCard("card-3");
    const auto journal = service->journal();
    EXPECT_NE(std::find(journal.begin(), journal.end(), "handlePassLibraryChanged"), journal.end());
    EXPECT_TRUE(service->lastSyncState());
    // The data the engine hands out is the card's own.
    auto data = service->passSyncEngineDataForPassWithUniqueID(*service, "card-3");
    ASSERT_TRUE(data);
    EXPECT_EQ(QKPass::passWithArchiveData(*data)->uniqueID, "card-3");
    EXPECT_FALSE(service->passSyncEngineDataForPassWithUniqueID(*service, "nothing"));
}

}  // namespace
