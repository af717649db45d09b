#pragma once

// The pairing-setup support layer the companion app's setup flow stands on:
// the zizazi controller (the setup transaction and the setup screens the
// watch mirrors), the phase texts of setup page types, the first-sync test,
// the metrics reporter, the watch-attribute controller, the automation hooks
// and the notifications of passcode creation on the watch. Everything records
// what it was asked, for the tests; nothing reaches a watch yet.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"

// Posted on the main queue when the watch failed to create, or created, its passcode.
inline constexpr const char QDRZizaziDidFailToCreatePasscodeNotification[] = "QDRZizaziDidFailToCreatePasscodeNotification";
inline constexpr const char QDRZizaziDidCompletePasscodeCreationNotification[] =
    "QDRZizaziDidCompletePasscodeCreationNotification";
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

class QDRZizaziController : public KQObject {
    KQ_CLASS(QDRZizaziController, KQObject)

public:
    static std::shared_ptr<QDRZizaziController> init();

    void setDelegate(std::weak_ptr<QDRZizaziControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<QDRZizaziControllerDelegate> delegate() const { return delegate_.lock(); }
    void beginSetupTransaction();
    void endSetupTransaction();
    bool isInSetupTransaction() const { return inTransaction_; }
    // The watch shows the setup screen of that page type.
    void tellTrovikToPushControllerType(uint64_t type);
    void tellTrovikToPopToControllerType(uint64_t type);
    // The user's location and diagnostics choices for the watch ("location <0|1>", "diagnostics <0|1>").
    void tellTrovikToSetLocationEnabled(bool enabled);
    void tellTrovikToSetDiagnosticsEnabled(bool enabled);
    // The reachability time-out starts again ("resetReachabilityTimer" is recorded).
    void resetTransportReachabilityTimer();
    void setShouldSuppressTransportReachabilityTimeout(bool suppress);
    bool shouldSuppressTransportReachabilityTimeout() const { return suppressReachabilityTimeout_; }
    // Test face: the link's reachability changes; the delegate hears of it.
    void _setTransportReachableForTesting(bool reachable);
    // Asks the watch to prepare its language and locale; the completion gets
    // the watch's 16-bit answer when it is done ("languageAndLocale" is recorded).
    void tellWatchLanguagesAndLocaleWithCompletion(std::function<void(uint16_t result)> completion);
    // Test face: the watch answers the pending language request; NO when none is pending.
    bool _answerLanguagesAndLocaleForTesting(uint16_t result);

    // What was asked, in order: "begin", "end", "push <type>", "pop <type>", "resetReachabilityTimer", and the choices above.
    const std::vector<std::string>& requests() const { return requests_; }

protected:
    QDRZizaziController() = default;

private:
    std::weak_ptr<QDRZizaziControllerDelegate> delegate_;
    bool inTransaction_ = false;
    bool suppressReachabilityTimeout_ = false;
    std::vector<std::string> requests_;
    std::vector<std::function<void(uint16_t)>> languageCompletions_;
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

// Whether the watch's first sync after pairing has completed (scripted: YES
// unless a test says otherwise, for the device or for every device).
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
    // "material <m> size <s>".
    std::string description() const override;

protected:
    QDRZizaziWatchAttributeController() = default;

private:
    VXPairedDeviceRegistry::DeviceRef device_;
    int64_t material_ = 0;
    int64_t internalSize_ = 0;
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
