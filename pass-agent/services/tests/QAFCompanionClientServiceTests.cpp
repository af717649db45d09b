#include "pass-agent/services/QAFCompanionClientService.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sqlite3.h>

#include "pass-agent/stores/QAWCompanionPaymentPassDatabase.h"
#include "platform/fs/KQFileManager.h"
#include "platform/ipc/KQQIPCInterface.h"
#include "platform/ipc/KQQIPCTesting.h"
#include "platform/kits/passes/QAFDevices.h"
#include "platform/kits/passes/QAFTrovikDatabase.h"
#include "platform/kits/passes/QKPassBundle.h"
#include "platform/kits/passes/QKPassLibraryService.h"
#include "platform/kits/passes/QAFCompanionTargetDevices.h"
#include "platform/kits/passes/QKPaymentWebService.h"
#include "platform/security/KQCrypto.h"
#include "platform/launch/KQApplicationTesting.h"
#include "platform/launch/KQUserAlertTesting.h"
#include "platform/log/KQLogTesting.h"
#include "platform/notify/KQKelpra.h"
#include "platform/plist/KQPlist.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/prefs/QEJManager.h"
#include "platform/testing/VXPairedWatchTest.h"

namespace {

class FakeHost : public QAFCompanionClientServiceHost {
public:
    std::shared_ptr<QAWCompanionPaymentPassDatabase> companionPaymentPassDatabase() override { return companion; }
    std::shared_ptr<QAFTrovikDatabase> trovikDatabase() override { return trovik; }
    std::shared_ptr<QEJDomainAccessor> qejDomainAccessor() override { return accessor; }
    std::shared_ptr<QEJManager> qejManager() override { return manager; }
    bool _isTrovikConnected() override { return connected; }
    void handleDeletionForPaymentPassWithUniqueID(const std::string& id,
                                                  std::function<void(bool, KQErrorRef)> completion) override {
        calls.push_back("delete " + id);
        completion(watchAccepts, watchAccepts ? nullptr : QKCardvaneError("refused by the watch"));
    }
    void deprovisionPass(const std::shared_ptr<QKPaymentPass>& pass) override { calls.push_back("deprovision " + pass->uniqueID); }
    void handleDeletePaymentTransactionWithIdentifier(const std::string& t, const std::string& id) override {
        calls.push_back("deleteTransaction " + t + " " + id);
    }
    void handlePendingUnpairingWithCompletion(std::function<void()> c) override { c(); }
    void handlePendingNimbrelSignoutWithCompletion(std::function<void()> c) override { c(); }
    void handlePreferredAIDForPassWithUniqueID(const std::string& aid, const std::string& id,
                                               std::function<void(bool, std::optional<std::string>)> completion) override {
        calls.push_back("preferredAID " + aid + " " + id);
        completion(watchAccepts, watchAnswersAID);
    }
    void noteOfferDisplayedForCompanionPaymentPassWithUniqueID(const std::string& id) override {
        calls.push_back("offerDisplayed " + id);
    }
    KQErrorRef _sendLostModeExitAuthorisation() override { return nullptr; }
    void initiateConsistencyCheckWithCompletion(std::function<void()> c) override { c(); }
    void redownloadAllPaymentPassesWithCompletion(std::function<void()> c) override { c(); }
    void markAllAppletsForDeletionWithCompletion(std::function<void(bool, KQErrorRef)> c) override { c(true, nullptr); }
    void retrieveTransactionsForPassWithUniqueID(const std::string& id) override { calls.push_back("retrieve " + id); }
    void handleSettingsChangedForPassWithUniqueID(uint64_t s, const std::string& id) override {
        calls.push_back("syncSettings " + std::to_string(s) + " " + id);
    }
    std::shared_ptr<QKPaymentWebService> paymentWebService() override { return webService; }
    void handleUpdatedSharedPaymentWebServiceContext(const KQDictionary& context) override { sharedContext = context; }
    KQDictionary sharedPaymentWebServiceContext() override { return sharedContext; }

    std::shared_ptr<QAWCompanionPaymentPassDatabase> companion;
    std::shared_ptr<QAFTrovikDatabase> trovik;
    std::shared_ptr<QEJDomainAccessor> accessor;
    std::shared_ptr<QEJManager> manager;
    bool connected = true;
    bool watchAccepts = true;
    std::optional<std::string> watchAnswersAID;
    std::vector<std::string> calls;
    std::shared_ptr<QKPaymentWebService> webService;
    KQDictionary sharedContext;
};

// A connected client that keeps what the agent tells it.
class RecordingClient : public QAFCompanionClientProtocol {
public:
    void paymentPassWithUniqueIdentifierDidReceiveTransaction(std::string id, KQDictionary) override {
        events.push_back("transaction " + id);
    }
    void paymentPassWithUniqueIdentifierDidRemoveTransactionWithIdentifier(std::string id, std::string t) override {
        events.push_back("removed " + t + " " + id);
    }
    void paymentPassWithUniqueIdentifierDidUpdateWithTransitPassProperties(std::string id, KQDictionary p) override {
        events.push_back("transit " + id);
        transit.push_back(p);
    }
    void paymentPassWithUniqueIdentifierDidUpdateWithBalances(std::string id, KQArray) override {
        events.push_back("balances " + id);
    }
    void paymentPassWithUniqueIdentifierDidEnableTransactionService(std::string id, bool enabled) override {
        events.push_back(std::string(enabled ? "enabled " : "disabled ") + id);
    }
    std::vector<std::string> events;
    std::vector<KQDictionary> transit;
};

constexpr const char* kService = "com.test.companionagent.server";

class ListenerDelegate : public KQQIPCListenerDelegate {
public:
    explicit ListenerDelegate(std::shared_ptr<QAFCompanionClientService> s) : service(std::move(s)) {}
    bool listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>&,
                                           const std::shared_ptr<KQQIPCConnection>& c) override {
        return passLibrary ? service->shouldAcceptNewPassLibraryConnection(c) : service->shouldAcceptNewConnection(c);
    }
    std::shared_ptr<QAFCompanionClientService> service;
    bool passLibrary = false;
};

class ClientServiceTest : public VXPairedWatchTest {
protected:
    void SetUp() override {
        VXPairedWatchTest::SetUp();
        QEJManager::clearJournal();
        KQUserAlertTesting::reset();
        // Answered at once, so no alert outlives the test.
        KQUserAlertTesting::setResponder([](const KQUserAlertRequest&) { return KQUserAlertResponse::Default; });
        host.companion = QAWCompanionPaymentPassDatabase::init();
        host.trovik = QAFTrovikDatabase::initWithPath(root() + "/trovik.sqlite");
        host.accessor = QEJDomainAccessor::initWithDomain(QAFDefaultsDomain);
        host.manager = QEJManager::init();
        service = std::make_shared<QAFCompanionClientService>(host);
        writeStringTable();
    }
    void TearDown() override {
        for (auto& c : clients) c->invalidate();
        clients.clear();
        if (listener) listener->invalidate();
        runUntilIdle();
        service.reset();
        QAFCompanionAgentSetStringBundlePath("");
        KQUserAlertTesting::reset();
        VXPairedWatchTest::TearDown();
    }
    void writeStringTable() {
        const std::string bundle = root() + "/strings.bundle";
        KQFileManager::defaultManager()->createDirectoryAtPath(bundle + "/en.lang", true, {});
        KQDictionary table{{"DEFAULT_CARD_CHANGED_ALERT_TITLE_COMPANION", "Default is now %@"},
                           {"REMOTE_DELETE_FAILED_TITLE", "Could not remove %@"},
                           {"REMOTE_DELETE_FAILED_TITLE_NOT_NEARBY", "Watch not nearby"},
                           {"REMOTE_AID_SELECTION_FAILED_MESSAGE", "%@ could not be changed"}};
        KQFileManager::defaultManager()->writeData(*KQPlist::dataFromValue(table, KQPlistFormat::XML),
                                                  bundle + "/en.lang/VeskaCardvane.strings");
        QAFCompanionAgentSetStringBundlePath(bundle);
    }

    std::string bundle(const std::string& id, const std::string& description, const std::string& dpan = "",
                       const std::string& fpan = "") {
        auto pass = QKPaymentPass::init();
        pass->uniqueID = id;
        pass->localizedDescription = description;
        pass->deviceAccountIdentifier = dpan;
        pass->primaryAccountIdentifier = fpan;
        pass->style = 6;
        const std::string folder = root() + "/incoming/" + id;
        KQFileManager::defaultManager()->createDirectoryAtPath(folder, true, {});
        return KQURL::fileURLWithPath(*QKPassWriteBundle(*pass, folder)).absoluteString();
    }
    // Saves through the service for the current watch and answers its reply.
    bool save(const std::string& id, const std::string& description = "Card") {
        std::optional<bool> reply;
        service->savePaymentPassAtURLWithUniqueIDForPairingIDCompletion(bundle(id, description), id, watch,
                                                                        [&](bool ok) { reply = ok; });
        runUntilIdle();
        EXPECT_TRUE(reply.has_value());
        return reply.value_or(false);
    }
    // The watch pass database's copy, with its ingestion order.
    void addWatchPass(const std::string& id, const std::string& description, bool privateLabel = false, int64_t style = 6) {
        auto pass = QKPaymentPass::init();
        pass->uniqueID = id;
        pass->localizedDescription = description;
        pass->style = style;
        pass->isPrivateLabel = privateLabel;
        ASSERT_TRUE(host.trovik->savePassIsLocalPass(pass, false));
    }
    std::optional<std::string> defaultCard() {
        std::optional<std::string> out;
        service->defaultCard([&](std::optional<std::string> id) { out = id; });
        return out;
    }
    std::vector<std::string> alertHeaders() {
        std::vector<std::string> out;
        for (const auto& a : KQUserAlertTesting::alerts()) out.push_back(a.header);
        return out;
    }
    std::shared_ptr<KQQIPCConnection> connect(KQDictionary entitlements, int32_t pid = 4242,
                                              std::shared_ptr<RecordingClient> exported = nullptr) {
        if (!listener) {
            listener = KQQIPCListener::initWithServiceName(kService);
            delegate = std::make_shared<ListenerDelegate>(service);
            listener->setDelegate(delegate);
            listener->resume();
        }
        auto c = KQQIPCTesting::connectAs(kService, KQPeerIdentity::withBundleIdentifier("com.test.client", entitlements, pid));
        c->setRemoteObjectInterface(QAFCompanionServerProtocolInterface());
        if (exported) {
            c->setExportedInterface(QAFCompanionClientProtocolInterface());
            c->setExportedObject(std::static_pointer_cast<QAFCompanionClientProtocol>(exported));
        }
        c->resume();
        if (auto proxy = c->remoteObjectProxy<QAFCompanionServerProtocol>()) proxy->connect();
        runUntilIdle();
        clients.push_back(c);
        return c;
    }

    FakeHost host;
    std::shared_ptr<QAFCompanionClientService> service;
    std::shared_ptr<KQQIPCListener> listener;
    std::shared_ptr<ListenerDelegate> delegate;
    std::vector<std::shared_ptr<KQQIPCConnection>> clients;
};

// ---- acceptance

TEST_F(ClientServiceTest, OnlyATrueNumberEntitlementIsAcceptedAndRefusalsLogThePID) {
    struct Case {
        const char* name;
        KQDictionary entitlements;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"number 1", {{QAFCompanionAgentClientEntitlement, int64_t(1)}}, true},
        {"true", {{QAFCompanionAgentClientEntitlement, true}}, true},
        {"string YES", {{QAFCompanionAgentClientEntitlement, "YES"}}, false},
        {"false", {{QAFCompanionAgentClientEntitlement, false}}, false},
        {"array", {{QAFCompanionAgentClientEntitlement, KQArray{true}}}, false},
        {"absent", {}, false},
    };
    size_t expected = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KQLogCapture log;
        connect(c.entitlements, 777);
        if (c.accepted) ++expected;
        EXPECT_EQ(service->activeConnections().size(), expected);
        EXPECT_EQ(log.contains("Error: A process with PID 777 attempted to connect to QAFCompanionAgent but lacks the "
                               "\"com.orvane.QAFCompanionAgent.client\" entitlement"),
                  !c.accepted);
    }
    // A closed connection leaves the table.
    clients.front()->invalidate();
    clients.erase(clients.begin());
    runUntilIdle();
    EXPECT_EQ(service->activeConnections().size(), expected - 1);
}

TEST_F(ClientServiceTest, ThePassLibraryListenerAcceptsAPeerWithoutEntitlementsAndLogsIt) {
    KQLogCapture log;
    auto libraryListener = KQQIPCListener::initWithServiceName("com.test.companionagent.passlibrary");
    auto libraryDelegate = std::make_shared<ListenerDelegate>(service);
    libraryDelegate->passLibrary = true;
    libraryListener->setDelegate(libraryDelegate);
    libraryListener->resume();
    auto c = KQQIPCTesting::connectAs("com.test.companionagent.passlibrary",
                                      KQPeerIdentity::withBundleIdentifier("com.test.client", {}, 4243));
    c->setRemoteObjectInterface(QKPassLibraryServiceInterface());
    c->resume();
    clients.push_back(c);
    std::optional<size_t> answered;
    c->remoteObjectProxy<QKPassLibraryServiceProtocol>()->getPassesWithHandler(
        [&](QKPassLibraryServiceProtocol::Passes passes) { answered = passes.size(); });
    runUntilIdle();
    EXPECT_EQ(answered, 0u);
    EXPECT_TRUE(log.contains("Notice: new QAFCompanionAgent library listener: "));
    EXPECT_TRUE(service->activeConnections().empty());
    libraryListener->invalidate();
}

// ---- look-ups

TEST_F(ClientServiceTest, TheDecoratedPassTakesSettingsAndIngestionFromTheWatchDatabase) {
    ASSERT_TRUE(save("C1"));
    ASSERT_TRUE(save("C2"));
    addWatchPass("C1", "Card");
    service->updateSettingsForPassWithUniqueID(5, "C1");
    std::shared_ptr<QKPaymentPass> known, phoneOnly, missing = QKPaymentPass::init();
    service->paymentPassWithUniqueIDReply("C1", [&](auto p) { known = p; });
    service->paymentPassWithUniqueIDReply("C2", [&](auto p) { phoneOnly = p; });
    service->paymentPassWithUniqueIDReply("none", [&](auto p) { missing = p; });
    ASSERT_TRUE(known && phoneOnly);
    EXPECT_EQ(known->settings, 5u);
    ASSERT_TRUE(known->ingestedDate);
    EXPECT_GT(*known->ingestedDate, KQDate::distantPast());
    EXPECT_EQ(phoneOnly->settings, 0u);
    EXPECT_EQ(phoneOnly->ingestedDate, KQDate::distantPast());
    EXPECT_FALSE(missing);

    // The watch's transit state becomes the card's transit properties.
    EXPECT_FALSE(known->transitProperties);
    service->paymentPassWithUniqueIdentifierDidUpdateWithTransitAppletState("C1", {{"balance", "12.50"}, {"currencyCode", "EUR"}});
    runUntilIdle();
    service->paymentPassWithUniqueIDReply("C1", [&](auto p) { known = p; });
    ASSERT_TRUE(known && known->transitProperties);
    EXPECT_EQ(*known->transitProperties, (QKTransitProperties{"12.50", "EUR"}));
}

TEST_F(ClientServiceTest, AccountLookUpsNeedSecureElementsAndTheFirstDeviceAccountMatchWins) {
    for (const char* id : {"A", "B"}) {
        std::optional<bool> ok;
        service->savePaymentPassAtURLWithUniqueIDForPairingIDCompletion(bundle(id, id, "dpan-1", "fpan-1"), id, watch,
                                                                        [&](bool r) { ok = r; });
        runUntilIdle();
        ASSERT_TRUE(ok.value_or(false));
    }
    auto lookUp = [&] {
        std::vector<std::shared_ptr<QKPaymentPass>> byPrimary{QKPaymentPass::init()};
        std::shared_ptr<QKPaymentPass> byDevice = QKPaymentPass::init();
        service->paymentPassesWithPrimaryAccountIdentifierCompletion("fpan-1", [&](auto passes) { byPrimary = passes; });
        service->paymentPassWithDeviceAccountIdentifierCompletion("dpan-1", [&](auto pass) { byDevice = pass; });
        return std::make_pair(byPrimary, byDevice);
    };
    auto [none, nobody] = lookUp();
    EXPECT_TRUE(none.empty());
    EXPECT_FALSE(nobody);

    registry->setProperty(watch, QAFDevicePropertySecureElementIdentifiers, KQArray{"SE1"});
    runUntilIdle();
    auto [both, first] = lookUp();
    EXPECT_EQ(both.size(), 2u);
    EXPECT_TRUE(log().contains("Request for payment passes with FPANID fpan-1 (replying with {A, B})"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->uniqueID, *host.companion->uniqueIDs().begin());
}

TEST_F(ClientServiceTest, ATransactionDeleteNeedsTheCurrentPairingID) {
    for (const std::optional<KQUUID>& pairing : {std::optional<KQUUID>{}, std::optional<KQUUID>{KQUUID::random()}}) {
        KQErrorRef error;
        service->deletePaymentTransactionWithIdentifierPassUniqueIdentifierFromDeviceWithPairingIDCompletion(
            "T1", "C1", pairing, [&](KQErrorRef e) { error = e; });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain(), QKCardvaneErrorDomain);
        EXPECT_EQ(error->code(), -1);
        EXPECT_EQ(error->localizedDescription(), "PairingID does not match current Pairing ID");
    }
    EXPECT_TRUE(host.calls.empty());
    bool replied = false;
    service->deletePaymentTransactionWithIdentifierPassUniqueIdentifierFromDeviceWithPairingIDCompletion(
        "T1", "C1", watch, [&](KQErrorRef e) { replied = !e; });
    EXPECT_TRUE(replied);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"deleteTransaction T1 C1"}));
}

TEST_F(ClientServiceTest, TransactionsAnswerTheNewestStoredThenAskTheWatch) {
    for (const char* id : {"T1", "T2", "T3"})
        ASSERT_TRUE(host.trovik->insertOrUpdateTransactionForPassWithUniqueID(KQDictionary{{"identifier", id}}, "C1"));
    auto fetch = [&](int64_t limit) {
        std::vector<std::string> ids;
        service->transactionsForPaymentPassWithUniqueIdentifierWithTransactionSourceWithBackingDataLimitCompletion(
            "C1", 0, 0, limit, [&](KQArray all) {
                for (const auto& t : all) ids.push_back(t.dictionaryValue().get("identifier").stringValue());
            });
        return ids;
    };
    EXPECT_EQ(fetch(-1), (std::vector<std::string>{"T1", "T2", "T3"}));
    EXPECT_EQ(fetch(2), (std::vector<std::string>{"T2", "T3"}));
    EXPECT_EQ(host.calls, (std::vector<std::string>{"retrieve C1", "retrieve C1"}));
}

// ---- default card

TEST_F(ClientServiceTest, DefaultCardRulesAndEveryAcceptedChangeIsPushedAndPosted) {
    int token = KQKelpra::registerCheck(_QAFCompanionServerDefaultCardChangedNotification);
    bool changed = false;
    KQKelpra::check(token, &changed);
    auto set = [&](std::optional<std::string> id) {
        std::optional<bool> reply;
        service->setDefaultCardCompletion(id, [&](bool ok) { reply = ok; });
        runUntilIdle();
        return reply.value_or(false);
    };
    // No cards: nil clears and is pushed.
    EXPECT_TRUE(set(std::nullopt));
    ASSERT_EQ(QEJManager::journal().size(), 1u);
    EXPECT_EQ(QEJManager::journal()[0].keys, (std::vector<std::string>{QAFDefaultPaymentPassDefault}));
    KQKelpra::check(token, &changed);
    EXPECT_TRUE(changed);

    ASSERT_TRUE(save("C1"));  // the first card becomes the default
    EXPECT_EQ(defaultCard(), "C1");
    addWatchPass("W", "watch only");
    QEJManager::clearJournal();
    EXPECT_FALSE(set(std::nullopt));
    EXPECT_FALSE(set(std::string("W")));
    EXPECT_TRUE(QEJManager::journal().empty());
    EXPECT_EQ(defaultCard(), "C1");
    // The same value again is pushed and posted again.
    KQKelpra::check(token, &changed);
    EXPECT_TRUE(set(std::string("C1")));
    EXPECT_EQ(QEJManager::journal().size(), 1u);
    KQKelpra::check(token, &changed);
    EXPECT_TRUE(changed);
    KQKelpra::cancel(token);
}

TEST_F(ClientServiceTest, RemovingTheDefaultPicksTheEarliestEligibleCardWithAnAlert) {
    // Listed in unique-ID order: P (private label), Q (not a payment style), R and S share nothing but order.
    for (const char* id : {"C1", "P", "Q", "R", "S"}) ASSERT_TRUE(save(id, std::string("Card ") + id));
    addWatchPass("C1", "Card C1");
    addWatchPass("P", "Card P", true);
    addWatchPass("Q", "Card Q", false, 1);
    addWatchPass("R", "Card R");
    addWatchPass("S", "Card S");
    ASSERT_EQ(defaultCard(), "C1");
    std::optional<bool> removed;
    service->removePaymentPassWithUniqueIDForPairingIDWaitForConfirmationCompletion("C1", watch, true,
                                                                                     [&](bool ok, KQErrorRef) { removed = ok; });
    runUntilIdle();
    EXPECT_EQ(removed, true);
    EXPECT_EQ(defaultCard(), "R");
    EXPECT_EQ(alertHeaders(), (std::vector<std::string>{"Default is now Card R"}));
    EXPECT_EQ(host.calls, (std::vector<std::string>{"delete C1", "deprovision C1"}));
}

TEST_F(ClientServiceTest, ACardWithoutAnIngestionDateCountsAsAddedLast) {
    // Rows of a database written before dates were kept: a null date.
    struct Case {
        std::vector<std::pair<std::string, std::optional<double>>> cards;  // listing order
        std::string expected;
    } cases[] = {
        {{{"R", std::nullopt}, {"S", 200.0}, {"T", 100.0}}, "T"},
        {{{"R", 100.0}, {"S", std::nullopt}}, "R"},
        {{{"R", std::nullopt}, {"S", std::nullopt}}, "R"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        host.trovik->rebuildDatabaseWithPasses({});
        for (const auto& id : host.companion->uniqueIDs())
            host.companion->removePaymentPassWithUniqueIDCompletion(id, [](bool, KQErrorRef) {});
        runUntilIdle();
        ASSERT_TRUE(save("C1"));
        addWatchPass("C1", "Card C1");
        for (const auto& [id, date] : c.cards) {
            ASSERT_TRUE(save(id, "Card " + id));
            addWatchPass(id, "Card " + id);
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(host.trovik->path().c_str(), &db), SQLITE_OK);
            const std::string sql = "UPDATE passes SET ingestion_date = " +
                                    (date ? std::to_string(*date) : std::string("NULL")) + " WHERE unique_id = '" + id + "';";
            EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        }
        service->setDefaultCardCompletion(std::string("C1"), [](bool) {});
        runUntilIdle();
        ASSERT_EQ(defaultCard(), "C1");
        service->removePaymentPassWithUniqueIDForPairingIDWaitForConfirmationCompletion("C1", watch, false, nullptr);
        runUntilIdle();
        EXPECT_EQ(defaultCard(), c.expected);
    }
}

TEST_F(ClientServiceTest, NoNewDefaultWhenOnlyAPrivateLabelCardRemainsAndNoAlertForARefusedChoice) {
    ASSERT_TRUE(save("C1"));
    ASSERT_TRUE(save("P"));
    addWatchPass("C1", "One");
    addWatchPass("P", "Private", true);
    addWatchPass("W", "Watch only");  // not in the companion database: never chosen
    service->removePaymentPassWithUniqueIDForPairingIDWaitForConfirmationCompletion("C1", watch, false, nullptr);
    runUntilIdle();
    // The rejected clear leaves the old value; no alert claims a change.
    EXPECT_EQ(defaultCard(), "C1");
    EXPECT_TRUE(alertHeaders().empty());
}

// ---- settings

TEST_F(ClientServiceTest, SettingsAreSavedAndOnlyTheTransactionBitTellsClients) {
    addWatchPass("C1", "Card");
    auto a = std::make_shared<RecordingClient>(), b = std::make_shared<RecordingClient>();
    connect({{QAFCompanionAgentClientEntitlement, true}}, 1, a);
    connect({{QAFCompanionAgentClientEntitlement, true}}, 2, b);
    auto stored = [&] { return host.trovik->passForUniqueID("C1")->settings; };
    service->updateSettingsForPassWithUniqueID(0, "C1");  // equal: nothing
    service->updateSettingsForPassWithUniqueID(1, "C1");  // another bit: saved, nobody told
    runUntilIdle();
    EXPECT_EQ(stored(), 1u);
    EXPECT_TRUE(a->events.empty());
    service->updateSettingsForPassWithUniqueID(9, "C1");
    service->updateSettingsForPassWithUniqueID(1, "C1");
    runUntilIdle();
    const std::vector<std::string> told{"enabled C1", "disabled C1"};
    EXPECT_EQ(a->events, told);
    EXPECT_EQ(b->events, told);
    service->updateSettingsForPassWithUniqueID(8, "unknown");
    runUntilIdle();
    EXPECT_EQ(a->events.size(), 2u);
    EXPECT_TRUE(host.calls.empty());

    registry->setProperty(watch, QAFDevicePropertyPassesStandalone, true);
    runUntilIdle();
    service->updateSettingsForPassWithUniqueID(8, "unknown");
    EXPECT_EQ(host.calls, (std::vector<std::string>{"syncSettings 8 unknown"}));
}

// ---- payment events

TEST_F(ClientServiceTest, PaymentEventsReachEveryClientAndStatesAreStored) {
    service->paymentPassWithUniqueIdentifierDidReceiveTransaction("C1", {});  // nobody connected: only logged
    auto a = std::make_shared<RecordingClient>(), b = std::make_shared<RecordingClient>();
    connect({{QAFCompanionAgentClientEntitlement, true}}, 1, a);
    connect({{QAFCompanionAgentClientEntitlement, true}}, 2, b);
    addWatchPass("C1", "Card");
    service->paymentPassWithUniqueIdentifierDidReceiveTransaction("C1", {{"identifier", "T"}});
    service->paymentPassWithUniqueIdentifierDidRemoveTransactionWithIdentifier("C1", "T");
    service->paymentPassWithUniqueIdentifierDidUpdateWithTransitAppletState(
        "C1", {{"balance", "5"}, {"currencyCode", "EUR"}, {"appletState", "inStation"}});
    service->paymentPassWithUniqueIdentifierDidUpdateWithTransitAppletState("X", {{"balance", "7"}});
    service->paymentPassWithUniqueIdentifierDidUpdateWithBalances("C1", KQArray{"10"});
    runUntilIdle();
    const std::vector<std::string> expected{"transaction C1", "removed T C1", "transit C1", "balances C1"};
    EXPECT_EQ(a->events, expected);
    EXPECT_EQ(b->events, expected);
    // The card's transit properties, not the applet's whole state.
    EXPECT_EQ(a->transit, (std::vector<KQDictionary>{{{"balance", "5"}, {"currencyCode", "EUR"}}}));
    // Each event's line, by its own text, and the connections it names (the unknown pass's transit state
    // is not sent, so it has none).
    struct Line {
        const char* head;
        const char* tail;  // up to the connections
        bool namesBoth;    // else none
    };
    const Line lines[] = {
        {"Notice: Transaction received for pass with unique ID C1; sending to ", "", false},
        {"Notice: Transaction received for pass with unique ID C1; sending to ", "", true},
        {"Notice: Transaction with identifier: T for pass with unique ID: C1 removed; sending to ", "", true},
        {"Notice: Got transit pass properties: ", " for pass with unique ID C1; sending to ", true},
        {"Notice: Got balances: ", " for pass with unique ID C1; sending to ", true},
    };
    std::vector<std::string> sending;
    for (const auto& text : log().texts())
        if (text.find("; sending to ") != std::string::npos) sending.push_back(text);
    ASSERT_EQ(sending.size(), std::size(lines));
    for (size_t i = 0; i < sending.size(); ++i) {
        SCOPED_TRACE(sending[i]);
        const std::string& text = sending[i];
        const size_t head = text.find(lines[i].head);
        ASSERT_NE(head, std::string::npos) << lines[i].head;
        const size_t to = text.find("; sending to ", head) + std::strlen("; sending to ");
        const size_t tail = std::strlen(lines[i].tail);
        EXPECT_EQ(text.substr(to - tail, tail), lines[i].tail);
        const std::string named = text.substr(to);
        for (const char* client : {"peer 1 com.test.client", "peer 2 com.test.client"})
            EXPECT_EQ(named.find(client) != std::string::npos, lines[i].namesBoth) << client;
    }
    // The unknown pass's state is kept, not forwarded.
    EXPECT_EQ(host.trovik->transitStateForPassWithUniqueID("X"), (KQDictionary{{"balance", "7"}}));
    EXPECT_EQ(host.trovik->transitStateForPassWithUniqueID("C1").get("appletState").stringValue(), "inStation");
    EXPECT_EQ(host.trovik->balancesForPassWithUniqueID("C1"), KQArray{"10"});
}

// ---- saving and removing

TEST_F(ClientServiceTest, SavingGoesToThePairingItNamesAndOnlyTheFirstCardOfTheCurrentWatchBecomesDefault) {
    ASSERT_TRUE(save("C1"));
    ASSERT_TRUE(save("C2"));
    EXPECT_EQ(defaultCard(), "C1");

    VXTestRegistryDevice other;
    other.name = "Old watch";
    other.active = false;
    const KQUUID previous = registry->addDevice(other);
    runUntilIdle();
    std::optional<bool> saved, unknown, notAFile;
    service->savePaymentPassAtURLWithUniqueIDForPairingIDCompletion(bundle("O1", "Old"), "O1", previous,
                                                                    [&](bool ok) { saved = ok; });
    service->savePaymentPassAtURLWithUniqueIDForPairingIDCompletion(bundle("U1", "Gone"), "U1", KQUUID::random(),
                                                                    [&](bool ok) { unknown = ok; });
    service->savePaymentPassAtURLWithUniqueIDForPairingIDCompletion("https://example.invalid/pass", "N1", watch,
                                                                    [&](bool ok) { notAFile = ok; });
    runUntilIdle();
    EXPECT_EQ(saved, true);
    EXPECT_EQ(unknown, false);
    EXPECT_EQ(notAFile, false);
    auto oldDatabase = QAWCompanionPaymentPassDatabase::initWithDevice(QAFDeviceWithPairingID(previous));
    EXPECT_EQ(oldDatabase->uniqueIDs(), (std::set<std::string>{"O1"}));
    EXPECT_EQ(host.companion->uniqueIDs(), (std::set<std::string>{"C1", "C2"}));
    EXPECT_EQ(defaultCard(), "C1");
}

TEST_F(ClientServiceTest, RemovalFailuresReplyTheirErrorAndAlertOnlyWhereTheyShould) {
    ASSERT_TRUE(save("C1"));
    addWatchPass("C1", "Blue card");
    struct Case {
        const char* name;
        std::optional<KQUUID> pairing;
        bool connected, watchAccepts;
        const char* error;
        std::vector<std::string> alerts;
    };
    const std::vector<Case> cases = {
        {"foreign pairing", KQUUID::random(), true, true, "Pairing ID doesn't match", {}},
        {"watch away", watch, false, true, "Watch not connected", {"Watch not nearby"}},
        {"watch refuses", watch, true, false, "refused by the watch", {"Could not remove Blue card"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KQUserAlertTesting::reset();
        KQUserAlertTesting::setResponder([](const KQUserAlertRequest&) { return KQUserAlertResponse::Default; });
        host.connected = c.connected;
        host.watchAccepts = c.watchAccepts;
        std::optional<bool> ok;
        KQErrorRef error;
        service->removePaymentPassWithUniqueIDForPairingIDWaitForConfirmationCompletion(
            "C1", c.pairing, true, [&](bool success, KQErrorRef e) {
                ok = success;
                error = e;
            });
        runUntilIdle();
        EXPECT_EQ(ok, false);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->localizedDescription(), c.error);
        EXPECT_EQ(alertHeaders(), c.alerts);
        EXPECT_TRUE(host.companion->paymentPassWithUniqueID("C1"));
    }
    // Without confirmation the card goes at once, whatever the watch answers.
    host.calls.clear();
    std::optional<bool> ok;
    service->removePaymentPassWithUniqueIDForPairingIDWaitForConfirmationCompletion("C1", watch, false,
                                                                                     [&](bool s, KQErrorRef) { ok = s; });
    runUntilIdle();
    EXPECT_EQ(ok, true);
    EXPECT_FALSE(host.companion->paymentPassWithUniqueID("C1"));
    EXPECT_EQ(host.calls, (std::vector<std::string>{"delete C1"}));
}

// ---- watch offers

TEST_F(ClientServiceTest, WatchOffersOpenTheCompanionAppAndWaitTogetherForOnePreflightResult) {
    KQApplicationTesting::reset();
    KQApplicationTesting::installApplication("com.orvane.Zizazi");
    auto pass = QKPaymentPass::init();
    pass->uniqueID = "C 1";
    std::vector<std::string> order;
    for (const char* name : {"first", "second"})
        service->beginProvisioningFromWatchOfferForPaymentPassWithCompletion(pass, [&order, name](bool ok, KQErrorRef e) {
            order.push_back(std::string(name) + (ok ? " YES" : " NO") + (e ? " error" : ""));
        });
    runUntilIdle();
    ASSERT_EQ(KQApplicationTesting::requests().size(), 2u);
    const KQDictionary options = KQApplicationTesting::requests()[0].options;
    EXPECT_EQ(KQApplicationTesting::requests()[0].bundleIdentifier, "com.orvane.Zizazi");
    EXPECT_EQ(options, (KQDictionary{{KQOpenApplicationOptionActivateSuspended, true},
                                     {KQOpenApplicationOptionPayloadURLIsSensitive, true},
                                     {KQOpenApplicationOptionPayloadURL,
                                      QAFCompanionAgentConnection::watchProvisioningURLForPaymentPass("C 1")}}));
    EXPECT_TRUE(order.empty());
    bool own = false;
    service->noteProvisioningPreflightCompleteWithSuccessErrorCompletion(true, nullptr, [&] { own = true; });
    EXPECT_EQ(order, (std::vector<std::string>{"first YES", "second YES"}));
    EXPECT_TRUE(own);
    // Drained: a later result reaches nobody.
    service->noteProvisioningPreflightCompleteWithSuccessErrorCompletion(false, nullptr, nullptr);
    EXPECT_EQ(order.size(), 2u);

    // No pass, or the app cannot open: NO with a displayable error (the launch error beneath).
    KQErrorRef noPass, failed;
    service->beginProvisioningFromWatchOfferForPaymentPassWithCompletion(nullptr, [&](bool, KQErrorRef e) { noPass = e; });
    KQApplicationTesting::failNextOpen();
    service->beginProvisioningFromWatchOfferForPaymentPassWithCompletion(pass, [&](bool, KQErrorRef e) { failed = e; });
    runUntilIdle();
    ASSERT_TRUE(noPass && failed);
    EXPECT_EQ(noPass->domain(), QKDisplayableErrorDomain);
    EXPECT_FALSE(noPass->userInfo().get(KQUnderlyingErrorKey).isObject());
    EXPECT_TRUE(failed->userInfo().get(KQUnderlyingErrorKey).isObject());
    service->noteWatchOfferDisplayedForPaymentPassWithUniqueID("C1");
    EXPECT_EQ(host.calls, (std::vector<std::string>{"offerDisplayed C1"}));
}

// ---- preferred payment applications

TEST_F(ClientServiceTest, APreferredApplicationAppliesLocallyAndTheWatchsAIDMapsBackToThePass) {
    writeStringTable();
    auto pass = QKPaymentPass::init();
    pass->uniqueID = "C1";
    pass->localizedDescription = "Blue card";
    pass->devicePaymentApplications = KQArray{KQDictionary{{"applicationIdentifier", "A1"}},
                                              KQDictionary{{"applicationIdentifier", "A2"}, {"network", "other"}}};
    ASSERT_TRUE(host.trovik->savePassIsLocalPass(pass, false));
    auto preferred = [&] {
        std::optional<KQDictionary> out;
        service->defaultPaymentApplicationForPassWithUniqueIDCompletion("C1", [&](auto app) { out = app; });
        return out ? out->get("applicationIdentifier").stringValue() : std::string("none");
    };
    auto choose = [&](const char* aid) {
        bool replied = false;
        service->setDefaultPaymentApplicationForPassWithUniqueIDCompletion(KQDictionary{{"applicationIdentifier", aid}}, "C1",
                                                                           [&](auto) { replied = true; });
        runUntilIdle();
        return replied;
    };
    EXPECT_EQ(preferred(), "none");
    // The watch away: kept locally, answered, and the alert names the card.
    host.connected = false;
    EXPECT_TRUE(choose("A2"));
    EXPECT_EQ(preferred(), "A2");
    ASSERT_EQ(KQUserAlertTesting::alerts().size(), 1u);
    EXPECT_EQ(KQUserAlertTesting::alerts()[0].message, "Blue card could not be changed");
    // The watch answers another AID of the card: that one is kept.
    host.connected = true;
    host.watchAnswersAID = "A1";
    EXPECT_TRUE(choose("A2"));
    EXPECT_EQ(preferred(), "A1");
    EXPECT_EQ(KQUserAlertTesting::alerts().size(), 1u);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"preferredAID A2 C1"}));
}

// ---- web-service contexts and peer payment

class WebServiceContextTest : public ClientServiceTest {
protected:
    void SetUp() override {
        ClientServiceTest::SetUp();
        VXTestRegistryDevice old;
        old.name = "Old watch";
        old.active = false;
        previous = registry->addDevice(old);
        runUntilIdle();
    }
    static bool exists(const std::optional<std::string>& path) {
        return path && KQFileManager::defaultManager()->fileExistsAtPath(*path);
    }
    std::shared_ptr<const VXDevice> previousDevice() { return QAFDeviceWithPairingID(previous); }
    KQUUID previous;
};

TEST_F(WebServiceContextTest, APaymentContextGoesToItsPairingAndForeignReadsAnswerNil) {
    const KQDictionary context{{"deviceIdentifier", "dev-1"}};
    struct Case {
        const char* name;
        std::optional<KQUUID> pairing;
        bool toRemoteAdministration, toPreviousWatch;
    };
    const std::vector<Case> cases = {
        {"current", watch, true, false},
        {"previous watch", previous, false, true},
        {"unknown pairing", KQUUID::random(), false, false},
        {"no pairing", std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.sharedContext = {};
        KQFileManager::defaultManager()->removeItemAtPath(*QAFPaymentWebServiceContextPathForDevice(previousDevice()));
        bool replied = false;
        service->setSharedPaymentWebServiceContextForPairingIDCompletion(context, c.pairing, [&] { replied = true; });
        EXPECT_TRUE(replied);
        EXPECT_EQ(host.sharedContext == context, c.toRemoteAdministration);
        const auto previousPath = QAFPaymentWebServiceContextPathForDevice(previousDevice());
        EXPECT_EQ(exists(previousPath), c.toPreviousWatch);
        if (c.toPreviousWatch) { EXPECT_EQ(QKPaymentWebServiceContextWithArchive(*previousPath), context); }
    }

    host.sharedContext = context;
    std::optional<KQDictionary> current, foreign = KQDictionary{};
    service->sharedPaymentWebServiceContextForPairingIDWithCompletion(watch, [&](auto c) { current = c; });
    service->sharedPaymentWebServiceContextForPairingIDWithCompletion(previous, [&](auto c) { foreign = c; });
    EXPECT_EQ(current, context);
    EXPECT_FALSE(foreign);
    EXPECT_TRUE(log().contains("Error: Got request for shared web service context for pairing ID " + previous.UUIDString() +
                               ", which does not match current pairing ID"));
    // Identifiers of the context never reach the log in the clear.
    for (const auto& line : log().texts()) EXPECT_EQ(line.find("dev-1"), std::string::npos) << line;
}

TEST_F(WebServiceContextTest, PeerPaymentStoresWriteTheCurrentPairingsFilesWhateverPairingTheyNameAndForeignReadsAnswerNil) {
    int contextToken = KQKelpra::registerCheck(QAFSharedPeerPaymentWebServiceChangedKelpraNotification);
    int accountToken = KQKelpra::registerCheck(QAFPeerPaymentAccountChangedKelpraNotification);
    bool posted = false;
    auto announced = [&](int token) {
        KQKelpra::check(token, &posted);
        return posted;
    };
    announced(contextToken), announced(accountToken);
    auto read = [&](const std::optional<KQUUID>& pairing) {
        std::optional<KQDictionary> context, account;
        service->sharedPeerPaymentWebServiceContextForPairingIDWithCompletion(pairing, [&](auto c) { context = c; });
        service->peerPaymentAccountForPairingIDWithCompletion(pairing, [&](auto a) { account = a; });
        auto tag = [](const std::optional<KQDictionary>& d) { return d ? d->get("tag").stringValue() : std::string("nil"); };
        return tag(context) + "/" + tag(account);
    };
    // Nothing stored yet: nil without an error.
    EXPECT_EQ(read(watch), "nil/nil");

    struct Case {
        const char* name;
        std::optional<KQUUID> pairing;
    };
    const std::vector<Case> cases = {
        {"current", watch},
        {"previous watch", previous},
        {"unknown pairing", KQUUID::random()},
        {"no pairing", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int replies = 0;
        service->setSharedPeerPaymentWebServiceContextForPairingIDCompletion(KQDictionary{{"tag", c.name}}, c.pairing,
                                                                             [&] { ++replies; });
        service->setPeerPaymentAccountForPairingIDCompletion(KQDictionary{{"tag", c.name}}, c.pairing, [&] { ++replies; });
        EXPECT_EQ(replies, 2);
        EXPECT_TRUE(announced(contextToken));
        EXPECT_TRUE(announced(accountToken));
        EXPECT_EQ(read(watch), std::string(c.name) + "/" + c.name);
    }
    // Foreign reads answer nil although the files exist.
    EXPECT_EQ(read(previous), "nil/nil");
    EXPECT_TRUE(log().contains("Error: Got request for peer payment account for pairing ID " + previous.UUIDString()));
    KQKelpra::cancel(contextToken);
    KQKelpra::cancel(accountToken);
}

TEST_F(ClientServiceTest, TheEnrollmentSignatureIsTheWatchsOverTheDigestOfTheJoinedInputs) {
    auto target = QAFPaymentWebServiceCompanionTargetDevice::initWithContextResponseQueue(0, KQQueue::main());
    host.webService = QKPaymentWebService::initWithContextTargetDeviceArchiver({}, target);
    target->_setAnswer("trustedDeviceEnrollmentInfo", QAFTargetDeviceAnswer{true, nullptr, KQDictionary{{"deviceDUID", "A"}}});
    const KQData signature{0xde, 0xad};
    target->_setAnswer("signData", QAFTargetDeviceAnswer{true, KQError::make("watch.sign", 7),
                                                         KQDictionary{{"signature", signature},
                                                                      {"certificates", KQDictionary{{"0", "cert-0"}, {"1", "cert-1"}}},
                                                                      {"certificateVersion", int64_t(3)}}});
    std::optional<std::string> certificate;
    uint64_t version = 0;
    std::optional<KQData> signed_;
    KQErrorRef error;
    int calls = 0;
    service->trustedDeviceEnrollmentSignatureWithAccountPRIDSessionDataHandler(
        "B", KQData{0x00}, [&](std::optional<std::string> c, uint64_t v, std::optional<KQData> s, KQErrorRef e) {
            ++calls;
            certificate = c, version = v, signed_ = s, error = e;
        });
    runUntilIdle();
    ASSERT_EQ(calls, 1);
    const KQData joined{0x41, 0x42, 0x00};
    EXPECT_EQ(target->journal(), (std::vector<std::string>{"trustedDeviceEnrollmentInfo",
                                                          "signData " + KQDataHexString(KQCrypto::sha256(joined)) + " mode 0"}));
    EXPECT_EQ(certificate, "cert-0");
    EXPECT_EQ(version, 3u);
    EXPECT_EQ(signed_, signature);
    // The watch's error is handed back unchanged.
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), "watch.sign");
    EXPECT_EQ(error->code(), 7);
}

// ---- the watch pass-library objects' delegate and data source

TEST_F(ClientServiceTest, PassLibraryAdditionsSaveOnlyPaymentPassesAndCompleteOnTheMainQueue) {
    auto card = QKPaymentPass::init();
    card->uniqueID = "C1";
    card->style = 6;
    const std::string folder = root() + "/library/C1";
    KQFileManager::defaultManager()->createDirectoryAtPath(folder, true, {});
    card->setDataAccessor(QKFileDataAccessor::initWithFileURL(KQURL::fileURLWithPath(*QKPassWriteBundle(*card, folder))));
    auto ticket = QKPass::init();
    ticket->uniqueID = "T1";
    auto addedOnMain = [&](std::vector<std::shared_ptr<QKPass>> passes) {
        std::optional<bool> onMain;
        service->passLibraryRequestsAdditionOfPassesCompletion(nullptr, passes, [&] { onMain = KQQueue::main()->isCurrent(); });
        runUntilIdle();
        return onMain.value_or(false);
    };
    EXPECT_TRUE(addedOnMain({ticket}));
    EXPECT_TRUE(host.companion->uniqueIDs().empty());
    EXPECT_TRUE(addedOnMain({card, ticket}));
    EXPECT_EQ(host.companion->uniqueIDs(), (std::set<std::string>{"C1"}));

    // A deletion leaves the secure element and the default card alone.
    bool deleted = false;
    service->passLibraryRequestsDeletionOfPassWithUniqueIDCompletion(nullptr, "C1", [&] { deleted = true; });
    runUntilIdle();
    EXPECT_TRUE(deleted);
    EXPECT_TRUE(host.companion->uniqueIDs().empty());
    EXPECT_TRUE(host.calls.empty());

    EXPECT_FALSE(service->secureElementIdentifiers());
    registry->setProperty(watch, QAFDevicePropertySecureElementIdentifiers, KQArray{"SE1"});
    runUntilIdle();
    EXPECT_EQ(service->secureElementIdentifiers(), (std::vector<std::string>{"SE1"}));
}

}  // namespace
