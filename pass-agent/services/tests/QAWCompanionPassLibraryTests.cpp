/*
 * Exercises the pass library from the client's end of a connection: what given entitlements let a
 * caller read, change or hear about. Listener builds a library for a connection it accepts, on top
 * of a shared database and a FakeAgent, and the fixture fills that database with three cards.
 * Tests send requests through a proxy, drain the queue with runUntilIdle() and then look at the
 * answers. Adds and deletes are judged by the agent's log, broadcasts by what a RecordingClient
 * was told. The filter's access rule is also tested alone, without a connection.
 */
#include "pass-agent/services/QAWCompanionPassLibrary.h"

#include <gtest/gtest.h>

#include "pass-agent/stores/QAWCompanionPaymentPassDatabase.h"
#include "platform/fs/KQFileManager.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/ipc/KQQIPCTesting.h"
#include "platform/kits/passes/QAFCompanionAgentConnection.h"
#include "platform/kits/passes/QAFDevices.h"
#include "platform/kits/passes/QAFProtoSend.h"
#include "platform/kits/passes/QAFTrovikDatabase.h"
#include "platform/kits/passes/QAFUtilities.h"
#include "platform/kits/passes/QKPassBundle.h"
#include "platform/kits/passes/QKPassNotifications.h"
#include "platform/kits/passes/QKPaymentWebService.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/testing/VXPairedWatchTest.h"

namespace {

constexpr const char* kService = "com.test.watchpasslibrary";
// Shared by card-a and card-b but not card-c, so an entitlement for this type opens two of the
// three saved cards.
constexpr const char* kTicketType = "pass.com.example.ticket";

// The agent's side: records what the library asks and does it on the database.
class FakeAgent : public QAWPassLibraryDelegate, public QAWCompanionPassLibraryDataSource {
public:
    void passLibraryRequestsDeletionOfPassWithUniqueIDCompletion(const std::shared_ptr<QAWCompanionPassLibrary>&,
                                                                 const std::string& uniqueID,
                                                                 std::function<void()> completion) override {
        // The request is logged and nothing is removed from the database, so tests look for
        // "delete card-b" here rather than for a missing card.
        calls.push_back("delete " + uniqueID);
        // Completing inside the call lets the client's own answer arrive within the same
        // runUntilIdle().
        completion();
    }
    void passLibraryRequestsAdditionOfPassesCompletion(const std::shared_ptr<QAWCompanionPassLibrary>&,
                                                       const std::vector<std::shared_ptr<QKPass>>& passes,
                                                       std::function<void()> completion) override {
        // One entry stands for the whole batch: passes x and y give "add x y", so the size of
        // calls counts requests, not passes.
        std::string entry = "add";
        for (const auto& p : passes) entry += " " + p->uniqueID;
        calls.push_back(entry);
        completion();
    }
    void passLibraryRequestsMigrateData(const std::shared_ptr<QAWCompanionPassLibrary>&) override { calls.push_back("migrate"); }
    std::optional<std::vector<std::string>> secureElementIdentifiers() override { return elements; }
    std::shared_ptr<QKPaymentWebService> paymentWebService() override { return webService; }

    std::vector<std::string> calls;
    // Starts as nullopt, which is distinct from an empty list. A test that wants a match sets it
    // to "SE1", the identifier save() puts on a card's application.
    std::optional<std::vector<std::string>> elements;
    // Null until a test sets it; only the verification code test does.
    std::shared_ptr<QKPaymentWebService> webService;
};

// The object a client exports to hear broadcasts. It keeps them in arrival order as text such as
// "removed card-a", so a test can compare the full list at once.
class RecordingClient : public QKPassLibraryClientProtocol {
public:
    void passAdded(std::shared_ptr<QKPass> p) override { events.push_back("added " + p->uniqueID); }
    void passUpdated(std::shared_ptr<QKPass> p) override { events.push_back("updated " + p->uniqueID); }
    void passRemoved(std::shared_ptr<QKPass> p) override { events.push_back("removed " + p->uniqueID); }
    std::vector<std::string> events;
};

// Accepts connections and gives each its own library, while the database and the agent are shared
// by all of them. Both fields must be set before the listener resumes, since they are handed to
// the library as it is built.
class Listener : public KQQIPCListenerDelegate {
public:
    bool listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>&,
                                           const std::shared_ptr<KQQIPCConnection>& c) override {
        auto library = QAWCompanionPassLibrary::initWithConnectionCompanionPaymentPassDatabaseDataSource(c, database, agent);
        library->setDelegate(agent);
        // Stored weakly on purpose: a strong reference here would keep the library alive after its
        // connection has gone, and the last test checks that it expires.
        libraries.push_back(library);
        // The local pointer ends with this method, so the library lives on through the connection
        // that exports it. It is exported before resume() so that the first message finds a
        // target.
        c->setExportedObject(std::static_pointer_cast<QKPassLibraryServiceProtocol>(library));
        c->resume();
        return true;
    }
    std::shared_ptr<QAWCompanionPaymentPassDatabase> database;
    std::shared_ptr<FakeAgent> agent;
    // In order of acceptance. Tests take index 0 for the first client they connected.
    std::vector<std::weak_ptr<QAWCompanionPassLibrary>> libraries;
};

// Describes a card for save(). Fields left at their defaults are stored as empty values, which
// lets a card lack a team, an application or an FPAN.
struct Card {
    std::string id;
    std::string type = "";
    std::string serial = "";
    std::string team = "";
    std::set<std::string> apps = {};
    std::string fpan = "";
    // When false the application dictionary has no dpanIdentifier key at all, rather than an empty
    // one.
    bool dpan = true;
};

// Runs the listener and three cards for each test. The cards differ so that one entitlement can
// pick out a subset: the ticket type opens card-a and card-b, TEAMA only card-a, TEAMC only
// card-c.
class CompanionPassLibraryTest : public VXPairedWatchTest {
protected:
    void SetUp() override {
        VXPairedWatchTest::SetUp();
        agent = std::make_shared<FakeAgent>();
        listenerDelegate = std::make_shared<Listener>();
        // The delegate gets its database and agent before the listener resumes, because an
        // accepted connection reads both at once.
        listenerDelegate->database = QAWCompanionPaymentPassDatabase::init();
        listenerDelegate->agent = agent;
        listener = KQQIPCListener::initWithServiceName(kService);
        listener->setDelegate(listenerDelegate);
        listener->resume();
        // The only one of the three with an application identifier and an FPAN, so lookups by
        // those values can match no other card.
        save({"card-a", kTicketType, "A", "TEAMA", {"com.example.bank"}, "fpan-a"});
        save({"card-b", kTicketType, "B"});
        save({"card-c", "pass.com.other", "C", "TEAMC"});
    }
    void TearDown() override {
        // A test may have invalidated a client already, so this can be the second call on the same
        // connection.
        for (auto& c : clients) c->invalidate();
        clients.clear();
        listener->invalidate();
        // Lets the work queued by the invalidations finish while the fixture's members and the
        // base class's environment still exist.
        runUntilIdle();
        VXPairedWatchTest::TearDown();
    }
    // Stores a card in both places the tests read from: its bundle goes into the companion
    // database and the pass itself into the shared pass database. A failed ASSERT leaves only this
    // method, not the test that called it.
    void save(const Card& card) {
        auto pass = QKPaymentPass::init();
        pass->uniqueID = card.id;
        pass->passTypeIdentifier = card.type;
        pass->serialNumber = card.serial;
        pass->teamID = card.team;
        pass->associatedApplicationIdentifiers = card.apps;
        pass->primaryAccountIdentifier = card.fpan;
        KQDictionary application{{"secureElementIdentifier", "SE1"}};
        // Derived from the card's ID, so card-a has "dpan-card-a" and each DPAN is unique.
        if (card.dpan) application.set(KQValue("dpanIdentifier"), KQValue("dpan-" + card.id));
        pass->devicePaymentApplications = KQArray{application};
        // A folder per card keeps bundles from overwriting one another.
        const std::string folder = root() + "/incoming/" + card.id;
        KQFileManager::defaultManager()->createDirectoryAtPath(folder, true, {});
        auto bundle = QKPassWriteBundle(*pass, folder);
        ASSERT_TRUE(bundle);
        // Gives the bundle a plain resource beside its pass.json; the bundle resource test asks
        // for it by name. It has to be written before the bundle is saved to the database.
        KQFileManager::defaultManager()->writeData(KQData{1, 2, 3}, *bundle + "/logo.png");
        std::optional<bool> ok;
        // The handler writes to a local variable by reference, so the queue must be drained before
        // this method returns.
        listenerDelegate->database->savePaymentPassAtURLWithUniqueIDCompletion(KQURL::fileURLWithPath(*bundle), card.id,
                                                                                [&](bool s) { ok = s; });
        runUntilIdle();
        ASSERT_EQ(ok, true);
        // Set after the bundle was written, so the bundle doesn't carry this value. A client that
        // reads 5 back can only have got it by way of the shared pass database.
        pass->settings = 5;
        ASSERT_TRUE(QAFTrovikDatabase::sharedDatabase()->savePassIsLocalPass(pass, false));
    }
    // Opens a client connection whose peer holds the given entitlements and returns the proxy to
    // its library. Pass a RecordingClient to hear broadcasts; without one the connection exports
    // nothing.
    std::shared_ptr<QKPassLibraryServiceProtocol> connect(KQDictionary entitlements,
                                                          std::shared_ptr<RecordingClient> events = nullptr) {
        auto c = KQQIPCTesting::connectAs(kService, KQPeerIdentity::withBundleIdentifier("com.test.client", entitlements));
        c->setRemoteObjectInterface(QKPassLibraryServiceInterface());
        // The interface and object are set before resume(), so no broadcast can arrive ahead of
        // its receiver.
        if (events) {
            c->setExportedInterface(QKPassLibraryInterface());
            c->setExportedObject(std::static_pointer_cast<QKPassLibraryClientProtocol>(events));
        }
        c->resume();
        // Keeps the connection alive for the rest of the test and lets TearDown() close it; the
        // caller receives just the proxy.
        clients.push_back(c);
        return c->remoteObjectProxy<QKPassLibraryServiceProtocol>();
    }
    static std::vector<std::string> ids(const QKPassLibraryServiceProtocol::Passes& passes) {
        std::vector<std::string> out;
        for (const auto& p : passes) out.push_back(p->uniqueID);
        // Sorted so that comparisons don't depend on the order in which the library lists passes.
        std::sort(out.begin(), out.end());
        return out;
    }
    std::vector<std::string> passes(QKPassLibraryServiceProtocol& library) {
        // The placeholder keeps a handler that never ran apart from one that answered with an
        // empty list.
        std::vector<std::string> out = {"no answer"};
        library.getPassesWithHandler([&](QKPassLibraryServiceProtocol::Passes p) { out = ids(p); });
        runUntilIdle();
        return out;
    }
    // Null means either a null answer or no answer. A test that must tell the two apart needs a
    // flag of its own.
    std::shared_ptr<QKPass> pass(QKPassLibraryServiceProtocol& library, const std::string& id) {
        std::shared_ptr<QKPass> out;
        library.getPassWithUniqueIDHandler(id, [&](std::shared_ptr<QKPass> p) { out = p; });
        runUntilIdle();
        return out;
    }
    // Builds the bytes a client would send to add or replace a pass. Only the three identifying
    // fields are set, as the tests vary nothing else.
    KQData archiveOf(const std::string& id, const std::string& type, const std::string& serial) {
        auto p = QKPaymentPass::init();
        p->uniqueID = id;
        p->passTypeIdentifier = type;
        p->serialNumber = serial;
        return p->archiveData();
    }

    std::shared_ptr<FakeAgent> agent;
    std::shared_ptr<Listener> listenerDelegate;
    std::shared_ptr<KQQIPCListener> listener;
    std::vector<std::shared_ptr<KQQIPCConnection>> clients;
    const KQDictionary allAccess{{QKEntitlementPassesAllAccess, true}};
};

// Type 1 gives a QKPaymentPass and other types a plain QKPass, so a case can vary the kind of
// object along with its type number. The cast brings both branches of the conditional to one
// pointer type.
std::shared_ptr<QKPass> makePass(int64_t type, std::string typeID, std::string team, std::set<std::string> associated,
                                 std::set<std::string> apps) {
    auto p = type == 1 ? std::static_pointer_cast<QKPass>(QKPaymentPass::init()) : QKPass::init();
    p->passType = type;
    p->passTypeIdentifier = std::move(typeID);
    p->teamID = std::move(team);
    p->associatedPassTypeIdentifiers = std::move(associated);
    p->associatedApplicationIdentifiers = std::move(apps);
    return p;
}

TEST(PassLibraryFilterTest, TheAccessRuleDecidesInItsOrder) {
    struct Case {
        const char* name;
        KQDictionary entitlements;
        std::shared_ptr<QKPass> pass;
        bool allowed;
    };
    const KQArray types{"pass.t"};
    // Each case grants at most one entitlement, so a result has one possible cause. For instance,
    // "app.1" opens a pass of type 1 that lists it, yet the same entitlement and the same list
    // fail for type 0.
    const std::vector<Case> cases = {
        {"all access, any pass", {{QKEntitlementPassesAllAccess, true}}, makePass(0, "x", "", {}, {}), true},
        {"pass type ID", {{QKEntitlementPassTypeIdentifiers, types}}, makePass(0, "pass.t", "", {}, {}), true},
        {"team ID", {{QKEntitlementTeamIdentifiers, KQArray{"T1"}}}, makePass(0, "x", "T1", {}, {}), true},
        {"associated pass type", {{QKEntitlementPassTypeIdentifiers, types}}, makePass(0, "x", "", {"pass.t"}, {}), true},
        {"payment, application ID", {{QKEntitlementApplicationIdentifier, "app.1"}}, makePass(1, "x", "", {}, {"app.1"}), true},
        {"payment, other application", {{QKEntitlementApplicationIdentifier, "app.2"}}, makePass(1, "x", "", {}, {"app.1"}), false},
        {"not payment, application ID", {{QKEntitlementApplicationIdentifier, "app.1"}}, makePass(0, "x", "", {}, {"app.1"}), false},
        {"payment all access alone", {{QKEntitlementPaymentAllAccess, true}}, makePass(1, "x", "", {}, {}), false},
        {"all access as a string", {{QKEntitlementPassesAllAccess, "YES"}}, makePass(0, "x", "", {}, {}), false},
        {"nothing", {}, makePass(1, "x", "", {}, {}), false},
    };
    for (const auto& c : cases) {
        QAFPassLibraryFilter filter(
            QKEntitlementWhitelist::initWithPeerIdentity(KQPeerIdentity::withBundleIdentifier("x", c.entitlements)));
        EXPECT_EQ(filter.allowAccessToPass(c.pass), c.allowed) << c.name;
        // The two methods must agree: a pass comes back non-null exactly when access is allowed.
        EXPECT_EQ(filter.filterPassIfNeeded(c.pass) != nullptr, c.allowed) << c.name;
    }
    // Not a pass: denied unless all access.
    QAFPassLibraryFilter none(QKEntitlementWhitelist{});
    EXPECT_FALSE(none.allowAccessToPass(QKImageSet::initWithType(1, {})));
    // Payment all access keeps a set whole though the rule denies each member.
    QKEntitlementWhitelist payment;
    // Set on the whitelist directly, without a peer identity, so nothing else is granted.
    payment.paymentAllAccess = true;
    const std::vector<std::shared_ptr<QKPass>> set = {makePass(1, "x", "", {}, {}), makePass(0, "y", "", {}, {})};
    EXPECT_EQ(QAFPassLibraryFilter(payment).entitlementFilteredPasses(set).size(), 2u);
    EXPECT_TRUE(none.entitlementFilteredPasses(set).empty());
}

// Sends eight requests that must all be answered, though none may reveal or change anything. A
// handler for a read adds 1 only for an empty answer, so one leaked pass would leave the total
// below 8.
TEST_F(CompanionPassLibraryTest, AClientWithoutEntitlementsSeesNothingAndChangesNothing) {
    auto library = connect({});
    EXPECT_TRUE(passes(*library).empty());
    int answers = 0;
    library->getPassWithUniqueIDHandler("card-a", [&](std::shared_ptr<QKPass> p) { answers += !p; });
    library->getPassWithPassTypeIDSerialNumberHandler(kTicketType, "A", [&](std::shared_ptr<QKPass> p) { answers += !p; });
    library->getManifestHashAndSettingsForPassTypeIDSerialNumberHandler(
        kTicketType, "A", [&](std::optional<KQData> h, uint64_t s) { answers += !h && s == 0; });
    library->passWithFPANIdentifierHandler("fpan-a", [&](std::shared_ptr<QKPaymentPass> p) { answers += !p; });
    library->passWithDPANIdentifierHandler("dpan-card-a", [&](std::shared_ptr<QKPaymentPass> p) { answers += !p; });
    library->getContentForUniqueIDHandler("card-a", [&](std::shared_ptr<QKContent> c) { answers += !c; });
    library->addPassesWithDataHandler(KQArray{archiveOf("new", "t", "1")}, [&](uint64_t status) { answers += status == 0; });
    // This handler carries no result, so it counts the bare answer. Whether the removal was
    // refused shows in the agent's log.
    library->removePassWithUniqueIDDiagnosticReasonHandler("card-a", "test", [&] { ++answers; });
    runUntilIdle();
    EXPECT_EQ(answers, 8);
    // The check that proves refusal: adding answers status 0 here and also with all access, so the
    // status can't tell the two apart.
    EXPECT_TRUE(agent->calls.empty());
    EXPECT_EQ(listenerDelegate->database->uniqueIDs().size(), 3u);
}

TEST_F(CompanionPassLibraryTest, ATypeOrMaskChoosesBetweenNoneEmptyAndAll) {
    auto library = connect(allAccess);
    const std::vector<std::string> all = {"card-a", "card-b", "card-c"};
    // Each variable starts as something other than its expected result: a list where nullopt is
    // expected, nullopt where a list is expected. A handler that never ran therefore fails the
    // test.
    std::optional<std::vector<std::string>> ofType0 = std::vector<std::string>{"no answer"}, ofType1;
    library->getPassesOfTypeHandler(0, [&](std::optional<QKPassLibraryServiceProtocol::Passes> p) {
        ofType0 = p ? std::optional(ids(*p)) : std::nullopt;
    });
    library->getPassesOfTypeHandler(1, [&](std::optional<QKPassLibraryServiceProtocol::Passes> p) {
        if (p) ofType1 = ids(*p);
    });
    std::map<uint64_t, std::vector<std::string>> byMask;
    // Mask 2 must match none of the cards, and 3, which adds the lowest bit, all three. Mask 0
    // also selects everything, unlike type 0 above, which yields no list. The handler copies mask
    // because it runs after the loop has moved on.
    for (uint64_t mask : {0, 2, 3})
        library->getPassesAndCatalogOfPassTypesLimitResultsWithHandler(
            mask, false, [&, mask](QKPassLibraryServiceProtocol::Passes p, std::shared_ptr<QKCatalog> catalog) {
                EXPECT_FALSE(catalog);
                byMask[mask] = ids(p);
            });
    // The starting values differ from the expected 3 and 0, so a missing answer is noticed.
    uint64_t count1 = 0, count0 = 9;
    library->countPassesOfTypeHandler(1, [&](uint64_t n) { count1 = n; });
    library->countPassesOfTypeHandler(0, [&](uint64_t n) { count0 = n; });
    runUntilIdle();
    EXPECT_EQ(ofType0, std::nullopt);
    EXPECT_EQ(ofType1, all);
    EXPECT_EQ(byMask[0], all);
    EXPECT_TRUE(byMask[2].empty());
    EXPECT_EQ(byMask[3], all);
    EXPECT_EQ(count1, 3u);
    EXPECT_EQ(count0, 0u);
}

TEST_F(CompanionPassLibraryTest, AReplaceNeedsAVisiblePassOfTheSameUniqueID) {
    struct Case {
        const char* name;
        KQDictionary entitlements;
        KQData data;
        bool answer;
    };
    // The database holds card-a with the ticket type and serial "A". "card-other" has that same
    // type and serial but a different unique ID, so it is turned down even with all access. In the
    // fourth case the data fits card-a, but the client may see only card-c.
    const std::vector<Case> cases = {
        {"no visible match, all access", allAccess, archiveOf("card-z", kTicketType, "Z"), false},
        {"visible, same ID", {{QKEntitlementPassTypeIdentifiers, KQArray{kTicketType}}}, archiveOf("card-a", kTicketType, "A"), true},
        {"visible, another unique ID", allAccess, archiveOf("card-other", kTicketType, "A"), false},
        {"invisible pass", {{QKEntitlementPassTypeIdentifiers, KQArray{"pass.com.other"}}}, archiveOf("card-a", kTicketType, "A"), false},
        {"not pass data", allAccess, KQData{1, 2}, false},
    };
    for (const auto& c : cases) {
        // The agent is shared by all cases, so its log must start empty for the count below to
        // belong to one case.
        agent->calls.clear();
        auto library = connect(c.entitlements);
        // Nullopt doesn't compare equal to false, so a refusal has to be answered, not just left
        // silent.
        std::optional<bool> answer;
        library->replacePassWithPassDataHandler(c.data, [&](bool ok) { answer = ok; });
        runUntilIdle();
        EXPECT_EQ(answer, c.answer) << c.name;
        // A successful replace makes a single request to the agent; a refused one makes none.
        EXPECT_EQ(agent->calls.size(), c.answer ? 1u : 0u) << c.name;
    }
}

TEST_F(CompanionPassLibraryTest, AllAccessAddsAndRemovesThroughTheAgent) {
    auto library = connect(allAccess);
    std::optional<uint64_t> status;
    // The second item is not a pass archive. It is left out while the valid one still goes to the
    // agent, and the status remains 0.
    library->addPassesWithDataHandler(KQArray{archiveOf("new-1", "t", "1"), KQData{9}}, [&](uint64_t s) { status = s; });
    bool removed = false;
    library->removePassWithUniqueIDDiagnosticReasonHandler("card-b", "user", [&] { removed = true; });
    runUntilIdle();
    EXPECT_EQ(status, 0u);
    EXPECT_TRUE(removed);
    EXPECT_EQ(agent->calls, (std::vector<std::string>{"add new-1", "delete card-b"}));
}

TEST_F(CompanionPassLibraryTest, DPANNeedsAllAccessWhileFPANFindsAVisiblePass) {
    // The watch database's descriptions carry the card's DPAN.
    auto typeOnly = connect({{QKEntitlementPassTypeIdentifiers, KQArray{kTicketType}}});
    auto full = connect(allAccess);
    std::shared_ptr<QKPaymentPass> dpanLimited, dpanFull, fpanLimited;
    // The limited client is expected to get null, which is also the starting value; this flag
    // shows that the handler really ran.
    bool answered = false;
    typeOnly->passWithDPANIdentifierHandler("dpan-card-a", [&](std::shared_ptr<QKPaymentPass> p) { dpanLimited = p; answered = true; });
    full->passWithDPANIdentifierHandler("dpan-card-a", [&](std::shared_ptr<QKPaymentPass> p) { dpanFull = p; });
    // The same client that is refused by DPAN finds card-a by FPAN, since its type entitlement
    // makes the card visible.
    typeOnly->passWithFPANIdentifierHandler("fpan-a", [&](std::shared_ptr<QKPaymentPass> p) { fpanLimited = p; });
    runUntilIdle();
    EXPECT_TRUE(answered);
    EXPECT_FALSE(dpanLimited);
    ASSERT_TRUE(dpanFull);
    EXPECT_EQ(dpanFull->uniqueID, "card-a");
    ASSERT_TRUE(fpanLimited);
    EXPECT_EQ(fpanLimited->uniqueID, "card-a");
}

TEST_F(CompanionPassLibraryTest, AnEmptyIdentifierFindsNoCardThatLacksOne) {
    // The DPAN half of the test depends on this card, because the three from SetUp() all have one.
    // For FPAN, card-b and card-c already hold an empty value that an empty search could match.
    save({"card-d", kTicketType, "D", "TEAMA", {}, "", false});  // neither an FPAN nor a DPAN
    auto full = connect(allAccess);
    int answers = 0;
    std::shared_ptr<QKPaymentPass> byFPAN, byDPAN;
    full->passWithFPANIdentifierHandler("", [&](std::shared_ptr<QKPaymentPass> p) { byFPAN = p; ++answers; });
    full->passWithDPANIdentifierHandler("", [&](std::shared_ptr<QKPaymentPass> p) { byDPAN = p; ++answers; });
    runUntilIdle();
    EXPECT_EQ(answers, 2);
    EXPECT_FALSE(byFPAN);
    EXPECT_FALSE(byDPAN);
}

TEST_F(CompanionPassLibraryTest, VerificationCodesAnswerInTheWatchFrameworksDomain) {
    // The agent hands this service to the library, so it is in place before any code is submitted.
    agent->webService = QKPaymentWebService::initWithContextTargetDeviceArchiver({}, nullptr, {});
    auto library = connect(allAccess);
    // Submits and drains the queue before returning, so the pair holds the final answer. Its first
    // half remains nullopt if the handler never ran.
    auto submit = [&](const std::string& id) {
        std::pair<std::optional<bool>, KQErrorRef> out;
        library->submitVerificationCodeVerificationDataForPassWithUniqueIDHandler("123456", KQData{7}, id,
                                                                                  [&](bool ok, KQErrorRef e) {
                                                                                      out = {ok, e};
                                                                                  });
        runUntilIdle();
        return out;
    };
    auto [ok, error] = submit("card-a");
    EXPECT_EQ(ok, true);
    EXPECT_FALSE(error);
    // The code never reaches the journal.
    for (const auto& call : agent->webService->journal()) EXPECT_EQ(call.find("123456"), std::string::npos);
    std::tie(ok, error) = submit("not-a-card");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), -1002);
    EXPECT_EQ(error->domain(), QAFErrorDomain);
    // With the watch gone, a known card fails with -1003 instead of succeeding. Draining the queue
    // first lets the removal take effect.
    registry->removeDevice(watch);
    runUntilIdle();
    std::tie(ok, error) = submit("card-a");
    EXPECT_EQ(ok, false);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), -1003);
    // An unknown card still gives -1002 without a watch, so the check for the pass takes
    // precedence over the check for the device.
    std::tie(ok, error) = submit("not-a-card");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), -1002);
}

TEST_F(CompanionPassLibraryTest, APreparedPassIsRemoteNamedAndCarriesTheWatchSettings) {
    registry->setProperty(watch, VXDevicePropertyName, KQValue("Wrist"));
    // Matches the secureElementIdentifier that save() stores, which is what the
    // isOnPairedSecureElement check below relies on.
    agent->elements = std::vector<std::string>{"SE1"};
    runUntilIdle();
    // TEAMA makes card-a visible without granting all access, so the two clients can compare what
    // they get of the same card.
    auto limited = connect({{QKEntitlementTeamIdentifiers, KQArray{"TEAMA"}}});
    auto full = connect(allAccess);
    auto p = std::dynamic_pointer_cast<QKPaymentPass>(pass(*limited, "card-a"));
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->remotePass);
    EXPECT_EQ(p->deviceName, "Wrist");
    EXPECT_EQ(p->passLibraryServiceName, QKCompanionWatchPassLibraryConnServiceName);
    EXPECT_EQ(p->settings, 5u);
    const KQDictionary limitedApp = p->devicePaymentApplications.values().at(0).dictionaryValue();
    // The limited client learns that the application is on the paired watch's secure element, but
    // the DPAN and the element's identifier are withheld from it.
    EXPECT_TRUE(limitedApp.get("isOnPairedSecureElement").boolValue());
    EXPECT_EQ(limitedApp.get("dpanIdentifier").stringValue(), "");
    EXPECT_EQ(limitedApp.get("secureElementIdentifier").stringValue(), "");
    auto q = std::dynamic_pointer_cast<QKPaymentPass>(pass(*full, "card-a"));
    ASSERT_TRUE(q);
    EXPECT_EQ(q->devicePaymentApplications.values().at(0).dictionaryValue().get("dpanIdentifier").stringValue(),
              "dpan-card-a");
    // card-b has no team, so the team entitlement doesn't reach it.
    EXPECT_FALSE(pass(*limited, "card-b"));
}

TEST_F(CompanionPassLibraryTest, DefaultAndExpressPassesComeFromTheSyncedDomainAndTheCapabilityFromTheRegistry) {
    auto accessor = QEJDomainAccessor::initWithDomain(QAFDefaultsDomain);
    // The domain stores only unique IDs; the library has to turn them into passes. Two different
    // cards are used so that mixing up the keys would show.
    accessor->setObjectForKey(KQValue("card-b"), QAFDefaultPaymentPassDefault);
    accessor->setObjectForKey(KQValue("card-c"), QAFExpressFelicaTransitPaymentPassUniqueIDDefault);
    auto library = connect(allAccess);
    std::shared_ptr<QKPaymentPass> defaultPass, express;
    std::vector<bool> felica;
    library->defaultPaymentPassWithHandler([&](std::shared_ptr<QKPaymentPass> p) { defaultPass = p; });
    library->expressFelicaTransitPassWithHandler([&](std::shared_ptr<QKPaymentPass> p) { express = p; });
    library->canAddFelicaPassWithHandler([&](bool yes) { felica.push_back(yes); });
    // The first capability question must be answered before the registry changes; otherwise both
    // answers could reflect the new state and {false, true} would not come out.
    runUntilIdle();
    registry->setCapabilities(watch, {QAWExpressFelicaTransitCapability});
    runUntilIdle();
    library->canAddFelicaPassWithHandler([&](bool yes) { felica.push_back(yes); });
    runUntilIdle();
    ASSERT_TRUE(defaultPass);
    EXPECT_EQ(defaultPass->uniqueID, "card-b");
    ASSERT_TRUE(express);
    EXPECT_EQ(express->uniqueID, "card-c");
    EXPECT_EQ(felica, (std::vector<bool>{false, true}));
}

TEST_F(CompanionPassLibraryTest, BundleResourcesArePlainFilesOfThePassesOwnBundle) {
    auto library = connect(allAccess);
    struct Case {
        const char* name;
        const char* extension;
        bool found;
    };
    // A name or extension with a path separator is refused even where the path might lead to a
    // real file, and so is an empty name. "logo.png" is the file save() added, and "pass.json"
    // shows that the pass's own description can be read as well.
    const std::vector<Case> cases = {
        {"logo", "png", true},         {"../logo", "png", false}, {"a/logo", "png", false},
        {"", "png", false},            {"logo", "../png", false}, {"pass", "json", true},
    };
    for (const auto& c : cases) {
        // The outer optional tells whether the handler ran, the inner one whether data was found.
        // A refusal is thus an outer value holding nullopt.
        std::optional<std::optional<KQData>> out;
        library->getDataForBundleResourceNamedWithExtensionObjectUniqueIdentifierHandler(
            c.name, c.extension, "card-a", [&](std::optional<KQData> d) { out = d; });
        runUntilIdle();
        ASSERT_TRUE(out) << c.name;
        EXPECT_EQ(out->has_value(), c.found) << c.name;
    }
    // A NUL cannot travel in a message; one handed in directly is refused too.
    std::optional<std::optional<KQData>> withNul;
    // Calls the library object itself, past the connection, and expects the answer before the call
    // returns. The explicit length 6 matters: without it the string would end at the NUL and
    // become "logo", which does exist.
    listenerDelegate->libraries.at(0).lock()->getDataForBundleResourceNamedWithExtensionObjectUniqueIdentifierHandler(
        std::string("logo\0x", 6), "png", "card-a", [&](std::optional<KQData> d) { withNul = d; });
    ASSERT_TRUE(withNul);
    EXPECT_FALSE(withNul->has_value());
}

TEST_F(CompanionPassLibraryTest, BroadcastsReachOnlyClientsThatMaySeeThePassAlsoWhenSuspended) {
    auto seeing = std::make_shared<RecordingClient>();
    auto blind = std::make_shared<RecordingClient>();
    auto seeingLibrary = connect({{QKEntitlementPassTypeIdentifiers, KQArray{kTicketType}}}, seeing);
    auto blindLibrary = connect({{QKEntitlementTeamIdentifiers, KQArray{"nobody"}}}, blind);
    // Suspending the client must not stop its broadcasts: the removal below is still expected to
    // reach it.
    seeingLibrary->serviceSuspended();
    // Both connections have to be accepted before the removal, or there would be no library to
    // pass it on.
    runUntilIdle();
    bool done = false;
    // Removes the card in the database directly, with no client asking for it, so the event comes
    // from the database change itself.
    listenerDelegate->database->removePaymentPassWithUniqueIDCompletion("card-a", [&](bool, KQErrorRef) { done = true; });
    runUntilIdle();
    ASSERT_TRUE(done);
    EXPECT_EQ(seeing->events, (std::vector<std::string>{"removed card-a"}));
    EXPECT_TRUE(blind->events.empty());

    // A gone connection gets nothing, and its library goes with it.
    clients.at(0)->invalidate();
    runUntilIdle();
    // The connection was the library's last owner, so dropping it must free the library.
    EXPECT_TRUE(listenerDelegate->libraries.at(0).expired());
    done = false;
    // card-b also has the ticket type, so this client would have been told if it were still
    // connected. Its count therefore has to stay at the single event for card-a.
    listenerDelegate->database->removePaymentPassWithUniqueIDCompletion("card-b", [&](bool, KQErrorRef) { done = true; });
    runUntilIdle();
    ASSERT_TRUE(done);
    EXPECT_EQ(seeing->events.size(), 1u);
}

}  // namespace
