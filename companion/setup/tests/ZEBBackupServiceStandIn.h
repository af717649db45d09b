/*
 * Answers the backup calls directly from its public fields, so a test sets the fields first and
 * then makes the manager ask. Every reply is called before the method returns, except for a
 * listing while silent is set.
 */
#pragma once

// The backup daemon's service as the setup tests need it: a list, restores
// that succeed or fail (the restored IDs recorded), and a listing that may
// never answer.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/kits/backup/JXManager.h"

class ZEBBackupServiceStandIn : public JXServerProtocol {
public:
    std::vector<JXBackupRef> backups;
    // Given to both kinds of restore. Null means success, and the value stays in force until a
    // test changes it.
    KQErrorRef restoreError;
    bool silent = false;
    // "backup <id>" or "watch <id>", each restore asked for.
    std::vector<std::string> restores;
    void listBackupsWithCompletionHandler(std::function<void(std::vector<JXBackupRef>, KQErrorRef)> reply) override {
        // When silent, the reply is dropped without a call, which leaves the caller to end its own
        // wait.
        if (!silent) reply(backups, nullptr);
    }
    void restoreFromBackupIDForPairingIDCompletionHandler(std::optional<KQUUID> backup, std::optional<KQUUID>,
                                                          std::function<void(KQErrorRef)> reply) override {
        // Recorded before the reply, so the entry is there even when the restore fails. The
        // target's ID is not recorded, and a missing source leaves nothing after the prefix.
        restores.push_back("backup " + (backup ? backup->UUIDString() : std::string()));
        reply(restoreError);
    }
    void restoreFromPairingIDForPairingIDCompletionHandler(std::optional<KQUUID> source, std::optional<KQUUID>,
                                                           std::function<void(KQErrorRef)> reply) override {
        restores.push_back("watch " + (source ? source->UUIDString() : std::string()));
        reply(restoreError);
    }
    void createBackupForPairingIDCompletionHandler(std::optional<KQUUID>,
                                                   std::function<void(JXBackupRef, KQErrorRef)> reply) override {
        reply(nullptr, nullptr);
    }
    void deleteBackupIDCompletionHandler(std::optional<KQUUID>, std::function<void(KQErrorRef)> reply) override {
        reply(nullptr);
    }
};

// Each call gives a new random ID, so two backups with the same name still differ. No product name
// is set here; a test that needs one adds it.
inline JXBackupRef ZEBTestBackup(const std::string& name, const std::string& version, double modified) {
    auto b = JXBackup::init();
    b->uuid = KQUUID::random();
    b->name = name;
    b->systemVersion = version;
    b->lastModificationDate = KQDate::dateWithTimeIntervalSinceReferenceDate(modified);
    return b;
}
