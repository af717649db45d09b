/*
 * Builds application records and tells observers about installs and uninstalls. A record starts
 * from the root's list, read afresh by listedApplications() for each query, and completed() then
 * lays the launcher's and the process's own knowledge over it. Observers and the values set
 * through the test face live in one process-wide state behind one mutex, so all workspace
 * instances share them. Notifications take a copy of the observers under that mutex and run later
 * on a global queue.
 */
#include "platform/launch/KQApplicationWorkspace.h"

#include <map>
#include <mutex>

#include <filesystem>
#include <tuple>

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQRoot.h"
#include "platform/launch/KQApplicationLauncher.h"
#include "platform/plist/KQPlist.h"

namespace {

// The maps are keyed by bundle identifier and hold overrides only: where an application has no
// entry, the listed record's own value stands. Observers are held weakly, so registering one does
// not keep it alive.
struct WorkspaceState {
    std::mutex mutex;
    std::vector<std::weak_ptr<KQApplicationWorkspaceObserver>> observers;
    std::map<std::string, std::pair<std::string, std::string>> typeAndName;
    std::map<std::string, std::map<int64_t, KQData>> cachedIcons;
    std::map<std::string, bool> stateValid;
};

// Built on first use and never deleted, so it stays usable while other statics are destroyed at
// exit. The reset hook is added once, along with it; the hook calls state() itself, so it must not
// run before this initialiser has finished.
WorkspaceState& state() {
    static WorkspaceState* s = [] {
        auto* made = new WorkspaceState();
        kq::detail::addTestResetHook([] { KQApplicationWorkspaceTesting::reset(); });
        return made;
    }();
    return *s;
}

// The records carry just the identifier and the type "User"; neither the list nor the overrides
// are consulted. Each observer gets a block of its own with copies of the records.
void post(const std::vector<std::string>& identifiers, bool installed) {
    std::vector<KQApplicationRecord> records;
    for (const auto& id : identifiers) records.push_back({id, std::nullopt, "User", {}, {}});
    std::vector<std::weak_ptr<KQApplicationWorkspaceObserver>> observers;
    {
        std::lock_guard lock(state().mutex);
        observers = state().observers;
    }
    for (const auto& weak : observers)
        KQQueue::global()->async([weak, records, installed] {
            // The observer may have gone since the block was queued; the strong pointer keeps it
            // alive through the call.
            auto observer = weak.lock();
            if (!observer) return;
            if (installed)
                observer->applicationsDidInstall(records);
            else
                observer->applicationsDidUninstall(records);
        });
}

}  // namespace

std::shared_ptr<KQApplicationWorkspace> KQApplicationWorkspace::defaultWorkspace() {
    static auto workspace = std::make_shared<KQApplicationWorkspace>();
    return workspace;
}

void KQApplicationWorkspace::addObserver(std::weak_ptr<KQApplicationWorkspaceObserver> observer) {
    std::lock_guard lock(state().mutex);
    // Duplicates are not checked: an observer added twice is told twice, and one removeObserver()
    // drops both entries.
    state().observers.push_back(std::move(observer));
}

namespace {
std::optional<std::string> containerPath(const std::string& bundleIdentifier) {
    return KQRoot::joinConfined(KQRoot::resolve(KQApplicationDataContainersPath), bundleIdentifier);
}
}  // namespace

// Keeps the list's order and its duplicates. Anything other than an array gives an empty result.
std::vector<KQApplicationRecord> kq::detail::listedApplications() {
    std::vector<KQApplicationRecord> out;
    KQValue listed = KQPlist::read(KQRoot::resolve("/etc/installed-applications.plist"));
    if (!listed.isArray()) return out;
    for (const auto& entry : listed.arrayValue()) {
        KQApplicationRecord record;
        if (entry.isString()) {
            record.applicationIdentifier = entry.stringValue();
        } else if (entry.isDictionary()) {
            const KQDictionary d = entry.dictionaryValue();
            record.applicationIdentifier = d.get("BundleIdentifier").stringValue();
            // Any type other than exactly "System" falls back to the record's default, "User".
            if (d.get("ApplicationType").stringValue() == "System") record.applicationType = "System";
            record.localizedName = d.get("LocalizedName").stringValue();
            if (d.get("InfoDictionary").isDictionary()) record.infoDictionary = d.get("InfoDictionary").dictionaryValue();
            for (const auto& [variant, icon] : d.get("CachedIcons").dictionaryValue())
                if (icon.isData()) record.cachedIconData[variant.integerValue()] = icon.dataValue();
            if (d.get("BundleLocation").isString()) record.bundleLocation = d.get("BundleLocation").stringValue();
            // Read only when present, because a missing key must leave the default of true.
            if (d.contains("ApplicationStateValid")) record.applicationStateIsValid = d.get("ApplicationStateValid").boolValue();
            record.removedSystemApp = d.get("RemovedSystemApp").boolValue();
        }
        // An entry that is neither a string nor a dictionary still has an empty identifier here
        // and is dropped, like a dictionary that names none.
        if (!record.applicationIdentifier.empty()) out.push_back(std::move(record));
    }
    return out;
}

namespace {
// The process's own knowledge of an application on top of its listed record.
KQApplicationRecord completed(KQApplicationRecord record) {
    // A non-empty dictionary from the launcher replaces the listed one whole, without merging
    // keys; an empty one leaves the listed one in place. This runs before the mutex is taken, so
    // the launcher is not called under it.
    if (auto info = KQApplicationLauncher::infoDictionaryOfApplication(record.applicationIdentifier);
        info && info->count() > 0)
        record.infoDictionary = *info;
    {
        std::lock_guard lock(state().mutex);
        auto found = state().typeAndName.find(record.applicationIdentifier);
        // Type and name are replaced together, so an override with an empty name also blanks the
        // listed name.
        if (found != state().typeAndName.end()) std::tie(record.applicationType, record.localizedName) = found->second;
        // Icons merge by variant: with 1 and 2 listed and an override for 2, the record keeps the
        // listed 1 and takes the new 2.
        for (const auto& [variant, icon] : state().cachedIcons[record.applicationIdentifier])
            record.cachedIconData[variant] = icon;
        if (auto valid = state().stateValid.find(record.applicationIdentifier); valid != state().stateValid.end())
            record.applicationStateIsValid = valid->second;
    }
    auto path = containerPath(record.applicationIdentifier);
    std::error_code ec;
    // The error_code form keeps a file system error from throwing; such an error counts as no
    // container.
    if (path && std::filesystem::is_directory(*path, ec)) record.dataContainerPath = *path;
    return record;
}
}  // namespace

// The type is compared after completed(), so an application listed as "User" but overridden to
// "System" turns up among the system ones. Applications known only to the launcher do not appear,
// as the walk covers the list alone.
void KQApplicationWorkspace::enumerateApplicationsOfType(
    KQApplicationEnumerationType type, const std::function<bool(const KQApplicationRecord&)>& block) const {
    const std::string wanted = type == KQApplicationEnumerationType::System ? "System" : "User";
    for (auto& listed : kq::detail::listedApplications()) {
        KQApplicationRecord record = completed(std::move(listed));
        if (record.applicationType != wanted) continue;
        if (block && !block(record)) return;
    }
}

// The launcher decides whether the application is installed; the list only supplies details. The
// first matching entry wins, and an installed application without one starts as a plain "User"
// record before completed() fills it in.
std::optional<KQApplicationRecord> KQApplicationWorkspace::applicationRecordWithBundleIdentifier(
    const std::string& bundleIdentifier) const {
    if (!KQApplicationLauncher::isApplicationInstalled(bundleIdentifier)) return std::nullopt;
    KQApplicationRecord record{bundleIdentifier, std::nullopt, "User", {}, {}};
    for (auto& listed : kq::detail::listedApplications())
        if (listed.applicationIdentifier == bundleIdentifier) {
            record = std::move(listed);
            break;
        }
    return completed(std::move(record));
}

std::optional<std::string> KQApplicationWorkspaceTesting::createDataContainer(const std::string& bundleIdentifier) {
    auto path = containerPath(bundleIdentifier);
    if (!path) return std::nullopt;
    std::error_code ec;
    // Creates missing parent folders too; a folder that already exists is no error, so repeating
    // the call gives the same path.
    std::filesystem::create_directories(*path, ec);
    if (ec) return std::nullopt;
    return path;
}

void KQApplicationWorkspace::removeObserver(const KQApplicationWorkspaceObserver* observer) {
    std::lock_guard lock(state().mutex);
    // Also sweeps out entries whose observer has gone, whichever observer was asked for.
    std::erase_if(state().observers, [observer](const std::weak_ptr<KQApplicationWorkspaceObserver>& o) {
        auto strong = o.lock();
        return !strong || strong.get() == observer;
    });
}

void KQApplicationWorkspaceTesting::postInstalled(const std::vector<std::string>& ids) { post(ids, true); }
void KQApplicationWorkspaceTesting::postUninstalled(const std::vector<std::string>& ids) { post(ids, false); }

size_t KQApplicationWorkspaceTesting::observerCount() {
    std::lock_guard lock(state().mutex);
    size_t count = 0;
    // Expired entries can stay in the vector until a removal or reset, so its size would count too
    // many.
    for (const auto& o : state().observers) count += o.lock() ? 1 : 0;
    return count;
}

void KQApplicationWorkspaceTesting::setApplicationTypeAndName(const std::string& bundleIdentifier,
                                                              const std::string& type, const std::string& name) {
    std::lock_guard lock(state().mutex);
    // Does not install anything: the override shows only in records that completed() builds from
    // now on.
    state().typeAndName[bundleIdentifier] = {type, name};
}

void KQApplicationWorkspaceTesting::reset() {
    std::lock_guard lock(state().mutex);
    state().observers.clear();
    state().typeAndName.clear();
    state().cachedIcons.clear();
    state().stateValid.clear();
}

void KQApplicationWorkspaceTesting::setCachedIconData(const std::string& bundleIdentifier, int64_t variant, KQData data) {
    std::lock_guard lock(state().mutex);
    state().cachedIcons[bundleIdentifier][variant] = std::move(data);
}

void KQApplicationWorkspaceTesting::setApplicationStateValid(const std::string& bundleIdentifier, bool valid) {
    std::lock_guard lock(state().mutex);
    state().stateValid[bundleIdentifier] = valid;
}
