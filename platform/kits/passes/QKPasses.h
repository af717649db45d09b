#pragma once

// The pass framework's slice the wallet app stands on: its constants, the
// foreground-active arbiter and the connection class that carries its state,
// the backlight controller, the secure element, currency amounts, the file
// downloader, pass geometry and the payment-setup product. Everything is a
// scriptable stand-in; QKPassesTesting.h records the calls made on it.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQURL.h"
#include "platform/core/KQValue.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/log/KQLog.h"

// Deep-link routes (the host of a "crateon" link), query items, activities,
// quick actions and user-info keys. The values are ours.
inline constexpr const char* QKUserNotificationActionRoutePassUpdate = "passUpdate";
inline constexpr const char* QKUserNotificationActionRouteViewPass = "viewPass";
inline constexpr const char* QKUserNotificationActionRouteViewTransaction = "viewTransaction";
inline constexpr const char* QKUserNotificationActionRouteSetAutomaticPresentation = "setAutomaticPresentation";
inline constexpr const char* QKUserNotificationActionRouteAddValueAddedServicePass = "addValueAddedServicePass";
inline constexpr const char* QKURLActionPaymentSetup = "paymentSetup";
inline constexpr const char* QKURLActionPaymentSetupCardOnFile = "paymentSetupCardOnFile";
inline constexpr const char* QKURLActionPaymentSetupSelectProduct = "paymentSetupSelectProduct";
inline constexpr const char* QKUserNotificationActionRoutePeerPaymentTopUp = "peerPaymentTopUp";
inline constexpr const char* QKUserNotificationActionRoutePeerPaymentSetup = "peerPaymentSetup";
inline constexpr const char* QKUserNotificationViewPassPersistentEmulation = "persistentEmulation";
inline constexpr const char* QKUserNotificationActionRouteViewPassDetails = "viewPassDetails";
inline constexpr const char* QKUserNotificationActionQueryItemTransactionIdentifier = "transactionIdentifier";
inline constexpr const char* QKUserNotificationActionQueryItemServiceIdentifier = "serviceIdentifier";
inline constexpr const char* QKUserNotificationActionQueryItemPeerPaymentSetupAmount = "amount";
inline constexpr const char* QKUserNotificationActionQueryItemPeerPaymentSetupCurrency = "currency";
inline constexpr const char* QKUserNotificationActionQueryItemPeerPaymentSetupFlowState = "flowState";
inline constexpr const char* QKUserNotificationActionQueryItemPeerPaymentSetupSenderAddress = "senderAddress";
inline constexpr const char* QKQuickActionAddCardAction = "com.orvane.Ledgra.quickaction.addCard";
inline constexpr const char* QKQuickActionOpenPassAction = "com.orvane.Ledgra.quickaction.openPass";
inline constexpr const char* QKQuickActionLastTransactionAction = "com.orvane.Ledgra.quickaction.lastTransaction";
inline constexpr const char* QKQuickActionPassUniqueIDKKey = "passUniqueID";
inline constexpr const char* QKViewPassUserActivityType = "com.orvane.Ledgra.activity.viewPass";
inline constexpr const char* QKViewPassUserActivityPassKey = "passUniqueID";
inline constexpr const char* QKPassListUserActivityType = "com.orvane.Ledgra.activity.passList";
// The system search's open-item activity and its identifier key.
inline constexpr const char* KQSearchableItemActionType = "com.kq.search.openItem";
inline constexpr const char* KQSearchableItemActivityIdentifier = "searchableItemIdentifier";
inline constexpr const char* QKLedgraBulletinPassUniqueIdentifierKey = "ledgraPassUniqueIdentifier";
inline constexpr const char* QKUserNotificationTransactionIdentifierContextKey = "transactionIdentifier";
inline constexpr const char* QKUserNotificationPassUniqueIdentifierContextKey = "passUniqueIdentifier";
inline constexpr const char* QKPassesCoreBundleIdentifier = "com.orvane.PassesCore";
inline constexpr const char* QKServiceBundleIdentifier = "com.orvane.passes.service";
// Seconds a location in-use assertion is kept after the app stops being foreground-active.
inline constexpr double QKLocationAssertionGracePeriod = 10.0;

// "performAction" actions of a payment pass: 1 top up, 2 withdraw.
std::string QKPaymentPassActionTypeToString(int64_t actionType);
// Peer-payment registration flow states ("0".."3" by name); nullopt for unknown text.
std::optional<int64_t> QKPeerPaymentRegistrationFlowStateFromString(const std::string& text);

struct QKCurrencyAmount {
    std::string amount;  // decimal text
    std::string currency;
    bool operator==(const QKCurrencyAmount&) const = default;
};
QKCurrencyAmount QKCurrencyAmountMake(std::string amount, std::string currency);

// The pass framework's logs.
KQLogHandle QKLogGeneral();
KQLogHandle QKLogPayment();

// Foreground and foreground-active state, reported to observers on the main queue.
struct QKForegroundActiveState {
    bool foreground = false;
    bool foregroundActive = false;
};
class QKUIForegroundActiveArbiter;
class QKForegroundActiveArbiterObserver {
public:
    virtual ~QKForegroundActiveArbiterObserver() = default;
    virtual void foregroundActiveArbiterDidUpdateForegroundActiveState(QKUIForegroundActiveArbiter& arbiter,
                                                                       QKForegroundActiveState state) = 0;
};

class QKUIForegroundActiveArbiter : public KQObject {
    KQ_CLASS(QKUIForegroundActiveArbiter, KQObject)

public:
    static std::shared_ptr<QKUIForegroundActiveArbiter> sharedInstance();
    // Answers the current state; observers are held weakly.
    QKForegroundActiveState registerObserver(const std::shared_ptr<QKForegroundActiveArbiterObserver>& observer);
    void unregisterObserver(const QKForegroundActiveArbiterObserver* observer);
    QKForegroundActiveState state() const;

    // What the application tells it; each moves the state and tells observers.
    void willEnterForeground();
    void didBecomeActive();
    void willResignActive();
    void didEnterBackground();
    void willTerminate();

protected:
    QKUIForegroundActiveArbiter() = default;

private:
    void setState(QKForegroundActiveState state);
    mutable std::mutex mutex_;
    QKForegroundActiveState state_;
    std::vector<std::weak_ptr<QKForegroundActiveArbiterObserver>> observers_;
};

// The framework's connection class: its connections carry the app's foreground-active state.
class QKQIPCService {
public:
    static void setForegroundActiveArbiter(const std::shared_ptr<QKUIForegroundActiveArbiter>& arbiter);
    static std::shared_ptr<QKUIForegroundActiveArbiter> foregroundActiveArbiter();
};

class QKBacklightController {
public:
    static QKBacklightController& sharedInstance();
    void beginAllowingBacklightRamping(const void* holder);
    void endAllowingBacklightRamping(const void* holder);
    size_t holderCount() const;

private:
    friend class QKPassesTesting;  // drops the holders a finished test left
    mutable std::mutex mutex_;
    std::vector<const void*> holders_;
};

class QKSecureElement {
public:
    static bool isAvailable();
    static bool isInFailForward();
};
bool QKSecureElementIsAvailable();
// Whether the device has face-recognition hardware.
bool QKDeviceHasFaceRecognition();
// A hash of strings that is the same in every process and build: record
// identifiers made from it are kept in archives.
inline constexpr uint64_t QKHashStartingValue = 5381;
uint64_t QKCombinedHash(uint64_t start, const std::vector<std::string>& items);
// Marks a file as left out of device backups; false when it cannot be marked.
bool QKExcludePathFromBackup(const std::string& path);
bool QKPathIsExcludedFromBackup(const std::string& path);
// The internal setting that makes card reminders fall due within minutes: the
// boolean QKShortenRemindersKey of the pass daemon's preference domain, unless
// a test face has set it.
inline constexpr const char* QKShortenRemindersKey = "ShortenReminders";
bool QKShortenRemindersEnabled();

// File downloads, answered from a scripted map of URL to (status, data) on a
// queue of the downloader's own. A URL nothing answers gives a failure
// (no response, no data, an error).
struct QKURLSessionSettings {
    double resourceTimeout = 60;
    int64_t cachePolicy = 0;
};
class QKFileDownloader : public KQObject {
    KQ_CLASS(QKFileDownloader, KQObject)

public:
    using Handler = std::function<void(std::optional<KQData> data, std::optional<int64_t> httpStatus, KQErrorRef error)>;
    static std::shared_ptr<QKFileDownloader> initWithSession(QKURLSessionSettings session);
    const QKURLSessionSettings& session() const { return session_; }
    void downloadFromUrlCompletionHandler(const std::optional<KQURL>& url, Handler handler);

protected:
    QKFileDownloader() = default;

private:
    QKURLSessionSettings session_;
    KQQueueRef queue_;
};
