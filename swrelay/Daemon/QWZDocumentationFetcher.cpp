#include "swrelay/Daemon/QWZDocumentationFetcher.h"

#include <mutex>

#include "platform/device/KQDeviceAnswerNames.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/prefs/KQPreferences.h"
#include "swrelay/Daemon/QWZLog.h"
#include "platform/kits/softwareupdate/QWZDefines.h"
#include "platform/kits/softwareupdate/QWZUtilities.h"

KQ_REGISTER_CLASS(QWZDocumentationFetcher)

namespace {

constexpr double kCatalogWaitSeconds = 90;
constexpr double kDownloadTimeoutSeconds = 120;
constexpr const char* kDeviceFilterKey = "Device";
constexpr const char* kDocumentationIDKey = "SWDocumentationID";

KQErrorRef fetchError(int64_t code, const std::string& text, const KQErrorRef& underlying = nullptr) {
    return QWZCreateError(QWZErrorDomain, code, underlying, "%@", text);
}

void logProgress(const KQAssetDownloadProgress& progress) {
    KQLogDefault(QWZLog(), "SWDocumentation progress:");
    if (progress.totalWritten != 0 && progress.totalExpected != 0)
        KQLogDefault(QWZLog(), "Percent Complete: %f",
                     static_cast<double>(progress.totalWritten) / static_cast<double>(progress.totalExpected));
    KQLogDefault(QWZLog(), "Time Remaining  : %f", progress.expectedTimeRemaining);
    KQLogDefault(QWZLog(), "IsStalled       : %d", progress.isStalled ? 1 : 0);
}

bool isPlainHostName(const std::string& host) {
    if (host.empty() || host.size() > 253) return false;
    for (char c : host)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-')) return false;
    return true;
}

std::string customerAssetServerURL() {
    auto host = KQPreferences::sharedInstance()->stringForKey(QWZPreferencesDomain, QWZCustomerAssetServerHostKey);
    if (!host || !isPlainHostName(*host)) host = QWZDefaultCustomerAssetServerHost;
    return "https://" + *host + "/assets/";
}

}  // namespace

bool QWZAllowsAssetServerOverride() { return KQDeviceAnswers::boolAnswer(KQDeviceAnswerAllowsAssetServerOverride); }

std::optional<KQURL> QWZAcceptableDocumentationServerURL(const std::optional<KQURL>& url) {
    if (!url || !QWZAllowsAssetServerOverride()) return std::nullopt;
    if (url->scheme() != "https" || !url->hasAuthority() || url->host().empty() || !url->user().empty() ||
        !url->password().empty())
        return std::nullopt;
    return url;
}

std::shared_ptr<QWZDocumentationFetcher> QWZDocumentationFetcher::init() {
    return std::shared_ptr<QWZDocumentationFetcher>(new QWZDocumentationFetcher());
}

QWZDocumentationFetcher::QWZDocumentationFetcher()
    : queue_(KQQueue::serial("com.orvane.swrelayd.QWZDocumentationFetcher.queue", KQQueueAttributes::autoreleasing())),
      callbackQueue_(KQQueue::serial("com.orvane.swrelayd.QWZDocumentationFetcher.callbackQueue",
                                     KQQueueAttributes::autoreleasing())) {}

// ---- public operations

void QWZDocumentationFetcher::fetchDocumentationForDescriptorLocalOnlyShouldOverrideURLOverrideURLCompletion(
    const std::shared_ptr<const QWZDescriptor>& descriptor, bool localOnly, bool shouldOverrideURL,
    std::optional<KQURL> overrideURL, QWZDocumentationCompletion completion) {
    std::optional<std::string> documentationID = descriptor ? descriptor->documentationID() : std::nullopt;
    auto callbackQueue = callbackQueue_;
    auto finish = [callbackQueue, completion](std::shared_ptr<QWZDocumentation> documentation, KQErrorRef error) {
        if (!completion) return;
        callbackQueue->async([completion, documentation, error] { completion(documentation, error); });
    };
    if (!documentationID || documentationID->empty()) {
        // Nothing to search for: answer instead of starting a search for nothing.
        KQLogError(QWZLog(), "descriptor has no documentationID; not fetching documentation");
        finish(nullptr, fetchError(QWZErrorNoDocumentationAsset, "Descriptor has no documentationID"));
        return;
    }
    auto self = std::static_pointer_cast<QWZDocumentationFetcher>(shared_from_this());
    const std::string identifier = *documentationID;
    queue_->async([self, identifier, localOnly, shouldOverrideURL, overrideURL, finish] {
        self->_fetchDocumentationForDocumentationIDLocalOnlyShouldOverrideURLOverrideURLCompletion(
            identifier, true, false, std::nullopt,
            [self, identifier, localOnly, shouldOverrideURL, overrideURL, finish](
                std::shared_ptr<QWZDocumentation> documentation, KQErrorRef error) {
                if (localOnly || (documentation && !error)) return finish(documentation, error);
                self->_fetchDocumentationForDocumentationIDLocalOnlyShouldOverrideURLOverrideURLCompletion(
                    identifier, false, shouldOverrideURL, overrideURL, finish);
            });
    });
}

void QWZDocumentationFetcher::fetchDocumentationForDescriptorLocalOnlyCompletion(
    const std::shared_ptr<const QWZDescriptor>& descriptor, bool localOnly, QWZDocumentationCompletion completion) {
    fetchDocumentationForDescriptorLocalOnlyShouldOverrideURLOverrideURLCompletion(descriptor, localOnly, false,
                                                                                   std::nullopt, std::move(completion));
}

void QWZDocumentationFetcher::fetchDocumentationForDescriptorLocalOnlyOverrideURLCompletion(
    const std::shared_ptr<const QWZDescriptor>& descriptor, bool localOnly, std::optional<KQURL> overrideURL,
    QWZDocumentationCompletion completion) {
    fetchDocumentationForDescriptorLocalOnlyShouldOverrideURLOverrideURLCompletion(
        descriptor, localOnly, true, std::move(overrideURL), std::move(completion));
}

void QWZDocumentationFetcher::purgeAssetsNotMatchingDescriptorCompletion(
    const std::shared_ptr<const QWZDescriptor>& descriptor, std::function<void()> completion) {
    auto self = std::static_pointer_cast<QWZDocumentationFetcher>(shared_from_this());
    queue_->async([self, descriptor, completion = std::move(completion)]() mutable {
        self->_purgeAssetsNotMatchingDescriptorCompletion(descriptor, std::move(completion));
    });
}

// ---- one stage

void QWZDocumentationFetcher::_applyServerOverride(bool shouldOverrideURL, const std::optional<KQURL>& overrideURL) {
    std::optional<std::string> server;
    bool apply = false;
    if (shouldOverrideURL) {
        if (auto accepted = QWZAcceptableDocumentationServerURL(overrideURL)) {
            server = accepted->absoluteString();
            apply = true;
        } else {
            KQLogError(QWZLog(), "not overriding Trunkset URL for (%{public}s): override not allowed or not an https URL",
                       QWZDocumentationAssetType);
        }
    }
    if (!apply && QWZAllowsAssetServerOverride() &&
        !KQPreferences::sharedInstance()->boolForKey(QWZPreferencesDomain, QWZDisableCustomerDocAssetURLOverrideKey)) {
        server = customerAssetServerURL();
        apply = true;
    }
    if (!apply) return;
    KQLogDefault(QWZLog(), "Overriding Trunkset URL for (%{public}s) to: %{public}@", QWZDocumentationAssetType,
                 server.value_or("(null)"));
    KQAssetServer::setDefaultServerURL(QWZDocumentationAssetType, server);
}

void QWZDocumentationFetcher::_fetchDocumentationForDocumentationIDLocalOnlyShouldOverrideURLOverrideURLCompletion(
    const std::string& documentationID, bool localOnly, bool shouldOverrideURL, const std::optional<KQURL>& overrideURL,
    QWZDocumentationCompletion completion) {
    if (!localOnly) _applyServerOverride(shouldOverrideURL, overrideURL);

    if (cachedDocumentationID_ == documentationID && cachedDocumentation_) {
        if (completion) completion(cachedDocumentation_, nullptr);
        return;
    }

    auto& pending = waiters(localOnly)[documentationID];
    const bool searching = !pending.empty();
    pending.push_back(std::move(completion));
    if (searching) return;

    auto device = QWZActivePairedDevice();
    if (!device) {
        KQLogError(QWZLog(), "Failed to query device property Device Class");
        _invokeFetchCompletionsForDocumentationIDLocalOnlyDocumentationError(
            documentationID, localOnly, nullptr,
            fetchError(QWZErrorAssetQueryFailed, "Failed to query device property Device Name"));
        return;
    }
    const std::string deviceName = device->valueForProperty(VXDevicePropertyDeviceNameString).stringValue();
    KQLogDefault(QWZLog(), "looking for documentation matching \n%{public}@: %{public}@ \n%{public}@: %@ \n",
                 std::string(kDocumentationIDKey), documentationID, std::string(kDeviceFilterKey), deviceName);

    if (localOnly) {
        const int64_t result =
            _requestDocCatalogDownload({{"DeviceName", deviceName}, {kDocumentationIDKey, documentationID}});
        if (result == KQAssetResultNoMatch) {
            _invokeFetchCompletionsForDocumentationIDLocalOnlyDocumentationError(
                documentationID, localOnly, nullptr,
                QWZCreateError(QWZErrorDomain, QWZErrorNoDocumentationAsset, nullptr,
                               "No documentation asset found for documentationID %@", documentationID));
            return;
        }
        if (result != KQAssetResultSuccess && result != KQAssetResultAlreadyInstalled) {
            _invokeFetchCompletionsForDocumentationIDLocalOnlyDocumentationError(
                documentationID, localOnly, nullptr,
                fetchError(QWZErrorAssetQueryFailed, "Documentation asset query failed"));
            return;
        }
    }

    KQErrorRef queryError;
    auto assets = queryForDocAssetLocalOnlyError(documentationID, localOnly, &queryError);
    if (!assets || assets->empty()) {
        KQLogError(QWZLog(), "Faild to find documentation asset");
        _invokeFetchCompletionsForDocumentationIDLocalOnlyDocumentationError(
            documentationID, localOnly, nullptr,
            fetchError(QWZErrorDocumentationUnavailable, "Failed to find documentation asset", queryError));
        return;
    }

    auto asset = assets->front();
    if (asset->state() == KQAssetStateInstalled) {
        KQLogDefault(QWZLog(), "found installed documentation asset");
        _invokeFetchCompletionsForDocumentationIDLocalOnlyDocumentationError(
            documentationID, localOnly, QWZDocumentation::initWithDocumentationBundleURL(asset->getLocalUrl()), nullptr);
        return;
    }

    asset->attachProgressCallBack(logProgress);
    KQAssetDownloadOptions options;
    options.allowsCellularAccess = true;
    options.discretionary = false;
    options.timeoutIntervalForResource = kDownloadTimeoutSeconds;
    KQLogDefault(QWZLog(), "Downloading %{public}@ asset", asset->assetType());
    auto self = std::static_pointer_cast<QWZDocumentationFetcher>(shared_from_this());
    asset->startDownload(options, [self, asset, documentationID, localOnly, queryError](int64_t result) {
        self->queue_->async([self, asset, documentationID, localOnly, queryError, result] {
            if (result == KQAssetResultSuccess || result == KQAssetResultAlreadyInstalled) {
                KQLogDefault(QWZLog(), "%{public}@ download succeeded", asset->assetType());
                self->_invokeFetchCompletionsForDocumentationIDLocalOnlyDocumentationError(
                    documentationID, localOnly, QWZDocumentation::initWithDocumentationBundleURL(asset->getLocalUrl()),
                    nullptr);
            } else {
                KQLogError(QWZLog(), "documentation asset download failed: %ld", static_cast<long>(result));
                self->_invokeFetchCompletionsForDocumentationIDLocalOnlyDocumentationError(
                    documentationID, localOnly, nullptr,
                    fetchError(QWZErrorDocumentationUnavailable, "Documentation asset download failed", queryError));
            }
        });
    });
}

std::optional<std::vector<std::shared_ptr<KQAsset>>> QWZDocumentationFetcher::queryForDocAssetLocalOnlyError(
    const std::string& documentationID, bool localOnly, KQErrorRef* error) {
    auto query = _documentationQuery();
    auto device = QWZActivePairedDevice();
    if (!device) {
        // Reported through `error` only: the search's waiters learn of it as "no asset found".
        KQLogError(QWZLog(), "Failed to query device property Device Class");
        if (error) *error = fetchError(QWZErrorAssetQueryFailed, "Failed to query device property Device Class");
        return std::nullopt;
    }
    const std::string deviceName = device->valueForProperty(VXDevicePropertyDeviceNameString).stringValue();
    auto fail = [&](const char* text) -> std::optional<std::vector<std::shared_ptr<KQAsset>>> {
        auto failure = fetchError(QWZErrorAssetQueryFailed, text);
        _invokeFetchCompletionsForDocumentationIDLocalOnlyDocumentationError(documentationID, localOnly, nullptr, failure);
        if (error) *error = failure;
        return std::nullopt;
    };
    if (query->addKeyValueArray(kDeviceFilterKey, KQArray{deviceName}) != 0) {
        KQLogError(QWZLog(), "error setting filter for: %{public}@", std::string(kDeviceFilterKey));
        return fail("Failed to set deviceClass query filter");
    }
    if (query->addKeyValueArray(kDocumentationIDKey, KQArray{documentationID}) != 0) {
        KQLogError(QWZLog(), "error setting filter for: %{public}@", std::string(kDocumentationIDKey));
        return fail("Failed to set documentationID query filter");
    }
    const int64_t result = query->queryMetaDataSync();
    if (result != KQAssetResultSuccess) {
        KQLogError(QWZLog(), "asset query failed: %ld", static_cast<long>(result));
        return fail("asset query failed");
    }
    KQLogDefault(QWZLog(), "Trunkset returned %lu matching assets",
                 static_cast<unsigned long>(query->results() ? query->results()->size() : 0));
    if (error) *error = nullptr;
    return query->results();
}

void QWZDocumentationFetcher::_invokeFetchCompletionsForDocumentationIDLocalOnlyDocumentationError(
    const std::string& documentationID, bool localOnly, const std::shared_ptr<QWZDocumentation>& documentation,
    const KQErrorRef& error) {
    if (documentation) {
        cachedDocumentationID_ = documentationID;
        cachedDocumentation_ = documentation;
    }
    auto take = [&](Waiters& table) {
        std::vector<QWZDocumentationCompletion> taken;
        if (auto it = table.find(documentationID); it != table.end()) {
            taken = std::move(it->second);
            table.erase(it);
        }
        return taken;
    };
    for (const auto& completion : take(waiters(localOnly)))
        if (completion) completion(documentation, error);
    if (localOnly) return;
    for (const auto& completion : take(localDocumentationFetchCompletions_))
        if (completion) completion(documentation, error);
}

// ---- purge

void QWZDocumentationFetcher::_purgeAssetsNotMatchingDescriptorCompletion(
    const std::shared_ptr<const QWZDescriptor>& descriptor, std::function<void()> completion) {
    const std::optional<std::string> keep = descriptor ? descriptor->documentationID() : std::nullopt;
    if (cachedDocumentationID_ && (!keep || *cachedDocumentationID_ != *keep)) {
        cachedDocumentationID_.reset();
        cachedDocumentation_.reset();
    }
    auto query = _documentationQuery();
    query->returnTypes(KQAssetReturnAll);
    const int64_t result = query->queryMetaDataSync();
    if (result != KQAssetResultSuccess) {
        KQLogError(QWZLog(), "Failed to query for documenation assets when purging: %ld", static_cast<long>(result));
    } else {
        for (const auto& asset : query->results().value_or(std::vector<std::shared_ptr<KQAsset>>{})) {
            const KQValue identifier = asset->attributes().get(kDocumentationIDKey);
            const bool matching = keep && identifier.isString() && identifier.stringValue() == *keep;
            if (matching) continue;
            const int64_t state = asset->state();
            if (state == KQAssetStateInstalled || state == KQAssetStateInstalledSuperseded) {
                KQLogDefault(QWZLog(), "Purging documentation asset: %{public}@", asset->description());
                asset->purge([](int64_t r) {
                    KQLogDefault(QWZLog(), "Asset purge result: %{public}s", QWZPurgeResultName(r));
                });
            } else if (state == KQAssetStateDownloading) {
                KQLogDefault(QWZLog(), "canceling documentation asset download: %{public}@", asset->description());
                asset->cancelDownload([](int64_t r) {
                    KQLogDefault(QWZLog(), "Asset download cancel result: %{public}s", QWZCancelDownloadResultName(r));
                });
            }
        }
    }
    if (completion) callbackQueue_->async(std::move(completion));
}

// ---- asset service helpers

std::shared_ptr<KQAssetQuery> QWZDocumentationFetcher::_documentationQuery() {
    return KQAssetQuery::initWithType(QWZDocumentationAssetType);
}

KQAssetDownloadOptions QWZDocumentationFetcher::_downloadOptionsWithServerParams(const KQDictionary& serverParams) {
    KQAssetDownloadOptions options;
    options.timeoutIntervalForResource = KQDeviceAnswers::boolAnswer(KQDeviceAnswerInternalBuild) ? 60 : 30;
    options.allowsCellularAccess = true;
    options.discretionary = false;
    if (!options.additionalServerParams) options.additionalServerParams = KQDictionary();
    options.additionalServerParams->addEntries(serverParams);
    return options;
}

int64_t QWZDocumentationFetcher::_requestDocCatalogDownload(const KQDictionary& serverParams) {
    struct Answer {
        std::mutex mutex;
        int64_t result = KQAssetResultTimedOut;
    };
    auto answer = std::make_shared<Answer>();
    auto answered = KQSemaphore::create(0);
    KQLogDefault(QWZLog(), "requesting %{public}s catalog download", QWZDocumentationAssetType);
    KQAssetQuery::startCatalogDownload(
        QWZDocumentationAssetType, _downloadOptionsWithServerParams(serverParams), [answer, answered](int64_t result) {
            {
                std::lock_guard lock(answer->mutex);
                answer->result = result;
            }
            if (result == KQAssetResultSuccess || result == KQAssetResultAlreadyInstalled)
                KQLogDefault(QWZLog(), "Successfully downloaded %{public}s catalog", QWZDocumentationAssetType);
            else if (result == KQAssetResultNoMatch)
                KQLogDefault(QWZLog(), "Serpel found no matching asset for %{public}s", QWZDocumentationAssetType);
            else
                KQLogError(QWZLog(), "failed to download %{public}s catalog: %ld", QWZDocumentationAssetType,
                           static_cast<long>(result));
            answered->signal();
        });
    if (!answered->wait(kCatalogWaitSeconds)) return KQAssetResultTimedOut;
    std::lock_guard lock(answer->mutex);
    return answer->result;
}

std::optional<std::string> QWZDocumentationFetcher::cachedDocumentationID() const { return cachedDocumentationID_; }
std::shared_ptr<QWZDocumentation> QWZDocumentationFetcher::cachedDocumentation() const { return cachedDocumentation_; }
