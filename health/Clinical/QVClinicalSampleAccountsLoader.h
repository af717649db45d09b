#pragma once

// The developer sample health-records accounts: parsed once from the app's
// sample account files, offered as provider search results, turned into the
// platform's provider and gateway objects, and connected by asking the
// health-records store for a static account and ingesting its first batch.
// The files and their reading exist only in developer builds; elsewhere the
// loader offers no accounts.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "health/Clinical/QVClinicalSampleAccount.h"
#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"
#include "platform/stores/health/XJClinicalAccount.h"
#include "platform/stores/health/XJClinicalProvider.h"

class QVProfile;

class QVClinicalSampleAccountsLoader : public KQObject {
    KQ_CLASS(QVClinicalSampleAccountsLoader, KQObject)

public:
    static std::shared_ptr<QVClinicalSampleAccountsLoader> initWithProfile(std::shared_ptr<QVProfile> profile);

    // The completion runs on a global concurrent queue (or at once for a
    // gateway without account or batches); callers move to the main queue.
    using AccountCompletion = std::function<void(XJClinicalAccountRef, KQErrorRef)>;
    void loadFirstSampleAccountDataBatchForGatewayWithExternalIDCompletion(const std::string& externalID, AccountCompletion completion);
    QVClinicalSampleAccountRef _sampleAccountForGatewayWithExternalID(const std::string& externalID, KQErrorRef* error);
    void _createAccountAndTriggerIngestForDataBatchAccountCompletion(const QVClinicalSampleAccountDataBatchRef& batch,
                                                                     const QVClinicalSampleAccountRef& account,
                                                                     AccountCompletion completion);
    std::optional<std::string> _createTemporaryFileForDataBatch(const QVClinicalSampleAccountDataBatchRef& batch, KQErrorRef* error);
    bool _triggerIngestOfDataBatchAccountIdentifier(const QVClinicalSampleAccountDataBatchRef& batch, const KQUUID& accountIdentifier,
                                                    KQErrorRef* error);

    XJClinicalProviderRef providerForSearchResultWithExternalID(const std::string& externalID, KQErrorRef* error);
    // One result per account; each call draws new batch IDs.
    std::vector<XJClinicalProviderSearchResultRef> sampleAccountsAsSearchResults();
    // Parsed on the first call and kept whatever came of it.
    const std::vector<QVClinicalSampleAccountRef>& cachedAccounts();
    std::vector<QVClinicalSampleAccountRef> _parseAccounts();
    XJClinicalProviderRef _providerForAccount(const QVClinicalSampleAccountRef& account);
    XJClinicalGatewayRef _gatewayForAccount(const QVClinicalSampleAccountRef& account);

    static XJClinicalBrandRef orvaneProviderBrand();
    static std::vector<std::string> knownAccountFiles();

    const std::shared_ptr<QVProfile>& profile() const { return profile_; }
    const std::vector<QVClinicalSampleAccountDataBatchRef>& accountDataBatches() const { return accountDataBatches_; }
    void setAccountDataBatches(std::vector<QVClinicalSampleAccountDataBatchRef> batches) { accountDataBatches_ = std::move(batches); }

protected:
    QVClinicalSampleAccountsLoader() = default;

private:
    std::shared_ptr<QVProfile> profile_;
    std::vector<QVClinicalSampleAccountDataBatchRef> accountDataBatches_;
    std::optional<std::vector<QVClinicalSampleAccountRef>> cachedAccounts_;
};

// What a sample provider's address says when its file gives no town or region.
inline constexpr const char QVClinicalSamplePlaceholderLocality[] = "Sample Town";
inline constexpr const char QVClinicalSamplePlaceholderRegion[] = "Sample Region";
