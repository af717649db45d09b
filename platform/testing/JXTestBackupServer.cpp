/*
 * Acts as a backup server held in memory, so tests can run the backup client without a real one.
 * Requests are handled on queue_, where they add a line to the journal, work on the index and send
 * their reply. A request that lacks a needed ID is answered at once on the caller's thread and
 * leaves no journal line.
 */
#include "platform/testing/JXTestBackupServer.h"

#include <algorithm>
#include <cstdio>

#include "platform/kits/backup/JXManagerTesting.h"

// The server must be owned by a shared pointer from the start, because its request methods call
// shared_from_this.
std::shared_ptr<JXTestBackupServer> JXTestBackupServer::install() {
    auto server = std::make_shared<JXTestBackupServer>();
    JXManagerTesting::setServer(server);
    return server;
}

JXBackupRef JXTestBackupServer::addBackup(std::string name, uint64_t sizeInBytes, std::string productType, int64_t material,
                                          KQDate modified) {
    auto backup = JXBackup::init();
    // Numbered, so listings print the same in every run.
    char text[40];
    // The counter fills the last twelve digits, padded with zeros: the first backup ends in
    // 000000000001. The text is 36 characters long and fits the buffer with its terminator.
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012zu", ++added_);
    backup->uuid = KQUUID::initWithUUIDString(text);
    backup->name = std::move(name);
    backup->sizeInBytes = sizeInBytes;
    backup->productType = std::move(productType);
    backup->topEnclosureMaterial = material;
    backup->lastModificationDate = modified;
    // Waits for the queue, so the backup is already in the index when the caller gets it back.
    queue_->sync([&] { index_.push_back(backup); });
    return backup;
}

// The list is copied on the queue, so the caller can walk through it while later requests change
// the index.
std::vector<JXBackupRef> JXTestBackupServer::backups() const {
    std::vector<JXBackupRef> copy;
    queue_->sync([&] { copy = index_; });
    return copy;
}

void JXTestBackupServer::listBackupsWithCompletionHandler(std::function<void(std::vector<JXBackupRef>, KQErrorRef)> reply) {
    // Held by the block, so the server outlives the call until the request has been answered.
    auto self = shared_from_this();
    queue_->async([self, reply = std::move(reply)] {
        self->journal_.push_back("list");
        if (reply) reply(self->index_, nullptr);
    });
}

void JXTestBackupServer::deleteBackupIDCompletionHandler(std::optional<KQUUID> backupID, std::function<void(KQErrorRef)> reply) {
    if (!backupID) {
        if (reply) reply(KQError::errorWithDomain(JXErrorDomain, int64_t(JXErrorCode::InvalidParameters)));
        return;
    }
    auto self = shared_from_this();
    queue_->async([self, id = *backupID, reply = std::move(reply)] {
        // Written before the lookup, so deletes that fail are recorded too.
        self->journal_.push_back("delete " + id.UUIDString());
        KQErrorRef error;
        auto found = std::find_if(self->index_.begin(), self->index_.end(), [&](const auto& b) { return b->uuid == id; });
        // Checked before the staged failures: an ID that is not in the index gives NotFound, and a
        // failure staged for it stays in place.
        if (found == self->index_.end()) {
            error = KQError::errorWithDomain(JXErrorDomain, int64_t(JXErrorCode::NotFound));
        } else if (auto failing = std::find(self->failing_.begin(), self->failing_.end(), id); failing != self->failing_.end()) {
            // A staged failure is used up by one delete. The backup stays in the index, so trying
            // the same ID again removes it, unless the failure was staged twice.
            self->failing_.erase(failing);
            error = KQError::errorWithDomain("KQPOSIXErrorDomain", 13);
        } else {
            self->index_.erase(found);
        }
        if (reply) reply(error);
    });
}

void JXTestBackupServer::createBackupForPairingIDCompletionHandler(std::optional<KQUUID> pairingID,
                                                                   std::function<void(JXBackupRef, KQErrorRef)> reply) {
    if (!pairingID) {
        if (reply) reply(nullptr, JXError(JXErrorCode::InvalidParameters));
        return;
    }
    auto self = shared_from_this();
    queue_->async([self, id = *pairingID, reply = std::move(reply)] {
        self->journal_.push_back("create " + id.UUIDString());
        auto backup = JXBackup::init();
        char text[40];
        // Draws on the same counter as addBackup, so after one added backup the first created one
        // ends in 000000000002 and the two do not clash.
        std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012zu", ++self->added_);
        backup->uuid = KQUUID::initWithUUIDString(text);
        // The new backup is named after the pairing ID, which lets a test tell from a listing what
        // it was made for.
        backup->name = id.UUIDString();
        self->index_.push_back(backup);
        if (reply) reply(backup, nullptr);
    });
}

void JXTestBackupServer::restoreFromBackupIDForPairingIDCompletionHandler(std::optional<KQUUID> backupID,
                                                                          std::optional<KQUUID> pairingID,
                                                                          std::function<void(KQErrorRef)> reply) {
    if (!backupID || !pairingID) {
        if (reply) reply(JXError(JXErrorCode::InvalidParameters));
        return;
    }
    auto self = shared_from_this();
    queue_->async([self, b = *backupID, p = *pairingID, reply = std::move(reply)] {
        self->journal_.push_back("restore " + b.UUIDString() + " " + p.UUIDString());
        // The restore only checks that the backup exists. The index is left as it was, and the
        // pairing ID goes no further than the journal.
        bool known = std::any_of(self->index_.begin(), self->index_.end(), [&](const auto& x) { return x->uuid == b; });
        if (reply) reply(known ? nullptr : JXError(JXErrorCode::BackupNotFound));
    });
}

void JXTestBackupServer::restoreFromPairingIDForPairingIDCompletionHandler(std::optional<KQUUID> existingPairingID,
                                                                           std::optional<KQUUID> pairingID,
                                                                           std::function<void(KQErrorRef)> reply) {
    if (!existingPairingID || !pairingID) {
        if (reply) reply(JXError(JXErrorCode::InvalidParameters));
        return;
    }
    auto self = shared_from_this();
    queue_->async([self, e = *existingPairingID, p = *pairingID, reply = std::move(reply)] {
        self->journal_.push_back("copy " + e.UUIDString() + " " + p.UUIDString());
        // Succeeds whenever both IDs are given; neither is looked up, so the journal line is the
        // only trace of the request.
        if (reply) reply(nullptr);
    });
}
