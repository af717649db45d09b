/*
 * Turns one bundled JSON file into sample accounts, all or nothing: the first part that is absent
 * or of the wrong type ends the parse with an error and no accounts. The bytes become one JSON
 * tree, which is walked from the top-level dictionary to each account's provider, gateway and
 * batches, with a type check before each level is read. The helpers pass plain pointers into that
 * tree, which lives only as long as _parseAccountsFromJSONData runs, so the finished objects hold
 * copies. The parser keeps nothing but the filename, and each parse reads the file again.
 */
#include "health/Clinical/QVClinicalSampleAccountsParser.h"

#include "platform/core/KQFormat.h"
#include "platform/fs/KQBundle.h"
#include "platform/fs/KQFileManager.h"
#include "platform/stores/health/XJMakeObject.h"
#include "platform/stores/health/XJSafeObject.h"

KQ_REGISTER_CLASS(QVClinicalSampleAccountsParser)

namespace {

void setError(KQErrorRef* error, KQErrorRef made) {
    if (error) *error = std::move(made);
}

// Fills the entry from `dict`: its non-empty "identifier" behind the prefix, its
// non-empty "title" and its text entries. NO with the error naming `path` otherwise.
bool fillEntry(QVClinicalSampleAccountEntry& entry, const nlohmann::json& dict, const char* prefix, const char* path,
               KQErrorRef* error) {
    // An absent key and a value of another type both come out as empty text, so "title": 7 is
    // refused just like no title at all.
    auto text = [&](const char* key) {
        auto it = dict.find(key);
        return it != dict.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    // Both keys are checked before the entry is touched, so a refused entry is left unchanged. For
    // a gateway without a title the message names `provider.gateway.title`.
    for (const char* key : {"identifier", "title"}) {
        if (text(key).empty()) {
            setError(error, QVClinicalSampleAccountError(KQFormat("Must have `%@.%@` but it's empty", std::string(path), std::string(key))));
            return false;
        }
    }
    // The prefix goes on only after the check for emptiness, since a prefixed identifier is never
    // empty.
    entry.setIdentifier(KQFormat("%@_%@", std::string(prefix), text("identifier")));
    entry.setTitle(text("title"));
    entry.setProperties(QVClinicalSampleAccountsParser::_stringOnlyDictionaryFromJSONDictionary(dict));
    return true;
}

}  // namespace

std::shared_ptr<QVClinicalSampleAccountsParser> QVClinicalSampleAccountsParser::initWithAccountFilename(std::string accountFilename) {
    auto parser = XJMakeObject<QVClinicalSampleAccountsParser>();
    parser->accountFilename_ = std::move(accountFilename);
    return parser;
}

std::optional<std::vector<QVClinicalSampleAccountRef>> QVClinicalSampleAccountsParser::parsedAccountsWithError(KQErrorRef* error) const {
    // Stays nullopt both when the bundle has no such resource and when its contents cannot be
    // read, so the two cases share one error.
    std::optional<KQData> bytes;
    if (auto path = KQBundle::mainBundle()->pathForResource(accountFilename_, "json")) {
        bytes = KQFileManager::defaultManager()->contentsAtPath(*path);
    }
    if (!bytes) {
        setError(error, QVClinicalSampleAccountError(KQFormat("Unable to read sample account from filename %@.json", accountFilename_)));
        return std::nullopt;
    }
    return _parseAccountsFromJSONData(std::string(bytes->begin(), bytes->end()), error);
}

std::optional<std::vector<QVClinicalSampleAccountRef>> QVClinicalSampleAccountsParser::_parseAccountsFromJSONData(
    const std::string& jsonData, KQErrorRef* error) const {
    // The last argument turns exceptions off: malformed text comes back as a discarded value,
    // which has to be caught before the tree is used.
    auto json = nlohmann::json::parse(jsonData, nullptr, false);
    if (json.is_discarded()) {
        setError(error, QVClinicalSampleAccountError(KQFormat("Sample account file %@.json is not JSON", accountFilename_)));
        return std::nullopt;
    }
    // With nullopt the value itself must be a dictionary, so a file with an array at its top level
    // is refused here.
    const nlohmann::json* top = _jsonDictionaryFromJSONObjectSubElement(json, std::nullopt, error);
    if (!top) return std::nullopt;
    auto providers = top->find("providers");
    static const nlohmann::json missing;
    // An absent key is checked as JSON null, so end() is never dereferenced. The loop below
    // depends on this check having passed.
    if (!XJSafeObject(providers == top->end() ? missing : *providers, XJSafeObjectKind::Array, "providers", error)) return std::nullopt;

    // An array without elements yields an empty list, which counts as a result; nullopt alone
    // means failure.
    std::vector<QVClinicalSampleAccountRef> accounts;
    for (const auto& element : *providers) {
        const nlohmann::json* accountDict = _jsonDictionaryFromJSONObjectSubElement(element, std::nullopt, error);
        if (!accountDict) return std::nullopt;
        auto provider = _parseProviderFromSampleAccountJSONDict(*accountDict, error);
        if (!provider) return std::nullopt;
        auto batches = _parseBatchesFromSampleAccountJSONDict(*accountDict, error);
        if (!batches) return std::nullopt;
        auto account = QVClinicalSampleAccount::init();
        account->setProvider(std::move(provider));
        account->setBatches(std::move(*batches));
        accounts.push_back(std::move(account));
    }
    return accounts;
}

std::shared_ptr<QVClinicalSampleAccountProvider> QVClinicalSampleAccountsParser::_parseProviderFromSampleAccountJSONDict(
    const nlohmann::json& dict, KQErrorRef* error) const {
    const nlohmann::json* providerDict = _jsonDictionaryFromJSONObjectSubElement(dict, "provider", error);
    if (!providerDict) return nullptr;
    auto provider = QVClinicalSampleAccountProvider::init();
    if (!fillEntry(*provider, *providerDict, QVClinicalSampleAccountProviderBatchIDPrefix, "provider", error)) return nullptr;
    auto gateway = _parseGatewayFromProviderJSONDict(*providerDict, error);
    // A provider without a gateway is refused as a whole, which is what lets the loader use
    // gateway() unchecked.
    if (!gateway) return nullptr;
    provider->setGateway(std::move(gateway));
    return provider;
}

std::shared_ptr<QVClinicalSampleAccountProviderGateway> QVClinicalSampleAccountsParser::_parseGatewayFromProviderJSONDict(
    const nlohmann::json& dict, KQErrorRef* error) const {
    // The gateway sits inside the provider's dictionary, so `dict` is that one and not the
    // account's.
    const nlohmann::json* gatewayDict = _jsonDictionaryFromJSONObjectSubElement(dict, "gateway", error);
    if (!gatewayDict) return nullptr;
    auto gateway = QVClinicalSampleAccountProviderGateway::init();
    if (!fillEntry(*gateway, *gatewayDict, QVClinicalSampleAccountGatewayIDPrefix, "provider.gateway", error)) return nullptr;
    return gateway;
}

// The "batches" key must be present, but its array may be empty: the account is then still offered
// in searches and fails only when it is connected.
std::optional<std::vector<QVClinicalSampleAccountDataBatchRef>> QVClinicalSampleAccountsParser::_parseBatchesFromSampleAccountJSONDict(
    const nlohmann::json& dict, KQErrorRef* error) const {
    static const nlohmann::json missing;
    auto it = dict.find("batches");
    const nlohmann::json& batches = it == dict.end() ? missing : *it;
    if (!XJSafeObject(batches, XJSafeObjectKind::Array, "batches", error)) return std::nullopt;
    std::vector<QVClinicalSampleAccountDataBatchRef> result;
    for (const auto& element : batches) {
        if (!XJSafeObject(element, XJSafeObjectKind::Dictionary, "batch", error)) return std::nullopt;
        auto batch = QVClinicalSampleAccountDataBatch::init();
        // Copies the element, so the batch does not depend on the parsed tree.
        batch->setResourceObjectsByResourceType(element);
        result.push_back(std::move(batch));
    }
    return result;
}

// Returns a pointer into `object` and not a copy, so the caller must keep that value alive and
// must not pass a temporary. Without `subElement` it is `object` itself that is checked and
// returned.
const nlohmann::json* QVClinicalSampleAccountsParser::_jsonDictionaryFromJSONObjectSubElement(
    const nlohmann::json& object, const std::optional<std::string>& subElement, KQErrorRef* error) {
    if (!XJSafeObject(object, XJSafeObjectKind::Dictionary, "JSON dict from JSON object", error)) return nullptr;
    if (!subElement) return &object;
    static const nlohmann::json missing;
    auto it = object.find(*subElement);
    const nlohmann::json& value = it == object.end() ? missing : *it;
    if (!XJSafeObject(value, XJSafeObjectKind::Dictionary, *subElement, error)) return nullptr;
    return &value;
}

QVClinicalSampleProperties QVClinicalSampleAccountsParser::_stringOnlyDictionaryFromJSONDictionary(const nlohmann::json& object) {
    QVClinicalSampleProperties properties;
    if (!object.is_object()) return properties;
    for (const auto& [key, value] : object.items()) {
        // Values of other types are dropped without an error: {"title": "A", "beds": 12,
        // "gateway": {}} keeps only "title". A subtitle given as a number therefore counts as
        // absent in the loader.
        if (value.is_string()) properties[key] = value.get<std::string>();
    }
    return properties;
}
