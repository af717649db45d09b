#include "platform/kits/backup/JXManager.h"

#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/kits/backup/JXManagerTesting.h"
#include "platform/log/KQLog.h"

KQ_REGISTER_CLASS(JXBackup)
KQ_REGISTER_CLASS(JXManager)

namespace {

std::mutex serverMutex;
std::shared_ptr<JXServerProtocol> server;

std::shared_ptr<JXServerProtocol> installedServer() {
    std::lock_guard lock(serverMutex);
    return server;
}

KQErrorRef unavailable() {
    return KQError::errorWithDomain(JXErrorDomain, int64_t(JXErrorCode::ServiceUnavailable),
                                    {{KQLocalizedDescriptionKey, std::string("The watch backup service is not running")}});
}

}  // namespace

void JXManagerTesting::setServer(std::shared_ptr<JXServerProtocol> installed) {
    static std::once_flag hook;
    std::call_once(hook, [] { kq::detail::addTestResetHook([] { JXManagerTesting::setServer(nullptr); }); });
    std::lock_guard lock(serverMutex);
    server = std::move(installed);
}

std::shared_ptr<JXManager> JXManager::init() { return initWithQueue(KQQueue::global(KQQoS::Default)); }

std::shared_ptr<JXManager> JXManager::initWithQueue(KQQueueRef queue) {
    auto manager = std::shared_ptr<JXManager>(new JXManager());
    manager->queue_ = queue ? std::move(queue) : KQQueue::global(KQQoS::Default);
    return manager;
}

void JXManager::listBackupsWithSynchronousCompletionHandler(
    const std::function<void(const std::vector<JXBackupRef>&, KQErrorRef)>& completion) {
    auto server = installedServer();
    std::vector<JXBackupRef> backups;
    KQErrorRef error;
    if (!server) {
        error = unavailable();
    } else {
        auto done = KQSemaphore::create(0);
        server->listBackupsWithCompletionHandler([&, done](std::vector<JXBackupRef> listed, KQErrorRef failure) {
            backups = std::move(listed);
            error = std::move(failure);
            done->signal();
        });
        done->wait();
    }
    if (error) KQLogError(KQLogCreate("com.orvane.veskabackup", "client"), "Listing backups failed: %@", error->description());
    if (completion) completion(backups, error);
}

KQErrorRef JXManager::deleteBackup(const JXBackupRef& backup) {
    auto server = installedServer();
    if (!server) return unavailable();
    KQErrorRef error;
    auto done = KQSemaphore::create(0);
    server->deleteBackupIDCompletionHandler(backup ? backup->uuid : std::nullopt, [&, done](KQErrorRef failure) {
        error = std::move(failure);
        done->signal();
    });
    done->wait();
    return error;
}
