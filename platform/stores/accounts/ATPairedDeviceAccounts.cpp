#include "platform/stores/accounts/ATPairedDeviceAccounts.h"

#include <memory>
#include <mutex>
#include <utility>

#include "platform/dispatch/KQQueue.h"

namespace {
struct State {
    std::mutex mutex;
    ATPairedDeviceAccountsTesting::Responder responder;
    std::vector<ATPairedDeviceSave> saves;
    std::vector<std::string> verified;
    KQErrorRef credentialError;
    ATPairedDeviceSaveTransport transport;
    KQErrorRef propertyUpdateError;
    bool holdPropertyUpdates = false;
    std::vector<std::function<void()>> heldPropertyUpdates;
    size_t propertyUpdates = 0;
};
State& state() {
    static State s;
    return s;
}
}  // namespace

void ATSaveAccountToPairedDeviceWithOptions(const std::shared_ptr<ATAccountStore>& store,
                                            const std::shared_ptr<ATAccount>& account, const KQDictionary& options,
                                            ATPairedDeviceSaveCompletion completion) {
    ATPairedDeviceAccountsTesting::Responder responder;
    ATPairedDeviceSaveTransport transport;
    {
        std::lock_guard lock(state().mutex);
        transport = state().transport;
        if (account)
            state().saves.push_back({account->accountTypeIdentifier(), account->username(), options,
                                     account->credential().has_value()});
        responder = state().responder;
    }
    KQErrorRef error;
    if (store && account && !responder && transport) {
        auto once = std::make_shared<ATPairedDeviceSaveCompletion>(std::move(completion));
        transport(*account, options, [once](KQErrorRef answer) {
            KQQueue::global()->async([once, answer] {
                if (auto c = std::exchange(*once, nullptr)) c(!answer, answer);
            });
        });
        return;
    }
    if (!store || !account)
        error = KQError::make(ATErrorDomain, 1);
    else if (!responder)
        error = KQError::make(ATErrorDomain, 2);
    else
        error = responder(*account, options);
    KQQueue::global()->async([completion = std::move(completion), error] {
        if (completion) completion(!error, error);
    });
}

void ATSetPairedDeviceSaveTransport(ATPairedDeviceSaveTransport transport) {
    std::lock_guard lock(state().mutex);
    state().transport = std::move(transport);
}

std::optional<ATAccountCredential> ATCredentialForAccount(const ATAccount& account, KQErrorRef* error) {
    {
        std::lock_guard lock(state().mutex);
        if (state().credentialError) {
            if (error) *error = state().credentialError;
            state().credentialError.reset();
            return std::nullopt;
        }
    }
    return account.credential();
}

void ATSaveVerifiedAccount(const std::shared_ptr<ATAccountStore>& store, const std::shared_ptr<ATAccount>& account,
                           ATPairedDeviceSaveCompletion completion) {
    if (store && account) {
        std::lock_guard lock(state().mutex);
        state().verified.push_back(account->identifier());
    }
    const bool ok = store && account;
    KQQueue::global()->async([completion = std::move(completion), ok] {
        if (completion) completion(ok, ok ? nullptr : KQError::make(ATErrorDomain, 1));
    });
}

void ATUpdatePropertiesForOrvaneAccount(const std::shared_ptr<ATAccountStore>& store, const std::shared_ptr<ATAccount>& account,
                                        ATPropertiesUpdateCompletion completion) {
    KQErrorRef error = store && account ? nullptr : KQError::make(ATErrorDomain, 1);
    std::lock_guard lock(state().mutex);
    ++state().propertyUpdates;
    if (!error && state().propertyUpdateError) error = std::exchange(state().propertyUpdateError, nullptr);
    const bool authenticated = !error && account->isAuthenticated();
    auto answer = [completion = std::move(completion), authenticated, error] {
        if (completion) completion(authenticated, error);
    };
    if (state().holdPropertyUpdates)
        state().heldPropertyUpdates.push_back(std::move(answer));
    else
        KQQueue::global()->async(std::move(answer));
}

void ATPairedDeviceAccountsTesting::setResponder(Responder responder) {
    std::lock_guard lock(state().mutex);
    state().responder = std::move(responder);
}

std::vector<ATPairedDeviceSave> ATPairedDeviceAccountsTesting::saves() {
    std::lock_guard lock(state().mutex);
    return state().saves;
}

std::vector<std::string> ATPairedDeviceAccountsTesting::verifiedAccountIdentifiers() {
    std::lock_guard lock(state().mutex);
    return state().verified;
}

void ATPairedDeviceAccountsTesting::failNextCredentialRead(KQErrorRef error) {
    std::lock_guard lock(state().mutex);
    state().credentialError = std::move(error);
}

void ATPairedDeviceAccountsTesting::failNextPropertyUpdate(KQErrorRef error) {
    std::lock_guard lock(state().mutex);
    state().propertyUpdateError = std::move(error);
}

void ATPairedDeviceAccountsTesting::holdPropertyUpdates(bool hold) {
    std::lock_guard lock(state().mutex);
    state().holdPropertyUpdates = hold;
}

void ATPairedDeviceAccountsTesting::answerHeldPropertyUpdates() {
    std::vector<std::function<void()>> held;
    {
        std::lock_guard lock(state().mutex);
        held.swap(state().heldPropertyUpdates);
    }
    for (auto& answer : held) KQQueue::global()->async(std::move(answer));
}

size_t ATPairedDeviceAccountsTesting::propertyUpdateCount() {
    std::lock_guard lock(state().mutex);
    return state().propertyUpdates;
}

void ATPairedDeviceAccountsTesting::reset() {
    std::lock_guard lock(state().mutex);
    state().propertyUpdateError.reset();
    state().holdPropertyUpdates = false;
    state().heldPropertyUpdates.clear();
    state().propertyUpdates = 0;
    state().responder = nullptr;
    state().saves.clear();
    state().verified.clear();
    state().credentialError.reset();
}
