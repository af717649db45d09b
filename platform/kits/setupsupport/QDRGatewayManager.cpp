/*
 * Holds the do-not-disturb state and the bulletin sections as they were last loaded, both behind
 * one mutex. The loaders gather everything into locals first and lock just to store the result,
 * while the getters hand out copies, so a reader sees nothing newer than the last load. The log
 * dump is independent of the manager: it keeps its own atomic counter and failure flag and does
 * its file work on the global queue.
 */
#include "platform/kits/setupsupport/QDRGatewayManager.h"

#include <atomic>

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQRoot.h"
#include "platform/prefs/KQPreferences.h"

KQ_REGISTER_CLASS(QDRGatewayManager)

namespace {

// An unset hour or minute is written as 0, so a time without components reads back as 0:00 rather
// than as unset.
KQDictionary fromComponents(const KQDateComponents& components) {
    return {{"hour", components.hour.value_or(0)}, {"minute", components.minute.value_or(0)}};
}

KQDateComponents toComponents(const KQValue& value) {
    KQDateComponents components;
    const KQDictionary time = value.dictionaryValue();
    components.hour = time.get("hour").integerValue();
    components.minute = time.get("minute").integerValue();
    return components;
}

// Atomics, because dumps may be started from several threads and no lock guards these two.
struct DumpState {
    std::atomic<int> count{0};
    std::atomic<bool> failNext{false};
};

// Made on first use together with its test reset hook, so the hook is added once. The object is
// never deleted and therefore stays usable during static destruction.
DumpState& dumpState() {
    static DumpState* made = [] {
        kq::detail::addTestResetHook([] { QDRLogDumpTesting::reset(); });
        return new DumpState();
    }();
    return *made;
}

}  // namespace

std::shared_ptr<QDRGatewayManager> QDRGatewayManager::sharedManager() {
    return KQShared<QDRGatewayManager>::get([] { return std::shared_ptr<QDRGatewayManager>(new QDRGatewayManager()); });
}

// The state is built in a local and stored whole under the lock, so state() gives either the old
// schedule or the new one, never a mix of both.
void QDRGatewayManager::loadDNDState() {
    auto preferences = KQPreferences::sharedInstance();
    preferences->synchronize(QDRPhoneDNDDomain);
    auto value = [&](const char* key) { return preferences->valueForKey(QDRPhoneDNDDomain, key); };
    QDRDNDState state;
    state.repeatedCalls = value("repeatedCalls").boolValue();
    state.privilegedSenderType = value("privilegedSenderType").integerValue();
    state.allowedGroupName = value("allowedGroupName").stringValue();
    state.scheduled = value("scheduled").boolValue();
    state.from = toComponents(value("from"));
    state.to = toComponents(value("to"));
    std::lock_guard lock(mutex_);
    state_ = state;
}

// The one-field getters each call this, so two of them in a row can fall on either side of a load.
// Take one copy when values such as from and to must belong together.
QDRDNDState QDRGatewayManager::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

// Changes the preferences alone; the manager keeps its old state until loadDNDState() runs.
void QDRGatewayManagerTesting::setPhoneDNDState(const QDRDNDState& state) {
    auto preferences = KQPreferences::sharedInstance();
    preferences->setValueForKey(QDRPhoneDNDDomain, "repeatedCalls", state.repeatedCalls);
    preferences->setValueForKey(QDRPhoneDNDDomain, "privilegedSenderType", state.privilegedSenderType);
    preferences->setValueForKey(QDRPhoneDNDDomain, "allowedGroupName", state.allowedGroupName);
    preferences->setValueForKey(QDRPhoneDNDDomain, "scheduled", state.scheduled);
    preferences->setValueForKey(QDRPhoneDNDDomain, "from", fromComponents(state.from));
    preferences->setValueForKey(QDRPhoneDNDDomain, "to", fromComponents(state.to));
    preferences->synchronize(QDRPhoneDNDDomain);
}

// Replaces the earlier list rather than adding to it. IDs for which the store has no section info
// are skipped, and the rest keep the store's order.
void QDRGatewayManager::loadSections() {
    auto store = KQBulletinStore::sharedInstance();
    std::vector<std::shared_ptr<KQBulletinSectionInfo>> loaded;
    for (const auto& id : store->sectionIDs())
        if (auto section = store->sectionInfoForSectionID(id)) loaded.push_back(section);
    std::lock_guard lock(mutex_);
    sections_ = std::move(loaded);
}

std::vector<std::shared_ptr<KQBulletinSectionInfo>> QDRGatewayManager::sections() const {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<KQBulletinSectionInfo>> out;
    // Copies keep a caller's changes to a section away from the ones held here.
    for (const auto& section : sections_) out.push_back(kq::as<KQBulletinSectionInfo>(section->copy()));
    return out;
}

// The number and the failure flag are taken on the calling thread, before the work is queued, so a
// failNextDump() made after this call applies to a later dump. exchange(false) uses the flag up,
// so it fails one dump. A failed dump still spends its number: if dump 2 fails, the next one
// writes "3.txt".
void QDRDumpLogsWithCompletion(std::function<void(bool success, const KQErrorRef& error)> completion) {
    const int number = ++dumpState().count;
    const bool fail = dumpState().failNext.exchange(false);
    KQQueue::global()->async([number, fail, completion = std::move(completion)] {
        KQErrorRef error;
        bool written = false;
        if (!fail) {
            const std::string folder = KQRoot::resolve(QDRLogDumpFolder);
            auto files = KQFileManager::defaultManager();
            if (files->createDirectoryAtPath(folder, true, {}, &error)) {
                const std::string text = "log dump " + std::to_string(number) + "\n";
                written = files->writeData(KQData(text.begin(), text.end()), folder + "/" + std::to_string(number) + ".txt", 0, &error);
            }
        }
        // A scripted failure makes no file call and so has no error yet; this gives the completion
        // one. An error from the file manager is passed on unchanged.
        if (!written && !error) error = KQError::make("QDRLogDumpErrorDomain", 1);
        if (completion) completion(written, written ? nullptr : error);
    });
}

void QDRLogDumpTesting::failNextDump() { dumpState().failNext = true; }
int QDRLogDumpTesting::dumpCount() { return dumpState().count; }
// Numbering starts over, so the next dump is 1 and goes to "1.txt" again.
void QDRLogDumpTesting::reset() {
    dumpState().count = 0;
    dumpState().failNext = false;
}
