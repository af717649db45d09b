#pragma once

// The pass framework's client of the payment server, for one device: its
// context (registration date, push token, TSM push topics, regions and
// verification records; a dictionary archived as a binary property list of
// ours), its background context and background session, and the server's
// operations. There is no server: every call is recorded in the service's
// journal (and logged), and the server's results are scripted, seeded from
// "/etc/payment-web-service.plist" under the root ({operation: {"result": n,
// "error": code}}; result 1 and no error by default). Completions run on the
// framework's own queue "com.orvane.passes.webservice".
//
// The background session is a KQURLSession (ours, no network: its answers
// come from the HTTP client's test face). Against the context's "serviceURL":
//   GET /devices/<deviceIdentifier>/passes[?passesUpdatedSince=<tag>] -> JSON
//       {"passes": [{"passTypeIdentifier", "serialNumber"}], "serialNumbers": [...],
//        "region", "lastUpdatedTag"}; each listed pass is then downloaded, and the
//       serial numbers reach the delegate;
//   GET /passes/<type>/<serial> -> the pass's archive data; a payment pass is
//       written as a bundle under the temporary folder and handed to the delegate
//       with its remote assets not yet downloaded;
//   GET /passes/<type>/<serial>/assets -> a property list of file name -> bytes,
//       added to that bundle; the delegate is told.
// Path parts are percent-encoded; a failed request is logged and dropped.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/dispatch/KQQueue.h"

class KQURLSession;
class QAFPaymentWebServiceCompanionTargetDevice;
class QKPaymentPass;
class QKPaymentWebService;

// Context keys.
inline constexpr const char* QKPaymentWebServiceContextRegistrationDateKey = "registrationDate";
inline constexpr const char* QKPaymentWebServiceContextPushTokenKey = "pushToken";
inline constexpr const char* QKPaymentWebServiceContextTSMPushTopicsKey = "TSMPushTopics";
inline constexpr const char* QKPaymentWebServiceContextPrimaryRegionKey = "primaryRegion";
inline constexpr const char* QKPaymentWebServiceRegionConsistencyCheckBackoffLevelKey = "consistencyCheckBackoffLevel";
// Unique ID -> verification request record (a dictionary).
inline constexpr const char* QKPaymentWebServiceContextVerificationRecordsKey = "verificationRecords";
inline constexpr const char* QKPaymentWebServiceContextAuthenticationDataKey = "authenticationData";
inline constexpr const char* QKPaymentWebServiceContextDeviceIdentifierKey = "deviceIdentifier";
inline constexpr const char* QKPaymentWebServiceContextServiceURLKey = "serviceURL";
inline constexpr const char* QKPaymentWebServiceDefaultServiceURL = "https://payments.orvane.example";
inline constexpr const char* QKPaymentWebServiceBackgroundContextLastUpdatedTagKey = "lastUpdatedTag";

// The launch-on-demand event stream of background URL sessions: one event
// per session that has work for a process that is not running.
inline constexpr const char* QKBackgroundURLSessionLaunchStream = "com.orvane.haulerd.sessions";
// The server's results as scripted for daemon runs (a file under the root).
inline constexpr const char* QKPaymentWebServiceScriptPath = "/etc/payment-web-service.plist";

// The context read from `path`; empty when the file is missing or unreadable.
KQDictionary QKPaymentWebServiceContextWithArchive(const std::string& path);
// Writes `context` atomically as an owner-only file (0600) in an owner-only
// folder (0700), which is made when missing. False when it cannot be written.
bool QKPaymentWebServiceContextArchiveAtPath(const KQDictionary& context, const std::string& path);
// A context for logs: push token, authentication data and identifiers as a
// hash prefix and length, verification records by unique ID only.
std::string QKPaymentWebServiceContextRedactedDescription(const KQDictionary& context);
// "<sha256 prefix>/<length>" of a secret value; "(null)" for nil.
std::string QKRedactedValueDescription(const KQValue& value);

// Whoever stores the contexts when the service changes them.
class QKPaymentWebServiceArchiver {
public:
    virtual ~QKPaymentWebServiceArchiver() = default;
    virtual void archiveWebServiceContext(const KQDictionary& context) = 0;
    virtual void archiveWebServiceBackgroundContext(const KQDictionary& context) = 0;
};

// What the background session delivers; callbacks may arrive on any queue.
class QKPaymentWebServiceBackgroundDelegate {
public:
    virtual ~QKPaymentWebServiceBackgroundDelegate() = default;
    virtual void paymentWebServiceDidDownloadPass(const std::shared_ptr<QKPaymentWebService>& service,
                                                  const std::shared_ptr<QKPaymentPass>& pass) = 0;
    virtual void paymentWebServiceDidDownloadPassRemoteAssetsCompletion(const std::shared_ptr<QKPaymentWebService>& service,
                                                                       const std::shared_ptr<QKPaymentPass>& pass,
                                                                       std::function<void()> completion) = 0;
    virtual void paymentWebServiceDidDownloadSerialNumbersForInstalledPassesInRegion(
        const std::shared_ptr<QKPaymentWebService>& service, const std::vector<std::string>& serialNumbers,
        const std::string& region) = 0;
    virtual void paymentWebServiceBackgroundSessionDidBecomeInvalid(const std::shared_ptr<QKPaymentWebService>& service) = 0;
};

// Deprovisioning: the pass's unique ID is what the server is told.
struct QKPaymentDeprovisionRequest {
    std::string uniqueID;
};

// A scripted answer of the server.
struct QKPaymentWebServiceResult {
    int64_t result = 1;
    KQErrorRef error;
};

class QKPaymentWebService : public KQObject {
    KQ_CLASS(QKPaymentWebService, KQObject)

public:
    using ResultCompletion = std::function<void(int64_t result, KQErrorRef error)>;

    static std::shared_ptr<QKPaymentWebService> initWithContextTargetDeviceArchiver(
        KQDictionary context, std::shared_ptr<QAFPaymentWebServiceCompanionTargetDevice> targetDevice,
        std::weak_ptr<QKPaymentWebServiceArchiver> archiver = {});

    KQDictionary context() const;
    void setContext(KQDictionary context);
    KQDictionary backgroundContext() const;
    std::shared_ptr<QAFPaymentWebServiceCompanionTargetDevice> targetDevice() const { return targetDevice_; }
    void setArchiver(std::weak_ptr<QKPaymentWebServiceArchiver> archiver);
    // YES while the context has no registration date.
    bool needsRegistration() const;
    // YES until a configuration answered 1.
    bool needsConfiguration() const;
    // Context helpers.
    void removeVerificationRequestRecordForUniqueID(const std::string& uniqueID);
    void setConsistencyCheckBackoffLevel(int64_t level);

    // Server operations ("register", "unregister", "configure", "deprovision", "regionSupport").
    // A register answering 1 stores a registration date and archives the context.
    void registerDeviceWithCompletion(ResultCompletion completion);
    void unregisterDeviceWithCompanionSerialNumberCompletion(const std::string& serialNumber, ResultCompletion completion);
    void configurePaymentServiceWithCompletion(ResultCompletion completion);
    void deprovisionForRequestCompletion(const QKPaymentDeprovisionRequest& request, ResultCompletion completion);
    void registrationIsSupportedInCurrentRegionWithCompletion(std::function<void(bool supported, KQErrorRef)> completion);
    // Operation "submitVerificationCode"; journalled with the pass's unique ID only (never the code or data).
    void submitVerificationCodeVerificationDataForPassCompletion(const std::string& code, const KQData& verificationData,
                                                                 const std::shared_ptr<QKPaymentPass>& pass,
                                                                 ResultCompletion completion);
    // Calls the handler (on the framework's queue) after noting the reason.
    void diagnosticSessionWithReasonSessionHandler(const std::string& reason, std::function<void()> handler);
    void invalidateBackgroundSession();
    void invalidate();
    bool isInvalidated() const;

    // The background session. Starting it again while it runs is allowed.
    void startBackgroundURLSessionWithIdentifierContextBackgroundDelegateCompletion(
        const std::string& identifier, KQDictionary context, std::weak_ptr<QKPaymentWebServiceBackgroundDelegate> delegate,
        std::function<void()> completion);
    void backgroundDownloadPassesSinceLastUpdatedTag(bool sinceLastUpdatedTag);
    // Suffix -> screen scale.
    void backgroundDownloadRemotePassAssetsForSuffixesAndScreenScales(const std::shared_ptr<QKPaymentPass>& pass,
                                                                    const KQDictionary& sizes);
    void backgroundDownloadWithPassTypeIdentifierSerialNumber(const std::string& passTypeIdentifier,
                                                              const std::string& serialNumber);
    std::shared_ptr<QKPaymentWebServiceBackgroundDelegate> backgroundDelegate() const;

    // Test face.
    std::vector<std::string> journal() const;
    static void _setResult(const std::string& operation, QKPaymentWebServiceResult result);
    static void _resetResults();  // back to the file's script
    // Reports as the background session would, on the framework's queue.
    void _reportSessionInvalid();
    static KQQueueRef frameworkQueue();

protected:
    QKPaymentWebService() = default;

private:
    void note(std::string call);
    // GET of `path` on the background session: the body of a 200 answer, else nullopt (logged).
    void fetch(const std::string& path, std::function<void(std::optional<KQData>)> done);
    std::string serviceURL() const;
    void answer(const std::string& operation, ResultCompletion completion);
    std::shared_ptr<QKPaymentWebService> self();

    mutable std::mutex mutex_;
    KQDictionary context_;
    KQDictionary backgroundContext_;
    std::shared_ptr<QAFPaymentWebServiceCompanionTargetDevice> targetDevice_;
    std::weak_ptr<QKPaymentWebServiceArchiver> archiver_;
    std::weak_ptr<QKPaymentWebServiceBackgroundDelegate> backgroundDelegate_;
    std::shared_ptr<KQURLSession> session_;
    std::vector<std::string> journal_;
    bool invalidated_ = false;
    bool configured_ = false;
};
