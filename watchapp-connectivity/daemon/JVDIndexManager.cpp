/*
 * Hands out the content indexes of apps, one for each combination of bundle ID, type and pairing
 * ID. The named getters and removeIdentifier all pass through one lookup, which answers from the
 * cache or finds the app's container, picks the folder for the type and creates the index.
 * Clearing an app's entries invalidates them, and the next request builds new ones.
 */
#include "watchapp-connectivity/daemon/JVDIndexManager.h"

#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/kits/connectivity/JVContainerFolders.h"
#include "watchapp-connectivity/monitor/JVDLogging.h"
#include "watchapp-connectivity/monitor/JVDSystemMonitor.h"
#include "watchapp-connectivity/support/JVCompactString.h"

std::shared_ptr<JVDIndexManager> JVDIndexManager::sharedManager() {
    return KQShared<JVDIndexManager>::get([] { return std::shared_ptr<JVDIndexManager>(new JVDIndexManager()); });
}

// The bundle ID must stay in front, as clearCacheForBundleID finds entries by prefix. For example,
// "com.a", "file" and "P1" give "com.a-file-P1".
std::string JVDIndexManager::indexKeyWithBundleIDTypePairingID(const std::string& bundleID, const std::string& type,
                                                              const std::string& pairingID) {
    return KQFormat("%@-%@-%@", bundleID, type, pairingID);
}

std::shared_ptr<JVContentIndex> JVDIndexManager::contentIndexWithBundleIDTypePairingID(const std::string& bundleID,
                                                                                      const std::string& type,
                                                                                      const std::string& pairingID) {
    const std::string key = indexKeyWithBundleIDTypePairingID(bundleID, type, pairingID);
    // A hit returns before the container is looked up, so a cached index keeps its folder until
    // the cache is cleared.
    if (auto it = indexCache_.find(key); it != indexCache_.end()) return it->second;
    auto container = JVDSystemMonitor::sharedSystemMonitor()->dataContainerURLForBundleID(bundleID);
    // The null result is not cached, so a later request looks for the container again.
    if (!container) return nullptr;
    const std::string path = container->path();
    // Stays empty for a type that matches none of the four names, and the caller then gets null.
    std::optional<std::string> folder;
    if (type == "file") folder = JVSessionFilesURLInContainer(path, pairingID);
    else if (type == "file_results") folder = JVFileTransfersURLInContainer(path, pairingID);
    else if (type == "user_info") folder = JVTransferredUserInfoInboxURLInContainer(path, pairingID);
    else if (type == "user_info_results") folder = JVUserInfoTransfersInContainer(path, pairingID);
    if (!folder) return nullptr;
    auto index = JVContentIndex::initWithContainingFolder(*folder);
    indexCache_[key] = index;
    return index;
}

// Like the three getters after it, fixes the type name and can return null when the app has no
// container.
std::shared_ptr<JVContentIndex> JVDIndexManager::fileIndexForBundleIDPairingID(const std::string& b, const std::string& p) {
    return contentIndexWithBundleIDTypePairingID(b, "file", p);
}
std::shared_ptr<JVContentIndex> JVDIndexManager::fileResultsIndexForBundleIDPairingID(const std::string& b,
                                                                                     const std::string& p) {
    return contentIndexWithBundleIDTypePairingID(b, "file_results", p);
}
std::shared_ptr<JVContentIndex> JVDIndexManager::userInfoIndexForBundleIDPairingID(const std::string& b,
                                                                                  const std::string& p) {
    return contentIndexWithBundleIDTypePairingID(b, "user_info", p);
}
std::shared_ptr<JVContentIndex> JVDIndexManager::userInfoResultsIndexForBundleIDPairingID(const std::string& b,
                                                                                         const std::string& p) {
    return contentIndexWithBundleIDTypePairingID(b, "user_info_results", p);
}

void JVDIndexManager::clearCacheForBundleID(const std::string& bundleID) {
    std::set<std::string> keys;
    for (const auto& [key, index] : indexCache_) keys.insert(key);
    KQLogDefault(JVDLogDaemon(), "%{public}@ from %{public}@", bundleID, JVCompactStringFromCollection(keys));
    // A plain prefix test, as the keys are built: longer bundle IDs with this prefix go too.
    std::set<std::string> removing;
    // A key shorter than the bundle ID simply fails to match, while an empty bundle ID matches
    // every key. An index dropped by a shared prefix is rebuilt on its next request.
    for (const auto& key : keys)
        if (key.compare(0, bundleID.size(), bundleID) == 0) removing.insert(key);
    KQLogDefault(JVDLogDaemon(), "removing %{public}@", JVCompactStringFromCollection(removing));
    // Works from the collected keys, so erasing does not disturb a walk over the map.
    for (const auto& key : removing) {
        // Must come before the erase: callers may still share this index, and after the erase the
        // lookup would insert a null entry.
        indexCache_[key]->invalidate();
        indexCache_.erase(key);
    }
}

// The type is passed on as given, so it has to be one of the four names the lookup knows.
bool JVDIndexManager::removeIdentifier(const std::string& type, const std::string& bundleID,
                                       const std::string& pairingID, const std::string& identifier) {
    auto index = contentIndexWithBundleIDTypePairingID(bundleID, type, pairingID);
    // False covers both cases: no index could be had, or the index itself reported false for the
    // identifier.
    return index && index->removeContentIdentifier(identifier);
}
