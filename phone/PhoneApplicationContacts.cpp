/*
 * Gives the process one contact store and one address book handle, both kept in PhoneProcessState
 * and each opened only after its authorization check. The two follow different threading rules.
 * The contact store is opened in the background on its own serial queue, and contactStore() waits
 * on that queue for the result. The address book handle is created, on first request, on the main
 * thread. A change in either store posts PhoneApplicationCardfileChangedNotification, so a
 * listener needs just that one name.
 */
#include "phone/PhoneApplication.h"
#include "phone/PhoneApplicationState.h"
#include "platform/stores/telephony/WXTelephonyUtilities.h"

void PhoneApplication::preloadContactStoreIfNecessary() {
    auto state = phoneProcessStateRef();
    // The queue is made inside the once block but the store is opened later on that queue, so a
    // caller can go on without waiting for it. The blocks hold the state by shared pointer, which
    // keeps it alive until the opening has run.
    state->preloadOnce.call([state] {
        state->contactStoreQueue = KQQueue::serial(PHContactStoreQueueLabel);
        state->contactStoreQueue->async([state] {
            if (!authorizedToUseContactStore()) return;
            state->contactStore = PCContactStore::initWithOptions(optionsForContactStore());
            // The observer captures no state. The state's destructor is what removes this
            // observer, so a captured shared pointer would keep the state alive and the destructor
            // would not run.
            state->contactStoreObserver = KQNotificationCenter::defaultCenter().addObserverForName(
                PCContactStoreDidChangeNotification, nullptr, nullptr, [](const KQNotification&) { contactStoreDidChange(); });
        });
    });
}

// The status is read once and the answer kept with the state, so a permission granted later is not
// noticed while that state lives. A status other than Authorized counts as no.
bool PhoneApplication::authorizedToUseContactStore() {
    auto& s = phoneProcessState();
    s.contactAuthorizationOnce.call([&s] {
        auto status = PCContactStoreAuthorizationStatusForEntityType(PCEntityType::Contacts);
        s.contactStoreAuthorized = status == PCAuthorizationStatus::Authorized;
        if (!s.contactStoreAuthorized)
            KQLogDefault(PHDefaultLog(), "Not authorized to access contact store (authorization status: %ld)",
                         static_cast<long>(status));
    });
    return s.contactStoreAuthorized;
}

// The sync queues behind the opening block on the serial queue, so even the first caller gets the
// finished result, or null without authorization. Calling this from contactStoreQueue itself would
// deadlock.
PCContactStoreRef PhoneApplication::contactStore() {
    preloadContactStoreIfNecessary();
    auto& s = phoneProcessState();
    PCContactStoreRef store;
    s.contactStoreQueue->sync([&] { store = s.contactStore; });
    return store;
}

// The two masks differ in a single bit: 7 is 5 | 2, so contact suggestions add the bit of value 2.
uint64_t PhoneApplication::optionsForContactStore() { return PCContactStoreContactSuggestionsEnabled() ? 7 : 5; }

void PhoneApplication::contactStoreDidChange() {
    KQNotificationCenter::defaultCenter().postNotificationName(PhoneApplicationCardfileChangedNotification);
}

bool PhoneApplication::authorizedToUseCardfile() {
    auto& s = phoneProcessState();
    s.cardfileAuthorizationOnce.call([&s] {
        auto status = KDCardfileGetAuthorizationStatus();
        s.cardfileAuthorized = status == PCAuthorizationStatus::Authorized;
        if (!s.cardfileAuthorized)
            KQLogDefault(PHDefaultLog(), "Not authorized to access address book (authorization status: %ld)",
                         static_cast<long>(status));
    });
    return s.cardfileAuthorized;
}

// A handle that could not be created is not remembered, so the next call tries again, whereas a
// refused authorization is cached. Doing the check and the creation on the main thread keeps two
// callers from each making a handle.
KDCardfileRef PhoneApplication::cardfile() {
    KDCardfileRef answer;
    WXGuaranteeExecutionOnMainThreadSync([&] {
        auto& s = phoneProcessState();
        if (s.cardfile) {
            answer = s.cardfile;
            return;
        }
        if (!authorizedToUseCardfile()) return;
        KQErrorRef error;
        auto handle = KDCardfileCreateWithOptions({}, &error);
        if (!handle) {
            KQLogError(PHDefaultLog(), "Could not create address book: %@", error ? error->description() : std::string());
            return;
        }
        std::weak_ptr<PhoneApplication> weak = kq::weakSelf(this);
        auto changed = [weak](const KDCardfileRef&, void*) {
            // The revert comes before the post, so a listener that reads the handle in answer to
            // the notification finds it already reverted.
            if (auto self = weak.lock()) self->_revertCardfile();
            KQNotificationCenter::defaultCenter().postNotificationName(PhoneApplicationCardfileChangedNotification);
        };
        // The `this` passed here is the key that _releaseCardfile() unregisters with, so both
        // places must pass the same pointer.
        handle->registerExternalChangeCallback(changed, this);
        handle->registerChangeCallback(changed, this);
        s.cardfile = handle;
        answer = handle;
    });
    return answer;
}

// Never creates a handle: null until cardfile() has succeeded, and null again after
// _releaseCardfile().
KDCardfileRef PhoneApplication::existingCardfile() const { return phoneProcessState().cardfile; }

void PhoneApplication::_revertCardfile() {
    if (auto handle = phoneProcessState().cardfile) handle->revert();
}

void PhoneApplication::_releaseCardfile() {
    auto& s = phoneProcessState();
    if (!s.cardfile) return;
    // Callers of cardfile() may still hold the handle, so dropping our reference need not destroy
    // it. The callbacks are therefore unregistered first, while the handle is still at hand.
    s.cardfile->unregisterExternalChangeCallback(this);
    s.cardfile->unregisterChangeCallback(this);
    s.cardfile = nullptr;
    KQNotificationCenter::defaultCenter().postNotificationName(PhoneApplicationDidReleaseCardfile, this);
}
