/*
 * Answers registry queries from data a test has seeded, over a real listener and connections on
 * the in-process hub. An incoming call passes through a WeakRegistry to the registry, which
 * records the request and picks the answer under mutex_, then replies from its serial queue with
 * the mutex released. The list fetches share answerList, where scripted failures come before the
 * seeded list; app-info fetches can also be delayed or held. The object has to be owned by a
 * shared_ptr before startListening, because listening and accepting both use shared_from_this.
 * Seeds and failures can be changed while clients are connected.
 */
#include "platform/testing/KQTestWatchAppRegistry.h"

#include "platform/notify/KQKelpra.h"

KQ_REGISTER_CLASS(KQTestWatchAppRegistry)

namespace {

// What the connection exports: forwards while the registry lives.
class WeakRegistry : public KQWatchAppRegistryInterface {
public:
    // Weak because the registry's host_ keeps the accepted connections: a strong reference from
    // the exported object would let a connection keep its own registry alive, and the destructor
    // would not run.
    explicit WeakRegistry(std::weak_ptr<KQTestWatchAppRegistry> registry) : registry_(std::move(registry)) {}
    void fetchInstalledApplications(std::string id, std::function<void(KQValue, KQErrorRef)> reply) override {
        // Once the registry has gone the reply is dropped uncalled, so the caller gets neither a
        // value nor an error from here.
        if (auto r = registry_.lock()) r->fetchInstalledApplications(std::move(id), std::move(reply));
    }
    void fetchInstalledComplications(std::string id, std::function<void(KQValue, KQErrorRef)> reply) override {
        if (auto r = registry_.lock()) r->fetchInstalledComplications(std::move(id), std::move(reply));
    }
    void fetchInfoForApplication(std::string bundleID, std::string id,
                                 std::function<void(KQValue, KQErrorRef)> reply) override {
        if (auto r = registry_.lock()) r->fetchInfoForApplication(std::move(bundleID), std::move(id), std::move(reply));
    }
    void fetchWatchAppBundleID(std::string bundleID, std::function<void(KQValue, KQErrorRef)> reply) override {
        if (auto r = registry_.lock()) r->fetchWatchAppBundleID(std::move(bundleID), std::move(reply));
    }

private:
    std::weak_ptr<KQTestWatchAppRegistry> registry_;
};

KQErrorRef notFound() {
    return KQError::make(KQWatchAppRegistryErrorDomain, static_cast<int64_t>(KQWatchAppRegistryError::NotFound));
}

}  // namespace

KQTestWatchAppRegistry::KQTestWatchAppRegistry() : queue_(KQQueue::serial("com.kq.test.watchappregistry")) {}

std::shared_ptr<KQTestWatchAppRegistry> KQTestWatchAppRegistry::init() {
    return std::shared_ptr<KQTestWatchAppRegistry>(new KQTestWatchAppRegistry());
}

// invalidate() may already have been called by the test; the second run finds nothing held and no
// listener or connections left to end.
KQTestWatchAppRegistry::~KQTestWatchAppRegistry() { invalidate(); }

KQDictionary KQTestWatchAppRegistry::appInfo(std::optional<int64_t> kitVersion,
                                             std::optional<std::string> companionBundleID,
                                             std::optional<std::string> extensionBundleID,
                                             std::optional<int64_t> installStatus, std::optional<std::string> uniqueID) {
    KQDictionary info;
    // Presence is tested, not the value, so a version of 0 is still written. For example, a
    // version and an extension ID with the other three absent give a dictionary of two entries.
    if (kitVersion) info.set(KQValue(KQWatchAppInfoKitVersionKey), KQValue(*kitVersion));
    if (companionBundleID) info.set(KQValue(KQWatchAppInfoContainerBundleIDKey), KQValue(*companionBundleID));
    if (extensionBundleID) info.set(KQValue(KQWatchAppInfoPlugInBundleIDKey), KQValue(*extensionBundleID));
    if (installStatus) info.set(KQValue(KQWatchAppInfoInstallStatusKey), KQValue(*installStatus));
    if (uniqueID) info.set(KQValue(KQWatchAppInfoUniqueIDKey), KQValue(*uniqueID));
    return info;
}

void KQTestWatchAppRegistry::startListening() {
    host_.startListening(KQWatchAppRegistryServiceName, std::static_pointer_cast<KQTestWatchAppRegistry>(shared_from_this()));
}

void KQTestWatchAppRegistry::invalidate() {
    // Takes the held replies out under the lock but lets them die at the end of the function,
    // uncalled. Destroying a reply runs destructors of whatever it captured, which must not happen
    // while mutex_ is held.
    std::vector<std::function<void(KQValue, KQErrorRef)>> held;
    {
        std::lock_guard lock(mutex_);
        held = std::move(held_);
    }
    host_.invalidate();
}

bool KQTestWatchAppRegistry::listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>&,
                                                               const std::shared_ptr<KQQIPCConnection>& connection) {
    // Interface and object are set before host_.accept, which resumes the connection; from then on
    // calls can arrive and need a target.
    connection->setExportedInterface(KQWatchAppRegistryQIPCInterface());
    connection->setExportedObject(std::shared_ptr<KQWatchAppRegistryInterface>(
        std::make_shared<WeakRegistry>(std::static_pointer_cast<KQTestWatchAppRegistry>(shared_from_this()))));
    return host_.accept(connection);
}

void KQTestWatchAppRegistry::setInstalledApplications(std::optional<KQDictionary> applications) {
    std::lock_guard lock(mutex_);
    applications_ = std::move(applications);
}

void KQTestWatchAppRegistry::setInstalledComplications(std::optional<KQDictionary> complications) {
    std::lock_guard lock(mutex_);
    complications_ = std::move(complications);
}

void KQTestWatchAppRegistry::failInstalledApplications(int count, KQErrorRef error) {
    std::lock_guard lock(mutex_);
    // Replaces what was left of an earlier setting, it does not add to it: 3 and then 1 fails one
    // fetch. A count of 0 cancels the failures.
    failApplications_ = {count, std::move(error)};
}

void KQTestWatchAppRegistry::failInstalledComplications(int count, KQErrorRef error) {
    std::lock_guard lock(mutex_);
    failComplications_ = {count, std::move(error)};
}

void KQTestWatchAppRegistry::setInfoAnswerDelay(std::optional<double> seconds) {
    std::lock_guard lock(mutex_);
    // Read when a request arrives, so a change affects later requests only. Replies already held
    // stay held, even when a delay is set again.
    infoDelay_ = seconds;
}

void KQTestWatchAppRegistry::setWatchAppForCompanionApp(const std::string& companionBundleID,
                                                        const std::string& watchBundleID) {
    std::lock_guard lock(mutex_);
    watchApps_[companionBundleID] = watchBundleID;
}

// Setting the applications posts nothing by itself; a test that wants clients to hear of a change
// calls this after seeding.
void KQTestWatchAppRegistry::postApplicationsUpdated() { KQKelpra::post(KQWatchAppRegistryApplicationsUpdatedNotification); }

size_t KQTestWatchAppRegistry::installedApplicationsRequests() const {
    std::lock_guard lock(mutex_);
    return applicationRequests_;
}

size_t KQTestWatchAppRegistry::installedComplicationsRequests() const {
    std::lock_guard lock(mutex_);
    return complicationRequests_;
}

std::vector<std::string> KQTestWatchAppRegistry::infoRequests() const {
    std::lock_guard lock(mutex_);
    return infoRequests_;
}

// Takes the counters by reference so both kinds of list share one path. They are members guarded
// by mutex_, so they may be touched only inside the locked block, and the caller must not hold the
// mutex.
void KQTestWatchAppRegistry::answerList(const std::optional<KQDictionary>& list, Failing& failing, size_t& requests,
                                        std::function<void(KQValue, KQErrorRef)> reply) {
    KQValue value;
    KQErrorRef error;
    {
        std::lock_guard lock(mutex_);
        ++requests;
        // With a count of 2 the first two requests get the error and the third gets the list.
        // Failed requests are counted too. With no failure due and no list, value and error both
        // stay empty.
        if (failing.count > 0) {
            --failing.count;
            error = failing.error;
        } else if (list) {
            value = KQValue(*list);
        }
    }
    queue_->async([reply = std::move(reply), value, error] { reply(value, error); });
}

void KQTestWatchAppRegistry::fetchInstalledApplications(std::string, std::function<void(KQValue, KQErrorRef)> reply) {
    std::optional<KQDictionary> list;
    {
        std::lock_guard lock(mutex_);
        // Copied in a block of its own: answerList locks the same non-recursive mutex, so calling
        // it with the lock still held would deadlock.
        list = applications_;
    }
    answerList(list, failApplications_, applicationRequests_, std::move(reply));
}

void KQTestWatchAppRegistry::fetchInstalledComplications(std::string, std::function<void(KQValue, KQErrorRef)> reply) {
    std::optional<KQDictionary> list;
    {
        std::lock_guard lock(mutex_);
        list = complications_;
    }
    answerList(list, failComplications_, complicationRequests_, std::move(reply));
}

void KQTestWatchAppRegistry::fetchInfoForApplication(std::string watchAppBundleID, std::string,
                                                     std::function<void(KQValue, KQErrorRef)> reply) {
    KQValue info;
    std::optional<double> delay;
    {
        std::lock_guard lock(mutex_);
        // Recorded before the hold check, so requests that are never answered are listed as well.
        infoRequests_.push_back(watchAppBundleID);
        // The answer is fixed at request time; seeding other applications during the delay does
        // not change a reply already on its way.
        if (applications_) info = applications_->get(KQValue(watchAppBundleID));
        delay = infoDelay_;
        if (!delay) {
            held_.push_back(std::move(reply));
            return;
        }
    }
    // Covers an unknown bundle ID, no seeded applications at all, and a seeded entry that is not a
    // dictionary.
    KQErrorRef error = info.isDictionary() ? nullptr : notFound();
    queue_->after(*delay, [reply = std::move(reply), info, error] { reply(info, error); });
}

void KQTestWatchAppRegistry::fetchWatchAppBundleID(std::string companionAppBundleID,
                                                   std::function<void(KQValue, KQErrorRef)> reply) {
    KQValue answer;
    {
        std::lock_guard lock(mutex_);
        auto it = watchApps_.find(companionAppBundleID);
        // An unmapped companion leaves the answer empty, which is turned into the not-found error
        // below. The info delay plays no part here.
        if (it != watchApps_.end()) answer = KQValue(it->second);
    }
    KQErrorRef error = answer.isString() ? nullptr : notFound();
    queue_->async([reply = std::move(reply), answer, error] { reply(answer, error); });
}
