/*
 * Runs the provider and the archiving manager against a test bulletin service and a clock moved by
 * hand, and checks three outcomes: the requests held, the calls in the service's journal and the
 * file on disk. The provider tests connect a provider themselves, whereas the manager tests go
 * through QAWBulletinManager::archive(), which loads or creates the manager and wires its
 * provider. Writes are delayed by about a second, so a test has to advance the clock before it
 * looks for the file. The small archivable classes at the top produce well-formed archives with
 * contents the real classes do not expect.
 */
#include "pass-agent/bulletins/QAWBulletinManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/archive/KQKeyedArchiver.h"
#include "platform/fs/KQFileManager.h"
#include "platform/kits/passes/QAFCompanionAgentConnection.h"
#include "platform/kits/passes/QAFUtilities.h"
#include "platform/kits/passes/QKPasses.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// The journal's calls as "call recordID" lines.
std::vector<std::string> calls() {
    std::vector<std::string> out;
    for (const auto& e : KQBulletinServiceTesting::journal())
        out.push_back(e.get("call").stringValue() + " " + e.get("recordID").stringValue());
    return out;
}

std::shared_ptr<QKPass> passWithID(const std::string& uniqueID) {
    auto pass = QKPaymentPass::init();
    pass->uniqueID = uniqueID;
    return pass;
}

// Encodes nothing, which gives an archive with no provider key once its name is mapped to the
// manager class; ForeignProvider also uses it as a value of the wrong type.
class EmptyBulletinManager : public KQObject, public KQSecureCoding {
    KQ_CLASS(EmptyBulletinManager, KQObject)

public:
    // The protected constructor is out of reach for std::make_shared, hence the plain new inside
    // the class.
    static std::shared_ptr<EmptyBulletinManager> make() { return std::shared_ptr<EmptyBulletinManager>(new EmptyBulletinManager()); }
    void encodeWithCoder(KQCoder&) const override {}

protected:
    EmptyBulletinManager() = default;
};

// A provider archive whose "bulletins" hold something other than bulletin requests.
class ForeignProvider : public KQObject, public KQSecureCoding {
    KQ_CLASS(ForeignProvider, KQObject)

public:
    static std::shared_ptr<ForeignProvider> make() { return std::shared_ptr<ForeignProvider>(new ForeignProvider()); }
    void encodeWithCoder(KQCoder& coder) const override {
        coder.encodeObjectForKey(KQDictionary{{"1", KQValue(EmptyBulletinManager::make())}}, "bulletins");
    }

protected:
    ForeignProvider() = default;
};

// Wraps ForeignProvider under the key the manager reads, so that the wrong type sits further down,
// below a manager and a provider that both decode as the real classes.
class ForeignManager : public KQObject, public KQSecureCoding {
    KQ_CLASS(ForeignManager, KQObject)

public:
    static std::shared_ptr<ForeignManager> make() { return std::shared_ptr<ForeignManager>(new ForeignManager()); }
    void encodeWithCoder(KQCoder& coder) const override {
        coder.encodeObjectForKey(KQValue(ForeignProvider::make()), "zizaziBulletinProvider");
    }

protected:
    ForeignManager() = default;
};

struct Clears : QAWBulletinProviderDelegate {
    void bulletinProviderDidClearBulletins(const std::shared_ptr<QAWZizaziBulletinProvider>&) override { count++; }
    int count = 0;
};

class ZizaziBulletinProviderTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        connection = ZMDataProviderConnection::initWithServiceNameOnQueue(QAWBulletinProviderConnServiceName,
                                                                                  KQQueue::main());
        // The provider holds its delegate weakly; the fixture's own pointer keeps it alive.
        clears = std::make_shared<Clears>();
        provider = QAWZizaziBulletinProvider::initWithDelegate(clears);
        // From here the service knows the provider as the section's data provider, which
        // SectionAnswers looks up, and changes reach the journal.
        provider->applyConnection(connection);
    }
    std::string insert(const std::string& title, const std::string& message,
                       std::optional<std::string> url = std::nullopt, std::shared_ptr<QKPass> pass = nullptr) {
        provider->insertZizaziBulletinWithTitle(title, message, std::nullopt, std::nullopt, url, pass);
        return provider->bulletins().rbegin() == provider->bulletins().rend() ? "" : latestID();
    }
    std::string latestID() const {
        std::string id;
        // The map is sorted by ID, not by age, so the whole of it is scanned for the newest date.
        // With >=, equal dates go to the later key.
        double newest = -1e300;
        for (const auto& [key, b] : provider->bulletins())
            if (b->date.timeIntervalSinceReferenceDate() >= newest) newest = b->date.timeIntervalSinceReferenceDate(), id = key;
        return id;
    }

    std::shared_ptr<ZMDataProviderConnection> connection;
    std::shared_ptr<Clears> clears;
    std::shared_ptr<QAWZizaziBulletinProvider> provider;
};

TEST_F(ZizaziBulletinProviderTest, SameTitleAndMessageModifyOneRecordUnlessAnActionURLIsGiven) {
    const std::string id = insert("T", "M");
    // The hash is printed as a signed 64-bit decimal, so an ID can begin with a minus sign.
    EXPECT_EQ(id, std::to_string(static_cast<int64_t>(QKCombinedHash(QKHashStartingValue, {"T", "M"}))));
    const auto& b = provider->bulletins().at(id);
    EXPECT_EQ(b->publisherBulletinID, id);
    insert("T", "M");
    // Same title and message, hence the same ID, but the URL turns the modify into a withdraw
    // followed by an add.
    insert("T", "M", std::string("zizazi:x"));
    EXPECT_NE(insert("T", "Other"), id);
    // Four calls for the three inserts of T and M: add, modify, then withdraw and add. The fifth
    // belongs to Other, whose message gives a new ID.
    EXPECT_EQ(calls(), (std::vector<std::string>{"add " + id, "modify " + id, "withdraw " + id, "add " + id,
                                                 "add " + latestID()}));
    EXPECT_TRUE(KQBulletinServiceTesting::journal()[0].get("interrupt").boolValue());
}

TEST_F(ZizaziBulletinProviderTest, ActionURLFallsBackToThePassThenTheGeneralProvisioningURL) {
    struct Case {
        std::optional<std::string> url;
        std::shared_ptr<QKPass> pass;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {std::string("zizazi:given"), passWithID("P1"), "zizazi:given"},
        {std::nullopt, passWithID("P2"), QAFCompanionAgentConnection::watchProvisioningURLForPaymentPass("P2")},
        {std::nullopt, passWithID(""), QAFCompanionAgentConnection::watchProvisioningURL()},
        {std::nullopt, nullptr, QAFCompanionAgentConnection::watchProvisioningURL()},
    };
    int n = 0;
    for (const auto& c : cases) {
        // The counter makes each title, and so each record ID, distinct; with a repeated title the
        // cases would change one record.
        const std::string id = insert("T" + std::to_string(n++), "M", c.url, c.pass);
        const auto& b = provider->bulletins().at(id);
        EXPECT_EQ(b->defaultAction->launchURL, c.expected);
        // A pass with an empty uniqueID counts as no pass: no context key and the general URL.
        EXPECT_EQ(b->context.contains(QKLedgraBulletinPassUniqueIdentifierKey), c.pass && !c.pass->uniqueID.empty());
        EXPECT_TRUE(b->buttons.empty());
    }
    provider->insertZizaziBulletinWithTitle("B", "M", std::string("Add Now"), std::string("Close"), std::nullopt, nullptr);
    const auto& b = provider->bulletins().at(latestID());
    ASSERT_EQ(b->buttons.size(), 2u);
    // The default button carries the same action as the bulletin itself, the dismiss button none.
    EXPECT_EQ(b->buttons[0], (KQBulletinButton{"Add Now", b->defaultAction}));
    EXPECT_EQ(b->buttons[1], (KQBulletinButton{"Close", std::nullopt}));
}

TEST_F(ZizaziBulletinProviderTest, QueriesCullingClearingAndRemovalByPass) {
    for (int i = 0; i < 12; i++) {
        // Tags the two oldest P and the other ten Q; the cull to 10 then removes exactly the P
        // ones.
        insert("T" + std::to_string(i), "M", std::nullopt, passWithID(i < 2 ? "P" : "Q"));
        advance(10);
    }
    const auto oldest = provider->bulletins();
    // The clock now stands 120 s after T0, so the date limit lies at 75 s; T8 was added at 80 s
    // and T7 at 70 s.
    KQBulletinRequestParameters query{.publisherDestination = 2, .sinceDate = KQDate(KQDate::now().timeIntervalSinceReferenceDate() - 45),
                                      .maximumCount = 3};
    auto answer = provider->bulletinsWithRequestParameters(query, std::nullopt);
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->size(), 3u);
    EXPECT_EQ((*answer)[0]->title, "T11");
    EXPECT_EQ((*answer)[2]->title, "T9");
    query.maximumCount = 100;
    EXPECT_EQ(provider->bulletinsWithRequestParameters(query, std::nullopt)->size(), 4u);  // T8..T11 since the date
    query.publisherDestination = 1;
    EXPECT_FALSE(provider->bulletinsWithRequestParameters(query, std::nullopt));

    provider->cullBulletinsToCount(10);
    EXPECT_EQ(provider->bulletins().size(), 10u);
    for (const auto& [id, b] : provider->bulletins()) {
        EXPECT_NE(b->title, "T0");
        EXPECT_NE(b->title, "T1");
    }
    EXPECT_EQ(calls().size(), 14u);  // 12 adds, 2 withdrawals

    // Neither call has anything to remove, so the journal stays at 14.
    provider->removeBulletin(nullptr);
    provider->removeBulletinsForPassWithUniqueID("P");  // culled already
    EXPECT_EQ(calls().size(), 14u);
    // A copy, since bulletins() returns a reference to the map that the clearing is about to
    // shrink.
    const auto keep = provider->bulletins();
    KQBulletinServiceTesting::userCleared(QAWZizaziBulletinProvider::kSectionIdentifier,
                                          {keep.begin()->second, std::next(keep.begin())->second});
    // The clearing reaches the provider through queued work, which has to run before map and count
    // are checked.
    runUntilIdle();
    EXPECT_EQ(provider->bulletins().size(), 8u);
    EXPECT_EQ(clears->count, 1);
    provider->removeBulletinsForPassWithUniqueID("Q");
    EXPECT_TRUE(provider->bulletins().empty());
}

TEST_F(ZizaziBulletinProviderTest, SectionAnswers) {
    auto served = KQBulletinServiceTesting::providerForSection("com.orvane.Zizazi");
    ASSERT_EQ(served, std::static_pointer_cast<KQBulletinDataProvider>(provider));
    EXPECT_EQ(served->defaultSectionInfo()->pushSettings, 45u);
    EXPECT_EQ(served->defaultSectionInfo()->sectionType, 0);
    EXPECT_EQ(served->sectionParameters().messageNumberOfLines, 4);
    EXPECT_EQ(served->sortDescriptors(), (std::vector<KQBulletinSortDescriptor>{{"date", false}}));
    EXPECT_TRUE(served->syncsBulletinDismissal());
}

class BulletinManagerTest : public KQTestEnvironment {
protected:
    static std::string path() { return QAWBulletinManager::archivePath(); }
    static void insertDistinct(const std::shared_ptr<QAWBulletinManager>& m, int i) {
        m->insertZizaziBulletinWithTitle("T" + std::to_string(i), std::string("M"), std::nullopt, std::nullopt,
                                         std::nullopt, nullptr);
    }
    // Decodes the file into a separate object. archive() would not do here, since loading through
    // it also schedules a new write.
    static std::shared_ptr<QAWBulletinManager> readBack() {
        auto data = KQFileManager::defaultManager()->contentsAtPath(path());
        if (!data) return nullptr;
        return KQKeyedUnarchiver::unarchivedObjectOfClass(QAWBulletinManager::kqClass(), *data).objectAs<QAWBulletinManager>();
    }
    static int archiveLines(KQLogCapture& log) { return static_cast<int>(log.count("Notice: Archiving Bulletins")); }
};

TEST_F(BulletinManagerTest, ElevenInsertsWithinASecondGiveOneWriteOfTheTenNewest) {
    auto m = QAWBulletinManager::archive();
    // Eleven steps of 0.05 s take 0.55 s, so the delayed write is still pending when the loop
    // ends.
    for (int i = 0; i < 11; i++) {
        insertDistinct(m, i);
        advance(0.05);
    }
    EXPECT_TRUE(m->archivePending());
    const auto held = KQOSTransaction::liveNames();
    // The pending write holds one named transaction for all eleven inserts, and lets go of it once
    // the file is written.
    EXPECT_EQ(std::count(held.begin(), held.end(), "com.orvane.veskaledgra.bulletins.archive"), 1);
    EXPECT_FALSE(fileExists(path()));
    advance(1);
    EXPECT_FALSE(m->archivePending());
    EXPECT_EQ(KQOSTransaction::count(), 0u);
    EXPECT_EQ(archiveLines(log()), 1);
    EXPECT_EQ(m->zizaziBulletinProvider()->bulletins().size(), 10u);
    auto stored = readBack();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->zizaziBulletinProvider()->bulletins().size(), 10u);
    for (const auto& [id, b] : stored->zizaziBulletinProvider()->bulletins()) {
        EXPECT_NE(b->title, "T0");
        EXPECT_TRUE(b->isEqual(*m->zizaziBulletinProvider()->bulletins().at(id)));
    }
    EXPECT_TRUE(QKPathIsExcludedFromBackup(path()));
}

TEST_F(BulletinManagerTest, AGoodFileIsLoadedAndRewrittenAboutASecondLater) {
    KQBulletinRequestRef written;
    {
        auto m = QAWBulletinManager::archive();
        m->insertZizaziBulletinWithTitle("T", std::string("M"), std::string("ADD_NOW"), std::string("CLOSE"), std::nullopt,
                                         passWithID("P"));
        written = m->zizaziBulletinProvider()->bulletins().begin()->second;
        advance(1);
    }
    auto loaded = QAWBulletinManager::archive();
    ASSERT_EQ(loaded->zizaziBulletinProvider()->bulletins().size(), 1u);
    // Every field of the request survives the archive: buttons, actions, context, date.
    EXPECT_TRUE(loaded->zizaziBulletinProvider()->bulletins().begin()->second->isEqual(*written));
    EXPECT_EQ(loaded->zizaziBulletinProvider()->bulletins().begin()->second->buttons.size(), 2u);
    // Delegate and proxy are weak links; after loading they have to be in place again, the
    // delegate being the newly loaded manager.
    EXPECT_EQ(loaded->zizaziBulletinProvider()->delegate(), std::static_pointer_cast<QAWBulletinProviderDelegate>(loaded));
    EXPECT_TRUE(loaded->zizaziBulletinProvider()->proxy());
    // Loading alone schedules a write, with no bulletin changed; it gives the second log line
    // below.
    EXPECT_TRUE(loaded->archivePending());
    advance(1);
    EXPECT_EQ(archiveLines(log()), 2);
    // Loaded bulletins are withdrawn through the new connection.
    loaded->removeZizaziBulletinsForPassWithUniqueID("none");
    // The bulletin is for pass P, so the removal for "none" left it in place and this cull is what
    // withdraws it.
    loaded->zizaziBulletinProvider()->cullBulletinsToCount(0);
    EXPECT_EQ(KQBulletinServiceTesting::journal().back().get("call").stringValue(), "withdraw");
}

TEST_F(BulletinManagerTest, ACorruptFileIsLoggedDeletedAndReplacedAtTheNextChange) {
    for (const std::string contents : {"not an archive", ""}) {
        SCOPED_TRACE(contents);
        writeFile(path(), contents);
        auto m = QAWBulletinManager::archive();
        EXPECT_TRUE(log().contains("Exception trying to read " + path() + ". The data will be discarded."));
        // The bad file goes at once, before any new write, so it cannot be read again at the next
        // start.
        EXPECT_FALSE(fileExists(path()));
        EXPECT_TRUE(m->zizaziBulletinProvider()->bulletins().empty());
        insertDistinct(m, 1);
        advance(1);
        EXPECT_TRUE(fileExists(path()));
    }
}

TEST_F(BulletinManagerTest, AnArchiveWithoutAProviderGetsAnEmptyOne) {
    // A manager archive that holds nothing under the provider's key.
    KQKeyedUnarchiver::setClassForClassName(QAWBulletinManager::kqClass(), "EmptyBulletinManager");
    auto data = KQKeyedArchiver::archivedDataWithRootObjectRequiringSecureCoding(KQValue(EmptyBulletinManager::make()), true);
    ASSERT_TRUE(data);
    writeFile(path(), *data);
    auto m = QAWBulletinManager::archive();
    ASSERT_TRUE(m->zizaziBulletinProvider());
    // The replacement provider is connected too, so inserts reach the service as usual.
    EXPECT_TRUE(m->zizaziBulletinProvider()->proxy());
    insertDistinct(m, 1);
    EXPECT_EQ(m->zizaziBulletinProvider()->bulletins().size(), 1u);
}

TEST_F(BulletinManagerTest, BulletinsOfAnyOtherClassAreRefusedAndTheFileDiscarded) {
    // Both outer names are mapped to the real classes, which leaves the value in the bulletins
    // dictionary as the one mismatch.
    KQKeyedUnarchiver::setClassForClassName(QAWBulletinManager::kqClass(), "ForeignManager");
    KQKeyedUnarchiver::setClassForClassName(QAWZizaziBulletinProvider::kqClass(), "ForeignProvider");
    auto data = KQKeyedArchiver::archivedDataWithRootObjectRequiringSecureCoding(KQValue(ForeignManager::make()), true);
    ASSERT_TRUE(data);
    writeFile(path(), *data);
    auto m = QAWBulletinManager::archive();
    EXPECT_TRUE(log().contains("Exception trying to read " + path()));
    EXPECT_FALSE(fileExists(path()));
    EXPECT_TRUE(m->zizaziBulletinProvider()->bulletins().empty());
}

}  // namespace
