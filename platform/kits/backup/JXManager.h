#pragma once

// The watch-backup client. The registry finds it at run time by its name in
// the class registry and calls it through JXManagerProtocol; the settings
// panes link the kit and list and delete backups through JXManager.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/core/KQObject.h"

#include "platform/core/KQError.h"
#include "platform/core/KQUUID.h"
#include "platform/core/KQValue.h"
#include "platform/dispatch/KQQueue.h"

inline constexpr const char JXManagerClassName[] = "JXManager";

class JXManagerProtocol {
public:
    virtual ~JXManagerProtocol() = default;
    // Called once on a new instance: where its answers go.
    virtual void initWithQueue(KQQueueRef queue) = 0;
    // Backs the watch up; the completion runs once on the queue given to initWithQueue.
    virtual void createBackupForPairingIDCompletionHandler(const KQUUID& pairingID,
                                                           std::function<void(KQValue result, KQErrorRef error)> completion) = 0;
};

inline constexpr const char JXErrorDomain[] = "JXErrorDomain";
// Codes of JXErrorDomain.
enum class JXErrorCode : int64_t { NotFound = 0, ServiceUnavailable = 1, InvalidParameters = 2 };

// One backup record of the backup daemon's index.
class JXBackup : public KQObject {
    KQ_CLASS(JXBackup, KQObject)

public:
    static std::shared_ptr<JXBackup> init() { return std::shared_ptr<JXBackup>(new JXBackup()); }
    std::optional<KQUUID> uuid;
    std::string name;
    uint64_t sizeInBytes = 0;
    std::string productType;           // the watch model identifier
    int64_t topEnclosureMaterial = 0;  // the case material code
    KQDate lastModificationDate;

protected:
    JXBackup() = default;
};
using JXBackupRef = std::shared_ptr<JXBackup>;

// The backup daemon's side of listing and deleting. Replies may come on any queue.
class JXServerProtocol {
public:
    virtual ~JXServerProtocol() = default;
    virtual void listBackupsWithCompletionHandler(std::function<void(std::vector<JXBackupRef>, KQErrorRef)> reply) = 0;
    virtual void deleteBackupIDCompletionHandler(std::optional<KQUUID> backupID, std::function<void(KQErrorRef)> reply) = 0;
};

class JXManager : public KQObject {
    KQ_CLASS(JXManager, KQObject)

public:
    // Answers go to a global queue.
    static std::shared_ptr<JXManager> init();
    static std::shared_ptr<JXManager> initWithQueue(KQQueueRef queue);

    // Waits for the daemon's answer, runs the completion with it (on the
    // caller's thread) and returns. Without the daemon: no backups and an
    // error of code ServiceUnavailable.
    void listBackupsWithSynchronousCompletionHandler(
        const std::function<void(const std::vector<JXBackupRef>& backups, KQErrorRef error)>& completion);
    // Waits; nil on success. A nil record is refused as invalid parameters.
    KQErrorRef deleteBackup(const JXBackupRef& backup);

    const KQQueueRef& queue() const { return queue_; }

protected:
    JXManager() = default;

private:
    KQQueueRef queue_;
};
