#include "swrelay/Daemon/QWZUserNotification.h"

#include "platform/core/KQFormat.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQBundle.h"
#include "platform/fs/KQRoot.h"
#include "platform/intl/KQByteCountFormatter.h"
#include "platform/launch/KQApplicationLauncher.h"
#include "platform/launch/KQUserAlert.h"
#include "swrelay/Daemon/QWZLog.h"
#include "platform/kits/softwareupdate/QWZDefines.h"
#include "swrelay/Shared/QWZTransaction.h"

KQ_REGISTER_CLASS(QWZUserNotification)

namespace {

constexpr int64_t kChargerBatteryBit = 0x10000;

void runDismissal(const std::function<void()>& handler, const std::shared_ptr<QWZTransaction>& transaction) {
    KQQueue::global()->async([handler, transaction] {
        handler();
        transaction->invalidate();
    });
}

void openPane(const std::string& url) {
    KQApplicationLauncher::openURL(url, {}, [url](KQErrorRef error) {
        if (error)
            KQLogError(QWZLog(), "failed to open url (%{public}@) with error: (%@)", url, error);
        else
            KQLogDefault(QWZLog(), "successfully opened url: (%{public}@)", url);
    });
}

}  // namespace

std::shared_ptr<QWZUserNotification> QWZUserNotification::init() {
    return std::shared_ptr<QWZUserNotification>(new QWZUserNotification());
}

std::string QWZUserNotification::localizedString(const std::string& key) {
    auto bundle = KQBundle::bundleWithPath(KQRoot::resolve(QWZSoftwareUpdateClientBundlePath));
    return bundle ? bundle->localizedStringForKey(key, {}) : key;
}

void QWZUserNotification::showUserNotificationHeaderMessageDefButtonAltButtonZizaziPaneShowOnLockLockScreenDismissalHandler(
    const std::optional<std::string>& header, const std::optional<std::string>& message,
    const std::optional<std::string>& defButton, const std::optional<std::string>& altButton,
    const std::optional<std::string>& zizaziPane, bool showOnLockLockScreen, std::function<void()> dismissalHandler) {
    auto transaction = QWZTransaction::initWithName(QWZTransactionNameShowingUserNotification);
    KQDictionary dictionary;
    if (header) dictionary.set(KQUserNotificationAlertHeaderKey, *header);
    if (message) dictionary.set(KQUserNotificationAlertMessageKey, *message);
    if (defButton) dictionary.set(KQUserNotificationDefaultButtonTitleKey, *defButton);
    if (altButton) dictionary.set(KQUserNotificationAlternateButtonTitleKey, *altButton);
    if (showOnLockLockScreen) {
        dictionary.set(KQUserNotificationAlertTopMostKey, true);
        dictionary.set(KQUserNotificationKeepOnUnlockKey, true);
    }
    int32_t error = 0;
    std::shared_ptr<KQUserNotification> alert = KQUserNotification::create(0, 0, dictionary, &error);
    if (!alert || error != 0) {
        KQLogError(QWZLog(), "failed to display notification: %d", error);
        alert.reset();
        if (dismissalHandler) runDismissal(dismissalHandler, transaction);
        return;
    }
    KQQueue::global()->async([alert, zizaziPane, dismissalHandler, transaction]() mutable {
        uint32_t flags = 0;
        const int32_t result = alert->receiveResponse(0, &flags);
        alert.reset();
        if (result != 0) {
            KQLogError(QWZLog(), "failed to receive notification response: %d", result);
        } else if ((flags & KQUserNotificationButtonMask) == static_cast<uint32_t>(KQUserAlertResponse::Default) &&
                   zizaziPane) {
            openPane(*zizaziPane);
        }
        if (dismissalHandler) runDismissal(dismissalHandler, transaction);
    });
}

void QWZUserNotification::showWithAppButtons(const std::string& header, const std::string& message, const char* pane) {
    showUserNotificationHeaderMessageDefButtonAltButtonZizaziPaneShowOnLockLockScreenDismissalHandler(
        header, message, localizedString("OPEN_APP_BUTTON"), localizedString("CLOSE_BUTTON"), std::string(pane), true,
        nullptr);
}

bool QWZUserNotification::showDiskSpaceAlert(const KQErrorRef& error) {
    const KQValue required = error->userInfo().get(QWZRequiredDiskSpaceKey);
    const uint64_t bytes = required.isNumber() ? required.unsignedValue() : 0;
    if (bytes == 0) return false;
    const std::string message =
        KQFormat(localizedString("INSTALL_DISK_SPACE_MESSAGE").c_str(), KQByteCountFormatter::stringFromByteCount(bytes));
    showWithAppButtons(localizedString("INSTALL_DISK_SPACE_HEADER"), message, QWZUsagePaneURL);
    return true;
}

void QWZUserNotification::showDownloadAndPrepareError(const KQErrorRef& error) {
    if (!error) return;
    switch (error->code()) {
        case 7:
        case 8:
        case 9:
            showWithAppButtons(localizedString("GENERIC_DOWNLOAD_HEADER"), localizedString("GENERIC_DOWNLOAD_MESSAGE"),
                               QWZSoftwareUpdatePaneURL);
            return;
        case 10: {
            auto underlying = error->underlyingError();
            if (underlying && underlying->domain() == QWZInstallerErrorDomain)
                showWithAppButtons(localizedString("VERIFICATION_HEADER"), localizedString("VERIFICATION_MESSAGE"),
                                   QWZSoftwareUpdatePaneURL);
            return;
        }
        case 23:
            KQLogDefault(QWZLog(), "update was cancelled by user action");
            return;
        case 25:
            showDiskSpaceAlert(error);
            return;
        default:
            return;
    }
}

void QWZUserNotification::showInstallationError(const KQErrorRef& error) {
    if (!error) return;
    const int64_t code = error->code();
    if (code == 25) {
        showDiskSpaceAlert(error);
        return;
    }
    if (code == 24 || code == 18) return;
    auto underlying = error->underlyingError();
    const bool verification = underlying && underlying->domain() == QWZInstallerErrorDomain && underlying->code() == 2;
    const std::string header = localizedString(verification ? "VERIFICATION_HEADER" : "INSTALLATION_HEADER");
    std::string message = localizedString(verification ? "VERIFICATION_MESSAGE" : "INSTALLATION_MESSAGE");
    const KQValue releaseType = KQDeviceAnswers::copyAnswer("ReleaseType");
    if (underlying && releaseType.isString() && releaseType.stringValue() == "Internal")
        message = KQFormat("%@\n\nInternal Only\n\n%@", message, underlying->description());
    showWithAppButtons(header, message, QWZSoftwareUpdatePaneURL);
}

void QWZUserNotification::showCoupraConditions(const std::shared_ptr<const QWZDescriptor>& descriptor) {
    const KQErrorRef denial = descriptor ? descriptor->denialReasons() : nullptr;
    if (!denial) return;
    const KQValue charger = denial->userInfo().get("ChargerConnected");
    if (charger.isNil()) return;
    std::string key;
    if (!charger.boolValue())
        key = "INSTALLATION_PAUSED_CHARGER";
    else if (denial->code() & kChargerBatteryBit)
        key = "INSTALLATION_PAUSED_BATTERY";
    else
        return;
    showUserNotificationHeaderMessageDefButtonAltButtonZizaziPaneShowOnLockLockScreenDismissalHandler(
        localizedString("INSTALLATION_PAUSED_HEADER"), localizedString(key), localizedString("OK_BUTTON"), std::nullopt,
        std::nullopt, true, nullptr);
}
