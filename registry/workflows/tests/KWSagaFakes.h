#pragma once

// Fakes of the steps' collaborators outside the registry daemon: the
// privileged daemon (in process, behind the real root commander), the
// paired-sync advisor and the recovery manager.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ipc/KQQIPCTesting.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/log/KQLog.h"
#include "registry-privileged/VXLaunchDaemon.h"
#include "registry/workflows/KWSagaDaemonTransactions.h"
#include "registry/workflows/KWSagaMigrationTransactions.h"
#include "registry/workflows/KWSagaServices.h"

// The privileged daemon in process, with scripted replies; every request it
// gets is also logged, so the order against other log lines shows.
class ScriptedPrivilegedDaemon : public VXLaunchDaemon {
public:
    static std::shared_ptr<ScriptedPrivilegedDaemon> start() {
        auto daemon = std::shared_ptr<ScriptedPrivilegedDaemon>(new ScriptedPrivilegedDaemon());
        daemon->qipcStartListener();
        return daemon;
    }
    void qipcEnableVeskaDaemonsWithBoolWithCompletion(bool enable, std::function<void(KQErrorRef)> completion) override {
        record(enable ? "enable" : "disable");
        completion(enableReply);
    }
    void qipcQuarantineDataWithStoreUUIDServicesCompletion(std::optional<KQUUID> store, std::optional<KQSet>,
                                                           std::function<void(KQErrorRef)> completion) override {
        record("quarantine " + store.value_or(KQUUID()).UUIDString());
        completion(quarantineReply);
    }
    void qipcUnquarantineDataWithStoreUUIDServicesCompletion(std::optional<KQUUID> store, std::optional<KQSet>,
                                                             std::function<void(KQErrorRef)> completion) override {
        record("unquarantine " + store.value_or(KQUUID()).UUIDString());
        completion(unquarantineReply);
    }
    void qipcDeleteQuarantinedDataWithStoreUUIDCompletion(std::optional<KQUUID> store,
                                                          std::function<void()> completion) override {
        record("delete " + store.value_or(KQUUID()).UUIDString());
        completion();
    }
    void stop() {
        qipcListener()->invalidate();
        KQQIPCTesting::interruptService(VXLaunchDaemonServiceName);
    }

    std::vector<std::string> requests;
    KQErrorRef enableReply, quarantineReply, unquarantineReply;

private:
    void record(const std::string& request) {
        requests.push_back(request);
        KQLogDefault(vx_daemon_log(), "privileged daemon got %@", request);
    }
};

class FakeTwinSyncAdvisor : public KWSagaTwinSyncAdvisor {
public:
    void setActiveDeviceIDIsArchived(std::optional<KQUUID> pairingID, bool isArchived) override {
        calls.push_back("active " + (pairingID ? pairingID->UUIDString() : "none") + (isArchived ? " archived" : ""));
    }
    void forceRefreshTwinSyncStatus() override { calls.push_back("refresh"); }
    std::vector<std::string> calls;
};

class FakeRecoveryManager : public KQObject, public KWSagaMigratingRecoveryManager {
    KQ_CLASS(FakeRecoveryManager, KQObject)

public:
    static std::shared_ptr<FakeRecoveryManager> init() {
        return std::shared_ptr<FakeRecoveryManager>(new FakeRecoveryManager());
    }
    void migrateWithParameters(const KQDictionary& parameters) override { calls.push_back(parameters); }
    std::vector<KQDictionary> calls;

protected:
    FakeRecoveryManager() = default;
};
