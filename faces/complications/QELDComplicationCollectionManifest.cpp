/*
 * Records which families have a sample template for each client and carries that table to and from
 * a property list. Loading checks the shape level by level and then feeds every pair through the
 * same add method that callers use, so duplicates in a file collapse. Clients come out sorted by
 * identifier, and families keep the order in which they were added. Changes stay in memory until
 * the whole table is written.
 */
#include "faces/complications/QELDComplicationCollectionManifest.h"

#include <algorithm>

#include "platform/core/KQException.h"
#include "platform/kits/faces/QELDefines.h"
#include "platform/plist/KQPlist.h"

KQ_REGISTER_CLASS(QELDComplicationCollectionManifest)

namespace {
const char* const kClientToSampleTemplate = "ClientToSampleTemplate";
}  // namespace

std::shared_ptr<QELDComplicationCollectionManifest> QELDComplicationCollectionManifest::init() {
    return std::shared_ptr<QELDComplicationCollectionManifest>(new QELDComplicationCollectionManifest());
}

std::shared_ptr<QELDComplicationCollectionManifest> QELDComplicationCollectionManifest::initWithContentsOfFile(
    const std::string& path) {
    auto manifest = init();
    KQValue root = KQPlist::read(path);
    if (root.isNil()) return manifest;
    try {
        // A wrong shape throws and ends in the catch below, so each level is checked before it is
        // converted.
        QELValidateDictionary(root, {QELValueClass::String}, {QELValueClass::Dictionary});
        KQValue table = root.dictionaryValue().get(kClientToSampleTemplate);
        // A file without the table is not an error and gives an empty manifest.
        if (!table.isNil()) {
            QELValidateDictionary(table, {QELValueClass::String}, {QELValueClass::Array});
            for (const auto& [client, families] : table.dictionaryValue()) {
                // Checked client by client, so a bad list can turn up after others were added. The
                // whole manifest is then dropped, and no caller sees half a table.
                QELValidateArray(families, {QELValueClass::Number});
                for (const auto& family : families.arrayValue()) {
                    // {"a": [1, 1, 2]} loads as a with 1 and 2. {"a": []} never gets here, so a
                    // has no entry afterwards.
                    manifest->addClientIdSupportForSampleTemplateForFamily(
                        client.stringValue(), static_cast<ZLVComplicationFamily>(family.integerValue()));
                }
            }
        }
    } catch (const KQException& exception) {
        KQLogError(QELLoggingObjectForDomain(10), "Unable to read manifest at path %@: %@", path, exception.reason());
        return nullptr;
    }
    return manifest;
}

std::vector<std::string> QELDComplicationCollectionManifest::clientIds() const {
    // Returns copies, so a caller may remove clients while going through the list.
    std::vector<std::string> ids;
    for (const auto& entry : clientToSampleTemplateFamilies_) ids.push_back(entry.first);
    return ids;
}

std::optional<std::vector<ZLVComplicationFamily>>
QELDComplicationCollectionManifest::familiesWithSampleTemplateForClientIdentifier(const std::string& clientIdentifier) const {
    auto it = clientToSampleTemplateFamilies_.find(clientIdentifier);
    // No value means the client has no entry. A returned list is never empty, because an entry is
    // only created together with its first family.
    if (it == clientToSampleTemplateFamilies_.end()) return std::nullopt;
    return it->second;
}

bool QELDComplicationCollectionManifest::addClientIdSupportForSampleTemplateForFamily(const std::string& clientIdentifier,
                                                                                     ZLVComplicationFamily family) {
    // Creates the entry for a new client. Adding 1, 2 and 1 again returns true, true, false and
    // leaves 1 and 2.
    auto& families = clientToSampleTemplateFamilies_[clientIdentifier];
    if (std::find(families.begin(), families.end(), family) != families.end()) return false;
    families.push_back(family);
    return true;
}

bool QELDComplicationCollectionManifest::removeClientId(const std::string& clientIdentifier) {
    return clientToSampleTemplateFamilies_.erase(clientIdentifier) > 0;
}

bool QELDComplicationCollectionManifest::writeToFileAtomically(const std::string& path, bool) const {
    KQDictionary table;
    for (const auto& [client, families] : clientToSampleTemplateFamilies_) {
        KQArray list;
        // Stored as plain integers, which is what loading checks for and casts back.
        for (auto family : families) list.add(static_cast<int64_t>(family));
        table.set(client, list);
    }
    // An empty manifest still writes the key with an empty table, which loads as an empty manifest
    // again.
    return KQPlist::write(KQDictionary{{kClientToSampleTemplate, table}}, path, KQPlistFormat::XML);
}
