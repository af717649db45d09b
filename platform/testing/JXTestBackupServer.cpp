#include "platform/testing/JXTestBackupServer.h"

#include <algorithm>
#include <cstdio>

#include "platform/kits/backup/JXManagerTesting.h"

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
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012zu", ++added_);
    backup->uuid = KQUUID::initWithUUIDString(text);
    backup->name = std::move(name);
    backup->sizeInBytes = sizeInBytes;
    backup->productType = std::move(productType);
    backup->topEnclosureMaterial = material;
    backup->lastModificationDate = modified;
    queue_->sync([&] { index_.push_back(backup); });
    return backup;
}

std::vector<JXBackupRef> JXTestBackupServer::backups() const {
    std::vector<JXBackupRef> copy;
    queue_->sync([&] { copy = index_; });
    return copy;
}

void JXTestBackupServer::listBackupsWithCompletionHandler(std::function<void(std::vector<JXBackupRef>, KQErrorRef)> reply) {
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
        self->journal_.push_back("delete " + id.UUIDString());
        KQErrorRef error;
        auto found = std::find_if(self->index_.begin(), self->index_.end(), [&](const auto& b) { return b->uuid == id; });
        if (found == self->index_.end()) {
            error = KQError::errorWithDomain(JXErrorDomain, int64_t(JXErrorCode::NotFound));
        } else if (auto failing = std::find(self->failing_.begin(), self->failing_.end(), id); failing != self->failing_.end()) {
            self->failing_.erase(failing);
            error = KQError::errorWithDomain("KQPOSIXErrorDomain", 13);
        } else {
            self->index_.erase(found);
        }
        if (reply) reply(error);
    });
}
