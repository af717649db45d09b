/*
 * Keeps each client's list of voicemails and service state, and passes its requests to a backend.
 * A process-wide registry holds the current backend and weak links to the managers, so that a new
 * backend or a state change reaches them. Changes arrive as a store notification or through
 * backendStateDidChange; reload compares the fresh records with the list held, swaps in a new one
 * and posts on the main queue. Requests such as marking or trashing do not edit the list: their
 * effect shows once a reload reads it back. Each Impl's mutex guards its list, state, backend and
 * pending read requests.
 */
#include "platform/kits/voicemail/VMVoicemailManager.h"

#include <algorithm>
#include <map>

#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/dispatch/KQClock.h"
#include "platform/notify/KQKelpra.h"
#include "platform/notify/KQNotificationCenter.h"

KQ_REGISTER_CLASS(VMVoicemailManager)

namespace {

// Seconds after which an unanswered read request may go again.
constexpr double kReadRequestLapse = 30;

// The mutex guards both fields. Managers are held weakly, so being listed does not keep one alive;
// users of the list lock each entry and pass over those that are gone.
struct Registry {
    std::mutex mutex;
    std::shared_ptr<VMVoicemailBackend> backend;
    std::vector<std::weak_ptr<VMVoicemailManager::Impl>> managers;
};

Registry& registry() {
    // Allocated once and never deleted, so it can still be used while other statics are destroyed
    // at exit. The test hook empties it in place, which keeps references to it valid.
    static Registry* r = [] {
        auto* made = new Registry();
        kq::detail::addTestResetHook([made] {
            std::lock_guard<std::mutex> lock(made->mutex);
            made->backend.reset();
            made->managers.clear();
        });
        return made;
    }();
    return *r;
}

// Answer for calls with a completion when there is no backend. VMErrorIsConnectivityError is true
// for it.
KQErrorRef notConnected() {
    return KQError::make(VMVoicemailErrorDomain, VMVoicemailErrorNotConnected,
                         {{"reason", "The voicemail service is not available"}});
}

// Completions run here, on the shared utility queue, so a caller that updates its interface must
// hop to the main queue itself.
void onBackground(std::function<void()> block) {
    KQQueue::global(KQQoS::Utility)->async(std::move(block));
}

}  // namespace

// The part of a manager that queued blocks and callbacks point to. They hold it weakly, and it
// holds its manager weakly through owner, so pending work keeps neither alive.
struct VMVoicemailManager::Impl {
    std::mutex mutex;
    std::weak_ptr<VMVoicemailManager> owner;
    std::shared_ptr<VMVoicemailBackend> backend;
    KQQueueRef queue;
    int storeToken = KQKelpra::kInvalidToken;
    // The vector is never altered once published; reload replaces the pointer. It is never null,
    // so readers can dereference it before the first load.
    std::shared_ptr<const std::vector<VMVoicemailRef>> voicemails = std::make_shared<const std::vector<VMVoicemailRef>>();
    // Identifier to when its read request went (uptime clock). The request is one-way, so a lost
    // one is never answered: after kReadRequestLapse a mark sends it again.
    std::map<uint64_t, double> pendingRead;
    VMServiceState state;
    // Makes the first reload count as a difference even when there are no messages.
    bool loaded = false;

    // Set once: by the manager's making, or by the first backend installed after it.
    std::shared_ptr<VMVoicemailBackend> link() {
        // Returns a copy, so the backend is called without the mutex held. Once set, the link is
        // neither cleared nor replaced, which is why code that has found it non-null may call
        // link() again and use the result directly.
        std::lock_guard<std::mutex> lock(mutex);
        return backend;
    }

    // Re-reads the store; new objects only for changed records.
    void reload(bool notify) {
        // An answer from the backend wins, even an empty one. Only when there is no backend, or it
        // gives no value, is the shared store read directly; with neither, the list becomes empty.
        // All this happens before the mutex is taken.
        auto backend = link();
        std::optional<std::vector<VMStoreRecord>> served = backend ? backend->voicemailRecords() : std::nullopt;
        std::vector<VMStoreRecord> records;
        if (served) {
            records = std::move(*served);
        } else if (auto store = VMStore::shared()) {
            records = store->copyOfAllRecordsWithFlags(0, kVMFlagDeleted, 0);
        }
        std::vector<VMVoicemailRef> next, changed;
        bool different;
        {
            std::lock_guard<std::mutex> lock(mutex);
            std::map<uint64_t, VMVoicemailRef> old;
            // Indexed by identifier so that each fresh record finds its earlier object.
            for (const auto& v : *voicemails) old[v->identifier()] = v;
            for (const auto& r : records) {
                auto it = old.find(r.identifier);
                // An equal record keeps its object. This saves work and also makes the pointer
                // comparison below meaningful.
                if (it != old.end() && it->second->record() == r) {
                    next.push_back(it->second);
                    continue;
                }
                auto made = VMVoicemail::voicemailWithRecord(r);
                // Only a known message whose flags differ is listed as changed. A new message, or
                // one with just a new transcript, alters the list but is not named here.
                if (it != old.end() && it->second->flags() != r.flags) changed.push_back(made);
                next.push_back(made);
            }
            // Drops a pending read request once it is settled: the message is gone or now carries
            // the read flag. Others stay until they lapse or fail.
            std::erase_if(pendingRead, [&](const auto& entry) {
                const uint64_t id = entry.first;
                auto held = std::find_if(records.begin(), records.end(), [id](const auto& r) { return r.identifier == id; });
                return held == records.end() || (held->flags & kVMFlagRead) != 0;
            });
            // Compares pointers in order. With 1, 2, 3 held and records 1, 2 (now read), 4 served,
            // both sizes are 3, but only the first pointer matches, so the list differs and
            // changed holds message 2 alone. A mere reordering counts too. The size test must come
            // first, because std::equal is given no end for the second range.
            different = !loaded || next.size() != voicemails->size() ||
                        !std::equal(next.begin(), next.end(), voicemails->begin());
            loaded = true;
            // Holders of the earlier pointer go on reading the earlier list undisturbed.
            if (different) voicemails = std::make_shared<const std::vector<VMVoicemailRef>>(std::move(next));
        }
        // Posted after the swap and outside the mutex, so an observer that asks for the list sees
        // this one or a later one. The flags key is present only if some flags changed.
        if (different && notify) {
            KQDictionary info;
            if (!changed.empty()) {
                KQArray list;
                for (const auto& v : changed) list.add(KQValue(std::static_pointer_cast<KQObject>(v)));
                info.set(VMVoicemailVoicemailFlagsChangedKey, list);
            }
            post(VMVoicemailVoicemailsChangedNotification, info);
        }
    }

    // Always goes through the main queue, even when called from it, so observers run after the
    // caller's current work. If the manager is gone by then, nothing is posted.
    void post(const std::string& name, KQDictionary info = {}) {
        std::weak_ptr<VMVoicemailManager> weak = owner;
        KQQueue::main()->async([weak, name, info] {
            if (auto m = weak.lock())
                KQNotificationCenter::defaultCenter().postNotification(KQNotification{name, m.get(), m, info});
        });
    }

    // Replaces the whole state whatever the change was; the argument only picks the notification,
    // and none means a silent refresh. Without a backend the state falls back to its defaults.
    void refreshState(std::optional<VMServiceStateChange> change) {
        auto backend = link();
        VMServiceState fresh = backend ? backend->state() : VMServiceState{};
        {
            std::lock_guard<std::mutex> lock(mutex);
            state = fresh;
        }
        if (!change) return;
        switch (*change) {
        case VMServiceStateChange::Subscription: post(VMVoicemailSubscriptionStateStatusChangedNotification); break;
        case VMServiceStateChange::Online: post(VMVoicemailOnlineStatusChangedNotification); break;
        case VMServiceStateChange::StorageUsage: post(VMVoicemailManagerStorageUsageChangedNotification); break;
        case VMServiceStateChange::Accounts: post(VMVoicemailManagerAccountsDidChangeNotification); break;
        case VMServiceStateChange::Transcribing: post(VMVoicemailTranscribingStatusChangedNotification); break;
        // No post here, because reload announces changes to the list itself.
        case VMServiceStateChange::Voicemails: break;
        }
    }
};

std::shared_ptr<VMVoicemailManager> VMVoicemailManager::init() {
    auto manager = std::shared_ptr<VMVoicemailManager>(new VMVoicemailManager());
    auto impl = std::make_shared<Impl>();
    manager->impl_ = impl;
    impl->owner = manager;
    // Must exist before the registry lists this Impl, since setBackend and backendStateDidChange
    // queue blocks on it.
    impl->queue = KQQueue::serial("com.kq.voicemail.client");
    {
        auto& r = registry();
        // Reading the backend and joining the list happen under one lock. A backend installed at
        // the same moment is therefore either read here or finds this manager in the list; between
        // two locks it could be missed.
        std::lock_guard<std::mutex> lock(r.mutex);
        impl->backend = r.backend;
        r.managers.push_back(impl);
    }
    std::weak_ptr<Impl> weak = impl;
    // Registered ahead of the first reload, so that a store change during that reload still leads
    // to another one.
    impl->storeToken = KQKelpra::registerDispatch(VMStoreChangedExternallyNotification, impl->queue, [weak](int) {
        if (auto live = weak.lock()) live->reload(true);
    });
    // Both run on the caller's thread and silently: the manager is returned already filled, and no
    // notification announces that first load.
    impl->refreshState(std::nullopt);
    impl->reload(false);
    return manager;
}

VMVoicemailManager::~VMVoicemailManager() {
    // Stops the store callback. Blocks already queued find their weak pointer empty once the Impl
    // is gone.
    if (impl_ && impl_->storeToken != KQKelpra::kInvalidToken) KQKelpra::cancel(impl_->storeToken);
}

// Installs the backend for managers made later and links those that have none. Passing null only
// empties the registry; managers already linked keep their backend.
void VMVoicemailManager::setBackend(std::shared_ptr<VMVoicemailBackend> backend) {
    std::vector<std::shared_ptr<Impl>> unlinked;
    {
        auto& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        r.backend = backend;
        if (!backend) return;
        for (const auto& m : r.managers)
            if (auto impl = m.lock()) unlinked.push_back(impl);
    }
    // A manager made while no service was reachable reaches this one from now on, so that its
    // changes are not lost; one that has a service keeps it.
    for (const auto& impl : unlinked) {
        {
            // Taken after the registry's lock has been released, so the two locks are never nested
            // here.
            std::lock_guard<std::mutex> lock(impl->mutex);
            if (impl->backend) continue;
            impl->backend = backend;
        }
        std::weak_ptr<Impl> weak = impl;
        impl->queue->async([weak] {
            auto live = weak.lock();
            if (!live) return;
            // The state is read before any of the three notifications goes out, so their observers
            // see the new backend's values. The reload then posts only if the list differs.
            live->refreshState(VMServiceStateChange::Subscription);
            live->post(VMVoicemailOnlineStatusChangedNotification);
            live->post(VMVoicemailManagerAccountsDidChangeNotification);
            live->reload(true);
        });
    }
}

void VMVoicemailManager::backendStateDidChange(VMServiceStateChange change) {
    std::vector<std::shared_ptr<Impl>> live;
    {
        auto& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        for (const auto& m : r.managers)
            if (auto impl = m.lock()) live.push_back(impl);
    }
    // State changes are read on the caller's thread; a change of the messages is moved to each
    // manager's queue, where its store callbacks also run.
    for (const auto& impl : live) {
        if (change != VMServiceStateChange::Voicemails) {
            impl->refreshState(change);
            continue;
        }
        std::weak_ptr<Impl> weak = impl;
        impl->queue->async([weak] {
            if (auto live = weak.lock()) live->reload(true);
        });
    }
}

void VMVoicemailManager::requestInitialStateIfNecessaryAndSendNotifications(bool send) {
    std::weak_ptr<Impl> weak = impl_;
    impl_->queue->async([weak, send] {
        auto impl = weak.lock();
        if (!impl) return;
        impl->refreshState(std::nullopt);
        // Silent, because with send the voicemails notification is posted below whether or not
        // anything changed; notifying here too could announce it twice.
        impl->reload(false);
        if (!send) return;
        impl->post(VMVoicemailSubscriptionStateStatusChangedNotification);
        impl->post(VMVoicemailOnlineStatusChangedNotification);
        impl->post(VMVoicemailVoicemailsChangedNotification);
    });
}

// Copies only the pointer under the lock. The list is one moment's view: a caller that keeps it
// does not see later changes and has to ask again.
std::shared_ptr<const std::vector<VMVoicemailRef>> VMVoicemailManager::allVoicemails() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->voicemails;
}

VMVoicemailRef VMVoicemailManager::voicemailWithIdentifier(uint64_t identifier) const {
    for (const auto& v : *allVoicemails())
        if (v->identifier() == identifier) return v;
    return nullptr;
}

std::vector<VMVoicemailRef> VMVoicemailManager::voicemailsPassingTest(
    const std::function<bool(const VMVoicemail&)>& test) const {
    std::vector<VMVoicemailRef> out;
    for (const auto& v : *allVoicemails())
        if (test(*v)) out.push_back(v);
    return out;
}

// Builds the list of matches and takes its size.
uint64_t VMVoicemailManager::countOfVoicemailsPassingTest(const std::function<bool(const VMVoicemail&)>& test) const {
    return voicemailsPassingTest(test).size();
}

namespace {

// Null entries are dropped, so the result can be shorter than the input or empty.
std::vector<uint64_t> idsOf(const std::vector<VMVoicemailRef>& voicemails) {
    std::vector<uint64_t> ids;
    for (const auto& v : voicemails)
        if (v) ids.push_back(v->identifier());
    return ids;
}

}  // namespace

// Sends one request for the messages that are neither read nor already asked for. Without a
// backend nothing is recorded, so a later mark starts afresh.
void VMVoicemailManager::markVoicemailsAsRead(const std::vector<VMVoicemailRef>& voicemails) {
    if (!impl_->link()) return;
    std::vector<uint64_t> ids;
    const double now = KQClock::now(KQClockKind::Uptime);
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        for (const auto& v : voicemails) {
            if (!v) continue;
            // A request sent at uptime 100 blocks another at 129 (29 < 30) but not at 130, when it
            // goes again with a new time. It also catches a message given twice in one call: the
            // second finds an age of 0.
            if (auto pending = impl_->pendingRead.find(v->identifier());
                pending != impl_->pendingRead.end() && now - pending->second < kReadRequestLapse)
                continue;
            // The caller's object may be older than the list, so the current entry with the same
            // identifier is asked as well; either one being read is enough.
            bool knownRead = false;
            for (const auto& current : *impl_->voicemails)
                if (current->identifier() == v->identifier()) knownRead = current->isRead();
            if (knownRead || v->isRead()) continue;
            impl_->pendingRead[v->identifier()] = now;
            ids.push_back(v->identifier());
        }
    }
    if (ids.empty()) return;
    std::weak_ptr<Impl> weak = impl_;
    // Called with the mutex released: the completion takes the same mutex and would block for good
    // if the backend answered at once on this thread.
    impl_->link()->setFlag(ids, kVMFlagRead, true, [weak, ids](bool sent, KQErrorRef) {
        auto impl = weak.lock();
        // A request that went out keeps its entry until a reload shows the result or it lapses.
        // One that failed is forgotten, so the next mark can send it without waiting.
        if (!impl || sent) return;
        std::lock_guard<std::mutex> lock(impl->mutex);
        for (auto id : ids) impl->pendingRead.erase(id);
    });
}

// The outcome is ignored; success shows as a flag change in a later reload. Unlike
// markVoicemailsAsRead, an empty list is passed on as well.
void VMVoicemailManager::trashVoicemails(const std::vector<VMVoicemailRef>& voicemails) {
    if (impl_->link()) impl_->link()->setFlag(idsOf(voicemails), kVMFlagTrashed, true, [](bool, KQErrorRef) {});
}

void VMVoicemailManager::removeVoicemailsFromTrash(const std::vector<VMVoicemailRef>& voicemails) {
    if (impl_->link()) impl_->link()->setFlag(idsOf(voicemails), kVMFlagTrashed, false, [](bool, KQErrorRef) {});
}

void VMVoicemailManager::reportTranscriptionRatedAccurateForVoicemail(bool accurate, const VMVoicemailRef& voicemail) {
    // Dropped without notice when there is no backend or the message is null.
    if (auto backend = impl_->link(); backend && voicemail) backend->reportTranscriptionRatedAccurate(voicemail->identifier(), accurate);
}

void VMVoicemailManager::reportTranscriptionProblemForVoicemail(const VMVoicemailRef& voicemail) {
    if (auto backend = impl_->link(); backend && voicemail) backend->reportTranscriptionProblem(voicemail->identifier());
}

void VMVoicemailManager::deleteVoicemails(const std::vector<VMVoicemailRef>& voicemails) {
    // Asks for removal, where trashing only sets a flag that removeVoicemailsFromTrash can clear.
    if (impl_->link()) impl_->link()->removeVoicemails(idsOf(voicemails), [](bool, KQErrorRef) {});
}

// This and the other state getters read the copy taken by the last refreshState and do not ask the
// backend.
bool VMVoicemailManager::isSubscribed() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->state.subscribed;
}

bool VMVoicemailManager::isOnline() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->state.online;
}

bool VMVoicemailManager::isMessageWaiting() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->state.messageWaiting;
}

bool VMVoicemailManager::isTranscribing() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->state.transcribing;
}

// Asked of the backend at each call, unlike isTranscribing, which reads the stored state; null
// without a backend.
std::shared_ptr<KQProgress> VMVoicemailManager::transcriptionProgress() const {
    auto backend = impl_->link();
    return backend ? backend->transcriptionProgress() : nullptr;
}

uint64_t VMVoicemailManager::storageUsage() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->state.storageUsage;
}

std::vector<VMAccountRef> VMVoicemailManager::accounts() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->state.accounts;
}

double VMVoicemailManager::maximumGreetingDurationForAccountUUID(const KQUUID& account) const {
    // 0 stands for no backend here, as it does in the two passcode length getters.
    return impl_->link() ? impl_->link()->maximumGreetingDuration(account) : 0;
}

void VMVoicemailManager::greetingForAccountUUIDCompletion(
    const KQUUID& account, std::function<void(VMVoicemailGreetingRef, KQErrorRef)> completion) {
    // Shared by every copy of reply, so the completion runs at most once even if the backend
    // answers twice; later answers are dropped.
    auto once = std::make_shared<std::once_flag>();
    auto reply = [completion, once](VMVoicemailGreetingRef greeting, KQErrorRef error) {
        // A greeting file outside the store is no data.
        if (greeting && greeting->url() && !VMStore::isPathInsideStore(greeting->url()->path()))
            greeting = VMVoicemailGreeting::initWithTypeURLDuration(greeting->type(), std::nullopt, greeting->duration());
        std::call_once(*once, [&] { onBackground([completion, greeting, error] { completion(greeting, error); }); });
    };
    // The failure takes the same path as a real answer, so completion is queued and not called
    // from within this method.
    if (!impl_->link()) return reply(nullptr, notConnected());
    impl_->link()->greetingForAccount(account, reply);
}

void VMVoicemailManager::setGreetingForAccountUUIDCompletion(const VMVoicemailGreetingRef& greeting,
                                                            const KQUUID& account,
                                                            std::function<void(bool, KQErrorRef)> completion) {
    auto once = std::make_shared<std::once_flag>();
    auto reply = [completion, once](bool ok, KQErrorRef error) {
        std::call_once(*once, [&] { onBackground([completion, ok, error] { completion(ok, error); }); });
    };
    if (!impl_->link()) return reply(false, notConnected());
    // The greeting is handed on as given, null included.
    impl_->link()->setGreeting(greeting, account, reply);
}

int64_t VMVoicemailManager::minimumPasscodeLengthForAccountUUID(const KQUUID& account) const {
    return impl_->link() ? impl_->link()->minimumPasscodeLength(account) : 0;
}

int64_t VMVoicemailManager::maximumPasscodeLengthForAccountUUID(const KQUUID& account) const {
    return impl_->link() ? impl_->link()->maximumPasscodeLength(account) : 0;
}

bool VMVoicemailManager::isGreetingChangeSupportedForAccountUUID(const KQUUID& account) const {
    // No backend reads as not supported, and so does the passcode counterpart below.
    return impl_->link() && impl_->link()->isGreetingChangeSupported(account);
}

bool VMVoicemailManager::isPasscodeChangeSupportedForAccountUUID(const KQUUID& account) const {
    return impl_->link() && impl_->link()->isPasscodeChangeSupported(account);
}

// The passcode goes to the backend as given; the length getters are not consulted. Completion
// follows the same rule as for greetings: at most once, on the utility queue.
void VMVoicemailManager::setPasscodeForAccountUUIDCompletion(const std::string& passcode, const KQUUID& account,
                                                            std::function<void(bool, KQErrorRef)> completion) {
    auto once = std::make_shared<std::once_flag>();
    auto reply = [completion, once](bool ok, KQErrorRef error) {
        std::call_once(*once, [&] { onBackground([completion, ok, error] { completion(ok, error); }); });
    };
    if (!impl_->link()) return reply(false, notConnected());
    impl_->link()->setPasscode(passcode, account, reply);
}

std::string VMVoicemailManager::description() const {
    // The two getters lock separately, so the count and the subscription may come from slightly
    // different moments.
    return KQFormat("<VMVoicemailManager voicemails=%lu subscribed=%d>",
                    static_cast<unsigned long>(allVoicemails()->size()), isSubscribed() ? 1 : 0);
}
