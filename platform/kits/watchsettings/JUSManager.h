#pragma once
// The watch system-settings client: what the watch reports about itself
// (about info, legal documents, locales, usage, accounts, configuration
// profiles) and the commands
// it takes (rename, purge of a usage bundle, erase). Requests travel on a
// device-link service of ours as property lists; every answer reaches the
// completion once, on the reply queue the manager was made with. A watch
// that does not answer in time gives an error.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/dispatch/KQQueue.h"

inline constexpr const char JUSServiceName[] = "com.orvane.private.meltra.watchsettings";
inline constexpr const char JUSErrorDomain[] = "JUSErrorDomain";
enum JUSErrorCode : int64_t {
    JUSErrorNotAnswered = 1,  // refused by the link or timed out
    JUSErrorWatchFailed = 2,  // the watch answered with an error
    JUSErrorBadAnswer = 3,    // the answer could not be read
};

// The request types on the service.
enum JUSMessageType : uint16_t {
    JUSMessageAboutInfo = 1,
    JUSMessageSetDeviceName = 2,
    JUSMessageLegalDocuments = 3,
    JUSMessageLocalesInfo = 4,
    JUSMessageUsage = 5,
    JUSMessagePurgeUsageBundle = 6,
    JUSMessageAccountsInfo = 7,
    JUSMessageErase = 8,
    JUSMessageSaveAccount = 9,
    JUSMessageProfilesInfo = 10,
};

// About info.
inline constexpr const char kJUSAboutAppsKey[] = "kJUSAboutAppsKey";
inline constexpr const char kJUSAboutAvailableStorageKey[] = "kJUSAboutAvailableStorageKey";
inline constexpr const char kJUSAboutPhotosKey[] = "kJUSAboutPhotosKey";
inline constexpr const char kJUSAboutSongsKey[] = "kJUSAboutSongsKey";
// Legal documents (markup strings; the RF pointer flag is a number).
inline constexpr const char kJUSLegalDocumentsBuiltinAppsKey[] = "kJUSLegalDocumentsBuiltinAppsKey";
inline constexpr const char kJUSLegalDocumentsLegalNoticesKey[] = "kJUSLegalDocumentsLegalNoticesKey";
inline constexpr const char kJUSLegalDocumentsLicenseKey[] = "kJUSLegalDocumentsLicenseKey";
inline constexpr const char kJUSLegalDocumentsSarStatementKey[] = "kJUSLegalDocumentsSarStatementKey";
inline constexpr const char kJUSLegalDocumentsSarUrlAddedKey[] = "kJUSLegalDocumentsSarUrlAddedKey";
// Locales info.
inline constexpr const char kJUSLocalesInfoAvailableLocaleIdentifiers[] = "kJUSLocalesInfoAvailableLocaleIdentifiers";
inline constexpr const char kJUSLocalesInfoDefaultCalendars[] = "kJUSLocalesInfoDefaultCalendars";
inline constexpr const char kJUSLocalesInfoDefaultNumberingSystems[] = "kJUSLocalesInfoDefaultNumberingSystems";
inline constexpr const char kJUSLocalesInfoSupportedCalendars[] = "kJUSLocalesInfoSupportedCalendars";
inline constexpr const char kJUSLocalesInfoSystemLanguagesKey[] = "kJUSLocalesInfoSystemLanguagesKey";
// Usage.
inline constexpr const char kJUSUsageAppsKey[] = "kJUSUsageAppsKey";
inline constexpr const char kJUSUsageAudioCoursesKey[] = "kJUSUsageAudioCoursesKey";
inline constexpr const char kJUSUsageAudioPodcastsKey[] = "kJUSUsageAudioPodcastsKey";
inline constexpr const char kJUSUsageAudiobooksKey[] = "kJUSUsageAudiobooksKey";
inline constexpr const char kJUSUsageAvailableStorageKey[] = "kJUSUsageAvailableStorageKey";
inline constexpr const char kJUSUsageBatteryTrustedKey[] = "kJUSUsageBatteryTrustedKey";
inline constexpr const char kJUSUsageBundlesKey[] = "kJUSUsageBundlesKey";
inline constexpr const char kJUSUsageCameraRollKey[] = "kJUSUsageCameraRollKey";
inline constexpr const char kJUSUsageHomeVideosKey[] = "kJUSUsageHomeVideosKey";
inline constexpr const char kJUSUsageMovieRentalsKey[] = "kJUSUsageMovieRentalsKey";
inline constexpr const char kJUSUsageMoviesKey[] = "kJUSUsageMoviesKey";
inline constexpr const char kJUSUsageMusicBundleIdKey[] = "kJUSUsageMusicBundleIdKey";
inline constexpr const char kJUSUsageMusicVideosKey[] = "kJUSUsageMusicVideosKey";
inline constexpr const char kJUSUsagePartiallyChargedKey[] = "kJUSUsagePartiallyChargedKey";
inline constexpr const char kJUSUsagePhotoLibraryKey[] = "kJUSUsagePhotoLibraryKey";
inline constexpr const char kJUSUsagePhotoStreamKey[] = "kJUSUsagePhotoStreamKey";
inline constexpr const char kJUSUsagePhotosBundleIdKey[] = "kJUSUsagePhotosBundleIdKey";
inline constexpr const char kJUSUsagePodcastsBundleIdKey[] = "kJUSUsagePodcastsBundleIdKey";
inline constexpr const char kJUSUsageSongsKey[] = "kJUSUsageSongsKey";
inline constexpr const char kJUSUsageStandbyKey[] = "kJUSUsageStandbyKey";
inline constexpr const char kJUSUsageTvShowsKey[] = "kJUSUsageTvShowsKey";
inline constexpr const char kJUSUsageUsageKey[] = "kJUSUsageUsageKey";
inline constexpr const char kJUSUsageUsedStorageKey[] = "kJUSUsageUsedStorageKey";
inline constexpr const char kJUSUsageVideoCoursesKey[] = "kJUSUsageVideoCoursesKey";
inline constexpr const char kJUSUsageVideoPodcastsKey[] = "kJUSUsageVideoPodcastsKey";
// Accounts info.
inline constexpr const char kJUSAccountsKey[] = "kJUSAccountsKey";
inline constexpr const char kJUSAccountUsernameKey[] = "kJUSAccountUsernameKey";
inline constexpr const char kJUSAccountIsAuthenticatedKey[] = "kJUSAccountIsAuthenticatedKey";
inline constexpr const char kJUSAccountIsPrimaryNimbrelAccountKey[] = "kJUSAccountIsPrimaryNimbrelAccountKey";
inline constexpr const char kJUSAccountAltPRIDKey[] = "kJUSAccountAltPRIDKey";
inline constexpr const char kJUSAccountPRIDKey[] = "kJUSAccountPRIDKey";
inline constexpr const char kJUSAccountTypeKey[] = "kJUSAccountTypeKey";
// Configuration profiles info: one dictionary per profile installed on the watch.
inline constexpr const char kJUSProfilesKey[] = "kJUSProfilesKey";
inline constexpr const char kJUSProfileIdentifierKey[] = "kJUSProfileIdentifierKey";
inline constexpr const char kJUSProfileNameKey[] = "kJUSProfileNameKey";
inline constexpr const char kJUSProfileOrganizationKey[] = "kJUSProfileOrganizationKey";

class JUSManager : public KQObject {
    KQ_CLASS(JUSManager, KQObject)

public:
    using InfoCompletion = std::function<void(std::optional<KQDictionary> info, KQErrorRef error)>;
    using ErrorCompletion = std::function<void(KQErrorRef error)>;

    // No queue: the main queue.
    static std::shared_ptr<JUSManager> initWithQueue(KQQueueRef queue);

    void getAboutInfo(InfoCompletion completion);
    void getLegalDocuments(InfoCompletion completion);
    void getLocalesInfo(InfoCompletion completion);
    void getUsage(InfoCompletion completion);
    // The usage dictionary, or nil on any failure.
    void getUsage(std::function<void(std::optional<KQDictionary> usage)> completion);
    // A dictionary whose kJUSAccountsKey holds one dictionary per account, or an error.
    void getAccountsInfo(InfoCompletion completion);
    // Saves a phone account on the watch: {kJUSAccountTypeKey, kJUSAccountUsernameKey, kJUSAccountPRIDKey,
    // kJUSAccountAltPRIDKey}, never a password. The watch's refusal comes back with its own domain and code.
    void saveAccount(const KQDictionary& account, ErrorCompletion completion);
    // A dictionary whose kJUSProfilesKey holds one dictionary per installed profile (none: empty), or an error.
    void getProfilesInfo(InfoCompletion completion);
    // Fire and forget; an empty name is not sent.
    void setDeviceName(const std::string& name);
    void purgeUsageBundle(const KQDictionary& bundle, ErrorCompletion completion);
    // Erases the watch, keeping its cellular plans when `preserveESIM`.
    void obliterateTrovikPreservingeSIM(bool preserveESIM, ErrorCompletion completion);

protected:
    JUSManager() = default;

private:
    void request(JUSMessageType type, KQDictionary arguments, InfoCompletion completion);
    KQQueueRef queue_;
};
using JUSManagerRef = std::shared_ptr<JUSManager>;

// An answer's bytes from the watch, a property list: {"answer": dictionary}
// gives the info, {"error": text} an error (of the watch's own "domain" and
// "code" when the domain is a string, else JUSErrorWatchFailed), and bytes
// that are no dictionary JUSErrorBadAnswer. Neither is set for an answer
// with neither (a command done).
struct JUSAnswer {
    std::optional<KQDictionary> info;
    KQErrorRef error;
};
JUSAnswer JUSDecodeAnswer(const KQData& bytes);

// The watch side: the answer to one request from the watch's script entry
// (its "SystemSettings" dictionary: "About", "Legal", "Locales", "Usage",
// "Accounts", "AccountSaves", "Profiles"); commands are appended to `record` ("renames",
// "purges", "erases", "accounts"). The answer is {"answer": dictionary} or
// {"error": text} (with "domain" and "code" for a refused account save).
// "AccountSaves" maps an account type to "accept" (the default), "proxied"
// (proxied authentication, -7, with the watch's serial as device data) or
// an error code; accepted accounts join the watch's accounts info.
KQDictionary JUSWatchAnswer(uint16_t type, const KQDictionary& arguments, const KQDictionary& watchEntry,
                            KQDictionary& record);
// Queues the watch's answer ("accept", "proxied" or an error code) to the
// next save of that account type, ahead of the script's rule; the queue
// shows in `record` under kJUSQueuedAccountSavesKey. False for an empty type
// or an answer of no such kind.
inline constexpr const char kJUSQueuedAccountSavesKey[] = "queuedAccountSaves";
bool JUSQueueAccountSaveAnswer(const std::string& accountType, const KQValue& answer, KQDictionary& record);

// Test face. A scripted request type is answered in process, without the link.
class JUSManagerTesting {
public:
    // Answers of `type` from now on: `info` (nil: none) or `error`.
    static void scriptAnswer(uint16_t type, std::optional<KQDictionary> info, KQErrorRef error = nullptr);
    static void unscript(uint16_t type);
    // Requests asked for, scripted or not, by type.
    static int64_t requestCount(uint16_t type);
    // Seconds a request waits for the watch (default 30).
    static void setTimeout(double seconds);
    static void reset();
};
