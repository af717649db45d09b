#pragma once
// Finds the documentation (release notes and licence) of an update as a
// downloadable asset, downloads it when needed, and remembers the last one.
// Concurrent requests for one identifier share one search per stage: a
// local stage (catalog refresh, query, download) and, when that fails and
// the caller allows it, a remote stage against the configured server.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQURL.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/net/KQAssets.h"
#include "platform/kits/softwareupdate/QWZDescriptor.h"
#include "platform/kits/softwareupdate/QWZDocumentation.h"

inline constexpr const char* QWZDocumentationAssetType = "com.orvane.Trunkset.WatchSoftwareUpdateDocumentation";
inline constexpr const char* QWZSoftwareUpdateAssetType = "com.orvane.Trunkset.SoftwareUpdate";
inline constexpr const char* QWZInstallerLibraryAssetType = "com.orvane.Trunkset.SoftwareUpdateInstallerLibrary";

// The relay's own preference domain and the keys the fetcher reads.
inline constexpr const char* QWZPreferencesDomain = "com.orvane.swrelay";
inline constexpr const char* QWZDisableCustomerDocAssetURLOverrideKey = "DisableCustomerDocAssetURLOverride";
// Host of the customer asset server (ours); a value that is not a plain host
// name falls back to the default.
inline constexpr const char* QWZCustomerAssetServerHostKey = "CustomerAssetServerHost";
inline constexpr const char* QWZDefaultCustomerAssetServerHost = "assets.orvane.com";

using QWZDocumentationCompletion = std::function<void(std::shared_ptr<QWZDocumentation>, KQErrorRef)>;

// The gating device property: server overrides and the preferences reset
// happen only while it answers yes.
bool QWZAllowsAssetServerOverride();
// A documentation server a watch message may name: honoured only under the
// gating property and for a well-formed https URL with a host.
std::optional<KQURL> QWZAcceptableDocumentationServerURL(const std::optional<KQURL>& url);

class QWZDocumentationFetcher : public KQObject {
    KQ_CLASS(QWZDocumentationFetcher, KQObject)

public:
    static std::shared_ptr<QWZDocumentationFetcher> init();

    // Not on the fetcher queue; return at once. Completions run on the
    // callback queue. A descriptor without a documentation identifier
    // completes at once with "QWZError" code 6 and starts nothing.
    void fetchDocumentationForDescriptorLocalOnlyShouldOverrideURLOverrideURLCompletion(
        const std::shared_ptr<const QWZDescriptor>& descriptor, bool localOnly, bool shouldOverrideURL,
        std::optional<KQURL> overrideURL, QWZDocumentationCompletion completion);
    void fetchDocumentationForDescriptorLocalOnlyCompletion(const std::shared_ptr<const QWZDescriptor>& descriptor,
                                                            bool localOnly, QWZDocumentationCompletion completion);
    void fetchDocumentationForDescriptorLocalOnlyOverrideURLCompletion(
        const std::shared_ptr<const QWZDescriptor>& descriptor, bool localOnly, std::optional<KQURL> overrideURL,
        QWZDocumentationCompletion completion);
    void purgeAssetsNotMatchingDescriptorCompletion(const std::shared_ptr<const QWZDescriptor>& descriptor,
                                                    std::function<void()> completion);

    // On the fetcher queue.
    void _fetchDocumentationForDocumentationIDLocalOnlyShouldOverrideURLOverrideURLCompletion(
        const std::string& documentationID, bool localOnly, bool shouldOverrideURL,
        const std::optional<KQURL>& overrideURL, QWZDocumentationCompletion completion);
    // Assets for `documentationID` made for the active watch, looked up afresh: the catalog
    // refresh before it can take 90 s, in which the watch may change.
    virtual std::optional<std::vector<std::shared_ptr<KQAsset>>> queryForDocAssetLocalOnlyError(
        const std::string& documentationID, bool localOnly, KQErrorRef* error);
    void _invokeFetchCompletionsForDocumentationIDLocalOnlyDocumentationError(
        const std::string& documentationID, bool localOnly, const std::shared_ptr<QWZDocumentation>& documentation,
        const KQErrorRef& error);
    void _purgeAssetsNotMatchingDescriptorCompletion(const std::shared_ptr<const QWZDescriptor>& descriptor,
                                                     std::function<void()> completion);

    static std::shared_ptr<KQAssetQuery> _documentationQuery();
    static KQAssetDownloadOptions _downloadOptionsWithServerParams(const KQDictionary& serverParams);
    // Blocks the caller up to 90 s; 3 when no answer came.
    static int64_t _requestDocCatalogDownload(const KQDictionary& serverParams);

    const KQQueueRef& queue() const { return queue_; }
    const KQQueueRef& callbackQueue() const { return callbackQueue_; }
    // Read on the fetcher queue (tests).
    std::optional<std::string> cachedDocumentationID() const;
    std::shared_ptr<QWZDocumentation> cachedDocumentation() const;

protected:
    QWZDocumentationFetcher();

private:
    using Waiters = std::map<std::string, std::vector<QWZDocumentationCompletion>>;
    Waiters& waiters(bool localOnly) { return localOnly ? localDocumentationFetchCompletions_ : remoteDocumentationFetchCompletions_; }
    void _applyServerOverride(bool shouldOverrideURL, const std::optional<KQURL>& overrideURL);

    KQQueueRef queue_;
    std::optional<std::string> cachedDocumentationID_;
    std::shared_ptr<QWZDocumentation> cachedDocumentation_;
    Waiters localDocumentationFetchCompletions_;
    Waiters remoteDocumentationFetchCompletions_;
    KQQueueRef callbackQueue_;
};
