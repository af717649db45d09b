/*
 * Turns the device-finding service's asynchronous answers into plain return values, and chains the
 * account prompt to marking a watch as missing. The questions about state and support block the
 * calling thread until an answer or the time limit, and a missing service or answer reads as no.
 * Marking works through callbacks instead: the prompt yields a token, the token goes to the
 * service with the DUID, and the service's result comes back on the main queue.
 */
#include "companion/shell/ZEBSeekwellController.h"

#include <mutex>

#include "companion/shell/ZEBLog.h"
#include "platform/core/KQString.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/kits/devicefinding/AKDeviceLocatorConfirmation.h"
#include "platform/kits/devicefinding/SKWPManager.h"
#include "platform/stores/accounts/ATAccount.h"

KQ_REGISTER_CLASS(ZEBSeekwellController)

namespace {

// The object of the class of that name, made once, as the protocol it must answer; none without it.
template <class Protocol>
std::shared_ptr<Protocol> loadedByName(const char* name, std::shared_ptr<KQObject>& holder) {
    // holder keeps the object between calls. While the class is absent it stays null, so the next
    // call looks again; an object that does not answer the protocol stays in it, and later calls
    // give null as well.
    if (!holder)
        if (const KQClass* cls = KQClass::named(name)) holder = cls->create();
    auto object = std::dynamic_pointer_cast<Protocol>(holder);
    if (!object) KQLogError(zeb_log(), "Unable to find class %s", name);
    return object;
}

std::shared_ptr<SKWPManagerProtocol> manager() {
    static std::shared_ptr<KQObject> holder;
    return loadedByName<SKWPManagerProtocol>(SKWPManagerClassName, holder);
}

std::shared_ptr<AKDeviceLocatorConfirmationProtocol> confirmationUtility() {
    static std::shared_ptr<KQObject> holder;
    return loadedByName<AKDeviceLocatorConfirmationProtocol>(AKDeviceLocatorConfirmationUtilityClassName, holder);
}

KQErrorRef seekwellError(int64_t code) { return KQError::make(ZEBSeekwellErrorDomain, code); }

std::string errorText(const KQErrorRef& error) { return error ? error->description() : std::string("(null)"); }

std::shared_ptr<ATAccount> primaryAccount() {
    return ATAccountStore::defaultStore()->primaryAccountOfType(ATAccountTypeIdentifierOrvaneAccount);
}

// Asks the service and waits for its answer, at most kServiceWaitSeconds; none after
// that. `ask` gets the block that stores the answer, which may come after the wait ended.
template <class T>
std::optional<T> waitForService(const std::function<void(std::function<void(T)>)>& ask) {
    struct Answer {
        std::mutex mutex;
        std::optional<T> value;
        KQSemaphoreRef done = KQSemaphore::create(0);
    };
    // Shared by this call and the callback, because an answer after the time limit still writes
    // here once this function has returned.
    auto answer = std::make_shared<Answer>();
    ask([answer](T value) {
        {
            std::lock_guard lock(answer->mutex);
            answer->value = value;
        }
        // Signalled after the value is stored, so the woken waiter finds it. If the answer comes
        // before the wait starts, the semaphore has counted it and the wait returns at once.
        answer->done->signal();
    });
    if (!answer->done->wait(ZEBSeekwellController::kServiceWaitSeconds)) return std::nullopt;
    std::lock_guard lock(answer->mutex);
    return answer->value;
}

}  // namespace

std::shared_ptr<ZEBSeekwellController> ZEBSeekwellController::init() {
    return std::shared_ptr<ZEBSeekwellController>(new ZEBSeekwellController());
}

bool ZEBSeekwellController::isDeviceLocatorEnabled() {
    auto service = manager();
    if (!service) return false;
    auto state = waitForService<int64_t>([&](std::function<void(int64_t)> store) {
        service->skwpStateWithCompletion([store](int64_t state, KQErrorRef error) {
            KQLogDefault(zeb_log(), "skwpStateWithCompletion State %@ Error: %@", std::to_string(state), errorText(error));
            store(state);
        });
    });
    if (!state) KQLogError(zeb_log(), "No answer from the device-finding service about its state; locating counts as off");
    // An empty optional equals no state, so a time-out gives false. An error that comes with a
    // state is only logged; the state still decides.
    return state == SKWPStateEnabled;
}

bool ZEBSeekwellController::allowsMarkAsMissingForDUID(const std::string& duid) {
    auto service = manager();
    if (!service) return false;
    auto supported = waitForService<bool>([&](std::function<void(bool)> store) {
        service->markAsMissingSupportedForPairedDeviceWithDUIDWithCompletion(duid, [store](bool supported, KQErrorRef error) {
            KQLogDefault(zeb_log(), "markAsMissingSupportedForPairedDeviceWithDUID %@ Error: %@", KQString::yesNo(supported),
                         errorText(error));
            store(supported);
        });
    });
    // Tests whether an answer came, not what it was: an answered false skips this log and is
    // returned by value_or.
    if (!supported) KQLogError(zeb_log(), "No answer from the device-finding service about marking as missing; not allowed");
    return supported.value_or(false);
}

bool ZEBSeekwellController::enabledDeviceLocatorForCompanion() {
    auto service = manager();
    if (!service) return false;
    if (KQErrorRef error = service->enableSKWPInContext(SKWPEnableContextZizaziPairing)) {
        KQLogDefault(zeb_log(), "enableSKWPInContext:SKWPEnableContextZizaziPairing Failed With Error: %@", errorText(error));
        return false;
    }
    return true;
}

std::optional<std::string> ZEBSeekwellController::usernameForAccount() {
    auto account = primaryAccount();
    if (!account) return std::nullopt;
    if (auto identifier = account->accountIdentifier()) return identifier;
    return account->username();
}

void ZEBSeekwellController::authenticateAccountActionWithMessageButtonTitlePresentingViewControllerCompletion(
    const std::string& message, const std::string& buttonTitle, const std::shared_ptr<UXViewController>& presenter,
    AuthenticationCompletion completion) {
    auto account = primaryAccount();
    // Three cases leave prompt null: no account, an account not provisioned for locating, and no
    // usable confirmation class. The first reports ZEBSeekwellErrorNoAccount, the other two
    // ZEBSeekwellErrorNotProvisioned, and the completion then runs before this method returns.
    auto prompt = account && account->isProvisionedForDataclass(ATAccountDataclassDeviceLocator) ? confirmationUtility() : nullptr;
    if (!prompt) {
        // No prompt to show counts as an account not provisioned for locating.
        if (completion) completion(std::nullopt, false, seekwellError(account ? ZEBSeekwellErrorNotProvisioned : ZEBSeekwellErrorNoAccount));
        return;
    }
    prompt->showConfirmationForAccountMessageButtonTitlePresentingViewControllerCompletion(
        account, message, buttonTitle, presenter, [completion](bool cancelled, std::optional<std::string> token) {
            if (!completion) return;
            // Cancelling is tested first, so it wins even when a token came along. Its error code
            // is 0, so callers have to go by the flag or the error object, not by a nonzero code.
            if (cancelled)
                completion(std::move(token), true, seekwellError(ZEBSeekwellErrorCancelled));
            else if (token)
                completion(std::move(token), false, nullptr);
            else
                completion(std::nullopt, false, seekwellError(ZEBSeekwellErrorNoToken));
        });
}

void ZEBSeekwellController::markAsMissingForDUIDMessageStringButtonTitlePresentingViewControllerCompletion(
    const std::string& duid, const std::string& message, const std::string& buttonTitle,
    const std::shared_ptr<UXViewController>& presenter, std::function<void(KQErrorRef error)> completion) {
    authenticateAccountActionWithMessageButtonTitlePresentingViewControllerCompletion(
        message, buttonTitle, presenter, [duid, completion](std::optional<std::string> token, bool cancelled, KQErrorRef error) {
            // The service is fetched only with a token and no cancellation, so a non-null service
            // also means that *token below holds a value.
            auto service = token && !cancelled ? manager() : nullptr;
            if (!service) {
                // error is null when a token came but the service could not be loaded; the caller
                // then gets ZEBSeekwellErrorNoToken. This exit calls the completion directly,
                // without the hop to the main queue.
                if (completion) completion(error ? error : seekwellError(ZEBSeekwellErrorNoToken));
                return;
            }
            service->markPairedDeviceWithDUIDAsMissingUsingTokenWithCompletion(duid, *token, [completion](KQErrorRef result) {
                KQQueue::main()->async([completion, result] {
                    if (completion) completion(result);
                });
            });
        });
}
