/*
 * Runs a daemon object inside the test process and lets tests talk to it through the in-process
 * connection hub. The fixture sets one subscription before a daemon exists, and startDaemon() is a
 * separate step, so a test can seed the shared store or alter the set-up first. connect() links a
 * recorder to the daemon under a chosen set of entitlements. Calls go out through the proxy from
 * server(), while the daemon's pushes come back into the recorder, where taken() hands them over
 * and clears them.
 */
#pragma once

// A daemon object serving the in-process hub, and clients that connect to it
// as given identities and record every push they receive.

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/ipc/KQQIPCTesting.h"
#include "platform/kits/voicemail/VMQIPCInterfaces.h"
#include "platform/kits/voicemail/VMStore.h"
#include "platform/testing/KQTestEnvironment.h"
#include "voicemail/Daemon/VMDaemon.h"

// Stands in for a voicemail client. Setters that call note() store their value first, so once a
// name is in the list the value it announces is already in place.
struct RecordingClient : VMClientQIPCProtocol {
    mutable std::mutex mutex;
    std::vector<std::string> pushes;
    std::vector<VMVoicemailRef> voicemails;
    std::vector<VMAccountRef> accounts;
    uint64_t usage = 0;
    // Shared by the four boolean setters, so it holds whichever came latest. The names in pushes
    // tell which one that was.
    bool last = false;
    // Minus one means that no progress report has come in yet, which sets it apart from a real
    // report of zero.
    int64_t completed = -1, total = -1;

    void note(std::string name) {
        std::lock_guard<std::mutex> lock(mutex);
        pushes.push_back(std::move(name));
    }
    std::vector<std::string> taken() {
        std::lock_guard<std::mutex> lock(mutex);
        // Swapping in an empty list under the lock means a push is handed out once, and the next
        // call returns just what arrived since.
        return std::exchange(pushes, {});
    }
    void setCapabilities(VMVoicemailCapabilitiesRef) override { note("setCapabilities"); }
    void setStorageUsage(uint64_t u) override {
        usage = u;
        note("setStorageUsage");
    }
    void voicemailsUpdated(std::vector<VMVoicemailRef> v) override {
        voicemails = std::move(v);
        note("voicemailsUpdated");
    }
    void setSubscribed(bool v) override {
        last = v;
        note("setSubscribed");
    }
    void setOnline(bool v) override {
        last = v;
        note("setOnline");
    }
    void setTranscribing(bool v) override {
        last = v;
        note("setTranscribing");
    }
    void setSyncInProgress(bool v) override {
        last = v;
        note("setSyncInProgress");
    }
    void updateAccounts(std::vector<VMAccountRef> a) override {
        accounts = std::move(a);
        note("updateAccounts");
    }
    // Leaves out note() on purpose of the counts alone: progress reports do not show up in pushes,
    // so comparisons of that list are unaffected by them.
    void transcriptionProgressDidChange(int64_t c, int64_t t) override {
        completed = c;
        total = t;
    }
};

class VoicemailServiceFixture : public KQTestEnvironment {
protected:
    static constexpr const char* kNumber = "+16505550100";
    static constexpr const char* kLabel = "11111111-1111-4111-8111-111111111111";

    VMDaemonRef daemon;

    void SetUp() override {
        KQTestEnvironment::SetUp();
        QTCarrierTelephonyTesting::setSubscriptions(
            {QTQIPCServiceSubscriptionContext::initWithSlot(1, std::string(kNumber), std::string(kLabel), true)});
    }

    void TearDown() override {
        // The daemon goes before the base class takes down the environment it runs in.
        daemon.reset();
        KQTestEnvironment::TearDown();
    }

    void startDaemon() {
        daemon = VMDaemon::init();
        daemon->start();
        // Draining the queues lets the work that start() set off finish before the test looks at
        // the daemon.
        runUntilIdle();
    }

    static KQDictionary entitled() { return {{VMVoicemailClientEntitlement, true}}; }

    std::shared_ptr<KQQIPCConnection> connect(const std::shared_ptr<RecordingClient>& recorder,
                                              KQDictionary entitlements = entitled()) {
        // The entitlements become part of the peer identity that the daemon sees, so passing a
        // dictionary without the client entitlement gives an unentitled client. Both interfaces
        // and the exported recorder are set before resume(), so that they are in place when
        // traffic begins.
        auto connection = KQQIPCTesting::connectAs(
            VMQIPCConnServiceName, KQPeerIdentity::withBundleIdentifier("com.orvane.Callwright", entitlements));
        connection->setRemoteObjectInterface(voicemailServerQIPCInterface());
        connection->setExportedInterface(voicemailClientQIPCInterface());
        connection->setExportedObject(std::static_pointer_cast<VMClientQIPCProtocol>(recorder));
        connection->resume();
        // The link opens with the first message.
        connection->remoteObjectProxy<VMServerQIPCProtocol>()->synchronize();
        return connection;
    }

    // The handler keeps the raw pointer, so the caller's error variable must live as long as the
    // proxy may still report. With the default null, errors are dropped.
    static std::shared_ptr<VMServerQIPCProtocol> server(const std::shared_ptr<KQQIPCConnection>& connection,
                                                        KQErrorRef* error = nullptr) {
        return connection->remoteObjectProxyWithErrorHandler<VMServerQIPCProtocol>([error](KQErrorRef e) {
            if (error) *error = e;
        });
    }

    static VMStoreRecord record(uint64_t id, double date, uint32_t flags = 0, bool data = true, bool temporary = false) {
        VMStoreRecord r;
        r.identifier = id;
        r.date = KQDate(date);
        r.flags = flags;
        r.dataAvailable = data;
        r.temporary = temporary;
        r.sender = "+14155550123";
        r.receiver = kNumber;
        return r;
    }

    // Inserts into the shared store object without calling save(), unlike a writer that opens its
    // own store.
    static void seed(const std::vector<VMStoreRecord>& records) {
        auto store = VMStore::shared();
        for (const auto& r : records) store->insertRecord(r);
    }

    static std::vector<uint64_t> identifiers(const std::vector<VMVoicemailRef>& voicemails) {
        std::vector<uint64_t> out;
        for (const auto& v : voicemails) out.push_back(v->identifier());
        return out;
    }
};
