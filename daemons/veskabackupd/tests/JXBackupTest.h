/*
 * Gives the server tests a complete backup daemon inside one process, with helpers that turn its
 * asynchronous calls into plain function results. SetUp fills the registry before it listens, then
 * builds the index and exclusion managers and hands both to the server, so tests can inspect the
 * same objects the server works on. Preferences are seeded and read back through accessors on each
 * watch's own pairing data store. The request helpers pump the run loop until it is idle and check
 * that exactly one reply came.
 */
#pragma once

// A test root with a registry serving two paired watches (the first active),
// the backup server on managers under the root, and a face snapshot service
// that has no image unless a test says otherwise.

#include <optional>
#include <string>
#include <utility>

#include "daemons/veskabackupd/JXServer.h"
#include "platform/fs/KQFileManager.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/plist/KQPlist.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/QELTestFaceSnapshots.h"
#include "platform/testing/VXTestRegistry.h"

// Derived fixtures that override SetUp must call this one first, because the watch IDs, the
// exclusions path and the server do not exist before it.
class JXBackupTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        QELTestFaceSnapshots::answerNoImage();
        registry = VXTestRegistry::init();
        VXTestRegistryDevice first;
        first.name = "Old Watch";
        // These values reappear in a captured record. In the Dmin dictionary, key 1 gives the
        // bottom enclosure material and key 2 the top one, so a backup of this watch shows 7 and
        // 5.
        first.properties = {{VXDevicePropertySystemVersion, "4.0"}, {VXDevicePropertySystemName, "Brisel"},
                            {VXDevicePropertySystemBuildVersion, "15R100"}, {VXDevicePropertyProductType, "model-3"},
                            {VXDevicePropertyMarketingVersion, "4.0"}, {VXDevicePropertyColor, "1"},
                            {VXDevicePropertyDmin, KQDictionary{{int64_t(1), int64_t(7)}, {int64_t(2), int64_t(5)}}}};
        source = registry->addDevice(first);
        VXTestRegistryDevice second;
        second.name = "New Watch";
        // Only one watch is active; the second is the usual restore target, and its version can be
        // changed later through the registry.
        second.active = false;
        second.properties = {{VXDevicePropertySystemVersion, "4.0"}};
        target = registry->addDevice(second);
        registry->startListening();
        exclusionsPath = pathUnderRoot("/etc/exclusions.plist");
        // Only the folder is made, so by default there is no exclusion list and nothing is
        // excluded.
        KQFileManager::defaultManager()->createDirectoryAtPath(pathUnderRoot("/etc"), true, {});
        index = JXBackupIndexManager::init();
        // The list is read at the first question, not here, so a test may still write the file
        // after SetUp without a purge.
        exclusions = JXExclusionListManager::initWithFile(exclusionsPath);
        server = JXServer::initWithManagers(index, exclusions);
    }
    void TearDown() override {
        // The server goes before the registry it talks to, and both go before the base class takes
        // the test environment down.
        server.reset();
        registry.reset();
        KQTestEnvironment::TearDown();
    }

    std::string storeOf(const KQUUID& watch) { return registry->pairingDataStorePath(watch); }
    std::string syncBackupOf(const KQUUID& watch) {
        return server->preferencesSyncBackupDirectoryForPairingDataStore(storeOf(watch));
    }
    void seedDomain(const KQUUID& watch, const std::string& domain, const KQDictionary& values) {
        auto accessor = QEJDomainAccessor::initWithDomainPairingIDPairingDataStore(domain, watch, storeOf(watch));
        for (const auto& [key, value] : values) accessor->setObjectForKey(value, key.stringValue());
    }
    KQDictionary domainOf(const KQUUID& watch, const std::string& domain) {
        auto accessor = QEJDomainAccessor::initWithDomainPairingIDPairingDataStore(domain, watch, storeOf(watch));
        // Synchronizing first lets this new accessor see what the server stored through its own.
        accessor->synchronize();
        KQDictionary out;
        for (const KQValue& key : accessor->copyKeyList()) out.set(key, accessor->objectForKey(key.stringValue()));
        return out;
    }
    void writeExclusions(const KQDictionary& list) { KQPlist::write(list, exclusionsPath, KQPlistFormat::XML); }

    // Answers the backup or the error. The reply lambda holds references to these locals, so it
    // must run before the helper returns; runUntilIdle is what brings it in.
    std::pair<JXBackupRef, KQErrorRef> create(const std::optional<KQUUID>& watch) {
        std::pair<JXBackupRef, KQErrorRef> answer;
        int replies = 0;
        server->createBackupForPairingIDCompletionHandler(watch, [&](JXBackupRef b, KQErrorRef e) {
            answer = {std::move(b), std::move(e)};
            ++replies;
        });
        runUntilIdle();
        // A count of 0 shows a dropped reply and 2 a doubled one. This is an EXPECT because ASSERT
        // macros cannot be used in a function that returns a value.
        EXPECT_EQ(replies, 1);
        return answer;
    }
    // Either ID may be empty, which lets a test send a request with a missing argument; null means
    // success.
    KQErrorRef restore(const std::optional<KQUUID>& backup, const std::optional<KQUUID>& watch) {
        KQErrorRef answer;
        int replies = 0;
        server->restoreFromBackupIDForPairingIDCompletionHandler(backup, watch, [&](KQErrorRef e) {
            answer = std::move(e);
            ++replies;
        });
        runUntilIdle();
        EXPECT_EQ(replies, 1);
        return answer;
    }
    KQErrorRef copy(const std::optional<KQUUID>& from, const std::optional<KQUUID>& to) {
        KQErrorRef answer;
        int replies = 0;
        server->restoreFromPairingIDForPairingIDCompletionHandler(from, to, [&](KQErrorRef e) {
            answer = std::move(e);
            ++replies;
        });
        runUntilIdle();
        EXPECT_EQ(replies, 1);
        return answer;
    }
    // Answers -1 both for no error and for an error of another domain, so a match on code 0 still
    // proves that a JXErrorDomain error came back.
    static int64_t codeOf(const KQErrorRef& error, const char* domain = JXErrorDomain) {
        return error && error->domain() == domain ? error->code() : -1;
    }
    static bool exists(const std::string& path) { return KQFileManager::defaultManager()->fileExistsAtPath(path); }

    std::shared_ptr<VXTestRegistry> registry;
    KQUUID source, target;
    std::string exclusionsPath;
    std::shared_ptr<JXBackupIndexManager> index;
    std::shared_ptr<JXExclusionListManager> exclusions;
    std::shared_ptr<JXServer> server;
};
