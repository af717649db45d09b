// The call centre's call control (answer, dial, hold, end, mute), the facts
// the watch-phone call model reads of a call, proxy calls and the contacts
// look-up of a handle.

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/core/KQFormat.h"
#include "platform/dispatch/KQClock.h"
#include "platform/intl/KQPhoneNumber.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/contacts/PCContactStore.h"
#include "platform/stores/contacts/PCContactFormatter.h"
#include "platform/stores/telephony/WXCallCenterNotifications.h"
#include "platform/stores/telephony/WXContactsDataProvider.h"
#include "platform/stores/telephony/WXProxyCall.h"
#include "platform/stores/telephony/WXTelephonyService.h"
#include "platform/stores/telephony/WXTelephonyTesting.h"
#include "platform/stores/telephony/WXTelephonyUtilities.h"

KQ_REGISTER_CLASS(WXProxyCall)
KQ_REGISTER_CLASS(WXContactsDataProvider)

namespace {

// Takes the service mutex itself, so a caller that already holds it would deadlock. Code inside a
// locked block appends to callJournal directly instead.
void journal(const std::string& entry) {
    auto& service = WXTelephonyService::shared();
    std::lock_guard<std::mutex> lock(service.mutex);
    service.callJournal.push_back(entry);
}

// Every status change in this file goes through here. The post only queues a block, so observers
// run later and read the status as it is then: after a quick hold and unhold, both notifications
// may find the call Active.
void setStatus(const WXCallRef& call, WXCallStatus status) {
    {
        std::lock_guard<std::mutex> lock(WXTelephonyService::shared().mutex);
        call->_setStatus(status);
    }
    WXCallCenterPostCallNotification(WXCallCenterCallStatusChangedNotification, call);
}

bool sameAddress(const std::string& a, const std::string& b) {
    // The size test comes first because this form of std::equal reads as many characters from b as
    // a has. The unsigned char parameters keep bytes above 127 from reaching std::tolower as
    // negative values, which is undefined behaviour.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// Reads the shared centre, so the two public lists built on it give the same answer whichever
// centre they are asked on.
std::vector<WXCallRef> callsWhere(bool onPairedDevice) {
    std::vector<WXCallRef> out;
    for (const auto& call : WXCallCenter::sharedInstance()->currentCalls())
        if (call->isOnDefaultPairedDevice() == onPairedDevice) out.push_back(call);
    return out;
}

}  // namespace

void WXCallCenterPostCallNotification(const char* name, const WXCallRef& call) {
    // The block outlives this call, so the name is copied into a string and the call is captured
    // by reference count. That keeps the raw object pointer in the notification valid while
    // observers run.
    std::string notification = name;
    KQQueue::main()->async([notification, call] {
        KQNotificationCenter::defaultCenter().postNotification(KQNotification{notification, call.get(), call, {}});
    });
}

std::string WXCall::displayName() const {
    return facts_.displayName.empty() ? destinationID() : facts_.displayName;
}

// A request stored in the facts wins. Otherwise one is rebuilt from the call's provider, handle
// and video flag. The result is null when the provider is no longer known or the call has no
// handle, so callers must check it.
WXDialRequestRef WXCall::dialRequestForRedial() const {
    if (facts_.dialRequestForRedial) return facts_.dialRequestForRedial->dialRequestCopy();
    auto provider = WXCallProviderManager::init()->providerWithIdentifier(providerIdentifier_);
    if (!provider || !handle_) return nullptr;
    auto request = WXDialRequest::initWithProvider(provider);
    request->setHandle(handle_);
    request->setVideo(video_);
    return request;
}

std::string WXCall::callDurationString() const {
    if (facts_.callDuration <= 0) return {};
    // Rounds down to whole seconds, and minutes are not split into hours: 3725.9 becomes 3725 and
    // prints as 62:05. A duration between 0 and 1 prints as 0:00, while zero or less gives an
    // empty string.
    auto seconds = static_cast<int64_t>(std::floor(facts_.callDuration));
    return KQFormat("%lld:%02lld", static_cast<long long>(seconds / 60), static_cast<long long>(seconds % 60));
}

WXCallProviderRef WXCall::provider() const {
    auto provider = WXCallProvider::initWithIdentifier(providerIdentifier_);
    // An empty bundle identifier in the facts leaves the one initWithIdentifier set. The URL below
    // is taken from the facts in either case.
    if (!facts_.providerBundleIdentifier.empty()) provider->setBundleIdentifier(facts_.providerBundleIdentifier);
    provider->setBundleURL(facts_.providerBundleURL);
    return provider;
}

bool WXCall::isUplinkMuted() const {
    std::lock_guard<std::mutex> lock(WXTelephonyService::shared().mutex);
    return facts_.uplinkMuted;
}

void WXCall::setUplinkMuted(bool muted) {
    {
        std::lock_guard<std::mutex> lock(WXTelephonyService::shared().mutex);
        // Setting the value it already has returns here, so a repeated mute adds no journal entry
        // and posts no notification.
        if (facts_.uplinkMuted == muted) return;
        facts_.uplinkMuted = muted;
        // Appends directly because the mutex is already held and journal() would lock it again.
        WXTelephonyService::shared().callJournal.push_back(KQFormat("mute %@ %d", identifier_, muted ? 1 : 0));
    }
    // Observers get an owning reference, so the call must already be held by a shared_ptr when it
    // is muted.
    auto self = std::static_pointer_cast<WXCall>(std::const_pointer_cast<KQObject>(shared_from_this()));
    WXCallCenterPostCallNotification(WXCallIsUplinkMutedChangedNotification, self);
}

std::shared_ptr<WXCallCenter> WXCall::callCenter() const {
    // The link is weak. A call that was never given a centre, such as one made by ringCall, or
    // whose centre is gone, falls back to the shared one.
    auto center = callCenter_.lock();
    return center ? center : WXCallCenter::sharedInstance();
}

std::shared_ptr<WXProxyCall> WXProxyCall::init() { return std::shared_ptr<WXProxyCall>(new WXProxyCall()); }

std::shared_ptr<WXCallCenter> WXCallCenter::initWithQueue(KQQueueRef queue) {
    auto center = std::shared_ptr<WXCallCenter>(new WXCallCenter());
    center->queue_ = std::move(queue);
    return center;
}

void WXCallCenter::registerWithCompletionHandler(std::function<void()> completion) {
    if (!completion) return;
    // The shared centre answers on the main queue, like the platform's.
    (queue_ ? queue_ : KQQueue::main())->async(std::move(completion));
}

std::vector<WXCallRef> WXCallCenter::currentAudioAndVideoCalls() const { return callsWhere(false); }

std::vector<WXCallRef> WXCallCenter::callsOnDefaultPairedDevice() const { return callsWhere(true); }

// The journal entry is written at once, whatever the call's status, but the status changes only in
// the delayed block. Until then the call still reads as Ringing.
void WXCallCenter::answerCall(const WXCallRef& call) {
    if (!call) return;
    KQLogDefault(WXDefaultLog(), "answerCall: %@", call->description());
    journal("answer " + call->uniqueProxyIdentifier());
    // The answer takes effect a moment later, as the radio's does.
    KQQueue::main()->after(0.5, [call] {
        // The call may have ended, or been answered by an earlier block, during the half second.
        // Answering twice in that time gives two journal entries but one start time and one
        // connected notification.
        if (call->status() != WXCallStatus::Ringing) return;
        {
            std::lock_guard<std::mutex> lock(WXTelephonyService::shared().mutex);
            // Set before the status changes, so whoever sees the call Active also finds its start
            // time.
            call->_facts().startTime = KQClock::now(KQClockKind::Wall);
        }
        setStatus(call, WXCallStatus::Active);
        WXCallCenterPostCallNotification(WXCallCenterCallConnectedNotification, call);
    });
}

// Returns null both for a refused dial and for a request lacking a provider or handle; only the
// refusal is journalled. On success the call is in the service's list before the notification is
// queued, so observers can find it there.
WXCallRef WXCallCenter::dialWithRequest(const WXDialRequestRef& request) {
    auto& service = WXTelephonyService::shared();
    {
        std::lock_guard<std::mutex> lock(service.mutex);
        // The refusal works once and is checked before the request, so even a null request uses it
        // up.
        if (service.refuseNextDial) {
            service.refuseNextDial = false;
            service.callJournal.push_back("dial refused");
            return nullptr;
        }
    }
    if (!request || !request->provider() || !request->handle()) {
        KQLogError(WXDefaultLog(), "dialWithRequest: nothing to dial for %@", request ? request->description() : "none");
        return nullptr;
    }
    auto call = WXCall::makeCall(request->handle(), request->provider()->identifier(), true, request->isVideo());
    // Lets callCenter() on the new call return this centre rather than the shared one.
    call->_setCallCenter(std::static_pointer_cast<WXCallCenter>(shared_from_this()));
    {
        std::lock_guard<std::mutex> lock(service.mutex);
        service.currentCalls.push_back(call);
        service.callJournal.push_back("dial " + request->handle()->value());
    }
    KQLogDefault(WXDefaultLog(), "dialWithRequest: %@", call->description());
    WXCallCenterPostCallNotification(WXCallCenterCallStatusChangedNotification, call);
    return call;
}

// Only an Active call can be held. For other states nothing is journalled or posted.
void WXCallCenter::holdCall(const WXCallRef& call) {
    if (!call || call->status() != WXCallStatus::Active) return;
    journal("hold " + call->uniqueProxyIdentifier());
    setStatus(call, WXCallStatus::Held);
}

// Unlike holdCall, this journals the attempt before looking at the status. Unholding an Active
// call therefore leaves an entry but changes nothing and posts nothing.
void WXCallCenter::unholdCall(const WXCallRef& call) {
    if (!call) return;
    journal("unhold " + call->uniqueProxyIdentifier());
    if (call->status() == WXCallStatus::Held) setStatus(call, WXCallStatus::Active);
}

void WXCallCenter::disconnectCall(const WXCallRef& call, int32_t reason) {
    // Ending a call twice is harmless: the second attempt returns here, so the first reason stays
    // and no second entry or notification appears.
    if (!call || call->status() == WXCallStatus::Disconnected) return;
    journal(KQFormat("disconnect %@ %d", call->uniqueProxyIdentifier(), reason));
    {
        std::lock_guard<std::mutex> lock(WXTelephonyService::shared().mutex);
        // Stored before the status, so code reacting to Disconnected can already read why.
        call->_facts().disconnectedReason = reason;
    }
    setStatus(call, WXCallStatus::Disconnected);
}

// Takes the first Active and the first Held call in list order. With A Active and B and C Held, A
// ends, B becomes Active and C stays Held.
void WXCallCenter::disconnectCurrentCallAndActivateHeld() {
    WXCallRef current, held;
    for (const auto& call : currentCalls()) {
        if (!current && call->status() == WXCallStatus::Active) current = call;
        if (!held && call->status() == WXCallStatus::Held) held = call;
    }
    if (!current) current = frontmostCall();
    // Without an Active call the frontmost one is ended, and that may be the held call itself.
    // Clearing held then keeps the call just ended from being unheld. Both calls below accept
    // null.
    if (current == held) held = nullptr;
    disconnectCall(current, 0);
    unholdCall(held);
}

std::shared_ptr<WXCallProviderManager> WXCallCenter::providerManager() const { return WXCallProviderManager::init(); }

// ---- contacts

std::shared_ptr<WXContactsDataProviderFetchRequest> WXContactsDataProviderFetchRequest::initWithHandle(
    WXHandleRef handle) {
    auto request = std::shared_ptr<WXContactsDataProviderFetchRequest>(new WXContactsDataProviderFetchRequest());
    request->handle_ = std::move(handle);
    return request;
}

std::shared_ptr<WXContactsDataProvider> WXContactsDataProvider::init() {
    return std::shared_ptr<WXContactsDataProvider>(new WXContactsDataProvider());
}

// Returns the first contact in store order that has the handle, or null when the request has no
// handle or nobody matches.
WXContactsDataProviderResultRef WXContactsDataProvider::executeFetchRequest(
    const WXContactsDataProviderFetchRequestRef& request) const {
    if (!request || !request->handle()) return nullptr;
    const WXHandle& handle = *request->handle();
    auto store = PCContactStore::init();
    // The keys cover what the block reads: numbers and addresses to match on, and the name parts
    // for the formatter.
    auto fetch = PCContactFetchRequest::initWithKeysToFetch(
        {PCContactPhoneNumbersKey, PCContactEmailAddressesKey, PCContactGivenNameKey, PCContactFamilyNameKey});
    WXContactsDataProviderResultRef result;
    KQErrorRef error;
    store->enumerateContactsWithFetchRequestError(fetch, &error, [&](const PCContactRef& contact, bool* stop) {
        // Two levels of optional: the outer one says whether something matched, the inner one
        // whether the matching entry has a label. A match without a label is still a match.
        std::optional<std::optional<std::string>> label;
        // A handle that is neither an email address nor a phone number is tried against both
        // lists, and addresses are looked at only if no number matched. If several entries of one
        // contact match, the last one's label is kept.
        if (handle.type() != WXHandleType::EmailAddress)
            for (const auto& number : contact->phoneNumbers())
                if (KQPhoneNumberIsLike(number.value.stringValue, handle.value())) label = number.label;
        if (!label && handle.type() != WXHandleType::PhoneNumber)
            for (const auto& address : contact->emailAddresses())
                if (sameAddress(address.value, handle.value())) label = address.label;
        if (!label) return;
        result = std::make_shared<WXContactsDataProviderResult>();
        result->localizedName = PCContactFormatter::init()->stringFromContact(*contact);
        result->contactLabel = *label;
        result->contactIdentifier = contact->identifier();
        *stop = true;
    });
    return result;
}

// ---- test face

WXCallRef WXTelephonyTesting::ringCall(const std::string& destination, bool onDefaultPairedDevice) {
    auto call = WXCall::makeCall(WXHandle::handleWithDestinationID(destination), kQYServiceProviderTelephony, false,
                                 false);
    // Set before the call joins the service's list, so callsWhere cannot sort it under the wrong
    // device. No lock is needed while nothing else holds the call.
    call->_facts().onDefaultPairedDevice = onDefaultPairedDevice;
    auto& service = WXTelephonyService::shared();
    {
        std::lock_guard<std::mutex> lock(service.mutex);
        service.currentCalls.push_back(call);
    }
    WXCallCenterPostCallNotification(WXCallCenterCallStatusChangedNotification, call);
    return call;
}

void WXTelephonyTesting::endCall(const WXCallRef& call, int32_t reason) {
    // Uses the ordinary disconnect path, so a test's hang-up is journalled and announced like any
    // other.
    WXCallCenter::sharedInstance()->disconnectCall(call, reason);
}

// Marks and announces each call in turn, taking the lock anew for each one. The entries must not
// be null.
void WXTelephonyTesting::joinCalls(const std::vector<WXCallRef>& calls) {
    for (const auto& call : calls) {
        {
            std::lock_guard<std::mutex> lock(WXTelephonyService::shared().mutex);
            call->_facts().conferenced = true;
        }
        WXCallCenterPostCallNotification(WXCallCenterCallStatusChangedNotification, call);
    }
}

// The change runs with the service mutex held, so it must not call anything that locks it, such as
// isUplinkMuted() or callJournal(). Nothing is posted; a caller that wants observers told posts
// the notification itself.
void WXTelephonyTesting::changeFacts(const WXCallRef& call, const std::function<void(WXCall::Facts&)>& change) {
    std::lock_guard<std::mutex> lock(WXTelephonyService::shared().mutex);
    change(call->_facts());
}

void WXTelephonyTesting::refuseNextDial() {
    std::lock_guard<std::mutex> lock(WXTelephonyService::shared().mutex);
    // A flag, not a count: setting it twice before a dial still refuses only one.
    WXTelephonyService::shared().refuseNextDial = true;
}

std::vector<std::string> WXTelephonyTesting::callJournal() {
    auto& service = WXTelephonyService::shared();
    std::lock_guard<std::mutex> lock(service.mutex);
    // Returns a copy made under the lock, so later entries do not show up in it.
    return service.callJournal;
}
