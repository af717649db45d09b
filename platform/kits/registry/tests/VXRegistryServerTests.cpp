/*
 * Drives the registry server through write blocks, read blocks and QIPC calls, then checks what
 * observers, stored files and a second server make of the result. A write given to
 * grabRegistryWithWriteBlockAsync is queued and takes effect when runUntilIdle drains the queues,
 * so checks on its outcome follow that call. The change token links the steps: it is published
 * with a diff, stored with the history and handed back by a client asking what it missed. Calling
 * VXRegistryServer::init() again reads the stored state, which shows what outlives one server.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/device/KQDeviceTesting.h"
#include "platform/device/KQLockState.h"
#include "platform/fs/KQFileManager.h"
#include "platform/kits/registry/VXDataFilePaths.h"
#include "platform/kits/registry/VXRegistryConstants.h"
#include "platform/kits/registry/VXRegistryServer.h"
#include "platform/notify/KQKelpra.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

const KQUUID kA = *KQUUID::initWithUUIDString("00000000-0000-0000-0000-00000000000A");
const KQUUID kB = *KQUUID::initWithUUIDString("00000000-0000-0000-0000-00000000000B");

// Update also serves for a device the collection does not hold yet: applied to an empty registry,
// the diff from named(kA, "A") leaves one device called A.
std::shared_ptr<VXDeviceCollectionDiff> named(const KQUUID& id, const char* name) {
    return VXDeviceCollectionDiff::initWithDevice(id, {{VXDevicePropertyName, VXDevicePropertyDiffType::setValue(name)}},
                                                  VXDiffChangeType::Update);
}

std::string nameIn(const VXRegistryServer::Collection& collection, const KQUUID& id) {
    auto device = collection->objectForKeyedSubscript(id);
    return device ? device->valueForProperty(VXDevicePropertyName).stringValue() : "(none)";
}

class VXRegistryServerTests : public KQTestEnvironment {
protected:
    // Built with the fixture, before the test body runs. A test that needs the device locked from
    // the start therefore makes a second server after setting the lock state.
    std::shared_ptr<VXRegistryServer> server = VXRegistryServer::init();
};

TEST_F(VXRegistryServerTests, WrittenDiffIsAppliedStoredAndPublished) {
    struct Heard {
        size_t diffCount;
        std::string name;
        uint64_t token;
    };
    std::vector<Heard> heard;
    // The collection passed to the observer already has the diff applied, which is why nameIn
    // finds A in it.
    server->addDiffObserverWithWriteBlock(KQQueue::main(), [&](const auto& diff, const auto& collection, const auto&,
                                                               uint64_t token) {
        heard.push_back({diff->count(), nameIn(collection, kA), token});
    });
    std::vector<uint64_t> notified;
    // The check registration supplies the handle through which the dispatch block reads the
    // notification's state, so it has to come first. That state carries the change token.
    int check = KQKelpra::registerCheck(VXRegistryDidChangeKelpraNotification);
    KQKelpra::registerDispatch(VXRegistryDidChangeKelpraNotification, KQQueue::main(), [&](int) {
        uint64_t state = 0;
        KQKelpra::getState(check, &state);
        notified.push_back(state);
    });
    const uint64_t before = server->changeToken();

    bool ran = false;
    // The block sees the collection as it was before its own diff, hence the count of 0; the diff
    // it returns is what gets applied.
    server->grabRegistryWithWriteBlockAsync([&ran](const auto& collection, const auto&) {
        ran = true;
        EXPECT_EQ(collection->count(), 0u);
        return named(kA, "A");
    });
    EXPECT_FALSE(ran);
    runUntilIdle();

    server->grabRegistryWithReadBlock([](const auto& collection, const auto&) { EXPECT_EQ(nameIn(collection, kA), "A"); });
    const uint64_t token = server->changeToken();
    EXPECT_GT(token, before);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].diffCount, 1u);
    EXPECT_EQ(heard[0].name, "A");
    EXPECT_EQ(heard[0].token, token);
    EXPECT_EQ(notified, std::vector<uint64_t>{token});

    // Stored: a new server (a daemon restart) reads it back with the same token.
    auto restarted = VXRegistryServer::init();
    EXPECT_EQ(nameIn(restarted->collection(), kA), "A");
    EXPECT_EQ(restarted->changeToken(), token);
}

TEST_F(VXRegistryServerTests, WritesThatChangeNothingAreNeitherStoredNorPublished) {
    int heard = 0;
    server->addDiffObserverWithWriteBlock(nullptr, [&](auto&&...) { ++heard; });
    // Two ways to change nothing: a null diff, and the removal of a device that the empty registry
    // does not hold. The second is a real diff object, so the server has to judge it by its
    // effect.
    server->grabRegistryWithWriteBlockAsync([](auto&&...) { return std::shared_ptr<VXDeviceCollectionDiff>(); });
    server->grabRegistryWithWriteBlockAsync([](auto&&...) {
        return VXDeviceCollectionDiff::initWithDevice(kB, {}, VXDiffChangeType::Remove);
    });
    runUntilIdle();
    EXPECT_EQ(heard, 0);
    EXPECT_FALSE(KQFileManager::defaultManager()->fileExistsAtPath(VXDataFilePaths::pathToVeskaRegistryHistoryFile()));
}

// The block edits the history in place and returns false, yet the server stores and publishes the
// edit. Returning false is thus no way to discard a change already made.
TEST_F(VXRegistryServerTests, HistoryWritesAreStoredEvenWhenTheBlockClaimsNoChange) {
    std::vector<std::string> heard;
    server->addDiffObserverWithWriteBlock(nullptr, [&](const auto& diff, auto&&...) {
        // A UUID string has 36 characters, so substr(35) leaves the last one: "B" for kB.
        for (const auto& [id, type] : diff->diffs()) heard.push_back(id.UUIDString().substr(35));
    });
    server->grabHistoryWithWriteBlock([](const auto& history, const auto&) {
        history->applyDiff(*VXDeviceCollectionDiff::initWithDevice(kB, VXMutableDevice::diffsToActivate(true, KQDate(1.0)),
                                                                   VXDiffChangeType::Update));
        return false;
    });
    runUntilIdle();
    EXPECT_EQ(heard, std::vector<std::string>{"B"});
    server->grabHistoryWithReadBlock([](const auto& history, const auto&) {
        EXPECT_EQ(history->switchIndex(), 1u);
        EXPECT_EQ(history->deviceCollection()->activeDeviceID(), kB);
    });
    EXPECT_EQ(VXRegistryServer::init()->collection()->activeDeviceID(), kB);
}

TEST_F(VXRegistryServerTests, SecurePropertiesAreNoneUntilTheFirstUnlock) {
    KQDeviceTesting::setLockedSinceBoot();
    auto locked = VXRegistryServer::init();
    EXPECT_FALSE(locked->secureProperties());
    int early = 0;
    // Registered while the store is unavailable, this block is held until the first unlock and
    // then receives the store.
    locked->addSecurePropertiesObserverWithReadBlock(KQQueue::main(), [&](const auto&, const auto& store) {
        EXPECT_TRUE(store);
        ++early;
    });
    // The registry itself is readable before the unlock.
    locked->grabRegistryWithWriteBlockAsync([](auto&&...) { return named(kA, "A"); });
    runUntilIdle();
    EXPECT_EQ(nameIn(locked->collection(), kA), "A");
    EXPECT_EQ(early, 0);

    KQDeviceTesting::setDeviceLockState(KQLockState::kUnlocked);
    runUntilIdle();
    EXPECT_EQ(early, 1);
    EXPECT_TRUE(locked->secureProperties());

    int late = 0;
    locked->addSecurePropertiesObserverWithReadBlock(nullptr, [&](auto&&...) { ++late; });
    runUntilIdle();
    EXPECT_EQ(late, 1);
    // A later lock and unlock is no first unlock.
    KQDeviceTesting::setDeviceLockState(KQLockState::kLocked);
    KQDeviceTesting::setDeviceLockState(KQLockState::kUnlocked);
    runUntilIdle();
    EXPECT_EQ(early, 1);
}

TEST_F(VXRegistryServerTests, CorruptHistoryStartsAnEmptyRegistryAndIsKeptAside) {
    const std::string path = VXDataFilePaths::pathToVeskaRegistryHistoryFile();
    // The server exists already but has not read the file: it loads the history when the
    // collection is first needed, so garbage written now is what it finds.
    writeFile(path, "garbage");
    EXPECT_EQ(server->collection()->count(), 0u);
    EXPECT_TRUE(log().contains("Device history unreadable"));
    // The unreadable bytes are kept under a second name, so the write below does not destroy them.
    EXPECT_EQ(readFile(path + ".corrupt"), std::string("garbage"));
    server->grabRegistryWithWriteBlockAsync([](auto&&...) { return named(kA, "A"); });
    runUntilIdle();
    EXPECT_EQ(nameIn(VXRegistryServer::init()->collection(), kA), "A");
}

TEST_F(VXRegistryServerTests, DiffSinceATokenBringsAClientUpToDate) {
    auto store = server->secureProperties();
    ASSERT_TRUE(store);
    server->grabRegistryWithWriteBlockAsync([](auto&&...) { return named(kA, "A"); });
    runUntilIdle();
    const uint64_t afterA = server->changeToken();
    auto client = server->collection()->mutableCopy();

    // Both changes travel in one diff: kA goes and kB arrives. The serial is put in the secure
    // store first, since the diff carries the ID that storeSecureProperty returns, not the text.
    server->grabRegistryWithWriteBlockAsync([](const auto&, const auto& secure) {
        auto serial = secure->storeSecureProperty("SERIAL");
        VXDeviceDiffs diffs;
        diffs[kA] = VXDeviceCollectionDiff::initWithDevice(kA, {}, VXDiffChangeType::Remove)->diffs().at(kA);
        diffs[kB] = VXDeviceCollectionDiff::initWithDevice(
                        kB, {{VXDevicePropertySerialNumber, VXDevicePropertyDiffType::setValue(KQValue(serial))}},
                        VXDiffChangeType::Update)
                        ->diffs()
                        .at(kB);
        return VXDeviceCollectionDiff::initWithDiffs(diffs);
    });
    runUntilIdle();
    const uint64_t now = server->changeToken();

    struct Case {
        uint64_t token;
        bool wantSecure;
        bool reset;
        size_t secureCount;
    };
    // Four client positions. At afterA the client gets the changes since then, with one secure
    // property if it asks and no dictionary if it does not. At now there is nothing to send, so
    // the dictionary is present but empty. At now + 100, a token the server has not reached, it
    // gets a reset and the whole collection.
    for (const auto& c : {Case{afterA, true, false, 1}, Case{afterA, false, false, 0}, Case{now, true, false, 0},
                          Case{now + 100, true, true, 1}}) {
        bool called = false;
        server->qipcGetDiffSinceTokenValueGetSecurePropertiesWithBlock(
            c.token, c.wantSecure, [&](auto diff, auto secure, bool reset, uint64_t token) {
                called = true;
                EXPECT_EQ(reset, c.reset) << c.token;
                EXPECT_EQ(token, now);
                EXPECT_EQ(secure.has_value(), c.wantSecure);
                if (secure) {
                    EXPECT_EQ(secure->count(), c.secureCount) << c.token;
                }
                // After a reset the diff is complete in itself and goes onto an empty collection;
                // otherwise it goes onto the state its token names. For now, that is the server's
                // own collection, which the diff must leave unchanged.
                auto replica = c.reset ? VXMutableDeviceCollection::init() : client->mutableCopy();
                if (c.token == now) replica = server->collection()->mutableCopy();
                replica->applyDiff(*diff);
                EXPECT_TRUE(replica->isEqual(*server->collection())) << c.token;
            });
        EXPECT_TRUE(called);
    }
}

TEST_F(VXRegistryServerTests, TokenOlderThanTheKeptStatesGetsTheWholeCollection) {
    server->grabRegistryWithWriteBlockAsync([](auto&&...) { return named(kA, "A0"); });
    runUntilIdle();
    const uint64_t oldest = server->changeToken();
    // A0 sits at the oldest token; 64 further writes end at A64 and push that first state out of
    // the kept ones.
    for (int i = 1; i <= 64; ++i) {
        const std::string name = "A" + std::to_string(i);
        server->grabRegistryWithWriteBlockAsync([name](auto&&...) { return named(kA, name.c_str()); });
        runUntilIdle();
    }
    const uint64_t recent = server->changeToken() - 1;
    for (const auto& [token, reset] : {std::pair{oldest, true}, std::pair{recent, false}}) {
        bool called = false;
        server->qipcGetDiffSinceTokenValueGetSecurePropertiesWithBlock(
            token, false, [&, reset = reset](auto diff, auto, bool wasReset, uint64_t) {
                called = true;
                EXPECT_EQ(wasReset, reset) << token;
                // A partial diff fits the state before A64, of which the test holds no copy, so
                // just the full one is replayed.
                if (!reset) return;
                auto replica = VXMutableDeviceCollection::init();
                replica->applyDiff(*diff);
                EXPECT_EQ(nameIn(replica, kA), "A64");
            });
        EXPECT_TRUE(called);
    }
}

TEST_F(VXRegistryServerTests, ApplyingAClientDiffStoresItsSecureProperties) {
    auto propertyID = VXSecureDevicePropertyID::init();
    auto diff = VXDeviceCollectionDiff::initWithDevice(
        kA, {{VXDevicePropertySerialNumber, VXDevicePropertyDiffType::setValue(KQValue(propertyID))}}, VXDiffChangeType::Update);
    // Starts as a real error, so the null check below proves that the callback ran and reported
    // success.
    KQErrorRef error = KQError::make("unset", -1);
    server->qipcApplyDiffWithSecurePropertiesBlock(diff, {{KQValue(propertyID), "SERIAL"}}, [&](KQErrorRef e) { error = e; });
    EXPECT_FALSE(error);
    EXPECT_EQ(server->secureProperties()->securePropertyForID(*propertyID), KQValue("SERIAL"));
    EXPECT_EQ(VXRegistryServer::init()->secureProperties()->securePropertyForID(*propertyID), KQValue("SERIAL"));

    // Keys must be IDs: nothing is applied otherwise.
    server->qipcApplyDiffWithSecurePropertiesBlock(named(kB, "B"), {{"serial", "X"}}, [&](KQErrorRef e) { error = e; });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), VXRegistryErrorDomain);
    EXPECT_FALSE(server->collection()->objectForKeyedSubscript(kB));
}

TEST_F(VXRegistryServerTests, ClientDiffWithSecurePropertiesIsRefusedBeforeTheFirstUnlock) {
    KQDeviceTesting::setLockedSinceBoot();
    auto locked = VXRegistryServer::init();
    auto propertyID = VXSecureDevicePropertyID::init();
    KQErrorRef error;
    // The diff itself carries no secure property; the accompanying dictionary is enough to have
    // the call refused. The name is not applied either, so the collection stays empty.
    locked->qipcApplyDiffWithSecurePropertiesBlock(named(kA, "A"), {{KQValue(propertyID), "SERIAL"}},
                                                   [&](KQErrorRef e) { error = e; });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), VXRegistryErrorSecurePropertiesUnavailable);
    EXPECT_EQ(locked->collection()->count(), 0u);
}

}  // namespace
