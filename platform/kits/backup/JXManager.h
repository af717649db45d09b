#pragma once

// The watch-backup client. The registry finds it at run time by its name in
// the class registry and calls it through JXManagerProtocol; the settings
// panes and the companion app link the kit and reach the backup daemon
// (service JXBackupServiceName) through JXManager.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/archive/KQSecureCoding.h"
#include "platform/core/KQDate.h"
#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"
#include "platform/core/KQValue.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/log/KQLog.h"

class KQQIPCInterface;

inline constexpr const char JXManagerClassName[] = "JXManager";
inline constexpr const char JXBackupServiceName[] = "com.orvane.veskabackup";
// A client must hold it as a true boolean.
inline constexpr const char JXBackupClientEntitlement[] = "com.orvane.veskabackup";

class JXManagerProtocol {
public:
    virtual ~JXManagerProtocol() = default;
    // Called once on a new instance: where its answers go.
    virtual void setUpWithQueue(KQQueueRef queue) = 0;
    // Backs the watch up; the completion runs once on the queue given to setUpWithQueue.
    virtual void createBackupForPairingIDCompletionHandler(const KQUUID& pairingID,
                                                           std::function<void(KQValue result, KQErrorRef error)> completion) = 0;
};

inline constexpr const char JXErrorDomain[] = "JXErrorDomain";
// Codes of JXErrorDomain. Code 1 is the daemon's "no such paired watch"; the
// client answers it too when the daemon cannot be reached.
enum class JXErrorCode : int64_t {
    NotFound = 0,
    BackupNotFound = 0,
    DeviceNotFound = 1,
    ServiceUnavailable = 1,
    InvalidParameters = 2,
    PairingDataStoreUnavailable = 3,
};
KQErrorRef JXError(JXErrorCode code);

// One backup: its folder's ID, the watch it came from and the phone's opt-ins then.
class JXBackup : public KQObject, public KQSecureCoding {
    KQ_CLASS(JXBackup, KQObject)

public:
    static std::shared_ptr<JXBackup> init() { return std::shared_ptr<JXBackup>(new JXBackup()); }
    static std::shared_ptr<JXBackup> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;

    std::optional<KQUUID> uuid;
    KQDate lastModificationDate;
    uint64_t sizeInBytes = 0;
    std::string name;
    std::string productType;   // the watch model identifier
    std::string productName;   // the watch's system name; empty when unknown
    std::string systemVersion;
    std::string systemBuildVersion;
    std::string marketingVersion;
    KQValue deviceColor;
    KQValue deviceEnclosureColor;
    KQValue bottomEnclosureMaterial;
    int64_t topEnclosureMaterial = 0;  // the case material code
    KQValue fcmMaterial;
    KQValue bcmWindowMaterial;
    KQValue coverGlassColor;
    KQValue housingColor;
    KQValue backingColor;
    bool diagnosticsOptInEnabled = false;
    bool locationOptInEnabled = false;

    std::string description() const override;

protected:
    JXBackup() = default;
};
using JXBackupRef = std::shared_ptr<JXBackup>;

// The backup daemon's service. Every reply is called once; an operation
// without its reply does its work and answers nobody.
class JXServerProtocol {
public:
    virtual ~JXServerProtocol() = default;
    virtual void listBackupsWithCompletionHandler(std::function<void(std::vector<JXBackupRef>, KQErrorRef)> reply) = 0;
    virtual void restoreFromBackupIDForPairingIDCompletionHandler(std::optional<KQUUID> backupID,
                                                                  std::optional<KQUUID> pairingID,
                                                                  std::function<void(KQErrorRef)> reply) = 0;
    virtual void restoreFromPairingIDForPairingIDCompletionHandler(std::optional<KQUUID> existingPairingID,
                                                                   std::optional<KQUUID> pairingID,
                                                                   std::function<void(KQErrorRef)> reply) = 0;
    virtual void createBackupForPairingIDCompletionHandler(std::optional<KQUUID> pairingID,
                                                           std::function<void(JXBackupRef, KQErrorRef)> reply) = 0;
    virtual void deleteBackupIDCompletionHandler(std::optional<KQUUID> backupID, std::function<void(KQErrorRef)> reply) = 0;
};

// The interface the daemon exports and the client calls.
std::shared_ptr<KQQIPCInterface> JXServerQIPCInterface();

// Where the daemon keeps its backups (a system path, resolved under the state root).
inline constexpr const char JXBackupDirectoryPath[] = "/var/owner/Library/VeskaBackup";
std::string JXBackupDirectory();
// The kit's bundle: it holds JXExclusionListFileName.
inline constexpr const char JXBackupKitBundlePath[] = "/System/Share/PrivateLibraries/VeskaBackup.library";
inline constexpr const char JXExclusionListFileName[] = "PerTrovikSettingsExclusionList.plist";
std::string JXBackupKitBundleDirectory();
// The daemon's log handle.
KQLogHandle JXLogDaemon();

class JXManager : public KQObject, public JXManagerProtocol {
    KQ_CLASS(JXManager, KQObject)

public:
    // Answers go to a global queue.
    static std::shared_ptr<JXManager> init();
    static std::shared_ptr<JXManager> initWithQueue(KQQueueRef queue);
    ~JXManager() override;

    void setUpWithQueue(KQQueueRef queue) override;

    // Waits for the daemon's answer, runs the completion with it (on the
    // caller's thread) and returns. Without the daemon: no backups and an
    // error of code ServiceUnavailable.
    void listBackupsWithSynchronousCompletionHandler(
        const std::function<void(const std::vector<JXBackupRef>& backups, KQErrorRef error)>& completion);
    // Waits; nil on success. A nil record is refused as invalid parameters.
    KQErrorRef deleteBackup(const JXBackupRef& backup);
    // The completion runs once on the manager's queue; its value is the new record.
    void createBackupForPairingIDCompletionHandler(const KQUUID& pairingID,
                                                   std::function<void(KQValue result, KQErrorRef error)> completion) override;
    // The completion runs once on the manager's queue.
    void restoreFromBackupForPairingIDCompletionHandler(const JXBackupRef& backup, const KQUUID& pairingID,
                                                        std::function<void(KQErrorRef error)> completion);
    // The new watch `pairingID` gets the restore of the watch `existingPairingID`; likewise once on the queue.
    void restoreFromPairingIDForPairingIDCompletionHandler(const KQUUID& existingPairingID, const KQUUID& pairingID,
                                                           std::function<void(KQErrorRef error)> completion);

    const KQQueueRef& queue() const { return queue_; }

protected:
    JXManager() = default;

private:
    std::shared_ptr<JXServerProtocol> server(bool synchronous, std::function<void(KQErrorRef)> unreachable);

    KQQueueRef queue_;
};
