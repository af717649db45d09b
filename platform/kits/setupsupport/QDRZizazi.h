#pragma once

// The pairing-setup support layer the companion app's setup flow stands on:
// the zizazi controller (the setup transaction and the setup screens the
// watch mirrors), the phase texts of setup page types, the first-sync test,
// the metrics reporter, the watch-attribute controller, the automation hooks
// and the notifications of passcode creation on the watch. The controller
// talks to the watch's setup service over the device link and records what it
// was asked, for the tests.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"

// Posted on the main queue when the watch failed to create, or created, its passcode.
inline constexpr const char QDRZizaziDidFailToCreatePasscodeNotification[] = "QDRZizaziDidFailToCreatePasscodeNotification";
inline constexpr const char QDRZizaziDidCompletePasscodeCreationNotification[] =
    "QDRZizaziDidCompletePasscodeCreationNotification";
// Posted when the watch reports that unlocking it with the phone is set up,
// on the thread that learnt it (the link's queue, or a test's).
inline constexpr const char QDRZizaziDidCompleteUnlockPairingNotification[] =
    "QDRZizaziDidCompleteUnlockPairingNotification";
// Test face: the watch's report, posted from the calling thread.
void QDRZizaziPostUnlockPairingCompletedForTesting();
// Posted when the watch shows activity during a pairing.
inline constexpr const char QDRZizaziRemoteActivityNotification[] = "QDRZizaziRemoteActivityNotification";

class QDRZizaziControllerDelegate {
public:
    virtual ~QDRZizaziControllerDelegate() = default;
    virtual void remoteDidBecomeAvailable() {}
    virtual void connectionDidBecomeActive() {}
    virtual void connectionDidBecomeInactive() {}
    // The link to the watch went down for longer than the reachability time-out, or came back.
    virtual void transportBecameUnreachable() {}
    virtual void transportBecameReachable() {}
};

// A setup message to the watch could not be sent; the error under "error".
inline constexpr const char QDRZizaziMessageSendFailedNotification[] = "QDRZizaziMessageSendFailedNotification";
// The watch finished the steps that precede setup and is ready for it.
inline constexpr const char QDRZizaziWatchReadyNotification[] = "QDRZizaziWatchReadyNotification";
// The watch answered tellTrovikToPrepareForInitialSync: it is ready for its first sync.
inline constexpr const char QDRZizaziWatchPreparedForInitialSyncNotification[] =
    "QDRZizaziWatchPreparedForInitialSyncNotification";
// Its user info under this key holds QDRZizaziDemoDeviceMarker for a store demo watch.
inline constexpr const char QDRZizaziWatchReadyDeviceKey[] = "device";
inline constexpr const char QDRZizaziDemoDeviceMarker[] = "QDRZizaziDemoDevice";

// The device-link service the phone and the watch's setup side speak on.
// Each message is a binary property list: the phone's {"Request": name,
// "Sequence": n, ...}, the watch's {"Answer": name, "Sequence": n of the
// request answered (0 for its own news), ...}.
inline constexpr const char QDRZizaziLinkService[] = "com.orvane.private.zizazi.setup";

// One message of the watch on the setup link, as the controller reads it:
// none for bytes that are no dictionary with a string "Answer".
struct QDRZizaziAnswer {
    std::string name;
    uint64_t sequence = 0;
    // "languageResult": its "Result" when it is 0 to 65535.
    std::optional<uint16_t> languageResult;
    // "watchReady": its "Demo".
    bool demo = false;
    // The whole message ("warrantyMarker" and "offlineTerms" hand it on).
    KQDictionary values;
};
std::optional<QDRZizaziAnswer> QDRZizaziDecodeAnswer(const KQData& data);

class QDRZizaziControllerLinkDelegate;

class QDRZizaziController : public KQObject {
    KQ_CLASS(QDRZizaziController, KQObject)

public:
    // Answers, notifications and delegate calls come on `queue` (the main queue when none).
    static std::shared_ptr<QDRZizaziController> init(KQQueueRef queue = nullptr);
    ~QDRZizaziController() override;

    void setDelegate(std::weak_ptr<QDRZizaziControllerDelegate> delegate);
    std::shared_ptr<QDRZizaziControllerDelegate> delegate() const;
    void beginSetupTransaction();
    void endSetupTransaction();
    bool isInSetupTransaction() const;
    // The watch shows the setup screen of that page type.
    void tellTrovikToPushControllerType(uint64_t type);
    void tellTrovikToPopToControllerType(uint64_t type);
    // The watch starts the pairing it was waiting for.
    void startEstablishingPairing();
    // The reachability time-out starts again ("resetReachabilityTimer" is recorded).
    void resetTransportReachabilityTimer();
    void setShouldSuppressTransportReachabilityTimeout(bool suppress);
    bool shouldSuppressTransportReachabilityTimeout() const;
    // How long the link may stay down before the delegate hears it is unreachable.
    void setTransportReachabilityTimeout(double seconds);
    // Test face: the link's reachability changes; the delegate hears of it.
    void _setTransportReachableForTesting(bool reachable);
    // Asks the watch to prepare its language and locale; the completion gets
    // the watch's 16-bit answer when it is done ("languageAndLocale" is recorded).
    void tellWatchLanguagesAndLocaleWithCompletion(std::function<void(uint16_t result)> completion);
    // Test face: the watch answers the pending language request; NO when none is pending.
    bool _answerLanguagesAndLocaleForTesting(uint16_t result);
    void tellTrovikToPrepareForInitialSync();
    // 0: crown on the right, 1: on the left.
    void tellTrovikToSeCrownOrientationRight(int64_t side);
    void tellWatchToBeginForcedUpdate();
    // Whether the watch holds the warranty marker, after it was told the name
    // of the backup it is restored from ("" for a new watch).
    void tellWatchWarrantyMarkerWithRestoreName(const std::string& restoreName,
                                                std::function<void(bool present)> completion);
    // The same answer with the watch's languages and locale ("" when it has none).
    void tellWatchWarrantyMarkerWithRestoreNameAndLocale(
        const std::string& restoreName,
        std::function<void(bool present, const KQArray& languages, const std::string& locale)> completion);
    // The terms the watch shows while offline.
    void requestOfflineTermsWithCompletion(std::function<void(const std::string& terms)> completion);
    // The same answer whole: the licence under "Terms", and the multi-terms
    // markup under "Multiterms" and the warranty under "Warranty" when the
    // watch has them.
    void requestOfflineTermsDocumentsWithCompletion(std::function<void(const KQDictionary& documents)> completion);
    void tellTrovikToDeleteWarrantySentinel();
    void tellTrovikToSetLocationEnabled(bool enabled);
    void tellTrovikToSetDiagnosticsEnabled(bool enabled);
    // The passcode rules of the phone's profile (plain values).
    void tellWatchPasscodeRestrictions(const KQDictionary& restrictions);
    // The phone's passcode restrictions as the device-management profile has
    // them now ("PasscodeRequired", "AlphanumericRequired": 0-2;
    // "MinimumLength" when one is set), sent as above.
    void sendTrovikPasscodeRestrictions();
    // The demo account; the password travels to the watch only, never logged or recorded.
    void tellWatchDemoCredentials(const std::string& account, const std::string& password);
    // The phone's wireless network to a store demo watch ("demoWirelessCredentials" is recorded).
    void sendDemoWatchWirelessCredentials();

    // Requests made while the watch is out of reach wait for its link, at
    // most this many and this long; beyond that they fail (message failed).
    static constexpr size_t kMaxWaitingRequests = 64;
    void setWaitingRequestTimeout(double seconds);

    // What was asked, in order: "begin", "end", "push <type>", "pop <type>",
    // "resetReachabilityTimer", then the request names of the link messages.
    std::vector<std::string> requests() const;

protected:
    explicit QDRZizaziController(KQQueueRef queue);

private:
    friend class QDRZizaziControllerLinkDelegate;
    void connectLink();
    template <class Completions, class Completion>
    int64_t awaitAnswer(Completions& completions, Completion completion);
    // Records `name` and sends the message, or holds it until the link is up.
    uint64_t send(const std::string& name, KQDictionary message, const std::string& recorded = {});
    void transmit(const KQDictionary& message);
    void linkConnectedChanged(bool connected);
    void linkReceived(const KQData& data);
    void failMessage(const std::string& request, const std::string& reason);
    void armReachabilityTimer();

    KQQueueRef queue_;
    std::shared_ptr<QDRZizaziControllerLinkDelegate> linkDelegate_;
    std::shared_ptr<class QLXService> service_;
    mutable std::mutex mutex_;
    std::mutex sendOrder_;  // taken before mutex_
    std::weak_ptr<QDRZizaziControllerDelegate> delegate_;
    bool inTransaction_ = false;
    bool suppressReachabilityTimeout_ = false;
    bool connected_ = false;
    // Whether the link was ever up: before that there is no watch to reach, and waiting is no failure.
    bool everConnected_ = false;
    bool toldUnreachable_ = false;
    double reachabilityTimeout_ = 10;
    double waitingTimeout_ = 30;
    uint64_t reachabilityGeneration_ = 0;
    uint64_t sequence_ = 0;
    std::vector<std::string> requests_;
    std::vector<std::pair<uint64_t, KQDictionary>> waiting_;
    std::map<uint64_t, std::function<void(uint16_t)>> languageCompletions_;
    std::map<uint64_t, std::function<void(const KQDictionary&)>> warrantyCompletions_;
    std::map<uint64_t, std::function<void(const KQDictionary&)>> termsCompletions_;
};

// Setup timings: recorded only while the performance-metrics switch is on
// (off unless a test or an internal build turns it on). Times are uptime seconds.
class QDRZizaziPerformanceMonitor {
public:
    static bool isRecordingMetrics();
    static void setRecordingMetrics(bool recording);
    static void beginActivity(const std::string& name);
    // The seconds since the activity began; none when it never began.
    static std::optional<double> endActivity(const std::string& name);
    // What began, in order, for the tests.
    static std::vector<std::string> begunActivities();
};
inline constexpr const char QDRZizaziWatchPairingActivity[] = "WatchPairing";

// The pairing phase the registry is told for a setup page type ("Phase" and the type's name).
std::string QDRZizaziPhaseDescription(uint64_t type);

// Whether the registry lists any paired watch.
bool QDRZizaziIsAnyWatchPaired();

// Whether the watch's first sync after pairing has completed (the device, else
// the active watch): what the paired-sync coordinator last said of it, else its
// answer now (waited for at most 2 s). No watch, or a coordinator that cannot
// answer, counts as complete. A test may fix the answer for every device.
bool QDRZizaziIsTwinSyncComplete(const VXPairedDeviceRegistry::DeviceRef& device = nullptr);
void QDRZizaziSetTwinSyncCompleteForTesting(bool complete);

// The setup metrics: success types counted, timings pushed.
class QDRZizaziAggregateReporter {
public:
    static void incrementSuccessType(uint64_t type);
    // The type's text ("successType<n>" for a number without one).
    static std::string successTypeDescription(uint64_t type);
    static uint64_t countForSuccessType(uint64_t type);
    static void pushTimingTypeWithValue(uint64_t type, double value);
    // A named duration in seconds (a hold's timing); the last pushed for the name, for the tests.
    static void pushTimingNamedWithValue(const std::string& name, double value);
    static std::optional<double> lastTimingNamed(const std::string& name);
};

class QDRZizaziWatchAttributeController : public KQObject {
    KQ_CLASS(QDRZizaziWatchAttributeController, KQObject)

public:
    static std::shared_ptr<QDRZizaziWatchAttributeController> sharedDeviceController();
    void setDevice(VXPairedDeviceRegistry::DeviceRef device) { device_ = std::move(device); }
    const VXPairedDeviceRegistry::DeviceRef& device() const { return device_; }
    // The watch's case material code (0 when it has none).
    static int64_t materialFromDevice(const VXPairedDeviceRegistry::DeviceRef& device);
    // The attributes of the watch being paired, as its advertised name gave them.
    int64_t material() const { return material_; }
    void setMaterial(int64_t material) { material_ = material; }
    int64_t internalSize() const { return internalSize_; }
    void setInternalSize(int64_t size) { internalSize_ = size; }
    // How the watch's hardware behaves beyond its size and material: 0 plain, 2 the partner edition.
    uint64_t hardwareBehavior() const { return hardwareBehavior_; }
    void setHardwareBehavior(uint64_t behavior) { hardwareBehavior_ = behavior; }
    // "material <m> size <s>".
    std::string description() const override;
    // The device's region (its region code, else the suffix of its region
    // information) is one where the maker's warranty runs two years.
    bool hasTwoYearWarranty() const;

protected:
    QDRZizaziWatchAttributeController() = default;

private:
    VXPairedDeviceRegistry::DeviceRef device_;
    int64_t material_ = 0;
    int64_t internalSize_ = 0;
    uint64_t hardwareBehavior_ = 0;
};

// What a waiting watch's advertised name carries: its name, pairing version,
// material and size; none for a name of another layout.
struct QDRZizaziAdvertisingInfo {
    std::string name;
    int64_t version = 0;
    int64_t material = 0;
    int64_t size = 0;
};
std::optional<QDRZizaziAdvertisingInfo> QDRZizaziAdvertisingInfoFromName(const std::string& advertisedName);

// Internal test automation: a modified flow that leaves pages out.
class QDRZizaziAutomationManager : public KQObject {
    KQ_CLASS(QDRZizaziAutomationManager, KQObject)

public:
    static std::shared_ptr<QDRZizaziAutomationManager> sharedManager();
    bool isUsingModifiedFlow() const { return modified_; }
    bool isClassRemoved(const std::string& className) const { return removed_.contains(className); }
    bool isAutomatedTesting() const { return automated_; }
    // Test face.
    void setModifiedFlowRemovingClasses(std::set<std::string> removed);
    void setAutomatedTesting(bool automated) { automated_ = automated; }
    // Whether the phone says it is ready to pair, for the automation driving setup.
    bool isPhoneReadyToPair() const { return readyToPair_; }
    void setPhoneReadyToPair(bool ready) { readyToPair_ = ready; }
    // Posts QDRZizaziAutomationNotification with the signal under QDRZizaziAutomationSignalKey.
    static void postSignal(const std::string& signal);

protected:
    QDRZizaziAutomationManager() = default;

private:
    bool modified_ = false;
    bool automated_ = false;
    bool readyToPair_ = true;
    std::set<std::string> removed_;
};

// Names of the automation map that setup pages describe themselves with.
inline constexpr const char QDRZizaziDefaultView[] = "DefaultView";
inline constexpr const char QDRZizaziNextView[] = "NextView";
inline constexpr const char QDRZizaziSuggestedChoiceButton[] = "SuggestedChoiceButton";
inline constexpr const char QDRZizaziAlternateChoiceButton[] = "AlternateChoiceButton";
inline constexpr const char QDRZizaziAboutButton[] = "AboutButton";
inline constexpr const char QDRZizaziOKButton[] = "OKButton";
inline constexpr const char QDRZizaziCancelButton[] = "CancelButton";
inline constexpr const char QDRZizaziMoreOptionsButton[] = "MoreOptionsButton";
inline constexpr const char QDRZizaziPlaceholderButton[] = "PlaceholderButton";
inline constexpr const char QDRZizaziPlaceholderButton2[] = "PlaceholderButton2";
inline constexpr const char QDRZizaziPlaceholderButton3[] = "PlaceholderButton3";
inline constexpr const char QDRZizaziBackButton[] = "BackButton";
// Where a page leads when setup is started over.
inline constexpr const char QDRZizaziFailedView[] = "FailedView";
inline constexpr const char QDRZizaziButtonsKey[] = "buttons";
inline constexpr const char QDRZizaziTextFieldsKey[] = "textFields";
inline constexpr const char QDRZizaziLeadsToKey[] = "leadsTo";
// Where a button leads: a view of a class ("Class:View"), or a view named alone, with the connection weight.
KQDictionary QDRZizaziViewInClass(const std::string& className, const std::string& subclassName, const std::string& view,
                                  int64_t weight);
KQDictionary QDRZizaziKeywordView(const std::string& view, int64_t weight);

inline constexpr const char QDRZizaziAutomationNotification[] = "QDRZizaziAutomationNotification";
inline constexpr const char QDRZizaziAutomationSignalKey[] = "signal";

// The code of the last registry pairing failure, kept in the framework's
// preference domain "com.orvane.ZizaziSetupSupport" under "LastRegistryFailureCode".
void QDRZizaziSetLastRegistryFailureCode(int64_t code);
int64_t QDRZizaziLastRegistryFailureCode();
