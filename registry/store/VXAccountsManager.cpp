#include "registry/store/VXAccountsManager.h"

#include "platform/core/KQShared.h"

std::shared_ptr<VXAccountsManager> VXAccountsManager::sharedInstance() {
    return KQShared<VXAccountsManager>::get([] { return std::shared_ptr<VXAccountsManager>(new VXAccountsManager()); });
}

void VXAccountsManager::signOutAccountsWithKillQueueCompletion(bool, const KQQueueRef&, Completion completion) {
    if (completion) completion(nullptr);
}

void VXAccountsManager::reset() { takeAndRun(false); }

void VXAccountsManager::fireCompletionBlocks() { takeAndRun(true); }

void VXAccountsManager::takeAndRun(bool signedOut) {
    std::optional<std::vector<Completion>> taken;
    KQErrorRef error;
    {
        KQUnfairLockGuard guard(lock_);
        alreadySignedOut_ = signedOut;
        taken = std::move(completions_);
        completions_.reset();
        error = std::move(error_);
        error_ = nullptr;
    }
    if (!taken) return;
    for (const auto& completion : *taken) completion(error);
}

bool VXAccountsManager::_addCompletionBlock(Completion completion) {
    KQUnfairLockGuard guard(lock_);
    const bool started = !completions_.has_value();
    if (started) completions_.emplace();
    if (completion) completions_->push_back(std::move(completion));
    return started;
}

bool VXAccountsManager::alreadySignedOut() const {
    KQUnfairLockGuard guard(lock_);
    return alreadySignedOut_;
}

void VXAccountsManager::setError(KQErrorRef error) {
    KQUnfairLockGuard guard(lock_);
    error_ = std::move(error);
}
