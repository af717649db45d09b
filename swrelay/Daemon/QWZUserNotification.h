#pragma once
// Modal alerts about failed or paused watch updates, shown even over the
// lock screen; the default button can open the companion app at a pane.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/kits/softwareupdate/QWZDescriptor.h"

// Where the alert texts live: the software-update client framework's bundle.
inline constexpr const char* QWZSoftwareUpdateClientBundlePath = "/System/Share/PrivateLibraries/SoftwareUpdateClient.library";
// Error domain of the software-update installer library (name ours).
inline constexpr const char* QWZInstallerErrorDomain = "com.orvane.updateinstaller.ErrorDomain";

inline constexpr const char* QWZSoftwareUpdatePaneURL = "zizazi:root=GENERAL_LINK&path=SOFTWARE_UPDATE_LINK";
inline constexpr const char* QWZUsagePaneURL = "zizazi:tab=SETTINGS&root=GENERAL_LINK&path=USAGE_LINK";

class QWZUserNotification : public KQObject {
    KQ_CLASS(QWZUserNotification, KQObject)

public:
    static std::shared_ptr<QWZUserNotification> init();

    // Returns at once. The answer is awaited on a global queue; the dismissal
    // handler runs there after any answer (and after a failed creation).
    void showUserNotificationHeaderMessageDefButtonAltButtonZizaziPaneShowOnLockLockScreenDismissalHandler(
        const std::optional<std::string>& header, const std::optional<std::string>& message,
        const std::optional<std::string>& defButton, const std::optional<std::string>& altButton,
        const std::optional<std::string>& zizaziPane, bool showOnLockLockScreen, std::function<void()> dismissalHandler);

    void showDownloadAndPrepareError(const KQErrorRef& error);
    void showInstallationError(const KQErrorRef& error);
    void showCoupraConditions(const std::shared_ptr<const QWZDescriptor>& descriptor);

    // The text of a key of the framework's table; the key itself when missing.
    static std::string localizedString(const std::string& key);

protected:
    QWZUserNotification() = default;

private:
    void showWithAppButtons(const std::string& header, const std::string& message, const char* pane);
    // The disk-space alert when the error names a required size; false otherwise.
    bool showDiskSpaceAlert(const KQErrorRef& error);
};
