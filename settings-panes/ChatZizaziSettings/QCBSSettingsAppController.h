#pragma once

// The watch messages app's settings pane: the repeat-alert choices with
// their titles, a summary of the phone's repeat-alert and read-receipt
// settings under the mirroring choice, the keys pushed when the user
// switches between mirroring and custom settings, and the watch's
// dictation mode. Its second page is the default (canned) replies.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/companionsettings/XKTNotificationAppController.h"
#include "platform/core/KQBundleExport.h"
#include "platform/kits/messages/QCMessagesFramework.h"
#include "platform/notify/KQNotificationCenter.h"

KQ_BUNDLE_EXPORT extern const int64_t kDefaultNumberOfSMSAlerts;
KQ_BUNDLE_EXPORT extern const char kIncomingMessageAlertCount[];
KQ_BUNDLE_EXPORT extern const char kIncomingMessageAlertFiltration[];
KQ_BUNDLE_EXPORT extern const char kIncomingMessageAlertFiltrationGroup[];

inline constexpr const char QCBSDictationModeKey[] = "QCVeskaDictationMode";
inline constexpr const char QCBSReadReceiptsEnabledKey[] = "ReadReceiptsEnabled";

// The pane's bundle, found once by its identifier "com.orvane.ChatZizaziSettings".
KQ_BUNDLE_EXPORT std::shared_ptr<KQBundle> QCBSFrameworkBundle();

class QCBSSettingsAppController : public XKTNotificationAppController {
    KQ_CLASS(QCBSSettingsAppController, XKTNotificationAppController)

public:
    static std::shared_ptr<QCBSSettingsAppController> init();
    ~QCBSSettingsAppController() override;

    std::string applicationBundleIdentifier() override { return QCMessagesApplicationBundleIdentifier; }
    std::string localizedPaneTitle() override;
    int64_t alertType() override { return 2; }
    bool suppressSendToNotificationCenterOption() override { return false; }
    std::optional<std::vector<XTSpecifierRef>> applicationGroupSpecifiers() override;
    std::optional<std::vector<XTSpecifierRef>> mirroredApplicationGroupSpecifiers() override;
    std::optional<std::vector<XTSpecifierRef>> notificationApplicationSpecifiers() override;
    std::optional<std::string> localizedMirroringDetailFooter() override;
    void mirrorSettingsChanged(bool mirror) override;

    KQValue dictationMode();
    void setDictationModeSpecifier(const KQValue& mode, const XTSpecifierRef& row);
    std::string _mirroringReadReceiptsString();
    std::string _mirroringRepeatAlertsString();
    std::string _alertStringFromAlertCount(int64_t count);
    std::string _mirroredAlertStringFromAlertCount(int64_t count);
    static int64_t _validateMirroredAlertCount(int64_t count);

protected:
    QCBSSettingsAppController() = default;

private:
    std::optional<std::vector<XTSpecifierRef>> veskaSpecifiers_, alertSpecifiers_, mirroredSpecifiers_;
    KQObserverToken foregroundObserver_;
};

// The canned replies of category 1.
class QCBSDefaultRepliesViewController : public QRCannedRepliesViewController {
    KQ_CLASS(QCBSDefaultRepliesViewController, QRCannedRepliesViewController)

public:
    static std::shared_ptr<QCBSDefaultRepliesViewController> init();
    int64_t category() const override { return 1; }

protected:
    QCBSDefaultRepliesViewController() = default;
};
