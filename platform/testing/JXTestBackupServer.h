#pragma once

// The fake watch-backup daemon: an index of backup records (numbered
// identifiers), listed in the order they were added, deleted by identifier with the daemon's errors
// (a nil identifier: invalid parameters; an unknown one: not found). It
// installs itself as the backup client's server; a deletion can be made to
// fail, and every call is journalled. Creating adds a record named with the
// watch's pairing ID; the two restores only answer (an unknown backup: not found).

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/kits/backup/JXManager.h"

class JXTestBackupServer : public JXServerProtocol, public std::enable_shared_from_this<JXTestBackupServer> {
public:
    // Made and installed.
    static std::shared_ptr<JXTestBackupServer> install();

    JXBackupRef addBackup(std::string name, uint64_t sizeInBytes, std::string productType = "Wrist1,1",
                          int64_t material = 1, KQDate modified = KQDate(0));
    // The next deletion of that backup fails with the daemon's write error.
    void failNextDeletionOf(const KQUUID& backupID) { failing_.push_back(backupID); }
    std::vector<JXBackupRef> backups() const;
    // "list", "delete <uuid>", "create <pairing>", "restore <backup> <pairing>",
    // "copy <pairing> <pairing>" in call order.
    const std::vector<std::string>& journal() const { return journal_; }

    void listBackupsWithCompletionHandler(std::function<void(std::vector<JXBackupRef>, KQErrorRef)> reply) override;
    void deleteBackupIDCompletionHandler(std::optional<KQUUID> backupID, std::function<void(KQErrorRef)> reply) override;
    void restoreFromBackupIDForPairingIDCompletionHandler(std::optional<KQUUID> backupID, std::optional<KQUUID> pairingID,
                                                          std::function<void(KQErrorRef)> reply) override;
    void restoreFromPairingIDForPairingIDCompletionHandler(std::optional<KQUUID> existingPairingID,
                                                           std::optional<KQUUID> pairingID,
                                                           std::function<void(KQErrorRef)> reply) override;
    void createBackupForPairingIDCompletionHandler(std::optional<KQUUID> pairingID,
                                                   std::function<void(JXBackupRef, KQErrorRef)> reply) override;

private:
    KQQueueRef queue_ = KQQueue::serial("com.kq.test.veskabackupd");
    std::vector<JXBackupRef> index_;  // guarded by queue_
    std::vector<KQUUID> failing_;
    std::vector<std::string> journal_;
    size_t added_ = 0;
};
