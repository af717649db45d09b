#pragma once

// The contract between the saga steps and whoever fills the slip's service
// registry: the names the steps look their collaborators up by, and the
// protocols the objects under those names answer. A name whose object is
// absent stays unregistered, and the lookup answers nullptr.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/KQError.h"
#include "platform/core/KQUUID.h"
#include "platform/core/KQValue.h"
#include "platform/dispatch/KQQueue.h"
#include "registry/statemachine/VXStateMachineDelegate.h"  // the puppet delegate, an interface only
#include "registry/workflows/KWTransaction.h"

// In the order the phone migrator registers them.
inline constexpr const char* KWSagaServiceNameKWFactory = "KWFactory";
inline constexpr const char* KWSagaServiceNameKWMigrationKeymaster = "com.orvane.veskaregistry.saga.KWMigrationKeymaster";
inline constexpr const char* KWSagaServiceNameVXRemoteObjectCloud = "VXRemoteObjectCloud";
inline constexpr const char* KWSagaServiceNameWaitForWatchCompletion = "KWSagaServiceNameWaitForWatchCompletion";
inline constexpr const char* KWSagaServiceNameVXRemoteObjectClassD = "VXRemoteObjectClassD";
inline constexpr const char* KWSagaServiceNameVXRecoveryManager = "VXRecoveryManager";
inline constexpr const char* KWSagaServiceNameVXRootCommander = "VXRootCommander";
inline constexpr const char* KWSagaServiceNameVXRegistry = "VXRegistry";
inline constexpr const char* KWSagaServiceNameQLXAccountPlusDeviceNotifier = "KWSagaServiceNameQLXAccountPlusDeviceNotifier";
inline constexpr const char* KWSagaServiceNameSetServiceDisconnection = "KWSagaServiceNameSetServiceDisconnection";
inline constexpr const char* KWSagaServiceNameVXCreateUnpairTriggerFile = "KWSagaServiceNameVXCreateUnpairTriggerFile";
inline constexpr const char* KWSagaServiceNameKWPhoneMigrator = "KWPhoneMigrator";
inline constexpr const char* KWSagaServiceNameVXStateMachine = "KWSagaServiceNameVXStateMachine";
inline constexpr const char* KWSagaServiceNameKWSagaServiceOOBStash = "KWSagaServiceNameKWSagaServiceOOBStash";
// Looked up, but registered by no filler of this system.
inline constexpr const char* KWSagaServiceNameKWSagaTransactionPairingIsReadyToPair =
    "com.orvane.veskaregistry.saga._KWSagaServiceNameKWSagaTransactionPairingIsReadyToPair";
inline constexpr const char* KWSagaServiceNameKWLoopraController = "KWLoopraController";

// Posted (no object) by the object behind KWSagaServiceNameWaitForWatchCompletion
// when the watch's migration-completion message arrives.
inline constexpr const char* KWSagaTransactionMigrationCompletionRequestNotification =
    "KWSagaTransactionMigrationCompletionRequestNotification";

// The Bluetooth pairing step, in its advertising role, is ready for the watch to pair.
class KWSagaTransactionPairingIsReadyToPair {
public:
    virtual ~KWSagaTransactionPairingIsReadyToPair() = default;
    virtual void pairingTransactionIsReadyToPair(const std::shared_ptr<KWTransaction>& transaction) = 0;
};

// Told once the device-link service knows the watch's account and device and
// the property exchange happened. A block is identified by its pointer.
class KWRegisterQLXAccountPlusDeviceNotificationRequest {
public:
    using Block = std::shared_ptr<const std::function<void(const KQUUID& bluetoothID)>>;

    virtual ~KWRegisterQLXAccountPlusDeviceNotificationRequest() = default;
    virtual void clearPairingFlags() = 0;
    virtual void notifyWhenQLXSuppliesAccountPlusDeviceWithBlock(Block block) = 0;
    // A block that is not held is ignored.
    virtual void removeNotifyWhenQLXSuppliesAccountPlusDeviceWithBlock(const Block& block) = 0;
};

class KWSagaTransactionWaitForWatchCompletionService {
public:
    virtual ~KWSagaTransactionWaitForWatchCompletionService() = default;
    // Whether the watch reported the end of its migration; the error it
    // reported, if any, through `error` (which may be nullptr).
    virtual bool getWatchMigrationCompletionStatusWithError(KQErrorRef* error) = 0;
};

class KWSetServiceDisconnection {
public:
    virtual ~KWSetServiceDisconnection() = default;
    // YES takes the registry's device-link services off line while the watch
    // is paired again; NO brings them back.
    virtual void setServiceDisconnectionWithBool(bool disconnected) = 0;
};

// The registry daemon's unpair trigger-file service.
class VXCreateUnpairTriggerFile {
public:
    virtual ~VXCreateUnpairTriggerFile() = default;
    // YES writes the trigger file, NO removes the trigger directory.
    virtual void createUnpairTriggerFile(bool create) = 0;
    // NO when the file exists and matches this phone's backup identity.
    virtual bool unpairTriggerFileDoesNotExist() = 0;
};

// The pairing state machine as the check-state step puppets it.
class KWSagaPuppetStateMachine {
public:
    virtual ~KWSagaPuppetStateMachine() = default;
    virtual void setPuppetStateWithDelegate(const std::string& stateName,
                                            const std::shared_ptr<VXStateMachinePuppetDelegate>& puppetDelegate) = 0;
    virtual void exitPuppetModeWithEvent(const std::string& event) = 0;
    virtual std::shared_ptr<VXStateMachinePuppetDelegate> puppetDelegate() const = 0;
    virtual std::optional<std::string> currentStateName() const = 0;
};

// The recovery manager as the migration hands it the watch's new identity.
class KWSagaMigratingRecoveryManager {
public:
    virtual ~KWSagaMigratingRecoveryManager() = default;
    // Every recovery step that takes migration parameters may replace itself.
    virtual void migrateWithParameters(const KQDictionary& parameters) = 0;
};

// The phone migrator, told by the busy check that the migration goes on.
class KWPhoneMigrationCommitting {
public:
    virtual ~KWPhoneMigrationCommitting() = default;
    virtual void phoneMigrationCommitted() = 0;
};

// The home-screen controller; no registry of this system holds one.
class KWLoopraController {
public:
    virtual ~KWLoopraController() = default;
    // Runs `block` on `queue` once it has acted.
    virtual void switchSystemAppQueueBlock(bool shutdown, KQQueueRef queue, std::function<void()> block) = 0;
};

// The object under `name` when it answers protocol P; nullptr otherwise.
template <class P>
std::shared_ptr<P> KWServiceForName(const std::shared_ptr<KWServiceRegistry>& registry, std::string_view name) {
    if (!registry) return nullptr;
    return std::dynamic_pointer_cast<P>(registry->serviceForName(name));
}
