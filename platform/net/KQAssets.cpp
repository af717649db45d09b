/*
 * Plays an asset service within the process, with one mutex-guarded Service holding published
 * catalogs, asset records, scripted results and a journal of calls. A catalog download copies
 * published entries into the records, a query merges in the copies installed on disk and filters
 * the records, and a download writes a record's files to the assets folder. The order matters: an
 * asset that is not installed can be downloaded once a catalog download has listed it. Asset
 * objects look up their record by type and id for each answer. Completions run after the lock is
 * released, so they may call back into the service.
 */
#include "platform/net/KQAssets.h"

#include <deque>
#include <map>
#include <mutex>

#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQBundle.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQRoot.h"
#include "platform/log/KQLog.h"
#include "platform/net/KQAssetsTesting.h"
#include "platform/plist/KQPlist.h"
#include "platform/prefs/KQPreferences.h"

KQ_REGISTER_CLASS(KQAsset)
KQ_REGISTER_CLASS(KQAssetQuery)

namespace {

constexpr size_t kJournalLimit = 4096;
constexpr const char* kAssetsFolder = "/var/owner/Library/Assets";
constexpr const char* kServerDomain = "com.kq.assets";
constexpr const char* kDataFolder = "AssetData";

KQ_LOG_HANDLE(assetsLog, "kq", "assets")

struct CatalogEntry {
    KQDictionary attributes;
    KQAssetsTesting::Files files;
};

// What this process knows of one asset. Records are made on demand, so one may exist for an id
// that is neither installed nor in a catalog; queries filter those out.
struct Record {
    std::shared_ptr<KQAsset> asset;
    KQDictionary attributes;
    KQAssetsTesting::Files files;  // what a download installs
    int64_t state = KQAssetStateNotPresent;
    // Set by a catalog download and required by startDownload. A purge leaves it set, so a purged
    // asset can be fetched again without a new catalog.
    bool inLocalCatalog = false;
    std::vector<KQAsset::ProgressCallback> progress;
    // Every caller waiting on the download in progress.
    std::vector<KQAsset::ResultCompletion> downloadCompletions;
};

// Names the asset by its keys and not by a Record pointer, because reset() may drop the record
// while the release is still queued.
struct HeldDownload {
    std::string type;
    std::string assetId;
};

struct Service {
    std::mutex mutex;
    std::map<std::string, std::map<std::string, CatalogEntry>> server;
    std::map<std::string, std::map<std::string, Record>> known;
    // One entry is used per catalog download, oldest first; nullopt stands for a download that
    // gets no answer.
    std::deque<std::optional<int64_t>> catalogScript;
    std::deque<int64_t> queryFailures;
    int filterFailures = 0;
    bool holdDownloads = false;
    std::vector<HeldDownload> held;
    std::deque<int64_t> downloadFailures;
    std::vector<KQAssetTestEntry> journal;
    // Catalog completions that were scripted never to answer.
    std::vector<std::function<void(int64_t)>> unanswered;

    // The caller must hold the mutex. With 4096 entries stored, the oldest goes before the new one
    // is added, so the journal keeps the latest calls.
    void record(KQAssetTestEntry entry) {
        if (journal.size() >= kJournalLimit) journal.erase(journal.begin());
        journal.push_back(std::move(entry));
    }
};

Service& service() {
    // Not deleted, so work still on the queue when the process ends finds the mutex and the
    // records in place.
    static Service* s = [] {
        auto* created = new Service();
        kq::detail::addTestResetHook([] { KQAssetsTesting::reset(); });
        return created;
    }();
    return *s;
}

std::optional<std::string> typeFolder(const std::string& type) {
    return KQRoot::joinConfined(KQRoot::resolve(kAssetsFolder), type);
}

// Id "a" of a type gives "a.asset" inside that type's folder. An empty result means the path could
// not be formed, and callers then skip the disk work.
std::optional<std::string> assetFolder(const std::string& type, const std::string& assetId) {
    auto folder = typeFolder(type);
    if (!folder) return std::nullopt;
    return KQRoot::joinConfined(*folder, assetId + ".asset");
}

// Stops at the first file that fails and leaves the earlier ones on disk. The ".." test looks at
// the whole string, so a name such as "a..b" is refused as well.
bool writeFiles(const std::string& folder, const KQAssetsTesting::Files& files) {
    auto fm = KQFileManager::defaultManager();
    for (const auto& [relative, contents] : files) {
        // Bundle paths are the catalog's; refuse any that would climb out.
        if (relative.empty() || relative.front() == '/' || relative.find("..") != std::string::npos) return false;
        const std::string path = folder + "/" + relative;
        // For "img/a.png" this cuts the path back to the "img" folder, which must exist before the
        // write. A slash is always found, since one was just added.
        const auto slash = path.rfind('/');
        if (!fm->createDirectoryAtPath(path.substr(0, slash), true, {})) return false;
        if (!fm->writeData(KQData(contents.begin(), contents.end()), path)) return false;
    }
    return true;
}

// Writes an installed copy; false when it could not be written.
bool install(const std::string& type, const std::string& assetId, const KQDictionary& attributes,
             const KQAssetsTesting::Files& files, int64_t state) {
    auto folder = assetFolder(type, assetId);
    if (!folder) return false;
    auto fm = KQFileManager::defaultManager();
    // Clears the previous copy first, so files missing from the new set do not linger beside the
    // new ones.
    fm->removeItemAtPath(*folder);
    if (!fm->createDirectoryAtPath(*folder + "/" + kDataFolder, true, {})) return false;
    if (!writeFiles(*folder + "/" + kDataFolder, files)) return false;
    // Written last, next to the data folder: loadInstalled accepts a folder by its manifest, so a
    // copy whose files failed halfway gets none from this call.
    return KQPlist::write(KQDictionary{{"Attributes", attributes}, {"State", state}}, *folder + "/" + KQBundleManifestName);
}

}  // namespace

// Creates the KQAsset for a record and sets the type and id by which the asset later finds that
// record again.
struct KQAssetCatalogAccess {
    static std::shared_ptr<KQAsset> make(const std::string& type, const std::string& assetId) {
        auto asset = std::shared_ptr<KQAsset>(new KQAsset());
        asset->type_ = type;
        asset->id_ = assetId;
        return asset;
    }
};

namespace {

// Under the service lock: the record of (type, id), made when missing.
Record& recordFor(Service& s, const std::string& type, const std::string& assetId) {
    // Map nodes do not move, so the reference stays valid while other records are added; it ends
    // with the lock, as reset() may then drop the record.
    Record& r = s.known[type][assetId];
    // Made once per record, so repeated queries return the same object for the same id.
    if (!r.asset) r.asset = KQAssetCatalogAccess::make(type, assetId);
    return r;
}

// Under the service lock: picks up installed copies on disk (another
// process, or an earlier run, may have installed them).
void loadInstalled(Service& s, const std::string& type) {
    auto folder = typeFolder(type);
    if (!folder) return;
    auto names = KQFileManager::defaultManager()->contentsOfDirectoryAtPath(*folder);
    if (!names) return;
    for (const auto& name : *names) {
        constexpr std::string_view suffix = ".asset";
        // A name that is just ".asset" would give an empty id and is skipped; "a.asset" gives "a".
        if (name.size() <= suffix.size() || !name.ends_with(suffix)) continue;
        const std::string assetId = name.substr(0, name.size() - suffix.size());
        KQValue info = KQPlist::read(KQFolderManifestPath(*folder + "/" + name, {"Attributes", "State"}));
        if (!info.isDictionary()) continue;
        Record& r = recordFor(s, type, assetId);
        // Marking this record installed would make finishDownload take the download for a
        // cancelled one and leave its waiting callers without an answer.
        if (r.state == KQAssetStateDownloading) continue;
        r.attributes = info.dictionaryValue().get("Attributes").dictionaryValue();
        const int64_t state = info.dictionaryValue().get("State").integerValue();
        // The superseded state is kept; any other value in the manifest counts as plainly
        // installed.
        r.state = state == KQAssetStateInstalledSuperseded ? state : KQAssetStateInstalled;
    }
}

// Every filter must match, but one of its values is enough. An array attribute matches as a whole
// or by one element: a filter for "en" or "fr" accepts the attribute ["fr", "de"]. With no
// filters, everything matches.
bool matches(const KQDictionary& attributes, const std::vector<std::pair<std::string, KQArray>>& filters) {
    for (const auto& [key, values] : filters) {
        const KQValue value = attributes.get(key);
        bool found = false;
        for (const auto& wanted : values) {
            if (value == wanted) found = true;
            if (value.isArray())
                for (const auto& element : value.arrayValue())
                    if (element == wanted) found = true;
        }
        if (!found) return false;
    }
    return true;
}

// Ends a download for everyone who joined it: settles the record under the lock, then reports
// progress, then answers the completions.
void finishDownload(const std::string& type, const std::string& assetId, int64_t result) {
    auto& s = service();
    std::vector<KQAsset::ResultCompletion> completions;
    std::vector<KQAsset::ProgressCallback> progress;
    int64_t total = 0;
    {
        std::lock_guard lock(s.mutex);
        Record& r = recordFor(s, type, assetId);
        if (r.state != KQAssetStateDownloading) return;  // cancelled meanwhile
        // Taken out under the lock, so each completion is answered once, either here or by
        // cancelDownload.
        completions.swap(r.downloadCompletions);
        // A failed write turns success into failure, so the record is not marked installed and the
        // callers hear the real outcome.
        if (result == KQAssetResultSuccess && !install(type, assetId, r.attributes, r.files, KQAssetStateInstalled))
            result = KQAssetResultFailed;
        r.state = result == KQAssetResultSuccess ? KQAssetStateInstalled : KQAssetStateNotPresent;
        if (result == KQAssetResultSuccess) {
            // Copied, not taken: progress callbacks stay attached and run again if the asset is
            // purged and downloaded later.
            progress = r.progress;
            for (const auto& [path, contents] : r.files) total += static_cast<int64_t>(contents.size());
        }
    }
    // One report at the end of a successful download, with files of 3 and 5 bytes giving 8 of 8.
    // The lock is free by now, since a callback may ask for state(), which takes it.
    for (const auto& callback : progress)
        if (callback) callback(KQAssetDownloadProgress{total, total, 0, false});
    KQLogDefault(assetsLog(), "Asset %{public}@ of %{public}@ download ended: %lld", assetId, type,
                 static_cast<long long>(result));
    for (const auto& completion : completions)
        if (completion) completion(result);
}

// Called after the service lock is released, because the mutex is not recursive and the block may
// come back into the service.
void answerOnServiceThread(std::function<void()> block) { KQQueue::global()->async(std::move(block)); }

std::string serverKey(const char* prefix, const std::string& type) { return std::string(prefix) + "." + type; }

}  // namespace

// ---- KQAsset

std::string KQAsset::description() const {
    // state() takes the service lock, so an asset must not be described while that lock is held.
    return KQFormat("<KQAsset %s of %s, state %lld>", id_, type_, static_cast<long long>(state()));
}

KQDictionary KQAsset::attributes() const {
    auto& s = service();
    std::lock_guard lock(s.mutex);
    // After a reset the record may be gone; a fresh one is made and the attributes come back
    // empty.
    return recordFor(s, type_, id_).attributes;
}

int64_t KQAsset::state() const {
    auto& s = service();
    std::lock_guard lock(s.mutex);
    return recordFor(s, type_, id_).state;
}

std::optional<KQURL> KQAsset::getLocalUrl() const {
    const int64_t current = state();
    // The folder's path can be worked out for any asset, so the state decides whether there is
    // something to point at. The URL leads to the data folder, not to the folder with the
    // manifest.
    if (current != KQAssetStateInstalled && current != KQAssetStateInstalledSuperseded) return std::nullopt;
    auto folder = assetFolder(type_, id_);
    if (!folder) return std::nullopt;
    return KQURL::fileURLWithPath(*folder + "/" + kDataFolder);
}

void KQAsset::attachProgressCallBack(ProgressCallback callback) {
    auto& s = service();
    std::lock_guard lock(s.mutex);
    recordFor(s, type_, id_).progress.push_back(std::move(callback));
}

// Settles on one of four paths under the lock: already installed, joining a running download, not
// in the catalog, or a new download. Just the last one changes the state and can lead to
// finishDownload.
void KQAsset::startDownload(const KQAssetDownloadOptions& options, ResultCompletion then) {
    auto& s = service();
    std::optional<int64_t> immediate;
    bool hold = false;
    bool refused = false;
    {
        std::lock_guard lock(s.mutex);
        s.record({"download", type_, id_, options, {}, {}});
        Record& r = recordFor(s, type_, id_);
        if (r.state == KQAssetStateInstalled || r.state == KQAssetStateInstalledSuperseded) {
            immediate = KQAssetResultAlreadyInstalled;
            refused = true;
        } else if (r.state == KQAssetStateDownloading) {
            // Joins the download in progress.
            r.downloadCompletions.push_back(std::move(then));
            return;
        } else if (!r.inLocalCatalog) {
            immediate = KQAssetResultFailed;
            refused = true;
        } else {
            r.state = KQAssetStateDownloading;
            r.downloadCompletions.push_back(std::move(then));
            // A scripted failure is used by a download that really starts; refused and joined
            // calls leave it for the next one.
            if (!s.downloadFailures.empty()) {
                immediate = s.downloadFailures.front();
                s.downloadFailures.pop_front();
            }
            // A scripted failure wins over holding, so it is answered at once even while downloads
            // are held.
            hold = s.holdDownloads && !immediate;
            if (hold) s.held.push_back({type_, id_});
        }
    }
    // Copied because the queued block may outlive this asset object.
    const std::string type = type_, assetId = id_;
    // `then` is still here to call on this path; an accepted download has already moved it into
    // the record.
    if (refused) {  // answered without touching a download in progress
        if (then) answerOnServiceThread([then = std::move(then), result = *immediate] { then(result); });
        return;
    }
    // The record stays in the downloading state until releaseHeldDownloads or cancelDownload picks
    // it up.
    if (hold) return;
    answerOnServiceThread([type, assetId, result = immediate.value_or(KQAssetResultSuccess)] {
        finishDownload(type, assetId, result);
    });
}

// Acts on installed copies. During a download it answers "not present" and lets the download run
// on.
void KQAsset::purge(ResultCompletion then) {
    auto& s = service();
    int64_t result = KQAssetPurgeNotPresent;
    {
        std::lock_guard lock(s.mutex);
        s.record({"purge", type_, id_, {}, {}, {}});
        Record& r = recordFor(s, type_, id_);
        if (r.state == KQAssetStateInstalled || r.state == KQAssetStateInstalledSuperseded) {
            if (auto folder = assetFolder(type_, id_)) KQFileManager::defaultManager()->removeItemAtPath(*folder);
            // Attributes, files and the catalog flag stay in the record, so a later startDownload
            // can install the asset again.
            r.state = KQAssetStateNotPresent;
            result = KQAssetPurgeSuccess;
        }
    }
    if (then) answerOnServiceThread([then = std::move(then), result] { then(result); });
}

void KQAsset::cancelDownload(ResultCompletion then) {
    auto& s = service();
    int64_t result = KQAssetCancelNothingDownloading;
    std::vector<KQAsset::ResultCompletion> cancelled;
    {
        std::lock_guard lock(s.mutex);
        s.record({"cancel", type_, id_, {}, {}, {}});
        Record& r = recordFor(s, type_, id_);
        if (r.state == KQAssetStateDownloading) {
            // This is also the signal to a finishDownload already on the queue: it sees the
            // changed state and returns without installing.
            r.state = KQAssetStateNotPresent;
            cancelled.swap(r.downloadCompletions);
            // Without this, a later release would still try to finish the cancelled download, and
            // heldDownloadCount would include it.
            std::erase_if(s.held, [&](const HeldDownload& h) { return h.type == type_ && h.assetId == id_; });
            result = KQAssetCancelSuccess;
        }
    }
    // Callers who joined the download hear that it was cancelled; `then` belongs to the canceller
    // and gets the outcome of the cancel itself.
    for (auto& completion : cancelled)
        if (completion) answerOnServiceThread([completion] { completion(KQAssetResultCancelled); });
    if (then) answerOnServiceThread([then = std::move(then), result] { then(result); });
}

// ---- KQAssetQuery

std::shared_ptr<KQAssetQuery> KQAssetQuery::initWithType(std::string assetType) {
    auto query = std::shared_ptr<KQAssetQuery>(new KQAssetQuery());
    query->type_ = std::move(assetType);
    return query;
}

int64_t KQAssetQuery::addKeyValueArray(const std::string& key, const KQArray& values) {
    {
        auto& s = service();
        std::lock_guard lock(s.mutex);
        // The scripted failure comes before the argument check, so even a call with an empty key
        // uses it up.
        if (s.filterFailures > 0) {
            --s.filterFailures;
            return KQAssetResultFailed;
        }
    }
    // A filter without values could match no asset, so it is refused here instead of silently
    // emptying every result.
    if (key.empty() || values.empty()) return KQAssetResultFailed;
    filters_.emplace_back(key, values);
    return KQAssetResultSuccess;
}

void KQAssetQuery::returnTypes(int64_t types) { returnTypes_ = types; }

int64_t KQAssetQuery::queryMetaDataSync() {
    auto& s = service();
    std::lock_guard lock(s.mutex);
    s.record({"query", type_, {}, {}, filters_, {}});
    // Cleared before anything can fail, so a failed query does not leave the previous results
    // behind.
    results_.reset();
    if (!s.queryFailures.empty()) {
        const int64_t result = s.queryFailures.front();
        s.queryFailures.pop_front();
        return result;
    }
    loadInstalled(s, type_);
    std::vector<std::shared_ptr<KQAsset>> found;
    // An unknown type gets an empty map here and ends as success with no assets. Results come in
    // id order, the order of the map.
    for (auto& [assetId, r] : s.known[type_]) {
        const bool installed = r.state == KQAssetStateInstalled || r.state == KQAssetStateInstalledSuperseded;
        if (returnTypes_ == KQAssetReturnInstalledOnly && !installed) continue;
        // Leaves out bare records, such as one made when state() was asked about an id nobody has
        // published or installed.
        if (!installed && !r.inLocalCatalog && r.state != KQAssetStateDownloading) continue;
        if (matches(r.attributes, filters_)) found.push_back(r.asset);
    }
    // Set even when nothing matched, which tells an empty answer from a failed query.
    results_ = std::move(found);
    return KQAssetResultSuccess;
}

void KQAssetQuery::startCatalogDownload(const std::string& type, const KQAssetDownloadOptions& options,
                                        std::function<void(int64_t result)> then) {
    auto& s = service();
    std::optional<int64_t> result;
    {
        std::lock_guard lock(s.mutex);
        s.record({"catalog", type, {}, options, {}, {}});
        if (!s.catalogScript.empty()) {
            result = s.catalogScript.front();
            s.catalogScript.pop_front();
            // A scripted nullopt: the completion is parked, not dropped, so whatever it captured
            // lives until reset().
            if (!result) {
                s.unanswered.push_back(std::move(then));
                return;
            }
        }
        // A scripted failure skips the merge and leaves the records as they were.
        if (!result || *result == KQAssetResultSuccess || *result == KQAssetResultAlreadyInstalled) {
            const auto& published = s.server[type];
            for (const auto& [assetId, entry] : published) {
                Record& r = recordFor(s, type, assetId);
                r.inLocalCatalog = true;
                r.files = entry.files;
                // An installed or downloading asset keeps the attributes of its own copy. Its
                // files are still refreshed in memory, which changes nothing on disk until a
                // download installs them.
                if (r.state == KQAssetStateNotPresent) r.attributes = entry.attributes;
            }
            // Reached without a script: an empty catalog answers "no match", while a scripted
            // result is passed on unchanged.
            if (!result) result = published.empty() ? KQAssetResultNoMatch : KQAssetResultSuccess;
        }
    }
    KQLogDefault(assetsLog(), "Catalog of %{public}@ downloaded: %lld", type, static_cast<long long>(*result));
    if (then) answerOnServiceThread([then = std::move(then), r = *result] { then(r); });
}

// ---- servers

void KQAssetServer::setServerURL(const std::string& type, const std::optional<std::string>& url) {
    {
        auto& s = service();
        std::lock_guard lock(s.mutex);
        s.record({"serverURL", type, {}, {}, {}, url});
    }
    // The lock covers just the journal entry. The URL lives in preferences under a key per type,
    // such as "ServerURL." followed by the type, so reset() below does not clear it.
    KQPreferences::sharedInstance()->setValueForKey(kServerDomain, serverKey("ServerURL", type),
                                                    url ? KQValue(*url) : KQValue());
}

void KQAssetServer::setDefaultServerURL(const std::string& type, const std::optional<std::string>& url) {
    {
        auto& s = service();
        std::lock_guard lock(s.mutex);
        s.record({"defaultServerURL", type, {}, {}, {}, url});
    }
    KQPreferences::sharedInstance()->setValueForKey(kServerDomain, serverKey("DefaultServerURL", type),
                                                    url ? KQValue(*url) : KQValue());
}

std::optional<std::string> KQAssetServer::serverURL(const std::string& type) {
    return KQPreferences::sharedInstance()->stringForKey(kServerDomain, serverKey("ServerURL", type));
}

std::optional<std::string> KQAssetServer::defaultServerURL(const std::string& type) {
    return KQPreferences::sharedInstance()->stringForKey(kServerDomain, serverKey("DefaultServerURL", type));
}

// ---- companion assets

bool KQCompanionAssetsManager::removeAllLocalAssets(const std::string& type, KQErrorRef* error) {
    auto& s = service();
    std::lock_guard lock(s.mutex);
    // Copies left by an earlier run may have no record yet; without this they would be passed
    // over.
    loadInstalled(s, type);
    bool ok = true;
    for (auto& [assetId, r] : s.known[type]) {
        if (r.state != KQAssetStateInstalled && r.state != KQAssetStateInstalledSuperseded) continue;
        auto folder = assetFolder(type, assetId);
        KQErrorRef failure;
        // A failure does not stop the loop. The asset that failed stays marked installed, and the
        // first error is the one reported.
        if (folder && KQFileManager::defaultManager()->removeItemAtPath(*folder, &failure)) {
            r.state = KQAssetStateNotPresent;
        } else if (ok) {
            ok = false;
            if (error) *error = failure;
        }
    }
    return ok;
}

// ---- test face

void KQAssetsTesting::publishAsset(const std::string& type, const std::string& assetId, const KQDictionary& attributes,
                                   const Files& files) {
    auto& s = service();
    std::lock_guard lock(s.mutex);
    // Replaces an earlier entry with the same id; records learn of it at the next catalog download
    // that succeeds.
    s.server[type][assetId] = CatalogEntry{attributes, files};
}

void KQAssetsTesting::seedInstalledAsset(const std::string& type, const std::string& assetId,
                                         const KQDictionary& attributes, const Files& files, int64_t state) {
    auto& s = service();
    std::lock_guard lock(s.mutex);
    // Goes straight to disk without a catalog and leaves the catalog flag alone. An asset known
    // just from here can be purged, but then needs a catalog download before it can be fetched
    // again.
    install(type, assetId, attributes, files, state);
    Record& r = recordFor(s, type, assetId);
    r.attributes = attributes;
    r.files = files;
    r.state = state;
}

void KQAssetsTesting::scriptNextCatalogDownload(std::optional<int64_t> result) {
    auto& s = service();
    std::lock_guard lock(s.mutex);
    s.catalogScript.push_back(result);
}

void KQAssetsTesting::failNextQuery(int64_t result) {
    auto& s = service();
    std::lock_guard lock(s.mutex);
    s.queryFailures.push_back(result);
}

void KQAssetsTesting::failNextFilter() {
    auto& s = service();
    std::lock_guard lock(s.mutex);
    ++s.filterFailures;
}

void KQAssetsTesting::setHoldsDownloads(bool hold) {
    auto& s = service();
    std::lock_guard lock(s.mutex);
    // Turning this off affects later downloads; those already held still wait for
    // releaseHeldDownloads.
    s.holdDownloads = hold;
}

size_t KQAssetsTesting::heldDownloadCount() {
    auto& s = service();
    std::lock_guard lock(s.mutex);
    return s.held.size();
}

void KQAssetsTesting::releaseHeldDownloads(int64_t result) {
    std::vector<HeldDownload> held;
    {
        auto& s = service();
        std::lock_guard lock(s.mutex);
        // Empties the list under the lock, so two releases cannot finish the same download twice.
        held.swap(s.held);
    }
    for (const auto& h : held)
        answerOnServiceThread([h, result] { finishDownload(h.type, h.assetId, result); });
}

void KQAssetsTesting::failNextDownload(int64_t result) {
    auto& s = service();
    std::lock_guard lock(s.mutex);
    s.downloadFailures.push_back(result);
}

std::vector<KQAssetTestEntry> KQAssetsTesting::journal() {
    auto& s = service();
    std::lock_guard lock(s.mutex);
    return s.journal;
}

std::vector<KQAssetTestEntry> KQAssetsTesting::journal(const std::string& kind) {
    std::vector<KQAssetTestEntry> entries;
    // The overload without arguments takes the lock and returns a copy, so this one must not lock,
    // and moving entries out leaves the service's journal intact.
    for (auto& e : journal())
        if (e.kind == kind) entries.push_back(std::move(e));
    return entries;
}

void KQAssetsTesting::reset() {
    // Declared before the lock, so it is destroyed after the lock is released. The swapped-out
    // callbacks may own objects whose destructors call the service, which would deadlock under the
    // mutex.
    Service dropped;
    auto& s = service();
    std::lock_guard lock(s.mutex);
    s.server.swap(dropped.server);
    // A download still on the queue then finds a new record that is not downloading and ends
    // without effect. Installed copies on disk are not removed here, so a later query can pick
    // them up again.
    s.known.swap(dropped.known);
    s.catalogScript.clear();
    s.queryFailures.clear();
    s.filterFailures = 0;
    s.holdDownloads = false;
    s.held.clear();
    s.downloadFailures.clear();
    s.journal.clear();
    s.unanswered.swap(dropped.unanswered);
}
