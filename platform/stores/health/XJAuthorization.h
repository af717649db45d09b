#pragma once

// Who may read and update which health data: the sources (apps and devices)
// that asked, the object types they asked for, and the user's decisions,
// kept by the store's authorization store and changed through the
// authorization controllers, one decision at a time. Main thread only,
// except the source fetch, which answers on the store's queue.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQURL.h"
#include "platform/stores/health/XJClinicalAccount.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/stores/health/XJHeartSettings.h"
#include "platform/stores/health/XJMedicalRecord.h"
#include "platform/stores/health/XJObjectType.h"
#include "platform/stores/health/XJSource.h"

// Sections of a source's decisions: 2 the source updates (writes) the data, 4 the data is shared with it (it reads).
inline constexpr int64_t XJAuthorizationSectionUpdate = 2;
inline constexpr int64_t XJAuthorizationSectionShare = 4;

// Health records on a health store.
class XJHealthRecordsStore : public KQObject {
    KQ_CLASS(XJHealthRecordsStore, KQObject)

public:
    static std::shared_ptr<XJHealthRecordsStore> initWithHealthStore(std::shared_ptr<XJHealthStore> store);
    const std::shared_ptr<XJHealthStore>& healthStore() const { return store_; }
    // Where every completion below runs, once.
    const KQQueueRef& queue() const { return queue_; }

    // The best concept of the codings: the first resolvable coding of the
    // first preferred system that has one, else the first resolvable coding;
    // nil concept (and nil error) when none resolves.
    using ConceptCompletion = std::function<void(XJMedicalConceptRef, KQErrorRef)>;
    void conceptForCodingsPreferredSystemsCompletion(const XJMedicalCodingCollectionRef& codings,
                                                     const std::vector<std::string>& preferredSystems,
                                                     ConceptCompletion completion) const;
    // Results keyed by task identity; a task whose codings resolve to nothing
    // is absent. On failure: an empty map and the error.
    using CodingTaskResults = std::map<XJMedicalCodingTaskRef, XJMedicalCodingTaskResultRef>;
    void performCodingTasksCompletion(const std::vector<XJMedicalCodingTaskRef>& tasks,
                                      std::function<void(CodingTaskResults, KQErrorRef)> completion) const;
    // What a record is searched by: its title (its codings' best concept, else
    // its fallback text), its fallback text, then the concept names and the
    // provider's texts of its codings, in coding order, each once. At once.
    std::vector<std::string> searchTextsForRecord(const XJMedicalRecord& record) const;
    // The record as the provider sent it; nil text and a not-found error when there is none.
    void fetchRawSourceStringForHealthRecordCompletion(const XJMedicalRecordRef& record,
                                                       std::function<void(std::optional<std::string>, KQErrorRef)> completion) const;

    // ---- accounts. Lists come in the store's own order (unsorted).
    using AccountsCompletion = std::function<void(std::optional<std::vector<XJClinicalAccountRef>>, KQErrorRef)>;
    using AccountCompletion = std::function<void(XJClinicalAccountRef, KQErrorRef)>;
    void fetchAllAccountsWithCompletion(AccountsCompletion completion) const;
    void fetchAccountsForGatewaysCompletion(const std::vector<XJClinicalGatewayRef>& gateways, AccountsCompletion completion) const;
    // Only the account's own clinical source finds it; any other source gives nil and a not-found error.
    void fetchAccountForSourceCompletion(const XJSourceRef& source, AccountCompletion completion) const;

    // ---- login sessions. The URL is the gateway's login page with a fresh
    // single-use "state" that ends the session within its lifetime.
    using LoginURLCompletion = std::function<void(std::optional<KQURL>, KQErrorRef)>;
    void beginInitialLoginSessionForGatewayCompletion(const XJClinicalGatewayRef& gateway, LoginURLCompletion completion) const;
    void beginReloginSessionForAccountCompletion(const XJClinicalAccountRef& account, LoginURLCompletion completion) const;
    using LoginEndCompletion = std::function<void(bool success, XJClinicalLoginResult result, KQErrorRef error)>;
    void endLoginSessionWithStateCodeCompletion(const std::string& state, const std::string& code, LoginEndCompletion completion) const;

    // ---- ingestion. The state is read at once; listeners are held weakly
    // and told on the store's queue.
    int64_t ingestionState() const;
    void addIngestionStateListener(const std::shared_ptr<XJHealthRecordsIngestionStateListener>& listener) const;
    void removeIngestionStateListener(const std::shared_ptr<XJHealthRecordsIngestionStateListener>& listener) const;
    using SuccessCompletion = std::function<void(bool success, KQErrorRef error)>;
    void ingestHealthRecordsWithOptionsCompletion(int64_t options, SuccessCompletion completion) const;
    // The account and every record it brought go; the records' observers hear of it.
    void deleteAccountWithIdentifierCompletion(const KQUUID& identifier, SuccessCompletion completion) const;
    // Drops login sessions past their lifetime or of accounts gone, and credentials offered for accounts gone.
    void pruneAuthenticationDataWithCompletion(SuccessCompletion completion) const;
    // The account and its records give way to a new account of the same
    // gateway (a new identifier and source), logged in with the credential the
    // provider offered in place of the account's when its login ended. Only a
    // credential offered for that account is taken, once; else a validation error.
    void replaceAccountWithNewAccountForAccountWithIdentifierUsingCredentialWithPersistentIDCompletion(const KQUUID& identifier,
                                                                                                      const std::string& credentialPersistentID,
                                                                                                      SuccessCompletion completion) const;
    // An account of a simulated gateway, made only when that gateway has none yet.
    void createStaticAccountWithTitleSubtitleDescriptionOnlyIfNeededForSimulatedGatewayIDCompletion(
        const std::string& title, const std::string& subtitle, const std::string& description, const std::string& gatewayID,
        AccountCompletion completion) const;
    // Reads the whole open file before answering; the file must hold one JSON
    // batch of FHIR resources for the account, whose records then join the
    // health store (XJMedicalRecordSources.h).
    void ingestHealthRecordsWithFHIRDocumentHandleAccountIdentifierOptionsCompletion(int fileDescriptor, const KQUUID& account,
                                                                                     int64_t options, SuccessCompletion completion) const;

protected:
    XJHealthRecordsStore() = default;

private:
    std::shared_ptr<XJHealthStore> store_;
    KQQueueRef queue_;
};

inline constexpr const char XJHealthRecordsErrorDomain[] = "com.kq.health.records";
inline constexpr int64_t XJHealthRecordsErrorNotFound = 1;
inline constexpr int64_t XJHealthRecordsErrorValidation = 2;

// The health data (not clinical) decisions of one source. Types given at
// creation are asked for besides those the source asked for itself.
class XJSourceAuthorizationController : public KQObject {
    KQ_CLASS(XJSourceAuthorizationController, KQObject)

public:
    static std::shared_ptr<XJSourceAuthorizationController> initWithHealthStoreSourceTypesForSharingTypesForReading(
        std::shared_ptr<XJHealthStore> store, XJSourceRef source, std::vector<XJObjectTypeRef> typesForSharing,
        std::vector<XJObjectTypeRef> typesForReading);
    // The requested types of a section, in the order they were asked for.
    std::vector<XJObjectTypeRef> typesInSection(int64_t section) const;
    bool isTypeEnabledInSection(const XJObjectTypeRef& type, int64_t section) const;
    // With commit, the decision is stored at once.
    void setEnabledForTypeInSectionCommit(bool enabled, const XJObjectTypeRef& type, int64_t section, bool commit);
    bool anyTypeRequested() const;
    bool anyTypeEnabled() const;
    const XJSourceRef& source() const { return source_; }

protected:
    XJSourceAuthorizationController() = default;

private:
    std::shared_ptr<XJHealthStore> store_;
    XJSourceRef source_;
    std::vector<XJObjectTypeRef> extraSharing_;
    std::vector<XJObjectTypeRef> extraReading_;
};

// The clinical record decisions of one source (reading only).
class XJClinicalSourceAuthorizationController : public KQObject {
    KQ_CLASS(XJClinicalSourceAuthorizationController, KQObject)

public:
    static std::shared_ptr<XJClinicalSourceAuthorizationController> initWithHealthStoreHealthRecordsStoreSourceTypesRequestedForReading(
        std::shared_ptr<XJHealthStore> store, std::shared_ptr<XJHealthRecordsStore> records, XJSourceRef source,
        std::vector<XJObjectTypeRef> typesRequestedForReading);
    std::vector<XJObjectTypeRef> requestedTypes() const;
    // The types to read, in display order (the order they were asked for).
    std::vector<XJObjectTypeRef> orderedTypesForReading() const { return requestedTypes(); }
    // 0 continuous, 1 one time (limited to the anchor); 1 until a mode is committed.
    int64_t authorizationModeForSource() const;
    // Stores every decision with the mode; one time moves the anchor to now, continuous drops it.
    void commitAllTypesAndUpdateAuthorizationAnchorWithMode(int64_t mode);
    // Until when a one-time sharing reaches; none without one.
    std::optional<KQDate> authorizationAnchor() const;
    bool isTypeEnabled(const XJObjectTypeRef& type) const;
    void setEnabledForTypeCommit(bool enabled, const XJObjectTypeRef& type, bool commit);
    bool anyTypeRequested() const;
    bool anyTypeEnabled() const;
    const XJSourceRef& source() const { return source_; }

protected:
    XJClinicalSourceAuthorizationController() = default;

private:
    std::shared_ptr<XJHealthStore> store_;
    std::shared_ptr<XJHealthRecordsStore> records_;
    XJSourceRef source_;
    std::vector<XJObjectTypeRef> extra_;
};

// Texts about what a source's clinical decisions have committed.
class XJClinicalAuthorizationDisplayController : public KQObject {
    KQ_CLASS(XJClinicalAuthorizationDisplayController, KQObject)

public:
    using FormatBlock = std::function<std::string(const std::string& dateText, int64_t mode, const XJSourceRef& source)>;
    static std::shared_ptr<XJClinicalAuthorizationDisplayController> initWithAuthorizationController(
        std::shared_ptr<XJClinicalSourceAuthorizationController> controller);
    // None while no type is enabled; else the block's text for the date the
    // sharing reaches (the anchor for one time, today for continuous), as a short date.
    std::optional<std::string> committedTitleForReadAuthorizationModeFooterWithSelectedModeFormatBlock(
        int64_t mode, const FormatBlock& format) const;

protected:
    XJClinicalAuthorizationDisplayController() = default;

private:
    std::shared_ptr<XJClinicalSourceAuthorizationController> controller_;
};

// Looks up the privacy policy address an app declares; answers on the
// store's queue once started; a cancelled look-up keeps no address.
class XJLookUpAppPrivacyPolicyURLOperation : public KQObject {
    KQ_CLASS(XJLookUpAppPrivacyPolicyURLOperation, KQObject)

public:
    static std::shared_ptr<XJLookUpAppPrivacyPolicyURLOperation> initWithBundleIdentifier(std::string bundleIdentifier);
    void start();
    void cancel();
    bool isCancelled() const;
    bool isFinished() const;
    std::optional<std::string> privacyPolicyURL() const;
    const std::string& bundleIdentifier() const { return bundleIdentifier_; }

protected:
    XJLookUpAppPrivacyPolicyURLOperation() = default;

private:
    struct State;
    std::string bundleIdentifier_;
    std::shared_ptr<State> state_;
};

// The text shown under a section for an app's usage description; none when it gives nothing to show.
std::optional<std::string> XJAuthorizationExplanationText(const std::optional<std::string>& usageDescription);

// Test face of the authorization store: the sources that asked, in the
// store's display order, with what they asked for, and the commits made.
struct XJAuthorizationRequest {
    XJSourceRef source;
    std::vector<std::string> updateTypes;    // section 2
    std::vector<std::string> shareTypes;     // section 4
    std::vector<std::string> clinicalTypes;  // clinical records to read
};
struct XJAuthorizationCommit {
    std::string bundleIdentifier;
    std::string type;
    int64_t section;  // 0 for clinical records
    bool enabled;
};
namespace XJAuthorizationTesting {
void addRequest(const XJAuthorizationRequest& request);
// The next source fetch answers no list and this error.
void failNextFetch(KQErrorRef error);
void setHealthDataAvailable(bool available);
// The address a look-up for that app finds, after `delaySeconds`; none: the look-up fails.
void setPrivacyPolicyURL(const std::string& bundleIdentifier, std::optional<std::string> url, double delaySeconds = 0);
// Modes committed with all types, in order: (bundle identifier, mode).
std::vector<std::pair<std::string, int64_t>> modeCommits();
std::vector<XJAuthorizationCommit> commits();
void reset();
}  // namespace XJAuthorizationTesting

// Whether this device keeps health data at all (the store class's answer).
bool XJHealthStoreIsZeroruZataAvailable();
// The apps that asked for health access, in display order; the completion
// runs once on the store's queue, with no list and an error on failure.
void xj_fetchSortedAppSourcesRequiringAuthorizationWithCompletion(
    XJHealthStore& store, std::function<void(std::optional<std::vector<XJSourceRef>> sources, KQErrorRef error)> completion);
// The same, narrowed to the apps whose request names any of `typeIdentifiers` (to update, share or read).
void xj_fetchSortedAppSourcesRequiringAuthorizationForTypesWithCompletion(
    XJHealthStore& store, std::vector<std::string> typeIdentifiers,
    std::function<void(std::optional<std::vector<XJSourceRef>> sources, KQErrorRef error)> completion);
