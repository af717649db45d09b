#pragma once

// The content indexes through which the daemon and a phone app agree on
// which received items still wait in the app's container: one per (bundle
// ID, content type, pairing ID), cached until the app's connection ends.

#include <map>
#include <memory>
#include <string>

#include "platform/kits/connectivity/JVContentFiles.h"
#include "watchapp-connectivity/daemon/JVDNeighbours.h"

class JVDIndexManager : public KQObject, public JVDContentIndexing {
    KQ_CLASS(JVDIndexManager, KQObject)

public:
    static std::shared_ptr<JVDIndexManager> sharedManager();

    std::shared_ptr<JVContentIndex> fileIndexForBundleIDPairingID(const std::string& bundleID, const std::string& pairingID);
    std::shared_ptr<JVContentIndex> fileResultsIndexForBundleIDPairingID(const std::string& bundleID,
                                                                         const std::string& pairingID);
    std::shared_ptr<JVContentIndex> userInfoIndexForBundleIDPairingID(const std::string& bundleID,
                                                                      const std::string& pairingID);
    std::shared_ptr<JVContentIndex> userInfoResultsIndexForBundleIDPairingID(const std::string& bundleID,
                                                                             const std::string& pairingID);
    // None for an unknown type or an app without a data container (nothing is cached then).
    std::shared_ptr<JVContentIndex> contentIndexWithBundleIDTypePairingID(const std::string& bundleID,
                                                                          const std::string& type,
                                                                          const std::string& pairingID);
    static std::string indexKeyWithBundleIDTypePairingID(const std::string& bundleID, const std::string& type,
                                                         const std::string& pairingID);
    size_t cachedIndexCount() const { return indexCache_.size(); }

    // JVDContentIndexing.
    void clearCacheForBundleID(const std::string& bundleID) override;
    bool removeIdentifier(const std::string& type, const std::string& bundleID, const std::string& pairingID,
                          const std::string& identifier) override;

protected:
    JVDIndexManager() = default;

private:
    std::map<std::string, std::shared_ptr<JVContentIndex>> indexCache_;
};
