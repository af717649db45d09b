// The telephony service's one in-process state: providers, the raw call
// history, calls, journals, metadata answers and carrier answers. Seeded on
// first use from "/var/owner/Library/CallHistory/seed.plist" under the state
// root, when present (headless runs): {"recentCalls": [call dictionaries],
// "subscriberNumber": s, "voicemailIndicator": {"available": b, "count": n}}.

#include "platform/stores/telephony/WXTelephonyService.h"

#include <algorithm>

#include <unistd.h>

#include "platform/core/KQShared.h"
#include "platform/fs/KQRoot.h"
#include "platform/plist/KQPlist.h"
#include "platform/stores/telephony/WXTelephonyCenter.h"
#include "platform/stores/telephony/WXTelephonyUtilities.h"

namespace {

WXCallProviderRef makeProvider(const std::string& identifier, const std::string& name, bool video,
                               std::set<WXHandleType> types) {
    auto provider = WXCallProvider::initWithIdentifier(identifier);
    provider->setLocalizedName(name);
    provider->setSupportsVideo(video);
    provider->setSupportedHandleTypes(std::move(types));
    return provider;
}

}  // namespace

// Sets up the default providers first and applies the seed last, so the seed adds to a complete
// state. The mutex is not taken, as the object is still being built.
WXTelephonyService::WXTelephonyService() {
    // Both ids are random, so they differ from one construction to the next and cannot be relied
    // on across runs.
    auto line = WXSenderIdentity::initWithUUIDAccountUUID(KQUUID::random(), KQUUID::random());
    line->setLocalizedName("Primary");
    line->setLocalizedShortName("P");
    line->setISOCountryCode("us");
    line->setEmergencyNumbers({"911", "112"});
    auto telephony = makeProvider(kQYServiceProviderTelephony, "Phone", false, {WXHandleType::PhoneNumber});
    telephony->setPrioritizedSenderIdentities({line});
    providers = {telephony,
                 makeProvider(kQYServiceProviderOcutel, "Ocutel", true,
                              {WXHandleType::PhoneNumber, WXHandleType::EmailAddress}),
                 makeProvider(WXCallProviderThirdPartyIdentifier, "Dialtalk", true,
                              {WXHandleType::Generic, WXHandleType::PhoneNumber, WXHandleType::EmailAddress})};
    seedFromFixture();
}

// The history is taken whole or not at all. Rows gather in a local list that replaces the stored
// one only after the last has parsed; with three rows and a bad second one, none is kept. The
// current calls, number and voicemail values come after that check, so a bad row skips them too.
void WXTelephonyService::seedFromFixture() {
    std::string path = KQRoot::resolve(kWXTelephonySeedPath);
    // No seed is an ordinary case and passes without a log line. This tests existence only, so a
    // file that exists but cannot be read goes on to the read below.
    if (::access(path.c_str(), F_OK) != 0) return;
    KQErrorRef error;
    KQValue seed = KQPlist::read(path, &error);
    if (!seed.isDictionary()) {
        KQLogError(WXDefaultLog(), "Ignoring the call-history seed %@: %@", path,
                   error ? error->description() : std::string("not a dictionary"));
        return;
    }
    KQDictionary d = seed.dictionaryValue();
    std::vector<QYRecentCallRef> seeded;
    for (const KQValue& entry : d.get("recentCalls").arrayValue()) {
        // An entry that is not a dictionary is treated like a row that cannot be parsed.
        auto call = entry.isDictionary() ? QYRecentCall::recentCallWithDictionaryRepresentation(entry.dictionaryValue())
                                         : nullptr;
        if (!call) {
            KQLogError(WXDefaultLog(), "Ignoring the call-history seed %@: a call without a unique id", path);
            return;
        }
        seeded.push_back(call);
    }
    calls = std::move(seeded);
    sortCalls();
    seedCurrentCalls(d.get("currentCalls").arrayValue());
    // Filling the outer optional makes WXCopyMobileSubscriberNumber answer from here. Without a
    // text under this key it stays unset and the preference setting decides.
    if (KQValue n = d.get("subscriberNumber"); n.isString()) subscriberNumber.emplace(n.stringValue());
    KQDictionary indicator = d.get("voicemailIndicator").dictionaryValue();
    // An empty indicator leaves the declared defaults, unavailable and 0.
    if (!indicator.empty()) {
        voicemailAvailable = indicator.get("available").boolValue();
        voicemailCount = static_cast<int32_t>(indicator.get("count").integerValue());
    }
}

// {"destination": s, "status": n, "outgoing": b, "pairedDevice": b}: calls in
// progress for a daemon run (the history seed's companion).
void WXTelephonyService::seedCurrentCalls(const KQArray& entries) {
    for (const KQValue& entry : entries) {
        KQDictionary c = entry.dictionaryValue();
        std::string destination = c.get("destination").stringValue();
        // Unlike a bad history row, a bad entry here is skipped alone and the remaining calls are
        // still seeded.
        if (destination.empty()) {
            KQLogError(WXDefaultLog(), "Ignoring a seeded call without a destination");
            continue;
        }
        auto call = WXCall::makeCall(WXHandle::handleWithDestinationID(destination), kQYServiceProviderTelephony,
                                     c.get("outgoing").boolValue(), false);
        // Without a numeric status the call keeps the one it was made with.
        if (KQValue status = c.get("status"); status.isNumber())
            call->_setStatus(static_cast<WXCallStatus>(status.integerValue()));
        call->_facts().onDefaultPairedDevice = c.get("pairedDevice").boolValue();
        currentCalls.push_back(call);
    }
}

// The first caller pays for reading the seed file. The state comes back unlocked, so callers take
// the mutex themselves before they touch its fields.
WXTelephonyService& WXTelephonyService::shared() {
    return *KQShared<WXTelephonyService>::get([] { return std::shared_ptr<WXTelephonyService>(new WXTelephonyService()); });
}

// Expects the mutex to be held, except during construction. The sort is stable, so calls with
// equal dates keep their order: dates 5, 9, 5 become 9, then the first 5, then the second.
// Repeated sorts therefore do not shuffle rows.
void WXTelephonyService::sortCalls() {
    std::stable_sort(calls.begin(), calls.end(),
                     [](const QYRecentCallRef& a, const QYRecentCallRef& b) { return a->date() > b->date(); });
}

// Copies each row and not just the list of pointers, so a reader can go on using the result after
// the mutex is released.
std::vector<QYRecentCallRef> WXTelephonyService::snapshotCalls() {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<QYRecentCallRef> out;
    for (const auto& c : calls) out.push_back(c->recentCallCopy());
    return out;
}

// The change runs with the mutex held, so it must not call snapshotCalls, queue or anything else
// that locks it, which would deadlock. It may add rows in any position, because the sort follows
// under the same lock and no reader sees the list out of order. The controllers are told only
// after the unlock.
void WXTelephonyService::changeCalls(const std::function<void(std::vector<QYRecentCallRef>&)>& change, bool forceUnread) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        change(calls);
        sortCalls();
    }
    tellControllers(forceUnread);
}

// Collects the living controllers under the mutex, dropping expired entries on the way, and
// rebuilds them after releasing it, so that a rebuild can read the service's state. The strong
// references keep each controller alive until its rebuild is done.
void WXTelephonyService::tellControllers(bool forceUnread) {
    std::vector<std::shared_ptr<WXCallHistoryController>> live;
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (auto it = controllers.begin(); it != controllers.end();) {
            if (auto c = it->lock()) {
                live.push_back(c);
                ++it;
            } else {
                // The erase returns the entry after the removed one, so this branch must not
                // advance the iterator again.
                it = controllers.erase(it);
            }
        }
    }
    for (const auto& c : live) WXTelephonyServiceAccess::rebuild(*c, forceUnread);
}

// Made on first use under the mutex, so two threads asking at once get the same serial queue.
// Callers must not already hold the mutex.
KQQueueRef WXTelephonyService::queue() {
    std::lock_guard<std::mutex> lock(mutex);
    if (!queue_) queue_ = KQQueue::serial("com.kq.telephony.service");
    return queue_;
}

// Turns a dial request into a history row. Call it without the service's mutex, because both
// WXHomeCountryCode and changeCalls lock it.
void WXTelephonyService::recordOutgoingCall(const WXDialRequest& request) {
    auto call = QYRecentCall::init();
    call->setUniqueId(KQUUID::random().UUIDString());
    // A request without a handle is still recorded, with an empty caller id, type Unknown and no
    // remote participant.
    std::string value = request.handle() ? request.handle()->value() : std::string();
    const WXHandleType type = request.handle() ? request.handle()->type() : WXHandleType::Unknown;
    const std::string country = WXHomeCountryCode();
    call->setCallerId(value);
    // As the call history keeps a call: the number in its display form, and the person called as the
    // call's one remote participant, by whom the lists find the contact.
    call->setCallerIdForDisplay(type == WXHandleType::PhoneNumber ? WXFormattedPhoneNumber(value, country).value_or(value) : value);
    call->setIsoCountryCode(country);
    call->setHandleType(type);
    if (!value.empty()) call->setRemoteParticipantHandles({QYHandle{type, value}});
    call->setDate(KQDate::now());
    call->setCallStatus(kQYCallStatusConnectedOutgoing);
    call->setMediaType(request.isVideo() ? QYMediaType::Video : QYMediaType::Audio);
    // The request must have a provider, since its identifier is read directly.
    call->setServiceProvider(request.provider()->identifier());
    call->setRead(true);
    call->setContactIdentifier(request.contactIdentifier());
    call->setOutgoingLocalParticipantUUID(request.localSenderIdentityAccountUUID());
    call->setLocalParticipantUUID(request.localSenderIdentityAccountUUID());
    call->setTtyType(request.ttyType() == WXDialRequestTTYType::Relay    ? 2
                     : request.ttyType() == WXDialRequestTTYType::Direct ? 1
                                                                         : 0);
    // Added at the end; the sort in changeCalls moves it to the front unless a stored call has a
    // later date. The controllers are told without forcing the unread notification.
    changeCalls([&](std::vector<QYRecentCallRef>& all) { all.push_back(call); }, false);
}
