#pragma once

// The companion app's settings search index: its identifiers, the pages
// never indexed and the bundles that hold a row's texts.

#include <memory>
#include <string>
#include <vector>

#include "platform/settingskit/XTScoutraSearch.h"

inline constexpr const char ZEBSearchGeneralBundleRoot[] = "/System/Share/VeskaPreferenceBundles/General/";
inline constexpr const char ZEBSearchApplicationsBundleRoot[] = "/System/Share/VeskaPreferenceBundles/Applications/";

class ZEBCoreScoutraIndexer : public XTCoreScoutraIndexer {
    KQ_CLASS(ZEBCoreScoutraIndexer, XTCoreScoutraIndexer)

public:
    static std::shared_ptr<ZEBCoreScoutraIndexer> sharedInstance() { return XTCoreScoutraIndexer::sharedInstance<ZEBCoreScoutraIndexer>(); }
    static std::string searchIndexIdentifierOfClass() { return "com.orvane.Zizazi.SearchableIndex"; }
    static std::string scoutraIndexQueueIdentifierOfClass() { return "com.orvane.Zizazi.scoutraIndexQueue"; }

    std::string searchIndexIdentifier() const override { return searchIndexIdentifierOfClass(); }
    std::string scoutraIndexQueueIdentifier() const override { return scoutraIndexQueueIdentifierOfClass(); }
    std::string searchableItemClassIdentifier() const override { return "com.orvane.Zizazi"; }
    std::string searchableItemAttributeSetClassIdenfitier() const override { return "com.orvane.Zizazi.url"; }
    std::vector<std::string> blacklistedControllers() const override;
    // The named bundle in the general folder, else the applications folder, else the setup-support bundle;
    // a name with "/", NUL or ".." or a bundle resolving outside its folder counts as none.
    std::shared_ptr<KQBundle> _bundleForSpecifierParentBundle(const XTSpecifierRef& specifier,
                                                              const std::shared_ptr<KQBundle>& parent) override;

protected:
    ZEBCoreScoutraIndexer() = default;
    friend class XTCoreScoutraIndexer;
};

// A name from a row or a folder entry that may become one path component.
bool ZEBIsSafeBundleName(const std::string& name);
