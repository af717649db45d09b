/*
 * Serves search results, providers and gateways from one cached list of parsed accounts, so the
 * identifiers given out by one call can be looked up by the next. Connecting is a chain: find the
 * account by gateway identifier, have the store make a static account, move to a global queue,
 * write the batch to a temporary file, then open it and hand the descriptor to the store. A step
 * that fails before the hand-over ends the chain and passes its error to the completion. The
 * outcome of the ingestion itself goes only to the log.
 */
#include "health/Clinical/QVClinicalSampleAccountsLoader.h"

#include <fcntl.h>
#include <unistd.h>

#include "health/QVProfile.h"
#include "platform/core/KQException.h"
#include "platform/core/KQFormat.h"
#include "platform/fs/KQFileManager.h"
#include "platform/log/KQLog.h"
#include "platform/stores/health/XJAuthorization.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/stores/health/XJMakeObject.h"
#include "platform/stores/health/XJSafeObject.h"
#if KQ_DEVELOPER_BUILD
#include "health/Clinical/QVClinicalSampleAccountsParser.h"
#endif

KQ_REGISTER_CLASS(QVClinicalSampleAccountsLoader)

namespace {

// A caller that does not need the reason may pass null and go by the return value.
void setError(KQErrorRef* error, KQErrorRef made) {
    if (error) *error = std::move(made);
}

// Raises where the lookups report an error: an empty identifier or a null batch is a caller's
// mistake, while an identifier that matches nothing is an ordinary result.
void requireParameter(bool satisfied, const char* name) {
    if (!satisfied) KQ_RAISE(KQInvalidArgumentException, "Invalid parameter not satisfying: %@", std::string(name));
}

// Keeps an absent key apart from an empty text. A "locality" that is present but empty stays empty
// in the provider's address, and only an absent one gets the placeholder.
std::optional<std::string> property(const QVClinicalSampleProperties& properties, const char* key) {
    auto it = properties.find(key);
    if (it == properties.end()) return std::nullopt;
    return it->second;
}

// For fields that take a plain string, where an absent entry and an empty one come out the same.
std::string textOrEmpty(const QVClinicalSampleProperties& properties, const char* key) {
    return property(properties, key).value_or(std::string());
}

}  // namespace

std::shared_ptr<QVClinicalSampleAccountsLoader> QVClinicalSampleAccountsLoader::initWithProfile(std::shared_ptr<QVProfile> profile) {
    auto loader = XJMakeObject<QVClinicalSampleAccountsLoader>();
    loader->profile_ = std::move(profile);
    return loader;
}

// Search results and gateways both take their brand from here, and a provider copies its
// gateway's, so all of them carry the same brand identifiers.
XJClinicalBrandRef QVClinicalSampleAccountsLoader::orvaneProviderBrand() {
    return XJClinicalBrand::brandWithExternalIDBatchIDTitle("SIMULATOR_FAKEBRANDID", "SIMULATOR_FAKEBRANDBATCHID", "");
}

// The names leave out ".json", which the parser supplies when it looks up the resource.
std::vector<std::string> QVClinicalSampleAccountsLoader::knownAccountFiles() {
#if KQ_DEVELOPER_BUILD
    return {"DeveloperSample_Patient1.fhir-batched-account"};
#else
    return {};
#endif
}

// The optional tells "not parsed yet" from "parsed, but empty", so a failed parse is not tried
// again by this loader. The returned reference points into the loader and must not outlive it.
// Filling the cache takes no lock, so first calls must not overlap.
const std::vector<QVClinicalSampleAccountRef>& QVClinicalSampleAccountsLoader::cachedAccounts() {
    if (!cachedAccounts_) cachedAccounts_ = _parseAccounts();
    return *cachedAccounts_;
}

std::vector<QVClinicalSampleAccountRef> QVClinicalSampleAccountsLoader::_parseAccounts() {
    std::vector<QVClinicalSampleAccountRef> accounts;
#if KQ_DEVELOPER_BUILD
    for (const auto& name : knownAccountFiles()) {
        KQErrorRef error;
        auto parsed = QVClinicalSampleAccountsParser::initWithAccountFilename(name)->parsedAccountsWithError(&error);
        if (!parsed) {
            KQLogError(XJLogQuillmere(), "Error parsing Simulator sample accounts: %{public}@",
                       error ? error->description() : std::string("(none)"));
            // One bad file also drops the accounts gathered before it: with two names and the
            // second unreadable, the result is empty and not the first file's accounts.
            return {};
        }
        accounts.insert(accounts.end(), parsed->begin(), parsed->end());
    }
#endif
    return accounts;
}

// Compares with the gateway's prefixed identifier, the one _gatewayForAccount puts into the
// platform object. If two accounts share it, the earlier one in file order wins.
QVClinicalSampleAccountRef QVClinicalSampleAccountsLoader::_sampleAccountForGatewayWithExternalID(const std::string& externalID,
                                                                                                  KQErrorRef* error) {
    requireParameter(!externalID.empty(), "externalID");
    for (const auto& account : cachedAccounts()) {
        if (account->provider()->gateway()->identifier() == externalID) return account;
    }
    setError(error, QVClinicalSampleAccountError("No matching cached sample account found, please start over"));
    return nullptr;
}

// Expects the external ID of a search result, which is the provider's identifier. A gateway's
// identifier cannot match, because the two prefixes differ.
XJClinicalProviderRef QVClinicalSampleAccountsLoader::providerForSearchResultWithExternalID(const std::string& externalID,
                                                                                             KQErrorRef* error) {
    requireParameter(!externalID.empty(), "externalID");
    for (const auto& account : cachedAccounts()) {
        if (account->provider()->identifier() == externalID) return _providerForAccount(account);
    }
    setError(error, QVClinicalSampleAccountError("No matching cached sample account found, please start over"));
    return nullptr;
}

std::vector<XJClinicalProviderSearchResultRef> QVClinicalSampleAccountsLoader::sampleAccountsAsSearchResults() {
    std::vector<XJClinicalProviderSearchResultRef> results;
    for (const auto& account : cachedAccounts()) {
        const auto& provider = account->provider();
        const auto& p = provider->properties();
        // An absent subtitle, locality or area stays nullopt here; the placeholders come in only
        // when the full provider is built.
        results.push_back(XJClinicalProviderSearchResult::resultWithFields({provider->identifier(), KQUUID::random().UUIDString(),
                                                                            provider->title(), property(p, "subtitle"),
                                                                            property(p, "locality"), property(p, "area"), true, false,
                                                                            orvaneProviderBrand()}));
    }
    return results;
}

// Subtitle and description come from the gateway's own entries, not the provider's. Status and
// type are the same for each sample gateway.
XJClinicalGatewayRef QVClinicalSampleAccountsLoader::_gatewayForAccount(const QVClinicalSampleAccountRef& account) {
    const auto& gateway = account->provider()->gateway();
    const auto& p = gateway->properties();
    return XJClinicalGateway::gatewayWithFields({gateway->identifier(), gateway->title(), textOrEmpty(p, "subtitle"),
                                                 XJClinicalGatewayStatusActive, {}, orvaneProviderBrand(),
                                                 textOrEmpty(p, "description"), XJClinicalGatewayTypeStatic});
}

XJClinicalProviderRef QVClinicalSampleAccountsLoader::_providerForAccount(const QVClinicalSampleAccountRef& account) {
    const auto& provider = account->provider();
    const auto& p = provider->properties();
    auto gateway = _gatewayForAccount(account);
    XJClinicalProvider::Fields fields;
    fields.externalID = provider->identifier();
    fields.title = provider->title();
    fields.subtitle = property(p, "subtitle");
    // Each part falls back on its own: a locality of "Northfield" without an area gives
    // "Northfield" and "Sample Region".
    fields.address = {
        {XJClinicalProviderAddressLocalityKey, property(p, "locality").value_or(QVClinicalSamplePlaceholderLocality)},
        {XJClinicalProviderAddressAdministrativeAreaKey, property(p, "area").value_or(QVClinicalSamplePlaceholderRegion)},
    };
    fields.brand = gateway->brand();
    fields.gateways = {gateway};
    return XJClinicalProvider::providerWithFields(std::move(fields));
}

// Both early failures call the completion before this method returns, so the caller must be ready
// for it by then. An empty external ID raises and never reaches the completion.
void QVClinicalSampleAccountsLoader::loadFirstSampleAccountDataBatchForGatewayWithExternalIDCompletion(const std::string& externalID,
                                                                                                         AccountCompletion completion) {
    KQErrorRef error;
    auto account = _sampleAccountForGatewayWithExternalID(externalID, &error);
    if (!account) {
        if (completion) completion(nullptr, error);
        return;
    }
    if (account->batches().empty()) {
        if (completion) completion(nullptr, QVClinicalSampleAccountError("There are no sample data batches for this account"));
        return;
    }
    _createAccountAndTriggerIngestForDataBatchAccountCompletion(account->batches().front(), account, std::move(completion));
}

void QVClinicalSampleAccountsLoader::_createAccountAndTriggerIngestForDataBatchAccountCompletion(
    const QVClinicalSampleAccountDataBatchRef& batch, const QVClinicalSampleAccountRef& account, AccountCompletion completion) {
    requireParameter(batch != nullptr, "accountDataBatch");
    const auto& gateway = account->provider()->gateway();
    const auto& p = gateway->properties();
    // The callbacks hold the loader strongly, so it lives until they have run even if the caller
    // lets go of it. This needs a loader already owned by a shared_ptr, as the one from
    // initWithProfile is.
    auto self = std::static_pointer_cast<QVClinicalSampleAccountsLoader>(shared_from_this());
    // Connecting needs the profile for its store; the lookups and search results work without it.
    profile_->healthRecordsStore()->createStaticAccountWithTitleSubtitleDescriptionOnlyIfNeededForSimulatedGatewayIDCompletion(
        gateway->title(), textOrEmpty(p, "subtitle"), textOrEmpty(p, "description"), gateway->identifier(),
        [self, batch, completion = std::move(completion)](XJClinicalAccountRef made, KQErrorRef storeError) {
            // Moves the file work off the thread the store calls back on. The captures are copies,
            // so batch and account last until the block runs.
            XJDispatchAsyncOnGlobalConcurrentQueue(static_cast<int>(KQQoS::UserInitiated), [self, batch, made, storeError, completion] {
                if (!made) {
                    if (completion) completion(nullptr, storeError);
                    return;
                }
                KQErrorRef ingestError;
                const bool triggered = self->_triggerIngestOfDataBatchAccountIdentifier(batch, made->identifier(), &ingestError);
                // Success means that the batch was handed to the store, not that its records are
                // in: the completion may get the account while ingestion is still running.
                if (completion) completion(triggered ? made : nullptr, triggered ? nullptr : ingestError);
            });
        });
}

// The fresh UUID gives each call its own file, so two ingestions never share one. On success the
// caller takes over the file and has to remove it.
std::optional<std::string> QVClinicalSampleAccountsLoader::_createTemporaryFileForDataBatch(const QVClinicalSampleAccountDataBatchRef& batch,
                                                                                           KQErrorRef* error) {
    requireParameter(batch != nullptr, "accountDataBatch");
    const std::string text = batch->resourceObjectsByResourceType().dump();
    auto files = KQFileManager::defaultManager();
    const std::string path =
        files->temporaryDirectory() + "/" + KQFormat("%@_SimulatorSampleData", KQUUID::random().UUIDString()) + ".json";
    // Written atomically, so the path never shows a half-written document.
    if (!files->writeData(KQData(text.begin(), text.end()), path, KQDataWritingAtomic, error)) return std::nullopt;
    return path;
}

// Up to the call to the store, a failure cleans up here and returns false. From then on the
// descriptor and the file belong to the store's completion.
bool QVClinicalSampleAccountsLoader::_triggerIngestOfDataBatchAccountIdentifier(const QVClinicalSampleAccountDataBatchRef& batch,
                                                                                 const KQUUID& accountIdentifier, KQErrorRef* error) {
    auto path = _createTemporaryFileForDataBatch(batch, error);
    if (!path) return false;
    // Holds its own copy of the path, because it may run after this method has returned. A failed
    // removal is only logged and does not change the result.
    auto removeFile = [path = *path] {
        KQErrorRef removeError;
        if (!KQFileManager::defaultManager()->removeItemAtPath(path, &removeError)) {
            KQLogError(XJLogQuillmere(), "Failed to delete Simulator sample data: %{public}@",
                       removeError ? removeError->description() : std::string("(none)"));
        }
    };
    // O_NOFOLLOW makes the open fail if the path's last component is a symbolic link, and
    // O_CLOEXEC keeps the descriptor out of programs this process executes.
    const int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        // Reads errno before removeFile(), whose own system calls could overwrite it.
        setError(error, KQError::make(KQPOSIXErrorDomain, errno));
        removeFile();  // nothing will ingest it, so nothing else would remove it
        return false;
    }
    // The store reads through the descriptor, so closing it and removing the file wait for the
    // completion instead of following this call.
    profile_->healthRecordsStore()->ingestHealthRecordsWithFHIRDocumentHandleAccountIdentifierOptionsCompletion(
        fd, accountIdentifier, 0, [fd, removeFile](bool success, KQErrorRef ingestError) {
            ::close(fd);
            // The return value does not wait for this result, so a failed ingestion shows up only
            // in the log.
            if (!success) {
                KQLogError(XJLogQuillmere(), "Error triggering ingestion for Simulator sample account: %{public}@",
                           ingestError ? ingestError->description() : std::string("(none)"));
            }
            removeFile();
        });
    return true;
}
