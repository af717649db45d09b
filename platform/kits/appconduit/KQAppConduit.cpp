/*
 * Answers questions about a watch's apps from a property list, and changes that list as apps are
 * installed, removed or given preferences. Most calls with a completion become blocks on one
 * serial queue; there knownAppOrFail screens an install or removal, setState writes the status and
 * notifyState then tells the observers. Other calls, such as the always-install setter, touch the
 * list on the caller's thread, so fileMutex guards every read and write of it. The observer list
 * and the test data in Pushes each have a lock of their own. The test class at the end works on
 * the same list and the same Pushes.
 */
#include "platform/kits/appconduit/KQAppConduit.h"

#include <algorithm>
#include <filesystem>

#include "platform/core/KQShared.h"
#include "platform/fs/KQRoot.h"
#include "platform/notify/KQKelpra.h"
#include "platform/plist/KQPlist.h"

KQ_REGISTER_CLASS(KQAppConduitDeviceConnection)

namespace {

constexpr const char kAppsKey[] = "apps";
constexpr const char kAlwaysInstallKey[] = "alwaysInstall";

struct Pushes {
    std::mutex mutex;
    std::vector<std::string> lines;
    bool failNextFetch = false;
};

// Made on first use and never deleted, so the pointer captured by the reset hook stays valid. The
// hook takes the same lock as the other users and keeps one test's pushes from reaching the next.
Pushes& pushes() {
    static Pushes* made = [] {
        auto* p = new Pushes();
        kq::detail::addTestResetHook([p] {
            std::lock_guard lock(p->mutex);
            p->lines.clear();
            p->failNextFetch = false;
        });
        return p;
    }();
    return *made;
}

// One lock for the file: the kit's queue and the test face both write it.
std::mutex& fileMutex() {
    // A std::mutex is not recursive: code that holds this one must not call updateWatchEntry or
    // alwaysInstallForDevice, which lock it themselves.
    static std::mutex mutex;
    return mutex;
}

std::string recordsPath() { return KQRoot::resolve(KQAppConduitRecordsPath); }

// Takes no lock; the caller holds fileMutex. A root value that is not a dictionary counts as no
// records at all.
KQDictionary readAll() {
    KQValue value = KQPlist::read(recordsPath());
    return value.isDictionary() ? value.dictionaryValue() : KQDictionary();
}

// Replaces the whole file, so the caller must hold fileMutex from its readAll up to this call, or
// a change written in between would be lost.
void writeAll(const KQDictionary& all) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(recordsPath()).parent_path(), error);
    KQPlist::write(all, recordsPath(), KQPlistFormat::XML);
}

// An empty string stands for no watch: a null device and a device without a pairing ID both give
// it. Writers test for it first, since an empty key would become an entry of its own.
std::string keyOf(const KQAppConduitDeviceConnection::Device& device) {
    auto pairing = device ? device->pairingID() : std::nullopt;
    return pairing ? pairing->UUIDString() : std::string();
}

KQDictionary watchEntry(const std::string& key) {
    KQValue entry = readAll().get(key);
    return entry.isDictionary() ? entry.dictionaryValue() : KQDictionary();
}

// Reading, changing and writing share one hold of the lock, so two updates cannot overwrite each
// other. The change gets a copy of the entry, empty if the watch has none, and runs before this
// returns, which is why callers may capture locals by reference.
void updateWatchEntry(const std::string& key, const std::function<void(KQDictionary&)>& change) {
    std::lock_guard lock(fileMutex());
    KQDictionary all = readAll();
    KQValue old = all.get(key);
    KQDictionary entry = old.isDictionary() ? old.dictionaryValue() : KQDictionary();
    change(entry);
    all.set(key, entry);
    writeAll(all);
}

KQErrorRef noWatchError() {
    return KQError::make(KQAppConduitErrorDomain, 1, {{KQLocalizedDescriptionKey, std::string("no paired watch")}});
}

// An app the watch's records name; otherwise the completion hears why not.
bool knownAppOrFail(const KQAppConduitDeviceConnection::Device& device, const std::string& bundleID,
                    const KQAppConduitDeviceConnection::DoneCompletion& completion) {
    const std::string key = keyOf(device);
    bool known;
    {
        // The lock ends with this block, before the completion runs, so a completion may call
        // methods that lock the file.
        std::lock_guard lock(fileMutex());
        known = !key.empty() && watchEntry(key).get(kAppsKey).dictionaryValue().contains(bundleID);
    }
    // Failure is answered here, with code 1 for no watch and 3 for an app without a record. On
    // success the completion is left for the caller to run.
    if (!known && completion) completion(false, key.empty() ? noWatchError() : KQError::make(KQAppConduitErrorDomain, 3));
    return known;
}

}  // namespace

KQAppConduitDeviceConnection::KQAppConduitDeviceConnection() : queue_(KQQueue::serial("com.orvane.appconduit.connection")) {}

// The constructor is protected, out of reach of std::make_shared, hence the plain new. A
// shared_ptr must own the connection because its queued work relies on shared_from_this.
std::shared_ptr<KQAppConduitDeviceConnection> KQAppConduitDeviceConnection::sharedDeviceConnection() {
    return KQShared<KQAppConduitDeviceConnection>::get(
        [] { return std::shared_ptr<KQAppConduitDeviceConnection>(new KQAppConduitDeviceConnection()); });
}

// Observers are held weakly, so the caller has to keep its own reference. One added twice hears
// each event twice, and removeObserver then drops both entries.
void KQAppConduitDeviceConnection::addObserver(const std::shared_ptr<KQAppConduitObserver>& observer) {
    std::lock_guard lock(mutex_);
    observers_.push_back(observer);
}

void KQAppConduitDeviceConnection::removeObserver(const KQAppConduitObserver* observer) {
    std::lock_guard lock(mutex_);
    std::erase_if(observers_, [observer](const std::weak_ptr<KQAppConduitObserver>& weak) {
        auto live = weak.lock();
        return !live || live.get() == observer;
    });
}

// Takes strong references under the lock so that the callbacks can run without it. An observer may
// add or remove observers from inside a callback; the change counts from the next notification.
std::vector<std::shared_ptr<KQAppConduitObserver>> KQAppConduitDeviceConnection::liveObservers() {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<KQAppConduitObserver>> live;
    for (auto& weak : observers_)
        if (auto observer = weak.lock()) live.push_back(observer);
    return live;
}

// Both public fetches end here. The watch's key is read on the caller's thread but the records
// later on the queue, so the answer reflects installs and removals queued before it.
void KQAppConduitDeviceConnection::fetch(const Device& device, bool compatibleOnly, AppsCompletion completion) {
    const std::string key = keyOf(device);
    queue_->async([key, compatibleOnly, completion = std::move(completion)] {
        bool fail = false;
        {
            std::lock_guard lock(pushes().mutex);
            // The swap reads and clears the flag in one locked step, so a request to fail spoils
            // one fetch. A fetch without a watch uses it up too, and still reports code 1 rather
            // than 2.
            std::swap(fail, pushes().failNextFetch);
        }
        if (key.empty() || fail) {
            completion(std::nullopt, key.empty() ? noWatchError() : KQError::make(KQAppConduitErrorDomain, 2));
            return;
        }
        KQDictionary apps;
        KQValue stored;
        {
            std::lock_guard lock(fileMutex());
            stored = watchEntry(key).get(kAppsKey);
        }
        if (stored.isDictionary())
            for (const auto& [id, record] : stored.dictionaryValue()) {
                // An app is left out just when its record has the mark and it is false. Of three
                // records marked true, marked false and unmarked, the compatible fetch returns the
                // first and third, the full fetch all three.
                if (compatibleOnly && record.isDictionary() && record.dictionaryValue().contains(KQAppConduitIsCompatibleKey) &&
                    !record.dictionaryValue().get(KQAppConduitIsCompatibleKey).boolValue())
                    continue;
                apps.set(id, record);
            }
        completion(apps, nullptr);
    });
}

void KQAppConduitDeviceConnection::fetchInstalledCompatibleApplicationsWithDeviceWithErrorCompletion(const Device& device,
                                                                                                    AppsCompletion completion) {
    fetch(device, true, std::move(completion));
}

void KQAppConduitDeviceConnection::fetchInstalledApplicationsWithDeviceWithErrorCompletion(const Device& device,
                                                                                          AppsCompletion completion) {
    fetch(device, false, std::move(completion));
}

// Changes the status alone and keeps the record's other keys, such as the app's name.
void KQAppConduitDeviceConnection::setState(const std::string& bundleID, const Device& device, KQAppConduitInstallState state) {
    updateWatchEntry(keyOf(device), [&](KQDictionary& entry) {
        KQDictionary apps = entry.get(kAppsKey).isDictionary() ? entry.get(kAppsKey).dictionaryValue() : KQDictionary();
        KQDictionary record = apps.get(bundleID).dictionaryValue();
        record.set(KQAppConduitServerStatusKey, static_cast<int64_t>(state));
        apps.set(bundleID, record);
        entry.set(kAppsKey, apps);
    });
}

void KQAppConduitDeviceConnection::notifyProgress(const std::string& bundleID, double progress, int64_t phase) {
    for (auto& observer : liveObservers()) observer->updateInstallProgressForApplicationProgressInstallPhase(bundleID, progress, phase);
}

void KQAppConduitDeviceConnection::notifyState(const std::string& bundleID, KQAppConduitInstallState state) {
    for (auto& observer : liveObservers()) observer->applicationInstallStateDidChange(bundleID, state);
}

void KQAppConduitDeviceConnection::installApplicationOnDeviceWithCompletion(const std::string& bundleID, const Device& device,
                                                                           DoneCompletion completion) {
    auto self = std::static_pointer_cast<KQAppConduitDeviceConnection>(shared_from_this());
    queue_->async([self, bundleID, device, completion = std::move(completion)] {
        if (!knownAppOrFail(device, bundleID, completion)) return;
        // The state is stored before observers hear of it, so one that fetches in response finds
        // the new value.
        self->setState(bundleID, device, KQAppConduitInstallState::Installing);
        self->notifyState(bundleID, KQAppConduitInstallState::Installing);
        // True means the watch install has taken over, even if it has already failed. It ends
        // through finishInstall, so going on here would finish the same install twice.
        if (self->installOnWatch(bundleID, device, completion)) return;
        // Without a watch to ask, the steps are produced here: phase 1 at 0, 50 and 100, then
        // phase 2 likewise, six reports in all.
        for (int64_t phase : {1, 2})
            for (double progress : {0.0, 50.0, 100.0}) self->notifyProgress(bundleID, progress, phase);
        self->finishInstall(bundleID, device, nullptr, completion);
    });
}

// The common ending of local and watch installs. A null error stores status 2 and completes with
// true; an error stores 3 and is passed on with false. The completion comes last, when the records
// and observers are up to date.
void KQAppConduitDeviceConnection::finishInstall(const std::string& bundleID, const Device& device, const KQErrorRef& error,
                                                 const DoneCompletion& completion) {
    const auto state = error ? KQAppConduitInstallState::NotInstalled : KQAppConduitInstallState::Installed;
    setState(bundleID, device, state);
    notifyState(bundleID, state);
    KQKelpra::post(KQAppConduitApplicationsUpdatedNotification);
    if (completion) completion(!error, error);
}

// The record stays and its status goes from 4 to 3, so knownAppOrFail still accepts the app and it
// can be installed again.
void KQAppConduitDeviceConnection::removeApplicationFromDeviceWithCompletion(const std::string& bundleID, const Device& device,
                                                                            DoneCompletion completion) {
    auto self = std::static_pointer_cast<KQAppConduitDeviceConnection>(shared_from_this());
    queue_->async([self, bundleID, device, completion = std::move(completion)] {
        if (!knownAppOrFail(device, bundleID, completion)) return;
        self->setState(bundleID, device, KQAppConduitInstallState::Removing);
        self->notifyState(bundleID, KQAppConduitInstallState::Removing);
        self->setState(bundleID, device, KQAppConduitInstallState::NotInstalled);
        self->notifyState(bundleID, KQAppConduitInstallState::NotInstalled);
        KQKelpra::post(KQAppConduitApplicationsUpdatedNotification);
        if (completion) completion(true, nullptr);
    });
}

// Reads the file at once on the caller's thread, without waiting for queued work.
bool KQAppConduitDeviceConnection::alwaysInstallForDevice(const Device& device) {
    std::lock_guard lock(fileMutex());
    return watchEntry(keyOf(device)).get(kAlwaysInstallKey).boolValue();
}

void KQAppConduitDeviceConnection::getAlwaysInstallForPairedDeviceCompletion(const Device& device,
                                                                           std::function<void(bool)> completion) {
    if (!completion) return;
    auto self = std::static_pointer_cast<KQAppConduitDeviceConnection>(shared_from_this());
    queue_->async([self, device, completion = std::move(completion)] { completion(self->alwaysInstallForDevice(device)); });
}

void KQAppConduitDeviceConnection::setAlwaysInstallForDevice(bool alwaysInstall, const Device& device) {
    if (keyOf(device).empty()) return;
    // Written before the call returns, so a following alwaysInstallForDevice sees the new value.
    updateWatchEntry(keyOf(device), [alwaysInstall](KQDictionary& entry) { entry.set(kAlwaysInstallKey, alwaysInstall); });
}

void KQAppConduitDeviceConnection::setAllExistingAppsShouldBeInstalledForNewDevice(bool install, const Device& device) {
    if (!install || keyOf(device).empty()) return;
    auto self = std::static_pointer_cast<KQAppConduitDeviceConnection>(shared_from_this());
    queue_->async([self, device] {
        KQValue stored;
        {
            std::lock_guard lock(fileMutex());
            stored = watchEntry(keyOf(device)).get(kAppsKey);
        }
        if (!stored.isDictionary()) return;
        // Each install becomes a new block on the same serial queue, so none starts before this
        // loop has ended, and the choice of apps rests on the records as read above.
        for (const auto& [id, value] : stored.dictionaryValue()) {
            if (!id.isString() || !value.isDictionary()) continue;
            const KQDictionary& record = value.dictionaryValue();
            const int64_t status = record.get(KQAppConduitServerStatusKey).integerValue();
            // Status 4, being removed, does not count as on the watch. A record with status 3, no
            // compatibility mark and architecture value 0 is installed; status 2, a false mark or
            // architecture value 2 would each rule it out.
            const bool onWatch = status == int64_t(KQAppConduitInstallState::Installing) ||
                                 status == int64_t(KQAppConduitInstallState::Installed);
            const bool runs = !record.contains(KQAppConduitIsCompatibleKey) || record.get(KQAppConduitIsCompatibleKey).boolValue();
            const bool needsPhoneUpdate = record.get(KQAppConduitArchitectureCompatibilityKey).integerValue() == 2;
            if (!onWatch && runs && !needsPhoneUpdate) self->installApplicationOnDeviceWithCompletion(id.stringValue(), device, nullptr);
        }
    });
}

void KQAppConduitDeviceConnection::pushAppPreferencesForApplicationKeysDomainOnDevice(const std::string& bundleID,
                                                                                    const std::set<std::string>& keys,
                                                                                    const std::string& domain,
                                                                                    const Device& device) {
    if (keyOf(device).empty()) return;
    std::string joined;
    // A std::set iterates in sorted order, so the line does not depend on how the keys were added:
    // keys b and a of domain d for app x give "x d a,b".
    for (const auto& key : keys) joined += (joined.empty() ? "" : ",") + key;
    std::lock_guard lock(pushes().mutex);
    pushes().lines.push_back(bundleID + " " + domain + " " + joined);
}

void KQAppConduitDeviceConnection::updatePreferencesForApplicationWithIdentifierPreferencesForPairedDeviceCompletion(
    const std::string& bundleID, const KQDictionary& preferences, const Device& device, DoneCompletion completion) {
    const std::string key = keyOf(device);
    queue_->async([key, bundleID, preferences, completion = std::move(completion)] {
        if (key.empty()) {
            if (completion) completion(false, noWatchError());
            return;
        }
        updateWatchEntry(key, [&](KQDictionary& entry) {
            // Preferences of other apps are kept, while this app's dictionary is replaced and not
            // merged: sending {a: 1} and then {b: 2} leaves {b: 2}.
            KQDictionary sent = entry.get(KQAppConduitAppPreferencesKey).isDictionary()
                                    ? entry.get(KQAppConduitAppPreferencesKey).dictionaryValue()
                                    : KQDictionary();
            sent.set(bundleID, preferences);
            entry.set(KQAppConduitAppPreferencesKey, sent);
        });
        if (completion) completion(true, nullptr);
    });
}

// ---- test face

#include "platform/kits/appconduit/KQAppConduitTesting.h"

// Replaces the watch's app records but leaves its always-install setting and sent preferences as
// they were.
void KQAppConduitTesting::setApplications(const std::string& pairingID, const KQDictionary& apps) {
    updateWatchEntry(pairingID, [&apps](KQDictionary& entry) { entry.set(kAppsKey, apps); });
    KQKelpra::post(KQAppConduitApplicationsUpdatedNotification);
}

// The record has no compatibility mark, which the compatible fetch and the new-watch install both
// treat as able to run. A container com.a.b gives the watch app com.a.b.tocksetapp.
KQDictionary KQAppConduitTesting::record(const std::string& container, const std::string& name, KQAppConduitInstallState state) {
    return KQDictionary{{KQAppConduitContainerBundleIDKey, container},
                        {KQAppConduitWatchAppBundleIDKey, container + ".tocksetapp"},
                        {KQAppConduitApplicationNameKey, name},
                        {KQAppConduitServerStatusKey, static_cast<int64_t>(state)},
                        {KQAppConduitTeamIDKey, std::string("TEAM")},
                        {KQAppConduitFrameworkVersionKey, std::string("2")}};
}

// Preferences are stored on the connection's queue, so a test should wait for the update's
// completion before it reads them here.
KQDictionary KQAppConduitTesting::sentPreferences(const std::string& pairingID) {
    std::lock_guard lock(fileMutex());
    const KQValue sent = watchEntry(pairingID).get(KQAppConduitAppPreferencesKey);
    return sent.isDictionary() ? sent.dictionaryValue() : KQDictionary();
}

std::vector<std::string> KQAppConduitTesting::pushedPreferences() {
    std::lock_guard lock(pushes().mutex);
    return pushes().lines;
}

// Sets a flag, not a count: two calls before a fetch still fail just one.
void KQAppConduitTesting::failNextFetch() {
    std::lock_guard lock(pushes().mutex);
    pushes().failNextFetch = true;
}
