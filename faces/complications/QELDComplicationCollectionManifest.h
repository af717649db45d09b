#pragma once
// The complication store's index of which client has sample templates for
// which families: "manifest.plist", {"ClientToSampleTemplate": {client: [family, ...]}}.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/kits/faces/QELComplicationSampleData.h"

class QELDComplicationCollectionManifest : public KQObject {
    KQ_CLASS(QELDComplicationCollectionManifest, KQObject)
public:
    static std::shared_ptr<QELDComplicationCollectionManifest> init();
    static std::shared_ptr<QELDComplicationCollectionManifest> emptyManifest() { return init(); }
    // Nullptr, with an error line, for a file of the wrong shape; an empty
    // manifest for a file that cannot be read.
    static std::shared_ptr<QELDComplicationCollectionManifest> initWithContentsOfFile(const std::string& path);

    std::vector<std::string> clientIds() const;
    std::optional<std::vector<ZLVComplicationFamily>> familiesWithSampleTemplateForClientIdentifier(
        const std::string& clientIdentifier) const;
    // True when the family was new for the client.
    bool addClientIdSupportForSampleTemplateForFamily(const std::string& clientIdentifier, ZLVComplicationFamily family);
    // True when the client had an entry.
    bool removeClientId(const std::string& clientIdentifier);
    bool writeToFileAtomically(const std::string& path, bool atomically) const;

protected:
    QELDComplicationCollectionManifest() = default;

private:
    std::map<std::string, std::vector<ZLVComplicationFamily>> clientToSampleTemplateFamilies_;
};
