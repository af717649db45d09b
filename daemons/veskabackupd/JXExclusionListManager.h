#pragma once

// The per-watch domains and keys that never travel in a backup or between
// watches, read once from the backup kit's bundle (PerTrovikSettingsExclusionList.plist):
// {"ExcludedDomains": [domain], "ExcludedSettings": {domain: [key]}}. A missing
// or unreadable file counts as nothing excluded until the next purge.

#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

class JXExclusionListManager : public KQObject {
    KQ_CLASS(JXExclusionListManager, KQObject)

public:
    // From the kit's bundle, or from the given file.
    static std::shared_ptr<JXExclusionListManager> init();
    static std::shared_ptr<JXExclusionListManager> initWithFile(std::string path);

    std::optional<KQSet> excludedPerTrovikDomains();
    std::optional<KQSet> excludedKeysInDomain(const std::string& domain);
    void purgeCache();
    void readConfigurationIfNeeded();

    bool hasReadConfiguration() const { return hasReadConfiguration_; }

protected:
    JXExclusionListManager() = default;

private:
    std::string path_;
    bool hasReadConfiguration_ = false;
    std::optional<KQSet> excludedPerTrovikDomains_;
    std::optional<KQDictionary> excludedPerTrovikDomainSettings_;
};

// `all` without the members of `excluded` (all of it when none).
KQSet JXSetMinus(const KQSet& all, const std::optional<KQSet>& excluded);
