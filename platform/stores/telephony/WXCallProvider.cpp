/*
 * Looks up call providers and their lines in the telephony service's shared list and passes dial
 * requests on to the call centre. A manager reads that list afresh under the service mutex and
 * keeps no providers of its own. It registers its Impl with the service when made; a change of
 * providers goes from the service to the live managers and is queued for their delegates. The
 * per-line questions at the end reach the telephony provider through a short-lived manager, then
 * the line by its UUID.
 */
#include "platform/stores/telephony/WXCallProvider.h"

#include <algorithm>

#include "platform/core/KQFormat.h"
#include "platform/stores/telephony/WXCallCenter.h"
#include "platform/stores/telephony/WXDialRequest.h"
#include "platform/stores/telephony/WXTelephonyService.h"
#include "platform/stores/telephony/WXTelephonyUtilities.h"

KQ_REGISTER_CLASS(WXSenderIdentity)
KQ_REGISTER_CLASS(WXCallProvider)
KQ_REGISTER_CLASS(WXCallProviderManager)
KQ_REGISTER_CLASS(WXSenderIdentityClient)

std::shared_ptr<WXSenderIdentity> WXSenderIdentity::initWithUUIDAccountUUID(KQUUID uuid, KQUUID accountUUID) {
    // The constructor is protected, which std::make_shared could not reach, so the object is made
    // with new inside the class.
    auto identity = std::shared_ptr<WXSenderIdentity>(new WXSenderIdentity());
    identity->uuid_ = uuid;
    identity->accountUUID_ = accountUUID;
    return identity;
}

std::string WXSenderIdentity::description() const {
    return KQFormat("<WXSenderIdentity %@ account=%@ name=%@>", uuid_.UUIDString(), accountUUID_.UUIDString(),
                    localizedName_);
}

std::shared_ptr<WXCallProvider> WXCallProvider::initWithIdentifier(std::string identifier) {
    auto provider = std::shared_ptr<WXCallProvider>(new WXCallProvider());
    provider->identifier_ = std::move(identifier);
    return provider;
}

WXSenderIdentityRef WXCallProvider::senderIdentityForAccountUUID(const KQUUID& accountUUID) const {
    // The list is in priority order, so of several lines on one account the one with the highest
    // priority is returned.
    for (const auto& s : senderIdentities_)
        if (s->accountUUID() == accountUUID) return s;
    return nullptr;
}

WXSenderIdentityRef WXCallProvider::senderIdentityForUUID(const KQUUID& uuid) const {
    for (const auto& s : senderIdentities_)
        if (s->UUID() == uuid) return s;
    return nullptr;
}

bool WXCallProvider::isEqual(const KQObject& other) const {
    auto* o = dynamic_cast<const WXCallProvider*>(&other);
    // Equality rests on the identifier alone: two objects for one provider are equal even when
    // their names or lines differ.
    return o && o->identifier_ == identifier_;
}

std::string WXCallProvider::description() const {
    return KQFormat("<WXCallProvider %@ name=%@>", identifier_, localizedName_);
}

// The manager owns this and the service refers to it weakly, so being registered does not keep a
// manager alive. The owner pointer is weak too, since a strong one would form a cycle. The mutex
// guards the delegates.
struct WXCallProviderManager::Impl {
    struct Delegate {
        std::weak_ptr<WXCallProviderManagerDelegate> delegate;
        KQQueueRef queue;
    };
    std::mutex mutex;
    std::vector<Delegate> delegates;
    std::weak_ptr<WXCallProviderManager> owner;
};

std::shared_ptr<WXCallProviderManager> WXCallProviderManager::init() {
    auto manager = std::shared_ptr<WXCallProviderManager>(new WXCallProviderManager());
    manager->impl_ = std::make_shared<Impl>();
    // Set before the Impl joins the service's list, so a notification that finds it there can
    // already reach its manager.
    manager->impl_->owner = manager;
    auto& service = WXTelephonyService::shared();
    std::lock_guard<std::mutex> lock(service.mutex);
    service.managers.push_back(manager->impl_);
    return manager;
}

WXCallProviderManager::~WXCallProviderManager() = default;

std::vector<WXCallProviderRef> WXCallProviderManager::providers() const {
    auto& service = WXTelephonyService::shared();
    std::lock_guard<std::mutex> lock(service.mutex);
    // The caller gets a copy of the list and can walk it without the lock; the provider objects
    // themselves are shared.
    return service.providers;
}

WXCallProviderRef WXCallProviderManager::providerWithIdentifier(const std::string& identifier) const {
    for (const auto& p : providers())
        if (p->identifier() == identifier) return p;
    return nullptr;
}

WXCallProviderRef WXCallProviderManager::telephonyProvider() const {
    return providerWithIdentifier(kQYServiceProviderTelephony);
}

WXCallProviderRef WXCallProviderManager::ocutelProvider() const {
    return providerWithIdentifier(kQYServiceProviderOcutel);
}

WXCallProviderRef WXCallProviderManager::providerWithServiceVideo(WXCallService service, bool* video) const {
    // Written before the switch, so a service without a provider sets it too: OcutelVideo gives
    // true, OcutelAudio and Unknown give false.
    if (video) *video = service == WXCallService::OcutelVideo;
    switch (service) {
    case WXCallService::Telephony: return telephonyProvider();
    case WXCallService::OcutelVideo:
    case WXCallService::OcutelAudio: return ocutelProvider();
    default: return nullptr;
    }
}

WXCallProviderRef WXCallProviderManager::providerForRecentCall(const QYRecentCall& call) const {
    return providerWithIdentifier(call.serviceProvider());
}

void WXCallProviderManager::addDelegateQueue(const std::shared_ptr<WXCallProviderManagerDelegate>& delegate,
                                             KQQueueRef queue) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // Duplicates are not filtered: a delegate added twice is told twice, on the queue given with
    // each entry.
    impl_->delegates.push_back({delegate, queue ? queue : KQQueue::main()});
}

void WXCallProviderManager::removeDelegate(const std::shared_ptr<WXCallProviderManagerDelegate>& delegate) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // Drops every entry of this delegate and, in passing, those whose delegate has died. A call
    // already queued for the delegate is not withdrawn.
    std::erase_if(impl_->delegates, [&](const Impl::Delegate& d) {
        auto live = d.delegate.lock();
        return !live || live == delegate;
    });
}

void WXCallProviderManager::launchAppForDialRequestCompletion(const std::shared_ptr<WXDialRequest>& request,
                                                              std::function<void(KQErrorRef)> completion) {
    auto& service = WXTelephonyService::shared();
    KQErrorRef error;
    {
        std::lock_guard<std::mutex> lock(service.mutex);
        service.launchJournal.push_back(request ? request->description() : "<none>");
        // Takes the preset error and clears it, so it fails one launch and not the next. It is
        // taken before the validity check and wins over it.
        error = std::exchange(service.nextLaunchError, nullptr);
    }
    if (!error && (!request || !request->isValid()))
        error = KQError::make("com.kq.telephony", 1, {{"reason", "The dial request is not valid"}});
    if (!error) WXCallCenter::sharedInstance()->launchAppForDialRequest(request);
    // Failure takes the same queued path as success, so the completion does not depend on which
    // check stopped the launch.
    if (completion) KQQueue::main()->async([completion = std::move(completion), error] { completion(error); });
}

void WXTelephonyServiceNotifyProvidersChanged() {
    auto& service = WXTelephonyService::shared();
    // Strong references are collected under the service mutex and used after its release, so that
    // mutex is not held while an Impl's mutex is taken.
    std::vector<std::shared_ptr<WXCallProviderManager::Impl>> live;
    {
        std::lock_guard<std::mutex> lock(service.mutex);
        for (const auto& m : service.managers)
            if (auto impl = m.lock()) live.push_back(impl);
    }
    for (const auto& impl : live) {
        auto manager = impl->owner.lock();
        if (!manager) continue;
        std::lock_guard<std::mutex> lock(impl->mutex);
        // The queued call holds the delegate and the manager weakly; if either is gone when the
        // queue reaches it, nothing is called.
        for (const auto& d : impl->delegates)
            d.queue->async([delegate = d.delegate, weakManager = std::weak_ptr<WXCallProviderManager>(manager)] {
                auto live = delegate.lock();
                auto m = weakManager.lock();
                if (live && m) live->providersChangedForProviderManager(*m);
            });
    }
}

std::shared_ptr<WXSenderIdentityClient> WXSenderIdentityClient::init() {
    return std::shared_ptr<WXSenderIdentityClient>(new WXSenderIdentityClient());
}

bool WXSenderIdentityClient::isEmergencyNumberForDigitsSenderIdentityUUID(const std::string& digits,
                                                                          const KQUUID& uuid) const {
    auto telephony = WXCallProviderManager::init()->telephonyProvider();
    auto line = telephony ? telephony->senderIdentityForUUID(uuid) : nullptr;
    // A missing telephony provider or an unknown line gives false. The digits must equal a stored
    // entry: with 112 stored, "112" matches and "1-12" does not.
    return line && line->emergencyNumbers().count(digits) > 0;
}

WXSenderIdentityRef WXCallCapabilities::senderIdentityCapabilitiesWithUUID(const KQUUID& uuid) {
    auto telephony = WXCallProviderManager::init()->telephonyProvider();
    return telephony ? telephony->senderIdentityForUUID(uuid) : nullptr;
}

bool WXCallCapabilities::canAttemptEmergencyCallsWithoutCellularConnectionWithUUID(const KQUUID& uuid) {
    auto line = senderIdentityCapabilitiesWithUUID(uuid);
    // An unknown line counts as unable.
    return line && line->canAttemptEmergencyCallsWithoutCellularConnection();
}
